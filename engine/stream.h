// The two stream families: the engine streams (tStream, tMemoryStream, tStreamProxy) that the chunk reader
// walks, and the file streams (Stream, FileStream, SubStream, StreamHandle) under the bitmap reader and the
// other art readers. Everything is little-endian. These classes stand alone (texpatch builds them in too).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------------------------------------
// Engine streams

class tStream {
public:
    virtual ~tStream() = default;
    virtual uint32_t Size() = 0;
    virtual uint32_t Tell() = 0;
    virtual int Seek(uint32_t position) = 0;
    virtual int Read(void* destination, uint32_t length) = 0;
    virtual int AtEnd() = 0;
    virtual int IsOpen() = 0;
    virtual uint8_t* Data() { return nullptr; }
    virtual int Write(const void* source, uint32_t length) = 0;
};

// A block of memory read in place (not owned) or owned and grown by writes. Reads and seeks stay inside the
// block: an art file is outside input, and its chunk sizes cannot be trusted to keep a walk inside it.
class tMemoryStream : public tStream {
public:
    // With a buffer: reads that block in place. With a null buffer: allocates size bytes and owns them.
    tMemoryStream(void* buffer, uint32_t size);
    ~tMemoryStream() override;
    tMemoryStream(const tMemoryStream&) = delete;
    tMemoryStream& operator=(const tMemoryStream&) = delete;

    uint32_t Size() override { return size; }
    uint32_t Tell() override { return static_cast<uint32_t>(cursor - start); }
    // A position past the end leaves the cursor at the end and answers 0.
    int Seek(uint32_t position) override;
    // A read that runs past the end copies what there is, zero-fills the rest, leaves the cursor at the end
    // and answers 0; the caller sees zeros rather than stale bytes.
    int Read(void* destination, uint32_t length) override;
    int AtEnd() override { return Tell() >= size; }
    int IsOpen() override { return 1; }
    uint8_t* Data() override { return cursor; }
    int Write(const void* source, uint32_t length) override;

    // Extra bytes a growing write adds beyond what it needs.
    static constexpr uint32_t kGrowSlack = 1024;

private:
    uint8_t* start;
    uint8_t* cursor;
    uint32_t size;
    uint32_t owns;
};

class tStreamProxy {
public:
    tStreamProxy() : stream(nullptr), owns(0) {}
    tStreamProxy(tStream* s, uint32_t own) : stream(s), owns(own) {}
    virtual ~tStreamProxy() { Close(); }
    tStreamProxy(const tStreamProxy&) = delete;
    tStreamProxy& operator=(const tStreamProxy&) = delete;

    virtual void Attach(tStream* s, uint32_t own);
    virtual void Close();
    virtual int IsOpen() { return stream ? stream->IsOpen() : 0; }
    virtual int AtEnd() { return stream ? stream->AtEnd() : 1; }
    virtual uint32_t Size() { return stream ? stream->Size() : 0; }
    virtual int Seek(uint32_t position) { return stream ? stream->Seek(position) : 0; }
    virtual uint32_t Tell() { return stream ? stream->Tell() : 0; }
    virtual int Read(void* destination, uint32_t length);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    float ReadFloat();
    // u8 length n, then n characters; the buffer gets them and a terminator and must hold 256 bytes.
    char* ReadString(char* buffer);

    tStream* GetStream() const { return stream; }

private:
    tStream* stream;
    uint32_t owns;
};

// ---------------------------------------------------------------------------------------------------------
// File streams (their slot order differs from tStream's: Write comes before AtEnd and IsOpen)

class Stream {
public:
    virtual ~Stream() = default;
    virtual uint32_t Size() = 0;
    virtual uint32_t Tell() = 0;
    virtual int Seek(uint32_t position) = 0;
    virtual int Read(void* destination, uint32_t length) = 0;
    virtual int Write(const void* source, uint32_t length) = 0;
    virtual int AtEnd() = 0;
    virtual int IsOpen() = 0;
    // A new stream over [offset, offset + length) of this one; the caller owns it.
    virtual Stream* SubStream(uint32_t offset, uint32_t length) = 0;
};

class FileStream : public Stream {
public:
    // Mode 1 "wb", 2 "r+b", 3 "r", any other "rb". A null path opens nothing.
    FileStream(const char* path, int mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    uint32_t Size() override;
    uint32_t Tell() override { return position; }
    int Seek(uint32_t p) override;
    int Read(void* destination, uint32_t length) override;
    int Write(const void* source, uint32_t length) override;
    int AtEnd() override;
    int IsOpen() override { return file != nullptr; }
    Stream* SubStream(uint32_t offset, uint32_t length) override;

    static const char* ModeText(int mode);

private:
    FILE* file;
    uint32_t position;
};

// The sub-stream: a window [offset, offset + length) of a parent stream, which it does not own. Reads and
// writes stay inside the window. (Named apart from Stream::SubStream, which makes one: C++ keeps a class's
// own name for its constructor.)
class SubStreamWindow : public Stream {
public:
    SubStreamWindow(Stream* parent, uint32_t offset, uint32_t length);

    uint32_t Size() override { return length; }
    uint32_t Tell() override { return position - offset; }
    int Seek(uint32_t p) override;
    int Read(void* destination, uint32_t count) override;
    int Write(const void* source, uint32_t count) override;
    int AtEnd() override { return position >= offset + length; }
    int IsOpen() override { return parent ? parent->IsOpen() : 0; }
    Stream* SubStream(uint32_t o, uint32_t l) override;

private:
    // Bytes of an access of count bytes at the position that lie inside the window.
    uint32_t Room(uint32_t count) const;

    Stream* parent;
    uint32_t position; // in parent coordinates
    uint32_t offset;
    uint32_t length;
};

class StreamHandle {
public:
    StreamHandle() : stream(nullptr), owns(1) {}
    StreamHandle(Stream* s, uint32_t own) : stream(s), owns(own) {}
    virtual ~StreamHandle() { Close(); }
    StreamHandle(const StreamHandle&) = delete;
    StreamHandle& operator=(const StreamHandle&) = delete;

    virtual void Attach(Stream* s, uint32_t own);
    virtual void Close();
    virtual int IsOpen() { return stream ? stream->IsOpen() : 0; }
    virtual int AtEnd() { return stream ? stream->AtEnd() : 1; }
    virtual uint32_t Size() { return stream ? stream->Size() : 0; }
    virtual int Seek(uint32_t position) { return stream ? stream->Seek(position) : 0; }
    virtual uint32_t Tell() { return stream ? stream->Tell() : 0; }
    virtual int Read(void* destination, uint32_t length) {
        return stream ? stream->Read(destination, length) : 0;
    }
    // The writer's slot, after Read (texpatch writes its data files through it).
    virtual int Write(const void* source, uint32_t length) {
        return stream ? stream->Write(source, length) : 0;
    }

    // Answers 1 when the file stream object was made, even when the file did not open: test IsOpen.
    int Open(const char* path, int mode);
    const char* GetName() const { return path.c_str(); }

    // The typed reads the chunk reader uses (the same as tStreamProxy's).
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    float ReadFloat();
    char* ReadString(char* buffer);

    int WriteU8(uint8_t value);
    int WriteU16(uint16_t value);
    int WriteU32(uint32_t value);
    // u8 length, then the characters without terminator; names longer than 255 characters are cut there.
    int WriteString(const char* text);

    Stream* GetStream() const { return stream; }

private:
    Stream* stream;
    uint32_t owns;
    std::string path;
};
