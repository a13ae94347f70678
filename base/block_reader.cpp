/*
 * Runs file work as a ring of requests, serviced strictly in order on whichever thread pumps it.
 * Read opens a file, then submits its block reads, a copy and free for any partial tail, and a
 * close that releases the file. Submit pumps once and leaves a timer to carry on, while WaitAll
 * loops until the ring is empty. Progress of the current read sits in shared variables, which
 * works because one request finishes before the next starts. InitFileDevice must run before any
 * open can succeed.
 */
#include "base/block_reader.h"

#include <cstring>
#include <new>

#include "base/block_heap.h"
#include "base/timer_wheel.h"

namespace {

constexpr int kWin32Files = 3;
constexpr int kWin32Device = 1;

struct Request {
    BlockReader::Step step;
    int state; // 1 not started, 2 in progress, 0 done
    void* a;
    void* b;
    uint32_t c;
};

Request s_ring[BlockReader::kSlots];
int s_head = 0; // the next free slot
int s_tail = 0; // the request being serviced
int s_selectedDevice = 0;
TimerNode* s_pumpTimer = nullptr;

// For the read in progress.
uint32_t s_bytesDone = 0;
uint32_t s_endPosition = 0;

// Set when any read came up short since LoadFile cleared it.
bool s_readFailed = false;

// One slot stays unused so that equal indices can only mean an empty ring; with 16 slots, 15
// requests can wait.
bool RingFull() {
    return (s_head + 1) % BlockReader::kSlots == s_tail;
}

} // namespace

int InitFileDevice() {
    s_selectedDevice = kWin32Files;
    return 1;
}

BlockFile* BlockFile::Open(const char* path) {
    BlockReader::WaitAll();
    if (s_selectedDevice != kWin32Files || !path || std::strlen(path) >= sizeof(BlockFile::path))
        return nullptr;
    BlockHeap* root = RootHeap();
    void* memory = root ? root->Alloc(sizeof(BlockFile), BlockHeap::FromTop) : nullptr;
    if (!memory)
        return nullptr;
    BlockFile* file = new (memory) BlockFile{};
    std::strcpy(file->path, path);
    file->device = kWin32Device;
    file->handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) {
        root->Free(file);
        return nullptr;
    }
    DWORD size = GetFileSize(file->handle, nullptr);
    // The size has to fit a signed 32-bit value: a reported 0x80000000 or more is refused, like a
    // failed query.
    if (size == INVALID_FILE_SIZE || static_cast<int32_t>(size) < 0) {
        CloseHandle(file->handle);
        root->Free(file);
        return nullptr;
    }
    file->size = size;
    return file;
}

