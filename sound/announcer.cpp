// The announcer's files, its per-match cache and the phrase streamer.
//
// The streamer keeps three clips in rotation: while one plays the next is already loaded, and a clip is
// freed only when the phrase two places after it starts, so that consecutive phrases may overlap. Its state
// is shared by the 16 ms tick (timer thread) and the queue, stop, volume and cache operations (main thread):
// the tick only tries the lock and leaves its work to the next tick when the main thread holds it.
#include "sound/announcer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "audiodrv/sound_file.h"
#include "base/damaged_file.h"
#include "base/replace_file.h"
#include "shim/windows.h"
#include "sound/sound_bank.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kSlots = 3;
constexpr uint16_t kInitialClipVolume = 65365;
// Clip lengths are counted at this many ticks a second.
constexpr double kTicksPerSecond = 1000.0 / 17.0;
// A clip that claims to last longer than about a day is counted as that long.
constexpr int32_t kLongestClipTicks = 1 << 22;
constexpr int32_t kStartBlocksAhead = 10;
constexpr int32_t kPlainBlocksAhead = 1;
// A clip whose start is refused this many ticks in a row is passed over, so a driver that never starts
// clips cannot hold the queue.
constexpr int kStartTries = 8;
// Bytes copied at a time into the cache file.
constexpr uint32_t kCopyChunk = 64 * 1024;

struct Streamer {
    std::mutex lock;
    std::atomic<uint8_t> active{0};
    AnnouncerIndex* indexes = nullptr;
    CAnnDriver* driver = nullptr;
    CAnnDriverFactory destroy = nullptr;
    ClipHandle* slots[kSlots] = {};
    int current = 0;
    PhraseNode* node = nullptr; // the phrase whose clip waits in the current slot, or the next to load
    bool waiting = false;       // the current slot's clip is loaded and not yet started
    int refusedStarts = 0;      // ticks on which the due clip's start was refused
    int32_t tick = -1;          // -1 while idle
    int32_t startTick = 0;
    int32_t size = 0, gap = 0; // of the clip that is due or playing
    uint32_t playingRate = 0;  // byte rate of the clip that plays
    void (*reaction)(int32_t) = nullptr;
    int32_t reactionArgument = -1;
    int32_t countdown = 0;
    uint16_t volume = kInitialClipVolume;
};

Streamer& S() {
    static Streamer streamer;
    return streamer;
}

using Hold = std::lock_guard<std::mutex>;

// ---------------------------------------------------------------------------------------------------------
// Files

uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

HANDLE OpenFileForRead(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Reads until n bytes are in; a read that delivers nothing ends it with a failure.
bool ReadFileAt(HANDLE file, void* buffer, uint32_t n, uint32_t offset) {
    if (!file)
        return false;
    LONG high = 0;
    if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        DWORD got = 0;
        if (!ReadFile(file, out, n, &got, nullptr) || got == 0)
            return false;
        out += got;
        n -= got;
    }
    return true;
}

uint64_t FileSize(HANDLE file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    return (static_cast<uint64_t>(high) << 32) | low;
}

AnnouncerEntry ParseEntry(const uint8_t* p) {
    return {U32(p), static_cast<int32_t>(U32(p + 4)), static_cast<int16_t>(p[8] | (p[9] << 8)),
            static_cast<uint16_t>(p[10] | (p[11] << 8))};
}
void PutEntry(uint8_t* p, const AnnouncerEntry& e) {
    Put32(p, e.offset);
    Put32(p + 4, static_cast<uint32_t>(e.size));
    p[8] = static_cast<uint8_t>(e.gap);
    p[9] = static_cast<uint8_t>(static_cast<uint16_t>(e.gap) >> 8);
    p[10] = static_cast<uint8_t>(e.phraseId);
    p[11] = static_cast<uint8_t>(e.phraseId >> 8);
}

