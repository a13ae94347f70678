// The file system object: reads a whole file into memory through a load channel, a step of at most 10,240
// bytes per call of Service, so the game stays responsive while it loads. The front end's resource cache
// loads every packed art file through it:
//
//     GetFileInfo(name, &offset, &size); allocate size bytes;
//     while (!RequestLoad(name, buffer, 0, 0)) Service();
//     while (!LoadIdle()) Service();
//     if (LoadFailed()) ... the file was missing or shorter than it said.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class FileSystem;

// A file being read into memory, one step per call.
struct FileChannel {
    uint32_t base = 0;         // offset of the file inside its container (0: opened by name)
    uint32_t size = 0;         // the file's size
    uint32_t readPosition = 0; // next byte to read
    uint32_t remaining = 0;    // bytes still to read; 0 = idle
    uint8_t* destination = nullptr;
    int chunked = 0;         // 1: at most 10,240 bytes per step
    int progressed = 0;      // set when a chunk has been read
    int failed = 0;          // the last load ended early: file missing, or fewer bytes than it had
    std::string pendingName; // a request not yet started; empty = none

    struct Request {
        void* destination = nullptr;
        uint32_t offset = 0;
        uint32_t length = 0; // 0 = to the end
        int chunked = 0;
    } request;

    FILE* ownStream = nullptr; // the stream the channel opened for its file
    uint32_t ownPosition = 0;  // that stream's position between steps
    bool hasRequest = false;   // pendingName is meaningful (an empty name is a request that fails)

    // Takes up a pending request when idle, then reads the load's next part.
    void Step(FileSystem& fs);
    void Fail();

private:
    // Opens the request's file and sets what is to be read; a load that cannot start ends failed at once.
    void Start();
    // Reads the next part through `fs`: for a chunked load, a chunk, or a step to where it goes on.
    void ReadStep(FileSystem& fs);
};

class FileSystem {
public:
    static constexpr uint32_t kChunk = 10240;

    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The file's place and size: 1, or 0 with both 0 when the file cannot be opened (or is too large for the
    // size field).
    int GetFileInfo(const char* name, uint32_t* offset, uint32_t* size);

    // 1 when accepted; 0 while the load channel is busy, and the caller services it and tries again.
    int RequestLoad(const char* name, void* destination, uint32_t offset, uint32_t length);

    // 1 when the load channel has nothing pending and nothing left to read.
    int LoadIdle() const;

    // 1 when the last load ended without all its bytes, the file missing or ending before the requested
    // length (the rest of its destination is zeroed).
    int LoadFailed() const { return load.failed; }

    // Advances the load channel by one step.
    void Service();

    // Reads `length` bytes at `position` of the current stream into `destination`; with length 0 only moves
    // to `position`. Services the sound voices on every fifth sound tick. 1, or 0 when the bytes could not
    // all be read.
    int ReadSpan(uint32_t position, uint32_t length, void* destination, uint32_t unused = 0);

    int enabled = 1; // Service does nothing while 0

private:
    friend struct FileChannel;
    FILE* stream = nullptr; // the stream the current step reads
    uint32_t position = 0;  // the position of `stream` as far as this object knows
    FileChannel load;
};
