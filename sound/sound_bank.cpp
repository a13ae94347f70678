/*
 * Loads a bank of samples in two steps and plays them by voice number through the voice drivers.
 * LoadSoundBank comes first: it holds off updates, frees the old bank, sizes the tables from the
 * header and hands them to the drivers. LoadSoundSamples then fills a range of those tables, gives
 * the samples their buffers and sets the ready flag. AllocVoiceForSample records which driver gave
 * out a voice, and the other voice calls find their driver through that record. UpdateSound
 * services the drivers only while the bank is ready.
 */
#include "sound/sound_bank.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "sound/sound_driver.h"
#include "sound/sound_scripts.h"
#include "sound/sound_system.h"

SoundBank g_SoundBank;
std::vector<std::atomic<CPlimDrv*>> g_VoiceDrivers;
std::atomic<uint8_t> g_BankReady{0};
std::atomic<int32_t> g_BlocksAhead{1};

namespace {

// The header file (".wap"): u32 fields by byte offset.
namespace wap {
constexpr uint32_t kDescBytes = 24;
constexpr uint32_t kAuxABytes = 28;
constexpr uint32_t kAuxCBytes = 32;
// One size serves both tables A and B, and the next one both C and D.
constexpr uint32_t kAuxABAlloc = 40;
constexpr uint32_t kAuxCDAlloc = 44;
constexpr uint32_t kChannels = 56;
constexpr uint32_t kRate = 60;
constexpr uint32_t kBits = 64;
constexpr uint32_t kSize = 68;
} // namespace wap

// The data file (".wax"): u32 fields by byte offset.
namespace wax {
constexpr uint32_t kDescOffset = 24;
constexpr uint32_t kAuxAOffset = 28;
constexpr uint32_t kAuxCOffset = 32;
constexpr uint32_t kSampleData = 36;
constexpr uint32_t kAuxBOffset = 40;
constexpr uint32_t kAuxDOffset = 44;
constexpr uint32_t kFirstSample = 48;
constexpr uint32_t kSampleCount = 52;
constexpr uint32_t kAuxAFirst = 56;
constexpr uint32_t kAuxACount = 60;
constexpr uint32_t kAuxCFirst = 64;
constexpr uint32_t kAuxCCount = 68;
// The records count their data offsets from this base, not from the start of the file.
constexpr uint32_t kDataBase = 72;
constexpr uint32_t kAuxBAt = 80;
constexpr uint32_t kAuxBCount = 84;
constexpr uint32_t kAuxDAt = 88;
constexpr uint32_t kAuxDCount = 92;
constexpr uint32_t kSize = 96;
} // namespace wax

// Tables A and C are indexed and counted in entries of these sizes, B and D in single bytes.
constexpr uint32_t kAuxAEntry = 8;
constexpr uint32_t kAuxCEntry = 4;
// Far beyond any bank the game has: a header asking for more is taken as damaged.
constexpr uint32_t kMaxSamples = 4096;
constexpr uint32_t kMaxAuxBytes = 1u << 20;
constexpr DWORD kOutputBytes = 32768;
constexpr DWORD kOutputFlags = DSBCAPS_CTRLVOLUME;
// DirectSound allows a control on a buffer only if it was asked for at creation, so the sample
// buffers ask for frequency, pan and volume.
constexpr DWORD kSampleFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

// Reads little-endian byte by byte, so the address needs no alignment. The top byte is widened to
// unsigned first, since shifting 0x80 or more by 24 would overflow an int.
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// True when [offset, offset + count x unit) lies inside `size` bytes.
bool Inside(uint32_t size, uint32_t offset, uint32_t count, uint32_t unit = 1) {
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with two bytes would wrap to 1 in 32 bits and
    // pass as inside.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * unit;
    return offset <= size && end <= size;
}

// Copies `count` units of the file from `from` into `table` at unit `at`, when both have room; false when a
// table that is not empty does not fit.
bool CopyTable(std::vector<uint8_t>& table, const uint8_t* data, uint32_t size, uint32_t from, uint32_t at,
               uint32_t count, uint32_t unit) {
    // An empty table passes whatever its offsets say.
    if (count == 0)
        return true;
    // `at` counts units of the table, not bytes.
    const uint64_t atByte = static_cast<uint64_t>(at) * unit;
    // Source and destination are both checked before the copy, so a table is copied whole or left
    // as it was.
    if (!Inside(size, from, count, unit) || atByte + static_cast<uint64_t>(count) * unit > table.size())
        return false;
    std::memcpy(table.data() + static_cast<size_t>(at) * unit, data + from,
                static_cast<size_t>(count) * unit);
    return true;
}

template <typename Each> void ForEachDriver(Each each) {
    for (CPlimDrv* d : {g_SoundDriver.firstDriver, g_SoundDriver.secondDriver})
        if (d)
            each(d);
}

// Null for a number outside the voices and for a voice no driver has given out since the last bank
// was freed; the voice calls then do nothing or return 0.
CPlimDrv* DriverOf(int32_t voice) {
    if (voice < 0 || voice >= g_SoundDriver.totalVoices ||
        static_cast<size_t>(voice) >= g_VoiceDrivers.size())
        return nullptr;
    return g_VoiceDrivers[voice].load();
}

bool ValidSample(int32_t sample) {
    return sample >= 0 && sample < g_SoundBank.sampleCount;
}

// Stops the scripts of every group from `from` up to the group count, group by group.
void StopGroups(int32_t from) {
    // With 20 groups and `from` 10 this stops the ten groups 10 to 19; a `from` at or past the
    // count stops none.
    if (from < g_SoundBank.groupCount)
        StopSequenceGroups(from, g_SoundBank.groupCount - from);
}

void ReleaseBuffer(SampleDesc& d) {
    if (!d.buffer)
        return;
    d.buffer->Stop();
    d.buffer->Release();
    d.buffer = nullptr;
}

} // namespace