namespace BlockReader {

int Pump() {
    while (s_tail != s_head) {
        Request& r = s_ring[s_tail];
        while (r.state != 0) {
            int before = r.state;
            r.state = r.step(before, r.a, r.b, r.c);
            // An unchanged state ends this pump. A 10-block read moves 4 blocks (1 to 2) and 4
            // more (2 to 2) in its first pump, 2 in the second, and returns 0 in the third.
            if (r.state == before)
                break;
        }
        if (r.state != 0)
            return 0;
        s_tail = (s_tail + 1) % kSlots;
    }
    return 1;
}

int PumpTimer(TimerNode*) {
    if (Pump() == 0)
        return 1;
    // Cleared so that the next Submit that leaves work adds a new timer. If WaitAll empties the
    // ring first, the pointer stays set until this runs again.
    s_pumpTimer = nullptr;
    return -1;
}

void WaitAll() {
    while (Pump() == 0) {
    }
}

void Submit(Step step, void* a, void* b, uint32_t c) {
    if (RingFull())
        WaitAll();
    s_ring[s_head] = Request{step, 1, a, b, c};
    s_head = (s_head + 1) % kSlots;
    if (Pump() == 0 && !s_pumpTimer)
        s_pumpTimer = GameWheel.Add(PumpTimer, 0); // null when out of timers: WaitAll still finishes the work
}

// The length must be a multiple of kBlock, since a remainder would be dropped by the division
// below. The position is kept in the file, so a second request continues where the first stopped.
int ReadStep(int state, void* argument, void* destination, uint32_t length) {
    BlockFile* file = static_cast<BlockFile*>(argument);
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (state == 1) {
        if (file->failed) {
            // Nothing more is read from a file that has already come up short.
            std::memset(out, 0, length);
            return 0;
        }
        s_bytesDone = 0;
        s_endPosition = file->position + length;
        if (SetFilePointer(file->handle, static_cast<LONG>(file->position), nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER) {
            std::memset(out, 0, length);
            file->failed = 1;
            return 0;
        }
    }
    uint32_t blocks = (s_endPosition - file->position) / kBlock;
    if (blocks == 0)
        return 0;
    uint32_t amount = (blocks < kBlocksPerStep ? blocks : kBlocksPerStep) * kBlock;
    DWORD got = 0;
    BOOL ok = ReadFile(file->handle, out + s_bytesDone, amount, &got, nullptr);
    // The last block of a file is read whole into the bounce block and holds only the file's tail; any
    // fewer bytes than that mean the file changed under the reader.
    uint32_t there = file->size > file->position ? file->size - file->position : 0;
    // For a 5000-byte file the tail read asks for 2048 bytes at 4096, but only 904 are there, so
    // 904 is enough.
    uint32_t expected = amount < there ? amount : there;
    if (!ok || got < expected) {
        uint32_t valid = ok ? got : 0;
        // Zeroes everything from the last valid byte to the end of the request, so the destination
        // holds no stale memory.
        std::memset(out + s_bytesDone + valid, 0, s_endPosition - file->position - valid);
        file->failed = 1;
        return 0;
    }
    file->position += amount;
    s_bytesDone += amount;
    return 2;
}

int CopyStep(int, void* source, void* destination, uint32_t length) {
    std::memcpy(destination, source, length);
    return 0;
}

int FreeStep(int, void* argument, void* block, uint32_t) {
    BlockFile* file = static_cast<BlockFile*>(argument);
    RootHeap()->Free(block);
    // Without this, CloseStep would free the same block again.
    if (file->bounce == block)
        file->bounce = nullptr;
    return 0;
}

// Has to be the last request for a file, because it frees the BlockFile the others point to. Read
// also calls it directly when nothing has been queued yet.
int CloseStep(int, void* argument, void*, uint32_t) {
    BlockFile* file = static_cast<BlockFile*>(argument);
    CloseHandle(file->handle);
    if (file->failed)
        s_readFailed = true;
    if (file->bounce)
        RootHeap()->Free(file->bounce);
    RootHeap()->Free(file);
    return 0;
}

// The returned block is not complete until the ring has drained. The size is stored before the
// allocation, so it can be set even when the result is null.
void* Read(void* destination, const char* path, uint32_t* size) {
    BlockFile* file = BlockFile::Open(path);
    if (!file)
        return nullptr;
    if (size)
        *size = file->size;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (!out) {
        out = static_cast<uint8_t*>(RootHeap()->Alloc(file->size));
        if (!out) {
            CloseStep(0, file, nullptr, 0);
            return nullptr;
        }
    }
    // The mask relies on kBlock being a power of two: 5000 bytes give 4096 whole and 904 in the
    // tail.
    uint32_t whole = file->size & ~(kBlock - 1);
    uint32_t tailBytes = file->size % kBlock;
    Submit(ReadStep, file, out, whole);
    if (tailBytes) {
        // Reads transfer whole blocks, so reading the tail straight into the destination would run
        // past its end.
        file->bounce = static_cast<uint8_t*>(RootHeap()->Alloc(kBlock));
        if (file->bounce) {
            Submit(ReadStep, file, file->bounce, kBlock);
            Submit(CopyStep, file->bounce, out + whole, tailBytes);
            Submit(FreeStep, file, file->bounce, 0);
        } else {
            std::memset(out + whole, 0, tailBytes);
            file->failed = 1;
        }
    }
    Submit(CloseStep, file, nullptr, 0);
    return out;
}

void* LoadFile(const char* path, uint32_t* size) {
    WaitAll();
    // Cleared only after the drain, so a failure in an earlier queued file is not blamed on this
    // one.
    s_readFailed = false;
    void* block = Read(nullptr, path, size);
    if (!block)
        return nullptr;
    WaitAll();
    if (s_readFailed) {
        RootHeap()->Free(block);
        return nullptr;
    }
    return block;
}

} // namespace BlockReader