// Reads the file's header and table into the index. A file that cannot be opened, or whose table does not
// lie inside it, leaves the index without entries: its phrases are then simply not found. One that is there
// but damaged so is named.
void ReadIndex(AnnouncerIndex& index) {
    index.count = 0;
    delete[] index.entries;
    index.entries = nullptr;
    HANDLE file = OpenFileForRead(index.path);
    if (!file)
        return;
    uint8_t header[kAnnouncerHeaderBytes];
    if (ReadFileAt(file, header, sizeof header, 0)) {
        index.flags = header[18];
        index.minId = U32(header + 20);
        index.maxId = U32(header + 24);
        const uint32_t count = U32(header + 28);
        const uint32_t table = U32(header + 32);
        // The file's own size bounds the table, whatever its header claims.
        const uint64_t fileSize = FileSize(file);
        if (static_cast<uint64_t>(table) + static_cast<uint64_t>(count) * kAnnouncerEntryBytes <= fileSize &&
            count > 0) {
            std::vector<uint8_t> raw(static_cast<size_t>(count) * kAnnouncerEntryBytes);
            auto* entries = new (std::nothrow) AnnouncerEntry[count];
            if (entries && ReadFileAt(file, raw.data(), static_cast<uint32_t>(raw.size()), table)) {
                uint32_t outside = 0;
                for (uint32_t i = 0; i < count; ++i) {
                    entries[i] = ParseEntry(&raw[static_cast<size_t>(i) * kAnnouncerEntryBytes]);
                    const AnnouncerEntry& e = entries[i];
                    outside += e.size > 0 && uint64_t(e.offset) + uint64_t(e.size) > fileSize;
                }
                index.entries = entries;
                index.count = count;
                if (outside > 0) {
                    const std::string how = std::to_string(outside) +
                                            " of its phrases run past its end; they are not spoken whole";
                    ReportDamagedFile(index.path, how.c_str());
                }
            } else {
                delete[] entries;
            }
        } else if (count > 0) {
            ReportDamagedFile(index.path,
                              "its table of phrases runs past its end; its phrases are not spoken");
        }
    } else {
        ReportDamagedFile(index.path, "shorter than its header; its phrases are not spoken");
    }
    CloseHandle(file);
}

AnnouncerIndex* NewIndex(const char* path) {
    auto* index = new (std::nothrow) AnnouncerIndex;
    if (index)
        std::snprintf(index->path, sizeof index->path, "%s", path);
    return index;
}

void FreeIndex(AnnouncerIndex* index) {
    delete[] index->entries;
    delete index;
}

void FreeIndexes(Streamer& s) {
    while (AnnouncerIndex* index = s.indexes) {
        s.indexes = index->next;
        FreeIndex(index);
    }
}

bool Indexed(const Streamer& s, const char* path) {
    for (const AnnouncerIndex* index = s.indexes; index; index = index->next)
        if (std::strcmp(index->path, path) == 0)
            return true;
    return false;
}

// Appends the files to the end of the search order, each read as at start-up. A file already there stays
// where it is: a cache build that failed leaves the player files in, and the next match adds them again.
void AppendIndexes(Streamer& s, AnnouncerPathList files) {
    AnnouncerIndex** tail = &s.indexes;
    while (*tail)
        tail = &(*tail)->next;
    for (int i = 0; files && files[i]; ++i) {
        if (Indexed(s, files[i]))
            continue;
        AnnouncerIndex* index = NewIndex(files[i]);
        if (!index)
            continue;
        ReadIndex(*index);
        *tail = index;
        tail = &index->next;
    }
}