// Decodes field by field, so the layout of SampleDesc need not match the file. It reads as far as
// byte 49 without a check: the caller must have made sure that a whole record is there. The steps
// and the level are signed, so 0xFFFF becomes -1.
SampleDesc SampleDescFromBytes(const uint8_t* r) {
    SampleDesc d;
    d.format.wFormatTag = U16(r);
    d.format.nChannels = U16(r + 2);
    d.format.nSamplesPerSec = U32(r + 4);
    d.format.nAvgBytesPerSec = U32(r + 8);
    d.format.nBlockAlign = U16(r + 12);
    d.format.wBitsPerSample = U16(r + 14);
    d.format.cbSize = U16(r + 16);
    d.dataOffset = U32(r + 20);
    d.dataSize = U32(r + 24);
    d.priority = r[36];
    d.bufferInUse = 0; // a new buffer: no voice plays it yet
    d.loop = r[38];
    d.envelope = r[39];
    d.attackStep = static_cast<int16_t>(U16(r + 40));
    d.decayStep = static_cast<int16_t>(U16(r + 42));
    d.sustainStep = static_cast<int16_t>(U16(r + 44));
    d.releaseStep = static_cast<int16_t>(U16(r + 46));
    d.sustainLevel = static_cast<int16_t>(U16(r + 48));
    return d;
}

// The ranges keep their pointers into the buffers' memory, so the voices must be stopped before
// this and the ranges cleared or refilled before the samples play again.
void ReleaseSampleBuffers() {
    for (SampleDesc& d : g_SoundBank.descs)
        if (d.buffer) {
            d.buffer->Release();
            d.buffer = nullptr;
        }
    g_SoundBank.hadBuffers = false;
}

// The output buffer and the group count are left to the caller. Clearing the voice drivers turns
// calls on old voice numbers into no-ops, while the list keeps its length.
void FreeSoundBank() {
    ReleaseSampleBuffers();
    g_SoundBank.descs.clear();
    g_SoundBank.ranges.clear();
    g_SoundBank.auxA.clear();
    g_SoundBank.auxB.clear();
    g_SoundBank.auxC.clear();
    g_SoundBank.auxD.clear();
    g_SoundBank.sampleCount = 0;
    for (auto& d : g_VoiceDrivers)
        d = nullptr;
}

// Takes the old bank down from the top: scripts first, as they could start more samples, then the
// drivers' voices, then the buffers those voices read. A null or short header stops there and
// leaves an empty bank.
void SoundBankAlloc(const uint8_t* header, uint32_t size) {
    StopGroups(0);
    g_SoundBank.groupCount = 0;
    // The count comes first and the first sample second. It must still be the old bank's count,
    // which FreeSoundBank sets to 0.
    ForEachDriver([](CPlimDrv* d) { d->StopSampleRange(g_SoundBank.sampleCount, 0); });
    FreeSoundBank();
    if (!header || size < wap::kSize)
        return;
    // 1,560 bytes of 52-byte records make 30 samples; a remainder short of a record is dropped.
    uint32_t count = U32(header + wap::kDescBytes) / kSampleDescBytes;
    if (count > kMaxSamples)
        count = 0;
    const uint32_t ab = std::min(U32(header + wap::kAuxABAlloc), kMaxAuxBytes);
    const uint32_t cd = std::min(U32(header + wap::kAuxCDAlloc), kMaxAuxBytes);
    g_SoundBank.descs.assign(count, SampleDesc{});
    g_SoundBank.ranges.assign(count, SampleRange{});
    g_SoundBank.auxA.assign(ab, 0);
    g_SoundBank.auxB.assign(ab, 0);
    g_SoundBank.auxC.assign(cd, 0);
    g_SoundBank.auxD.assign(cd, 0);
    g_SoundBank.sampleCount = static_cast<int32_t>(count);
}

