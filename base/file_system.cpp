#include "base/file_system.h"

#include <cstring>

#include "base/file_access.h"
#include "base/tick_services.h"
#include "base/timer_wheel.h"
#include "shim/wintime.h"

FileSystem::FileSystem() = default;

FileSystem::~FileSystem() {
    if (load.ownStream && load.ownStream != stream)
        FileAccess::Close(load.ownStream);
    if (stream)
        FileAccess::Close(stream);
}

int FileSystem::GetFileInfo(const char* name, uint32_t* offset, uint32_t* size) {
    uint32_t foundSize = 0;
    int found = 0;
    if (FILE* f = name ? FileAccess::Open(name, "rb") : nullptr) {
        if (FileAccess::Seek(f, 0, SEEK_END) == 0) {
            long end = FileAccess::Tell(f);
            // A size that does not fit the 32-bit field would name a shorter file than the one there.
            if (end >= 0 && static_cast<unsigned long>(end) <= 0xffffffffu) {
                foundSize = static_cast<uint32_t>(end);
                found = 1;
            }
        }
        FileAccess::Close(f);
    }
    if (offset)
        *offset = 0;
    if (size)
        *size = foundSize;
    return found;
}

int FileSystem::RequestLoad(const char* name, void* destination, uint32_t offset, uint32_t length) {
    if (load.hasRequest || load.remaining != 0)
        return 0;
    load.pendingName = name ? name : "";
    load.hasRequest = true;
    load.request.destination = destination;
    load.request.offset = offset;
    load.request.length = length;
    load.request.chunked = 1;
    return 1;
}

int FileSystem::LoadIdle() const {
    return !load.hasRequest && load.remaining == 0;
}

void FileSystem::Service() {
    if (enabled)
        load.Step(*this);
}

int FileSystem::ReadSpan(uint32_t at, uint32_t length, void* destination, uint32_t) {
    // Long loads keep the sound going: every fifth sound tick the services that asked for it run and the
    // timer thread gets the processor.
    if (SoundTickCount.load() % 5 == 0) {
        RunLoadStepServices();
        Sleep(0);
    }
    if (!stream)
        return 0;
    if (length > 0) {
        if (at != position) {
            if (FileAccess::Seek(stream, static_cast<long>(at), SEEK_SET) != 0)
                return 0;
            position = at;
        }
        size_t got = FileAccess::Read(destination, 1, length, stream);
        position += static_cast<uint32_t>(got);
        return got == length;
    }
    // A positioning step: move there by reading the byte before it, so the next read starts at `at`.
    if (at != position) {
        position = at;
        if (at > 0) {
            FileAccess::Seek(stream, static_cast<long>(at) - 1, SEEK_SET);
            FileAccess::GetChar(stream);
        } else {
            FileAccess::Seek(stream, 0, SEEK_SET);
        }
    }
    return 1;
}

void FileChannel::Fail() {
    // Whatever was not read is zeroed, so no caller works on stale bytes.
    if (destination && remaining > 0)
        std::memset(destination, 0, remaining);
    remaining = 0;
    failed = 1;
}

void FileChannel::Step(FileSystem& fs) {
    if (remaining == 0 && hasRequest)
        Start();
    if (remaining != 0)
        ReadStep(fs);
}

void FileChannel::Start() {
    if (ownStream) {
        FileAccess::Close(ownStream);
        ownStream = nullptr;
    }
    hasRequest = false;
    progressed = 0;
    failed = 0;
    destination = static_cast<uint8_t*>(request.destination);
    std::string name;
    name.swap(pendingName);
    long end = -1;
    ownStream = name.empty() ? nullptr : FileAccess::Open(name.c_str(), "rb");
    if (ownStream && FileAccess::Seek(ownStream, 0, SEEK_END) == 0)
        end = FileAccess::Tell(ownStream);
    if (end < 0 || static_cast<unsigned long>(end) > 0xffffffffu ||
        FileAccess::Seek(ownStream, 0, SEEK_SET) != 0) {
        // A missing file ends the load at once: the caller's wait for an idle channel finishes.
        remaining = request.length;
        Fail();
        return;
    }
    base = 0;
    size = static_cast<uint32_t>(end);
    ownPosition = 0;
    readPosition = base + request.offset;
    if (request.offset > size) {
        remaining = request.length;
        Fail();
        return;
    }
    remaining = size - request.offset;
    if (request.length != 0 && request.length < remaining)
        remaining = request.length;
    if (request.length > remaining && destination) {
        // The caller counts on `length` bytes (the size it was told before the file got shorter): what
        // lies past the file's end is zeroed, and the load ends as failed once the rest is in.
        std::memset(destination + remaining, 0, request.length - remaining);
        failed = 1;
    }
    chunked = request.chunked;
}

void FileChannel::ReadStep(FileSystem& fs) {
    FILE* savedStream = fs.stream;
    uint32_t savedPosition = fs.position;
    if (ownStream) {
        fs.stream = ownStream;
        fs.position = ownPosition;
    }
    uint32_t amount = remaining;
    if (chunked && fs.position != readPosition) {
        fs.ReadSpan(readPosition, 0, nullptr);
        amount = 0;
    } else if (chunked && amount > FileSystem::kChunk) {
        amount = FileSystem::kChunk;
    }
    if (amount > 0) {
        if (fs.ReadSpan(readPosition, amount, destination)) {
            readPosition += amount;
            destination += amount;
            remaining -= amount;
            progressed = 1;
        } else {
            Fail(); // the file is shorter than it was when the load began
        }
    }
    if (ownStream) {
        ownPosition = fs.position;
        fs.stream = savedStream;
        fs.position = savedPosition;
    }
}
