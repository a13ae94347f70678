/*
 * Reads and writes RIFF WAVE files through the Windows mmio functions, loads whole files or
 * container entries into memory, and searches container directories. A ClipRequest steers the
 * opening: its mode picks the source, and the WAVE routines write back where the data chunk lies.
 * Container lookups go through FindContainerEntry, which needs a header block from
 * ReadContainerHeader or a container held whole in memory. A WAVE handle reaches the caller only
 * once its headers have been read or written in full. Loaded buffers come from ReadSpan and go
 * back through FreeSoundFile.
 */
#include "audiodrv/sound_file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Whole files that the sound code loads are banks, cue lists and container headers: never near this.
constexpr uint32_t kMaxWholeFile = 64u << 20;
constexpr uint32_t kContainerSizeField = 16;
constexpr uint32_t kContainerDirectory = 20;
constexpr uint32_t kEntryHeader = 8;
constexpr uint32_t kFmtBytes = 16;

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t U24(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A name copied into a buffer of the size given; false when it does not fit.
bool CopyName(char* out, size_t size, const char* name) {
    if (!name)
        return false;
    const size_t n = std::strlen(name);
    if (n >= size)
        return false;
    std::memcpy(out, name, n + 1);
    return true;
}

HMMIO OpenRead(const char* path) {
    char name[MAX_PATH];
    // mmioOpenA takes a writable string, so the path is copied first; one of MAX_PATH characters
    // or more is refused.
    if (!path || !*path || !CopyName(name, sizeof name, path))
        return nullptr;
    return mmioOpenA(name, nullptr, MMIO_READ | MMIO_ALLOCBUF);
}

// `size` bytes from `offset` of an open file into a new buffer; null when they are not all there.
uint8_t* ReadSpan(HMMIO f, uint32_t offset, uint32_t size) {
    const LONG fileSize = mmioSeek(f, 0, SEEK_END);
    // The negative test comes before the casts, and the room left is found by subtraction, so a
    // huge offset plus size cannot wrap round and pass.
    if (size > kMaxWholeFile || fileSize < 0 || offset > static_cast<uint32_t>(fileSize) ||
        size > static_cast<uint32_t>(fileSize) - offset)
        return nullptr;
    if (mmioSeek(f, static_cast<LONG>(offset), SEEK_SET) != static_cast<LONG>(offset))
        return nullptr;
    // An empty span still gets a one-byte buffer, so null means failure and never an empty file.
    uint8_t* data = new (std::nothrow) uint8_t[size ? size : 1];
    if (data &&
        mmioRead(f, reinterpret_cast<HPSTR>(data), static_cast<LONG>(size)) != static_cast<LONG>(size)) {
        delete[] data;
        data = nullptr;
    }
    return data;
}

// The directory of a header block, bounded by the block's own size field.
struct Directory {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// The block's own size field is believed here, so the caller must hold at least that many bytes.
// ReadContainerHeader allocates exactly that size, and ContainerEntryData compares the field with
// the container's size first. A size of 20 gives an empty directory.
Directory DirectoryOf(const uint8_t* block) {
    if (!block)
        return {};
    const uint32_t size = U32(block + kContainerSizeField);
    if (size < kContainerDirectory)
        return {};
    return {block + kContainerDirectory, block + size};
}

void ParseFormat(const uint8_t* b, WAVEFORMATEX* format) {
    format->wFormatTag = U16(b);
    format->nChannels = U16(b + 2);
    format->nSamplesPerSec = U32(b + 4);
    format->nAvgBytesPerSec = U32(b + 8);
    format->nBlockAlign = U16(b + 12);
    format->wBitsPerSample = U16(b + 14);
    // The extra size lies beyond the 16 bytes parsed, so it is set rather than left with the
    // caller's old value.
    format->cbSize = 0;
}

void PutFormat(uint8_t* b, const WAVEFORMATEX& f) {
    auto put16 = [&b](int at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&b](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put16(0, f.wFormatTag);
    put16(2, f.nChannels);
    put32(4, f.nSamplesPerSec);
    put32(8, f.nAvgBytesPerSec);
    put16(12, f.nBlockAlign);
    put16(14, f.wBitsPerSample);
}

// Opens the file of a request where its RIFF starts: the container at the entry, the file at the request's
// offset, or the loose file at its start.
HMMIO OpenAtRiff(const char* name, const ClipRequest* request) {
    char path[MAX_PATH];
    uint32_t start = 0;
    if (request && request->mode == ClipRequest::kContainerEntry) {
        // The entry's size is needed only to satisfy the lookup; the bounds of the WAVE come from
        // its own chunks.
        uint32_t size = 0;
        if (!FindContainerEntry(name, request->containerBlock, &size, &start) ||
            !CopyName(path, sizeof path, request->containerPath))
            return nullptr;
    } else {
        if (!CopyName(path, sizeof path, name))
            return nullptr;
        if (request && request->mode == ClipRequest::kAtOffset)
            start = request->dataOffset;
    }
    HMMIO file = mmioOpenA(path, nullptr, MMIO_READ | MMIO_ALLOCBUF);
    // mmioSeek takes a signed LONG, and a larger start would turn negative in the cast.
    if (file && start > 0x7FFFFFFFu) {
        mmioClose(file, 0);
        return nullptr;
    }
    if (file && mmioSeek(file, static_cast<LONG>(start), SEEK_SET) != static_cast<LONG>(start)) {
        mmioClose(file, 0);
        return nullptr;
    }
    return file;
}

// The WAVE's format and data chunk, the handle left at the first data byte.
bool ReadWaveHeader(HMMIO file, WAVEFORMATEX* format, ClipRequest* request) {
    // The start is remembered because measuring the file moves the handle to its end. The RIFF
    // need not be at 0: it may lie inside a container or at a request's offset.
    const LONG at = mmioSeek(file, 0, SEEK_CUR);
    const LONG fileEnd = mmioSeek(file, 0, SEEK_END);
    if (at < 0 || fileEnd < 0 || mmioSeek(file, at, SEEK_SET) != at)
        return false;
    MMCKINFO riff{};
    // With no search flag the chunk must begin exactly at the current position, so a start that is
    // off by one byte fails instead of finding a later RIFF.
    if (mmioDescend(file, &riff, nullptr, 0) != 0 || riff.ckid != FOURCC_RIFF || riff.fccType != kWave)
        return false;
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    // The search runs forward from the current position inside the RIFF, so "fmt " must come
    // before "data"; other chunks between them are skipped.
    if (mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK) != 0 || fmt.cksize < kFmtBytes)
        return false;
    uint8_t bytes[kFmtBytes];
    if (mmioRead(file, reinterpret_cast<HPSTR>(bytes), kFmtBytes) != static_cast<LONG>(kFmtBytes))
        return false;
    // Ascending moves to the end of the chunk whatever its length: of an 18-byte format, 16 bytes
    // are read and the last 2 passed over here.
    if (mmioAscend(file, &fmt, 0) != 0)
        return false;
    MMCKINFO data{};
    data.ckid = kData;
    if (mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != 0)
        return false;
    // The data is measured against the real file end, since a chunk header can claim more than is
    // there. With data at 44 in a file of 46 bytes, a claimed size of 4 exceeds the 2 left and is
    // refused.
    if (data.dwDataOffset > static_cast<DWORD>(fileEnd) ||
        data.cksize > static_cast<DWORD>(fileEnd) - data.dwDataOffset)
        return false;
    // The outputs are filled after the last check, so a refused file leaves the format and the
    // request as they were.
    ParseFormat(bytes, format);
    if (request) {
        request->dataSize = data.cksize;
        // For an at-offset request this field came in as the start of the RIFF and goes out as the
        // start of the data: 100 becomes 144 with a plain 16-byte format. Set it again before
        // opening with the same request.
        request->dataOffset = data.dwDataOffset;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

uint8_t* LoadSoundFile(const char* name, const ClipRequest* request, uint32_t* size) {
    const uint32_t mode = request ? request->mode : ClipRequest::kLooseFile;
    HMMIO f = nullptr;
    uint32_t offset = 0;
    uint32_t length = 0;
    if (mode == ClipRequest::kLooseFile) {
        if (!(f = OpenRead(name)))
            return nullptr;
        const LONG end = mmioSeek(f, 0, SEEK_END);
        if (end < 0) {
            mmioClose(f, 0);
            return nullptr;
        }
        length = static_cast<uint32_t>(end);
    } else if (mode == ClipRequest::kContainerEntry) {
        // The lookup runs before the open, so an unknown name leaves no handle to close.
        if (!FindContainerEntry(name, request->containerBlock, &length, &offset) ||
            !(f = OpenRead(request->containerPath)))
            return nullptr;
    } else {
        return nullptr;
    }
    uint8_t* data = ReadSpan(f, offset, length);
    mmioClose(f, 0);
    // The length is stored only on success; after a null result the caller's variable keeps its
    // old value.
    if (data && size)
        *size = length;
    return data;
}

void FreeSoundFile(uint8_t* data) {
    delete[] data;
}

int OpenWaveFile(const char* name, HMMIO* handle, WAVEFORMATEX* format, ClipRequest* request) {
    if (!handle || !format)
        return 1;
    *handle = nullptr;
    HMMIO file = OpenAtRiff(name, request);
    if (!file)
        return 1;
    if (!ReadWaveHeader(file, format, request)) {
        mmioClose(file, 0);
        return 1;
    }
    *handle = file;
    return 0;
}

int ReadWaveData(HMMIO handle, void* buffer, uint32_t count) {
    // A count above 0x7FFFFFFF would be negative as a LONG. After a failure the caller's copy of
    // the handle is stale and must be neither read nor closed again.
    if (count <= 0x7FFFFFFFu &&
        mmioRead(handle, static_cast<HPSTR>(buffer), static_cast<LONG>(count)) == static_cast<LONG>(count))
        return 0;
    CloseWaveFile(handle);
    return 1;
}

void CloseWaveFile(HMMIO handle) {
    if (handle)
        mmioClose(handle, 0);
}

int PeekWaveFile(const char* name, WAVEFORMATEX* format, ClipRequest* request) {
    HMMIO file = nullptr;
    if (OpenWaveFile(name, &file, format, request) != 0)
        return 1;
    CloseWaveFile(file);
    return 0;
}

namespace {

// The open chunks of a wave file being written.
struct WaveWriter {
    HMMIO file = nullptr;
    // Both records must outlive the writing of the data: mmioAscend uses them to go back and put
    // the final sizes into the chunk headers.
    MMCKINFO riff{};
    MMCKINFO data{};
};

bool StartWave(const char* name, const WAVEFORMATEX* format, WaveWriter* w) {
    char path[MAX_PATH];
    if (!format || !CopyName(path, sizeof path, name))
        return false;
    w->file = mmioOpenA(path, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    if (!w->file)
        return false;
    w->riff.fccType = kWave;
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    fmt.cksize = kFmtBytes;
    // Any format but PCM leaves these 16 bytes zero in the file.
    uint8_t bytes[kFmtBytes] = {};
    if (format->wFormatTag == WAVE_FORMAT_PCM)
        PutFormat(bytes, *format);
    w->data.ckid = kData;
    // The order is the file's layout: RIFF header and form (12 bytes), "fmt " header (8), format
    // (16), "data" header (8), which puts the first data byte at 44. The RIFF and data chunks stay
    // open on success.
    if (mmioCreateChunk(w->file, &w->riff, MMIO_CREATERIFF) == 0 && mmioCreateChunk(w->file, &fmt, 0) == 0 &&
        mmioWrite(w->file, reinterpret_cast<const char*>(bytes), kFmtBytes) == static_cast<LONG>(kFmtBytes) &&
        mmioAscend(w->file, &fmt, 0) == 0 && mmioCreateChunk(w->file, &w->data, 0) == 0)
        return true;
    mmioClose(w->file, 0);
    w->file = nullptr;
    return false;
}

} // namespace

int CreateWaveFile(const char* name, HMMIO* handle, const WAVEFORMATEX* format, ClipRequest* request) {
    if (!handle)
        return 1;
    WaveWriter w;
    if (!StartWave(name, format, &w)) {
        *handle = nullptr;
        return 1;
    }
    if (request)
        request->dataOffset = w.data.dwDataOffset;
    *handle = w.file;
    return 0;
}

int WriteWaveFile(const char* name, const WAVEFORMATEX* format, ClipRequest* request, const void* data) {
    // Null data is accepted when the size is 0, which writes a WAVE with an empty data chunk.
    if (!request || (!data && request->dataSize) || request->dataSize > 0x7FFFFFFFu)
        return 1;
    WaveWriter w;
    if (!StartWave(name, format, &w))
        return 1;
    request->dataOffset = w.data.dwDataOffset;
    const LONG n = static_cast<LONG>(request->dataSize);
    // The inner chunk is closed before the outer one, because the RIFF's size is taken from where
    // the file stands once the data chunk is complete.
    const bool ok = mmioWrite(w.file, static_cast<const char*>(data), n) == n &&
                    mmioAscend(w.file, &w.data, 0) == 0 && mmioAscend(w.file, &w.riff, 0) == 0;
    // The close comes first in the condition so that it runs even when writing failed. It also
    // flushes the buffer, so its own failure counts as a failed write.
    return mmioClose(w.file, 0) == 0 && ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// The named container

int ReadContainerHeader(const char* path, uint8_t** block) {
    if (!block)
        return -1;
    *block = nullptr;
    HMMIO f = OpenRead(path);
    if (!f)
        return -1;
    uint8_t sizeField[4];
    uint8_t* data = nullptr;
    // Four bytes are read first to learn the block's size; ReadSpan then reads again from byte 0,
    // so the block keeps the container's own offsets, its size field at 16 included.
    if (mmioSeek(f, kContainerSizeField, SEEK_SET) == static_cast<LONG>(kContainerSizeField) &&
        mmioRead(f, reinterpret_cast<HPSTR>(sizeField), 4) == 4) {
        const uint32_t size = U32(sizeField);
        if (size >= kContainerDirectory)
            data = ReadSpan(f, 0, size);
    }
    mmioClose(f, 0);
    *block = data;
    return data ? 0 : -1;
}

int FindContainerEntry(const char* name, const uint8_t* block, uint32_t* size, uint32_t* offset) {
    const Directory dir = DirectoryOf(block);
    if (!dir.begin || !name)
        return 0;
    char wanted[kMaxContainerName + 1];
    if (!CopyName(wanted, sizeof wanted, name))
        return 0;
    for (char* c = wanted; *c; ++c)
        *c = static_cast<char>(CharToUpper(static_cast<unsigned char>(*c)));
    // The zero byte is part of the comparison, so "CROWD" (6 bytes) cannot match the start of
    // "CROWD1" (7 bytes).
    const size_t wantedBytes = std::strlen(wanted) + 1;

    // The bytes left are compared, not a pointer past the end, and a tail shorter than an entry
    // header ends the walk.
    for (const uint8_t* entry = dir.begin; dir.end - entry >= static_cast<ptrdiff_t>(kEntryHeader);) {
        const uint32_t entrySize = U24(entry);
        // Size 0 is the end mark, so an entry without data also hides those behind it.
        if (entrySize == 0)
            return 0;
        const uint8_t* entryName = entry + kEntryHeader;
        // The search for the zero byte is bounded by the directory's end, so the later compare and
        // step stay inside the block.
        const void* nul = std::memchr(entryName, 0, static_cast<size_t>(dir.end - entryName));
        if (!nul)
            return 0; // a name that runs out of the block
        const size_t nameBytes = static_cast<const uint8_t*>(nul) - entryName + 1;
        if (nameBytes == wantedBytes && std::memcmp(entryName, wanted, nameBytes) == 0) {
            if (size)
                *size = entrySize;
            if (offset)
                *offset = U24(entry + 4);
            return 1;
        }
        // Entries are packed without padding: one named "CROWD1" takes 8 + 7 = 15 bytes.
        entry = entryName + nameBytes;
    }
    return 0;
}

const uint8_t* ContainerEntryData(const char* name, const uint8_t* container, uint32_t containerSize) {
    uint32_t size = 0, offset = 0;
    // The order matters: 20 bytes must exist before the size field is read, that field must fit
    // the container before the directory is walked, and the entry found must then lie within the
    // container. The result points into the caller's container and must not be freed.
    if (!container || containerSize < kContainerDirectory ||
        U32(container + kContainerSizeField) > containerSize ||
        !FindContainerEntry(name, container, &size, &offset) || offset > containerSize ||
        size > containerSize - offset)
        return nullptr;
    return container + offset;
}

uint32_t CopyContainerEntry(const char* name, const uint8_t* container, uint32_t containerSize,
                            void* destination, uint32_t extraOffset, uint32_t count) {
    uint32_t size = 0, offset = 0;
    if (!destination || !ContainerEntryData(name, container, containerSize))
        return 0;
    // ContainerEntryData has already proved that this lookup succeeds; it is repeated because that
    // routine returns only a pointer, not the offset.
    FindContainerEntry(name, container, &size, &offset);
    // The sum is 64 bits wide, so a large extraOffset or count cannot wrap below containerSize.
    const uint64_t from = static_cast<uint64_t>(offset) + extraOffset;
    if (from + count > containerSize)
        return 0;
    std::memcpy(destination, container + from, count);
    return count;
}

// ---------------------------------------------------------------------------------------------------------
// Strings

int StrLength(const char* s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

int CharToUpper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int CharToLower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

namespace {

// Folding affects the comparison alone; the end is tested on the unfolded bytes. When one string
// ends first, its zero meets the other's next byte: "ab" against "abc" gives 0 - 99 = -99. Neither
// pointer may be null.
template <typename Fold> int CompareBy(const char* a, const char* b, Fold fold) {
    for (;; ++a, ++b) {
        const signed char x = static_cast<signed char>(fold(*a));
        const signed char y = static_cast<signed char>(fold(*b));
        if (x != y || !*a || !*b)
            return x - y;
    }
}

} // namespace

int StrCompare(const char* a, const char* b) {
    return CompareBy(a, b, [](char c) { return c; });
}

int StrCompareNoCase(const char* a, const char* b) {
    // Zero is left unfolded; otherwise it would become a space, and "a" would equal "a ".
    return CompareBy(a, b, [](char c) { return c ? static_cast<char>(c | 0x20) : c; });
}

int StrCopy(char* destination, int capacity, const char* source) {
    return StrConcat(destination, capacity, source, "");
}

int StrConcat(char* destination, int capacity, const char* a, const char* b) {
    if (!destination || capacity <= 0)
        return 0;
    int n = 0;
    // Both parts share n, so the second gets only the room the first leaves. A null part counts as
    // empty, and a capacity of 1 yields just the zero byte.
    for (const char* part : {a, b})
        for (const char* p = part; p && *p && n < capacity - 1; ++p)
            destination[n++] = *p;
    destination[n] = '\0';
    return n;
}