bool LoadSoundBank(const uint8_t* header, uint32_t size) {
    // This must come before anything is freed, as an update on another thread may be reading the
    // tables.
    HoldOffVoiceUpdates();
    SoundBankAlloc(header, size);
    if (g_SoundBank.output) {
        g_SoundBank.output->Release();
        g_SoundBank.output = nullptr;
    }
    if (!header || size < wap::kSize)
        return false;
    // A header asking for more than a bank can have was taken as one of no samples.
    const bool usable = U32(header + wap::kDescBytes) / kSampleDescBytes <= kMaxSamples &&
                        U32(header + wap::kAuxABAlloc) <= kMaxAuxBytes &&
                        U32(header + wap::kAuxCDAlloc) <= kMaxAuxBytes;
    if (g_SoundDriver.directSound) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(U32(header + wap::kChannels));
        format.nSamplesPerSec = U32(header + wap::kRate);
        format.wBitsPerSample = static_cast<WORD>(U32(header + wap::kBits));
        format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
        // For 16-bit stereo at 22,050 Hz this is 2 x 2 x 22,050 = 88,200 bytes a second.
        format.nAvgBytesPerSec = format.wBitsPerSample / 8 * format.nChannels * format.nSamplesPerSec;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kOutputFlags, kOutputBytes, 0, &format};
        // Without an output buffer the load goes on, and the drivers are handed null.
        if (g_SoundDriver.directSound->CreateSoundBuffer(&desc, &g_SoundBank.output, nullptr) != DS_OK)
            g_SoundBank.output = nullptr;
    }
    // The drivers get bare pointers into the vectors, so neither may be resized until the next
    // load hands over new ones.
    ForEachDriver([header](CPlimDrv* d) {
        d->AttachOutput(header, g_SoundBank.output);
        d->SetSampleTable(g_SoundBank.descs.data(), g_SoundBank.ranges.data(), g_SoundBank.sampleCount);
    });
    return usable;
}

