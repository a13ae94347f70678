// The block reader: a queue of up to 16 file operations (reads in 2048-byte blocks, copies, frees, closes)
// serviced cooperatively, a few blocks per pump, from the caller and from a game-wheel timer. The scene
// loaders read their chunk files whole through BlockReader::LoadFile.
#pragma once

#include <cstdint>

#include "shim/winbase.h"

struct TimerNode;

// An open file of the block reader; allocated from the top of the root heap.
struct BlockFile {
    HANDLE handle;
    char path[260];
    int device;        // 1 = a Win32 file
    uint32_t position; // the current byte position
    uint32_t size;
    uint8_t* bounce; // the 2048-byte block the last partial block goes through, or null
    int failed;      // a read came up short: the file shrank, or could not be read

    // Waits for the queue to drain, then opens the file for reading; null when it cannot be opened (or the
    // file device has not been selected, or the path does not fit).
    static BlockFile* Open(const char* path);
};

// Selects Win32 files as the block reader's device. Always 1; no file opens before it.
int InitFileDevice();

namespace BlockReader {

constexpr uint32_t kBlock = 2048;
constexpr int kSlots = 16;
constexpr uint32_t kBlocksPerStep = 4;

// A queued operation: called with its state (1 at first) and its arguments; returns its next state, 0 when
// done. A step that returns the state it was given has more to do at the next pump.
using Step = int (*)(int state, void* a, void* b, uint32_t c);

// The whole file in a new root-heap block (the caller frees it with RootHeap()->Free), after everything
// queued has been done. Null when the file cannot be opened or read whole, or memory runs out.
void* LoadFile(const char* path);

// Opens the file, takes a root-heap block of its size when `destination` is null, and queues its reads and
// its close; returns the destination at once (null when the file cannot be opened or memory runs out).
void* Read(void* destination, const char* path);

// Services the queue until it is empty.
void WaitAll();

// Queues an operation and services the queue once.
void Submit(Step step, void* a, void* b, uint32_t c);

// Services the queue once: 1 when it is empty, 0 when work remains.
int Pump();

// The game-wheel timer that pumps while work remains.
int PumpTimer(TimerNode* node);

// The queued operations.
int ReadStep(int state, void* file, void* destination, uint32_t length);
int CopyStep(int state, void* source, void* destination, uint32_t length);
int FreeStep(int state, void* file, void* block, uint32_t unused);
int CloseStep(int state, void* file, void* unused, uint32_t unused2);

} // namespace BlockReader
