/*
 * Moves bytes between callers and memory blocks, files or windows on files, and turns them into
 * little-endian numbers and length-prefixed strings. The proxy and the handle each forward to one
 * stream, which they delete on Close only if they own it. Their typed reads share the templates
 * below and go through the wrapper's own Read, which copes with having no stream. Typed reads do
 * not report failure: bytes that could not be read come out as zero. A window borrows its parent,
 * so the parent must outlive it.
 */
#include "engine/stream.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "shim/crt.h"

namespace {

// Little-endian decoding shared by both families' typed reads.
template <class S> uint8_t ReadU8From(S& s) {
    // Zeroed first because a file read that fails leaves the destination untouched.
    uint8_t b = 0;
    s.Read(&b, 1);
    return b;
}

// Bytes 34 12 give 0x1234 on any host. If just the first byte arrives, the high byte stays 0.
template <class S> uint16_t ReadU16From(S& s) {
    uint8_t b[2] = {};
    s.Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

template <class S> uint32_t ReadU32From(S& s) {
    uint8_t b[4] = {};
    s.Read(b, 4);
    // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more
    // would not fit when shifted by 24.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

template <class S> float ReadFloatFrom(S& s) {
    uint32_t bits = ReadU32From(s);
    float f;
    // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0f.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The length byte allows at most 255 characters, so the terminator lands at buffer[255] at the
// furthest. A failed length read gives an empty string.
template <class S> char* ReadStringFrom(S& s, char* buffer) {
    uint8_t n = ReadU8From(s);
    // A short read leaves zeros, never stale characters.
    std::memset(buffer, 0, n);
    if (n)
        s.Read(buffer, n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// tMemoryStream

tMemoryStream::tMemoryStream(void* buffer, uint32_t s) : size(s) {
    if (buffer) {
        start = static_cast<uint8_t*>(buffer);
        owns = 0;
    } else {
        // At least one byte is requested, because calloc(0) may return null and look like a
        // failure. If the allocation fails, size 0 keeps reads and seeks off the null pointer.
        start = static_cast<uint8_t*>(std::calloc(s ? s : 1, 1));
        if (!start)
            size = 0;
        owns = 1;
    }
    cursor = start;
}

tMemoryStream::~tMemoryStream() {
    if (owns)
        std::free(start);
}

// A position equal to size is valid and answers 1; the cursor then stands just past the last byte.
int tMemoryStream::Seek(uint32_t position) {
    if (position > size) {
        cursor = start + size;
        return 0;
    }
    cursor = start + position;
    return 1;
}

int tMemoryStream::Read(void* destination, uint32_t length) {
    // Cannot wrap, since the cursor stays between start and start + size. With 2 bytes of room, a
    // read of 4 copies 2, zeroes 2 and answers 0.
    uint32_t room = size - Tell();
    if (length <= room) {
        if (length)
            std::memcpy(destination, cursor, length);
        cursor += length;
        return 1;
    }
    if (room)
        std::memcpy(destination, cursor, room);
    std::memset(static_cast<uint8_t*>(destination) + room, 0, length - room);
    cursor = start + size;
    return 0;
}

// Writes in place while the data fits, even into a borrowed buffer. Otherwise it moves to a new
// owned block, and later writes no longer reach the caller's buffer.
int tMemoryStream::Write(const void* source, uint32_t length) {
    uint32_t offset = Tell();
    // Compares by subtraction because offset + length could wrap in 32 bits.
    if (size - offset < length) {
        // Writing 4 bytes at offset 8 of a 10-byte block gives 8 + 4 + 1024 = 1036. Size() then
        // reports all 1036, slack included. Both failure exits come before any member changes.
        uint64_t grown = static_cast<uint64_t>(offset) + length + kGrowSlack;
        if (grown > UINT32_MAX)
            return 0;
        auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(grown), 1));
        if (!block)
            return 0;
        if (size)
            std::memcpy(block, start, size);
        if (owns)
            std::free(start);
        start = block;
        cursor = block + offset;
        size = static_cast<uint32_t>(grown);
        owns = 1;
    }
    if (length)
        std::memcpy(cursor, source, length);
    cursor += length;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// tStreamProxy

void tStreamProxy::Attach(tStream* s, uint32_t own) {
    stream = s;
    owns = own;
}

void tStreamProxy::Close() {
    if (owns)
        delete stream;
    // Nulled so that a second Close, such as the destructor's, deletes nothing.
    stream = nullptr;
}

int tStreamProxy::Read(void* destination, uint32_t length) {
    if (!stream) {
        // Zero-fills here, whereas StreamHandle::Read leaves the destination alone when it has no
        // stream.
        std::memset(destination, 0, length);
        return 0;
    }
    return stream->Read(destination, length);
}

uint8_t tStreamProxy::ReadU8() {
    return ReadU8From(*this);
}
uint16_t tStreamProxy::ReadU16() {
    return ReadU16From(*this);
}
uint32_t tStreamProxy::ReadU32() {
    return ReadU32From(*this);
}
float tStreamProxy::ReadFloat() {
    return ReadFloatFrom(*this);
}
char* tStreamProxy::ReadString(char* buffer) {
    return ReadStringFrom(*this, buffer);
}

// ---------------------------------------------------------------------------------------------------------
// FileStream

const char* FileStream::ModeText(int mode) {
    // Mode 1 empties or creates the file; mode 2 needs an existing one and keeps its contents.
    switch (mode) {
    case 1:
        return "wb";
    case 2:
        return "r+b";
    case 3:
        return "r";
    default:
        return "rb";
    }
}

FileStream::FileStream(const char* path, int mode) : file(nullptr), position(0) {
    // Paths are the game's (drive letters, backslashes, any case): the stand-in maps them to the host's.
    if (path)
        file = shim_fopen(path, ModeText(mode));
}

FileStream::~FileStream() {
    if (file)
        std::fclose(file);
}

uint32_t FileStream::Size() {
    if (!file)
        return 0;
    // Pushes buffered writes out first, since fstat sees only what has reached the file.
    std::fflush(file);
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0)
        return 0;
    // Files past 4 GiB do not fit the 32-bit positions of the format.
    return st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
}

int FileStream::Seek(uint32_t p) {
    if (!file)
        return 0;
    if (p != position) {
        if (std::fseek(file, static_cast<long>(p), SEEK_SET) != 0)
            return 0;
        long at = std::ftell(file);
        // If ftell fails, the last known position is kept.
        position = at < 0 ? position : static_cast<uint32_t>(at);
    }
    return 1;
}

int FileStream::Read(void* destination, uint32_t length) {
    if (!file)
        return 0;
    size_t done = std::fread(destination, 1, length, file);
    // Advances by the bytes actually read, so Tell stays right after a short read. Unlike
    // tMemoryStream, the rest of the destination is not zeroed.
    position += static_cast<uint32_t>(done);
    return done == length;
}

int FileStream::Write(const void* source, uint32_t length) {
    if (!file)
        return 0;
    size_t done = std::fwrite(source, 1, length, file);
    position += static_cast<uint32_t>(done);
    return done == length;
}

int FileStream::AtEnd() {
    // feof turns true only after a read has tried to pass the end: having read exactly the last
    // byte still answers 0.
    return file ? std::feof(file) != 0 : 1;
}

Stream* FileStream::SubStream(uint32_t offset, uint32_t length) {
    return new SubStreamWindow(this, offset, length);
}

// ---------------------------------------------------------------------------------------------------------
// SubStreamWindow

SubStreamWindow::SubStreamWindow(Stream* p, uint32_t o, uint32_t l)
    : parent(p), position(o), offset(o), length(l) {
    // A window that would wrap the 32-bit positions ends at the last one.
    if (static_cast<uint64_t>(o) + l > UINT32_MAX)
        length = UINT32_MAX - o;
}

// Clamps to the window's end and still answers 1, unlike tMemoryStream. The parent is not moved
// until the next access.
int SubStreamWindow::Seek(uint32_t p) {
    position = p > length ? offset + length : offset + p;
    return 1;
}

// For a window at 100 of length 50 with position 140, a count of 20 gives 10. The check above the
// subtraction keeps it from wrapping.
uint32_t SubStreamWindow::Room(uint32_t count) const {
    uint32_t end = offset + length;
    if (position >= end)
        return 0;
    return count < end - position ? count : end - position;
}

int SubStreamWindow::Read(void* destination, uint32_t count) {
    // The parent is positioned at each access because other windows or its owner may have moved
    // it.
    if (!parent || !parent->Seek(position))
        return 0;
    uint32_t room = Room(count);
    int ok = room ? parent->Read(destination, room) : 1;
    // An access cut at the window's end still transfers what fits, but answers 0.
    return ok && room == count;
}

int SubStreamWindow::Write(const void* source, uint32_t count) {
    if (!parent || !parent->Seek(position))
        return 0;
    uint32_t room = Room(count);
    int ok = room ? parent->Write(source, room) : 1;
    return ok && room == count;
}

Stream* SubStreamWindow::SubStream(uint32_t o, uint32_t l) {
    if (!parent)
        return nullptr;
    // The new window stays inside this one.
    if (o > length)
        o = length;
    if (l > length - o)
        l = length - o;
    // Made by the parent, so the result does not depend on this window staying alive. In a window
    // at 100 of length 50, asking for 40 and 30 gives 10 bytes at 140.
    return parent->SubStream(offset + o, l);
}

// ---------------------------------------------------------------------------------------------------------
// StreamHandle

void StreamHandle::Attach(Stream* s, uint32_t own) {
    stream = s;
    owns = own;
}

void StreamHandle::Close() {
    if (owns)
        delete stream;
    stream = nullptr;
}

int StreamHandle::Open(const char* p, int mode) {
    path = p ? p : "";
    // Must come before owns is set: the old stream has to be released under its own flag, or a
    // borrowed one would be deleted.
    Close();
    owns = 1;
    stream = new FileStream(p, mode);
    return stream != nullptr;
}

uint8_t StreamHandle::ReadU8() {
    return ReadU8From(*this);
}
uint16_t StreamHandle::ReadU16() {
    return ReadU16From(*this);
}
uint32_t StreamHandle::ReadU32() {
    return ReadU32From(*this);
}
float StreamHandle::ReadFloat() {
    return ReadFloatFrom(*this);
}
char* StreamHandle::ReadString(char* buffer) {
    return ReadStringFrom(*this, buffer);
}

int StreamHandle::WriteU8(uint8_t value) {
    return Write(&value, 1);
}

int StreamHandle::WriteU16(uint16_t value) {
    // Built by shifts, so the order does not depend on the host: 0x1234 is written as 34 12.
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Write(b, 2);
}

int StreamHandle::WriteU32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Write(b, 4);
}

// Null text is written like an empty string, as a single 0 byte. If the characters fail after the
// length, it answers 0 with the length byte already written.
int StreamHandle::WriteString(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > 255)
        n = 255;
    if (!WriteU8(static_cast<uint8_t>(n)))
        return 0;
    return n ? Write(text, static_cast<uint32_t>(n)) : 1;
}