// Frees buffers and rewrites tables without waiting for an update, so it counts on LoadSoundBank
// having held updates off.
bool LoadSoundSamples(const uint8_t* data, uint32_t size) {
    if (!data || size < wax::kSize)
        return false;
    // A group is an entry of table C: a count past the table would have the next bank stop groups that
    // never were, billions of them.
    const uint32_t groupLimit = static_cast<uint32_t>(g_SoundBank.auxC.size() / kAuxCEntry);
    const uint32_t auxCFirst = U32(data + wax::kAuxCFirst);
    StopGroups(static_cast<int32_t>(std::min(auxCFirst, groupLimit)));
    g_SoundBank.groupCount = static_cast<int32_t>(std::min(auxCFirst, groupLimit));

    const uint32_t first = U32(data + wax::kFirstSample);
    const uint32_t count = U32(data + wax::kSampleCount);
    // A header for 2 samples and a file with 3 from index 0 gives false here, with `from` 0 and
    // `to` 2: the third is dropped and the load goes on.
    bool whole = static_cast<uint64_t>(first) + count <= static_cast<uint64_t>(g_SoundBank.sampleCount);
    // Only the samples that the header made room for are taken.
    const int32_t from = static_cast<int32_t>(std::min<uint32_t>(first, g_SoundBank.sampleCount));
    const int32_t to = static_cast<int32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(first) + count, g_SoundBank.sampleCount));
    // Voices on the samples to be replaced stop before their buffers are released below.
    ForEachDriver([&](CPlimDrv* d) { d->StopSampleRange(to - from, from); });
    for (int32_t i = from; i < to; ++i)
        ReleaseBuffer(g_SoundBank.descs[i]);

    const uint32_t descOffset = U32(data + wax::kDescOffset);
    for (int32_t i = from; i < to; ++i) {
        // Records are stored from the file's own first sample on: with `first` 10, sample 12 is
        // record 2, 104 bytes in.
        const uint32_t at = descOffset + (static_cast<uint32_t>(i) - first) * kSampleDescBytes;
        const bool inside = Inside(size, at, 1, kSampleDescBytes);
        whole = whole && inside;
        g_SoundBank.descs[i] = inside ? SampleDescFromBytes(data + at) : SampleDesc{};
    }
    // The copy stands to the left of `whole` in each of these, so that it runs even after earlier
    // damage; the other way round, && would skip it.
    whole = CopyTable(g_SoundBank.auxA, data, size, U32(data + wax::kAuxAOffset), U32(data + wax::kAuxAFirst),
                      U32(data + wax::kAuxACount), kAuxAEntry) &&
            whole;
    whole = CopyTable(g_SoundBank.auxC, data, size, U32(data + wax::kAuxCOffset), auxCFirst,
                      U32(data + wax::kAuxCCount), kAuxCEntry) &&
            whole;
    whole = CopyTable(g_SoundBank.auxB, data, size, U32(data + wax::kAuxBOffset), U32(data + wax::kAuxBAt),
                      U32(data + wax::kAuxBCount), 1) &&
            whole;
    whole = CopyTable(g_SoundBank.auxD, data, size, U32(data + wax::kAuxDOffset), U32(data + wax::kAuxDAt),
                      U32(data + wax::kAuxDCount), 1) &&
            whole;
    // A first index of 10 with 5 entries makes 15 groups, if table C has that many entries.
    g_SoundBank.groupCount = static_cast<int32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(auxCFirst) + U32(data + wax::kAuxCCount), groupLimit));

    const uint32_t sampleData = U32(data + wax::kSampleData);
    const uint32_t dataBase = U32(data + wax::kDataBase);
    // With the pair loaded, the samples belong to its second driver, which AllocVoiceForSample
    // will then ask for voices.
    CPlimDrv* owner = g_SoundDriver.pairLoaded ? g_SoundDriver.secondDriver : g_SoundDriver.firstDriver;
    for (int32_t i = from; i < to; ++i) {
        SampleDesc& d = g_SoundBank.descs[i];
        // Set before the checks, so that a sample skipped below has no pointers left from the
        // buffer it had before.
        g_SoundBank.ranges[i] = {owner, nullptr, nullptr};
        // With sample data at 500, a base of 1,000 and a record offset of 1,200, the data starts
        // at byte 700. An offset below the base could wrap here, which is why the check compares
        // the two first; it also subtracts from `size` only once `at` is known to be within it.
        const uint64_t at =
            static_cast<uint64_t>(sampleData) + d.dataOffset - static_cast<uint64_t>(dataBase);
        // Data that is not all in the file leaves the sample without a buffer: it plays nothing.
        const bool fits = d.dataOffset >= dataBase && at <= size && d.dataSize <= size - at;
        whole = whole && fits;
        if (!fits || !g_SoundDriver.directSound)
            continue;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kSampleFlags, d.dataSize, 0, &d.format};
        // A buffer that cannot be made or locked leaves the sample silent but does not count as
        // damage to the file.
        if (g_SoundDriver.directSound->CreateSoundBuffer(&desc, &d.buffer, nullptr) != DS_OK) {
            d.buffer = nullptr;
            continue;
        }
        g_SoundBank.hadBuffers = true;
        void* memory = nullptr;
        DWORD bytes = 0;
        if (d.buffer->Lock(0, d.dataSize, &memory, &bytes, nullptr, nullptr, 0) != DS_OK) {
            ReleaseBuffer(d);
            continue;
        }
        // Left locked: mmxmixer mixes straight from this memory.
        std::memcpy(memory, data + at, bytes);
        g_SoundBank.ranges[i].dataStart = static_cast<uint8_t*>(memory);
        g_SoundBank.ranges[i].dataEnd = static_cast<uint8_t*>(memory) + bytes;
    }
    // Set last, once tables and buffers are in place, and for a damaged file too, so that what did
    // load can play.
    g_BankReady = 1;
    return whole;
}

// ---------------------------------------------------------------------------------------------------------
// Voices

void PlaySample(int32_t sample, uint16_t volume, int8_t pan) {
    if (!ValidSample(sample))
        return;
    // The voice comes back locked and stays so while it is set and started; the unlock then gives
    // it up, as nobody keeps its number.
    const int32_t voice = AllocVoiceForSample(sample);
    if (voice == g_SoundDriver.noVoice)
        return;
    VoiceSetVolume(voice, volume, pan);
    VoicePlay(voice);
    VoiceUnlock(voice);
}