bool InList(AnnouncerPathList list, const char* path) {
    for (int i = 0; list && list[i]; ++i)
        if (std::strcmp(list[i], path) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The streamer

PhraseNode* NextPlayablePhrase(PhraseNode* node) {
    while (node && node->size == 0)
        node = node->next;
    return node;
}

ClipHandle* Load(Streamer& s, const PhraseNode& node) {
    if (!node.index)
        return nullptr;
    ClipRequest request;
    request.mode = ClipRequest::kAtOffset;
    request.dataSize = static_cast<uint32_t>(node.size);
    request.dataOffset = node.offset;
    return s.driver->LoadClip(node.index->path, &request);
}

void FreeSlot(Streamer& s, int slot) {
    if (s.slots[slot])
        s.driver->FreeClip(&s.slots[slot]);
    s.slots[slot] = nullptr;
}

// Whether the bytes at `offset` of the file are a clip with sound in it, as a clip driver reads one.
bool IsSoundClip(const char* path, uint32_t offset) {
    ClipRequest request;
    request.mode = ClipRequest::kAtOffset;
    request.dataOffset = offset;
    WAVEFORMATEX format{};
    return PeekWaveFile(path, &format, &request) == 0 && request.dataSize != 0;
}

// A file gone since it was indexed is missing, not damaged, and is not named.
void NameDamagedClip(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        ReportDamagedFile(path, "a phrase in it is no sound clip; it is not spoken");
}

// From `node` on, the first playable phrase whose clip loads goes into the slot; phrases whose clips cannot
// be read are passed over, so that one damaged clip never holds up the rest of the call.
PhraseNode* LoadNext(Streamer& s, PhraseNode* node, int slot) {
    for (node = NextPlayablePhrase(node); node; node = NextPlayablePhrase(node->next)) {
        FreeSlot(s, slot);
        s.slots[slot] = Load(s, *node);
        if (s.slots[slot])
            return node;
        // A clip that is whole may only have met a device short of buffers.
        if (node->index && !IsSoundClip(node->index->path, node->offset))
            NameDamagedClip(node->index->path);
    }
    return nullptr;
}

// The phrase's length in ticks, from its clip's size and byte rate, rounded toward zero.
int32_t LengthInTicks(int32_t size, uint32_t byteRate) {
    if (byteRate == 0 || size <= 0)
        return 0;
    const double ticks = static_cast<double>(size) * kTicksPerSecond / byteRate;
    return ticks < kLongestClipTicks ? static_cast<int32_t>(ticks) : kLongestClipTicks;
}

// When the phrase after the one started at `started` starts: that one's length, counted at its own byte rate,
// moved by the difference of the gaps; never before `earliest`, so that neither a clip shorter than a tick
// nor a gap longer than the clip before it leaves a phrase waiting for a tick that has passed.
int32_t StartAfter(const Streamer& s, int32_t started, const PhraseNode& next, int32_t earliest) {
    const int32_t start = started + LengthInTicks(s.size, s.playingRate) + next.gap - s.gap;
    return start > earliest ? start : earliest;
}

void TakeOver(Streamer& s, const PhraseNode& node) {
    s.size = node.size;
    s.gap = node.gap;
    // A phrase without a reaction leaves one that has not yet fired alone: every reaction fires once.
    if (node.reaction) {
        s.reaction = node.reaction;
        s.reactionArgument = node.reactionArgument;
        s.countdown = node.countdown;
    }
}

void ResetStreamer(Streamer& s) {
    s.tick = -1;
    s.startTick = 0;
    s.size = 0;
    s.gap = 0;
    s.playingRate = 0;
    s.waiting = false;
    s.refusedStarts = 0;
    s.reaction = nullptr;
    s.reactionArgument = -1;
    s.countdown = 0;
}

void Stop(Streamer& s) {
    s.active = 0;
    if (s.driver)
        for (int i = 0; i < kSlots; ++i)
            FreeSlot(s, i);
    ResetStreamer(s);
    s.node = nullptr;
}

void Tick(Streamer& s) {
    const int next = (s.current + 1) % kSlots;
    if (!s.node) {
        // The queue ran out: keep going while a clip still plays, then let everything go.
        bool playing = false;
        for (ClipHandle* clip : s.slots)
            playing = playing || (clip && s.driver->IsClipPlaying(clip));
        s.active = playing ? 1 : 0;
        if (!playing) {
            for (int i = 0; i < kSlots; ++i)
                FreeSlot(s, i);
            ResetStreamer(s);
        }
    } else if (!s.waiting) {
        if (!s.slots[s.current]) {
            // A new run: its first clip starts on the next tick.
            s.node = LoadNext(s, s.node, s.current);
            if (!s.node) {
                s.active = 0;
                return;
            }
            s.size = s.node->size;
            s.gap = s.node->gap;
            s.reaction = s.node->reaction;
            s.reactionArgument = s.node->reactionArgument;
            s.countdown = s.node->countdown;
            s.tick = -1;
            s.startTick = 0;
        } else {
            // Phrases queued while the last clip of a run still plays follow it as if they had been there.
            PhraseNode* node = LoadNext(s, s.node, next);
            s.node = node;
            if (node) {
                s.startTick = StartAfter(s, s.startTick, *node, s.tick);
                s.current = next;
                TakeOver(s, *node);
            }
        }
        s.waiting = s.node != nullptr;
    }

    if (s.waiting && s.tick == s.startTick) {
        ClipHandle* clip = s.slots[s.current];
        s.driver->SetClipVolume(clip, static_cast<uint16_t>(s.volume / 2));
        if (s.driver->PlayClip(clip) != 0 && ++s.refusedStarts < kStartTries) {
            // The software mixer refuses a start while the game thread holds its play list: a phrase (the
            // scorer's name, perhaps) comes a tick late rather than not at all, and the run shifts with it.
            ++s.startTick;
            ++s.tick;
            g_BlocksAhead = kStartBlocksAhead;
            return;
        }
        s.refusedStarts = 0;
        s.playingRate = clip->byteRate;
        s.waiting = false;
        const int following = (s.current + 1) % kSlots;
        FreeSlot(s, following);
        PhraseNode* node = LoadNext(s, s.node->next, following);
        s.node = node;
        if (node) {
            s.startTick = StartAfter(s, s.tick, *node, s.tick + 1);
            s.current = following;
            s.waiting = true;
            TakeOver(s, *node);
        }
    }

    if (s.reaction) {
        if (s.countdown <= 0) {
            auto* reaction = s.reaction;
            const int32_t argument = s.reactionArgument;
            s.reaction = nullptr;
            s.reactionArgument = -1;
            s.countdown = 0;
            reaction(argument);
        } else {
            --s.countdown;
        }
    }

    ++s.tick;
    g_BlocksAhead = s.waiting && s.tick == s.startTick ? kStartBlocksAhead : kPlainBlocksAhead;
}

// ---------------------------------------------------------------------------------------------------------
// The cache file

// Copies a clip's bytes from its file into the cache at the stream's position; false when not all of it
// could be read or written.
bool CopyClip(const AnnouncerIndex& from, const AnnouncerEntry& entry, FILE* to) {
    HANDLE file = OpenFileForRead(from.path);
    if (!file)
        return false;
    bool ok = entry.size > 0 &&
              static_cast<uint64_t>(entry.offset) + static_cast<uint32_t>(entry.size) <= FileSize(file);
    std::vector<uint8_t> chunk(ok ? kCopyChunk : 0);
    for (uint32_t done = 0, size = static_cast<uint32_t>(entry.size); ok && done < size;) {
        const uint32_t n = size - done < kCopyChunk ? size - done : kCopyChunk;
        ok = ReadFileAt(file, chunk.data(), n, entry.offset + done) &&
             std::fwrite(chunk.data(), 1, n, to) == n;
        done += n;
    }
    CloseHandle(file);
    return ok;
}

int32_t BuildCache(Streamer& s, AnnouncerPathList remove, PhraseNode* preload, const char* cacheFile) {
    if (!s.driver)
        return -1;
    uint32_t n = 0;
    for (PhraseNode* p = preload; p; p = p->next)
        ++n;
    if (n == 0 || !cacheFile)
        return -1;
    // Written beside its final name and put in place only when whole, so a crash or a full disk never leaves
    // a cache that the search order could read half-written.
    ReplaceFile cache;
    if (!cache.Begin(cacheFile))
        return -1;
    FILE* out = cache.OpenStdio();
    if (!out)
        return -1;
    const uint32_t tableBytes = n * kAnnouncerEntryBytes;
    std::vector<uint8_t> head(kAnnouncerHeaderBytes + tableBytes, 0);
    std::memcpy(head.data(), "Announcer File", 14);
    head[16] = 1;
    head[17] = 'M';
    Put32(&head[32], kAnnouncerHeaderBytes);
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();

    std::vector<AnnouncerEntry> table;
    uint32_t offset = kAnnouncerHeaderBytes + tableBytes;
    uint32_t minId = 65535, maxId = 0;
    for (PhraseNode* p = preload; ok && p; p = p->next) {
        AnnouncerIndex* from = nullptr;
        const AnnouncerEntry* entry = FindPhrase(s.indexes, &from, p->phraseId);
        if (!entry || entry->size <= 0)
            continue;
        // A clip that is no sound clip is left out, and its own file named: the cache is not to blame.
        if (!IsSoundClip(from->path, entry->offset)) {
            NameDamagedClip(from->path);
            continue;
        }
        // A clip that cannot be read is left out; what was written of it is overwritten by the next one.
        ok = std::fseek(out, static_cast<long>(offset), SEEK_SET) == 0;
        if (!ok || !CopyClip(*from, *entry, out))
            continue;
        table.push_back({offset, entry->size, entry->gap, entry->phraseId});
        offset += static_cast<uint32_t>(entry->size);
        minId = entry->phraseId < minId ? entry->phraseId : minId;
        maxId = entry->phraseId > maxId ? entry->phraseId : maxId;
    }
    Put32(&head[20], minId);
    Put32(&head[24], maxId);
    Put32(&head[28], static_cast<uint32_t>(table.size()));
    for (size_t i = 0; i < table.size(); ++i)
        PutEntry(&head[kAnnouncerHeaderBytes + i * kAnnouncerEntryBytes], table[i]);
    ok = ok && std::fseek(out, 0, SEEK_SET) == 0 &&
         std::fwrite(head.data(), 1, head.size(), out) == head.size();
    AnnouncerIndex* index = NewIndex(cacheFile);
    auto* entries = new (std::nothrow) AnnouncerEntry[table.empty() ? 1 : table.size()];
    if (!index || !entries || !cache.Commit(ok)) {
        delete index;
        delete[] entries;
        return -1;
    }
    for (size_t i = 0; i < table.size(); ++i)
        entries[i] = table[i];
    index->entries = entries;
    index->count = static_cast<uint32_t>(table.size());
    index->minId = minId;
    index->maxId = maxId;

    bool removed = false;
    for (AnnouncerIndex** link = &s.indexes; *link;) {
        AnnouncerIndex* at = *link;
        if (InList(remove, at->path)) {
            *link = at->next;
            FreeIndex(at);
            removed = true;
        } else {
            link = &at->next;
        }
    }
    // Queued phrases point into the files' indexes: none may outlive a file that left the search order.
    if (removed)
        Stop(s);
    index->next = s.indexes;
    s.indexes = index;
    return 0;
}

} // namespace

AnnouncerEntry* FindPhrase(AnnouncerIndex* list, AnnouncerIndex** found, uint16_t phraseId) {
    for (AnnouncerIndex* index = list; index; index = index->next) {
        if (phraseId < index->minId || phraseId > index->maxId || !index->entries)
            continue;
        if (index->flags & kAnnouncerDirect) {
            const uint32_t slot = phraseId - index->minId;
            if (slot < index->count && index->entries[slot].phraseId == phraseId) {
                if (found)
                    *found = index;
                return &index->entries[slot];
            }
            continue;
        }
        for (uint32_t i = 0; i < index->count; ++i)
            if (index->entries[i].phraseId == phraseId) {
                if (found)
                    *found = index;
                return &index->entries[i];
            }
    }
    if (found)
        *found = nullptr;
    return nullptr;
}

int32_t AnnouncerInitWith(CAnnDriverFactory create, CAnnDriverFactory destroy, AnnouncerPathList files) {
    AnnouncerShutdown();
    Streamer& s = S();
    Hold hold(s.lock);
    CAnnDriver* driver = nullptr;
    if (create)
        create(&driver);
    if (!driver)
        return -1;
    s.driver = driver;
    s.destroy = destroy;
    AppendIndexes(s, files);
    s.current = 0;
    return 0;
}

int32_t AnnouncerInit(AnnouncerPathList files) {
    HMODULE library = g_SoundDriver.firstLibrary;
    auto create =
        library ? reinterpret_cast<CAnnDriverFactory>(GetProcAddress(library, kCreateCAnnDriver)) : nullptr;
    auto destroy =
        library ? reinterpret_cast<CAnnDriverFactory>(GetProcAddress(library, kDestroyCAnnDriver)) : nullptr;
    return AnnouncerInitWith(create, destroy, files);
}

int32_t AnnouncerBuildCache(AnnouncerPathList remove, PhraseNode* preload, const char* cacheFile) {
    Streamer& s = S();
    Hold hold(s.lock);
    return BuildCache(s, remove, preload, cacheFile);
}

int32_t AnnouncerAddAndBuild(AnnouncerPathList add, AnnouncerPathList remove, PhraseNode* preload,
                             const char* cacheFile) {
    Streamer& s = S();
    Hold hold(s.lock);
    AppendIndexes(s, add);
    return BuildCache(s, remove, preload, cacheFile);
}

AnnouncerIndex* AnnouncerIndexList() {
    return S().indexes;
}

int32_t QueueAnnouncerPhrases(PhraseNode* list) {
    Streamer& s = S();
    Hold hold(s.lock);
    // Without a clip driver nothing could ever play the list, and an announcer that stayed active would hold
    // the commentary up for good.
    if (!list || !s.driver)
        return 0;
    s.active = 0;
    if (!s.node) {
        s.node = list;
    } else {
        PhraseNode* last = s.node;
        while (last->next && last != list)
            last = last->next;
        // A list that is already queued is not queued again: that would link it into itself.
        if (last == list) {
            s.active = 1;
            return 0;
        }
        last->next = list;
    }
    for (PhraseNode* p = list; p; p = p->next) {
        AnnouncerIndex* index = nullptr;
        const AnnouncerEntry* entry = FindPhrase(s.indexes, &index, p->phraseId);
        p->index = index;
        p->offset = entry ? entry->offset : 0;
        p->size = entry ? entry->size : 0;
        p->gap = entry ? entry->gap : 0;
        if (p->size < 0)
            p->size = 0;
    }
    s.active = 1;
    return 0;
}

void AnnouncerStop() {
    Streamer& s = S();
    Hold hold(s.lock);
    Stop(s);
}

void AnnouncerSetVolume(uint16_t volume) {
    Streamer& s = S();
    Hold hold(s.lock);
    if (volume == s.volume)
        return;
    s.volume = volume;
    if (s.driver)
        for (ClipHandle* clip : s.slots)
            if (clip)
                s.driver->SetClipVolume(clip, volume);
}

int32_t AnnouncerIsActive() {
    return S().active.load();
}

void AnnouncerShutdown() {
    Streamer& s = S();
    Hold hold(s.lock);
    s.active = 0;
    if (!s.driver)
        return;
    Stop(s);
    FreeIndexes(s);
    if (s.destroy)
        s.destroy(&s.driver);
    s.driver = nullptr;
    s.destroy = nullptr;
}

void AnnouncerTick() {
    Streamer& s = S();
    if (!s.active.load())
        return;
    std::unique_lock<std::mutex> hold(s.lock, std::try_to_lock);
    if (!hold.owns_lock() || !s.active.load() || !s.driver)
        return;
    Tick(s);
}
