// The announcer: phrase clips in announcer files (".anc") found by 16-bit phrase id, the per-match cache
// file of the phrases a match can need, and the phrase streamer that plays queued phrases on the 16 ms tick.
//
// An announcer file starts with a 36-byte header ("Announcer File", version 1, 'M', flags, min id, max id,
// entry count, table offset); its table holds 12-byte entries {clip offset, clip size, gap, phrase id}, each
// clip a whole RIFF WAVE. With flags bit 0 the table is indexed by phrase id - min id.
#pragma once

#include <cstdint>

#include "audiodrv/audio_driver.h"

constexpr uint32_t kAnnouncerHeaderBytes = 36;
constexpr uint32_t kAnnouncerEntryBytes = 12;
constexpr uint8_t kAnnouncerDirect = 1; // flags bit 0: the table is indexed by id - min id

struct AnnouncerEntry {
    uint32_t offset = 0; // where the clip's RIFF header lies in the file
    int32_t size = 0;    // 0: the phrase cannot be played
    int16_t gap = 0;     // ticks that move this phrase's start against the previous one's
    uint16_t phraseId = 0;
};

// One indexed announcer file, linked in search order.
struct AnnouncerIndex {
    char path[260] = {};
    uint8_t flags = 0;
    uint32_t minId = 0, maxId = 0, count = 0;
    AnnouncerEntry* entries = nullptr; // owned
    AnnouncerIndex* next = nullptr;
};

// One phrase of a list to speak (or of the cache's preload list).
struct PhraseNode {
    AnnouncerIndex* index = nullptr; // the file that holds the phrase, found when the list is queued
    uint32_t offset = 0;
    int32_t size = 0; // 0: skip this phrase
    int16_t gap = 0;
    uint16_t phraseId = 0;
    void (*reaction)(int32_t) = nullptr; // called once while the call is spoken, on the timer thread
    int32_t reactionArgument = 0;
    int32_t countdown = 0;
    PhraseNode* next = nullptr;
};

// A list of file paths, null-terminated.
using AnnouncerPathList = const char* const*;

// Creates the clip driver through the first audio-driver library's factory and indexes the files. 0, or -1
// when no clip driver could be made.
int32_t AnnouncerInit(AnnouncerPathList files);
// The same with the clip driver's factories given.
int32_t AnnouncerInitWith(CAnnDriverFactory create, CAnnDriverFactory destroy, AnnouncerPathList files);
// Writes the phrases of the preload list into a new cache file, puts it first in the search order and drops
// the files of the remove list. 0, or -1 with the index list as it was.
int32_t AnnouncerBuildCache(AnnouncerPathList remove, PhraseNode* preload, const char* cacheFile);
int32_t AnnouncerAddAndBuild(AnnouncerPathList add, AnnouncerPathList remove, PhraseNode* preload,
                             const char* cacheFile);
// The first entry of the search order that holds the id, and its file; null (and a null file) when none.
AnnouncerEntry* FindPhrase(AnnouncerIndex* list, AnnouncerIndex** found, uint16_t phraseId);
// The files in search order (main thread).
AnnouncerIndex* AnnouncerIndexList();
int32_t QueueAnnouncerPhrases(PhraseNode* list);
void AnnouncerStop();
void AnnouncerSetVolume(uint16_t volume);
int32_t AnnouncerIsActive();
void AnnouncerShutdown();
// The 16 ms tick, on the timer thread.
void AnnouncerTick();
