// The announcer: phrase clips in announcer files (".anc") found by 16-bit phrase id, the per-match cache
// file of the phrases a match can need, and the phrase streamer that plays queued phrases on the 16 ms tick.
#pragma once

#include <cstdint>

struct AnnouncerIndex;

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

int32_t AnnouncerInit(AnnouncerPathList files);
int32_t AnnouncerBuildCache(AnnouncerPathList remove, PhraseNode* preload, const char* cacheFile);
int32_t AnnouncerAddAndBuild(AnnouncerPathList add, AnnouncerPathList remove, PhraseNode* preload,
                             const char* cacheFile);
int32_t QueueAnnouncerPhrases(PhraseNode* list);
void AnnouncerStop();
void AnnouncerSetVolume(uint16_t volume);
int32_t AnnouncerIsActive();
void AnnouncerShutdown();
// The 16 ms tick, on the timer thread.
void AnnouncerTick();