int32_t AllocVoiceForSample(int32_t sample) {
    if (!ValidSample(sample))
        return g_SoundDriver.noVoice;
    CPlimDrv* owner = g_SoundBank.ranges[sample].owner;
    if (!owner)
        return g_SoundDriver.noVoice;
    const int32_t voice = owner->AllocVoice(g_SoundBank.descs[sample].priority);
    if (voice == g_SoundDriver.noVoice || voice < 0 || static_cast<size_t>(voice) >= g_VoiceDrivers.size())
        return g_SoundDriver.noVoice;
    // Recorded before the setup, because VoiceSetup and VoiceGetStatus find the driver through
    // this entry.
    g_VoiceDrivers[voice] = owner;
    // A voice that could not be set up (no buffer for it) is no voice.
    if (VoiceSetup(voice, sample) == g_SoundDriver.noVoice)
        return g_SoundDriver.noVoice;
    if (VoiceGetStatus(voice, 0) & 2)
        return g_SoundDriver.noVoice;
    // Locked only after every refusal is past, so a failed call leaves no lock behind. The caller
    // owes the matching VoiceUnlock.
    VoiceLock(voice);
    return voice;
}

void VoiceLock(int32_t voice) {
    if (CPlimDrv* d = DriverOf(voice))
        d->LockVoice(voice);
}

void VoiceUnlock(int32_t voice) {
    if (CPlimDrv* d = DriverOf(voice))
        d->UnlockVoice(voice);
}

void VoiceStop(int32_t voice) {
    if (CPlimDrv* d = DriverOf(voice))
        d->StopVoice(voice);
}

void VoicePlay(int32_t voice) {
    if (CPlimDrv* d = DriverOf(voice))
        d->PlayVoice(voice);
}

int32_t VoiceGetStatus(int32_t voice, int32_t sample) {
    CPlimDrv* d = DriverOf(voice);
    return d && ValidSample(sample) ? d->VoiceStatus(voice, sample) : 0;
}

void VoiceSetFrequency(int32_t voice, uint16_t halfRate) {
    if (CPlimDrv* d = DriverOf(voice))
        d->SetVoiceFrequency(voice, halfRate);
}

void VoiceSetVolume(int32_t voice, uint16_t volume, int8_t pan) {
    if (CPlimDrv* d = DriverOf(voice))
        d->SetVoiceVolume(voice, volume, pan);
}

// A bad voice or sample gives 0, not the no-voice value, so AllocVoiceForSample checks both before
// it calls this.
int32_t VoiceSetup(int32_t voice, int32_t sample) {
    CPlimDrv* d = DriverOf(voice);
    return d && ValidSample(sample) ? d->SetupVoice(voice, sample) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The per-tick service

namespace {
std::atomic<int32_t> s_updating{0}; // the update flag: a call that finds it set returns at once
}

void HoldOffVoiceUpdates() {
    // The flag is cleared before the wait. An update raises its own flag before it reads this one,
    // so either it sees the bank as not ready or the loop below sees it and waits. Called from
    // inside an update, this would wait forever.
    g_BankReady = 0;
    // An update that found the bank ready before it was cleared may still be in the drivers, which read the
    // sample tables and buffers about to be freed. It takes only try-locks, so it ends soon.
    while (s_updating.load())
        std::this_thread::yield();
}

void UpdateSound() {
    // The timer thread and the main thread may both call this; the one that comes second skips its
    // turn instead of waiting.
    if (s_updating.exchange(1))
        return;
    if (g_BankReady.load() && g_SoundVoiceUpdate.load()) {
        SoundDriverState& d = g_SoundDriver;
        if (d.firstDriver)
            d.firstDriver->Update();
        if (d.secondDriver) {
            // Read once, so that the mixer's figure and the number of passes agree even if the
            // announcer changes it meanwhile: 3 blocks ahead means three updates in this call.
            const int32_t ahead = g_BlocksAhead.load();
            if (d.secondDriver->mixer)
                d.secondDriver->mixer->blocksAhead = ahead;
            for (int32_t i = 0; i < ahead; ++i)
                d.secondDriver->Update();
        }
        if (d.threeDLoaded && d.thirdDriver)
            d.thirdDriver->Update3D();
    }
    // Lowered on the path that skipped the drivers as well, or HoldOffVoiceUpdates would never
    // return.
    s_updating = 0;
}
