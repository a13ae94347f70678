// Sound banks and voices: the set of effect samples the game can play at one time (the front-end bank or the
// match bank), each sample in a DirectSound buffer of its own, and the thin voice layer that plays them
// through the voice drivers by global voice number.
//
// A bank is two files: a ".wap" header (read whole: sizes and the output format) and a ".wax" data file (read
// whole: the sample records, auxiliary tables and the sample data). Every size, count and offset in them is
// checked against the bytes there are; what does not fit is left out.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "audiodrv/audio_driver.h"

// The 52-byte sample record of the bank data file.
SampleDesc SampleDescFromBytes(const uint8_t* record);

struct SoundBank {
    std::vector<SampleDesc> descs;
    std::vector<SampleRange> ranges;
    std::vector<uint8_t> auxA, auxB, auxC, auxD; // loaded, never read
    int32_t sampleCount = 0;
    int32_t groupCount = 0; // sound-script groups: table C's first index plus its count
    IDirectSoundBuffer* output = nullptr;
    bool hadBuffers = false;
};

extern SoundBank g_SoundBank;
// The driver object of each global voice number, as AllocVoiceForSample recorded it.
extern std::vector<std::atomic<CPlimDrv*>> g_VoiceDrivers;
// Set once the samples are loaded; the voice drivers are left alone while it is clear.
extern std::atomic<uint8_t> g_BankReady;
// mmxmixer's blocks ahead, written by the announcer on the tick a clip starts.
extern std::atomic<int32_t> g_BlocksAhead;

// Both load what fits and return false when the file is damaged: too short to be one, asking for more than
// a bank can have, or with a part (a record, a table, a sample's data) that lies past its end.
bool LoadSoundBank(const uint8_t* header, uint32_t size);
bool LoadSoundSamples(const uint8_t* data, uint32_t size);
void SoundBankAlloc(const uint8_t* header, uint32_t size);
void ReleaseSampleBuffers();
// Frees every bank table (the buffers are released first).
void FreeSoundBank();

// Clears bank ready and waits until no UpdateSound is in the drivers: after it, only the caller touches the
// bank's tables and the drivers' sample tables until the bank is ready again.
void HoldOffVoiceUpdates();

void PlaySample(int32_t sample, uint16_t volume, int8_t pan);
// A locked voice set up for the sample, or the no-voice value.
int32_t AllocVoiceForSample(int32_t sample);

void VoiceLock(int32_t voice);
void VoiceUnlock(int32_t voice);
void VoiceStop(int32_t voice);
void VoicePlay(int32_t voice);
int32_t VoiceGetStatus(int32_t voice, int32_t sample);
void VoiceSetFrequency(int32_t voice, uint16_t halfRate);
void VoiceSetVolume(int32_t voice, uint16_t volume, int8_t pan);
int32_t VoiceSetup(int32_t voice, int32_t sample);
