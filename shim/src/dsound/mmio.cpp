// Buffered file I/O with RIFF chunk navigation, over C stdio opened through the drive mapping.
#include <cerrno>
#include <cstdio>
#include <new>

#include "shim/crt.h"
#include "shim/mmio.h"

namespace {

// The object an HMMIO handle points to. mmioOpenA allocates it and mmioClose deletes it even when
// the close reports an error, so a handle must not be used again either way.
struct MmioFile {
    FILE* stream = nullptr;
};

FILE* stream_of(HMMIO file) {
    return file ? reinterpret_cast<MmioFile*>(file)->stream : nullptr;
}

int64_t tell(FILE* f) {
    return static_cast<int64_t>(std::ftell(f));
}

bool seek_to(FILE* f, int64_t position) {
    // fseek takes a long, which may have 32 bits, so positions past 0x7FFFFFFF are refused before
    // the cast could change them.
    return position >= 0 && position <= 0x7FFFFFFF &&
           std::fseek(f, static_cast<long>(position), SEEK_SET) == 0;
}

// Assembles the value byte by byte, so the little-endian file reads the same on any host. Fewer
// than four bytes left gives false and leaves the value untouched.
bool read_u32(FILE* f, DWORD* value) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    *value = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
             (static_cast<DWORD>(b[3]) << 24);
    return true;
}

bool write_u32(FILE* f, DWORD value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

bool has_form_type(FOURCC id) {
    return id == FOURCC_RIFF || id == FOURCC_LIST;
}

} // namespace

HMMIO mmioOpenA(LPSTR file_name, LPMMIOINFO info, DWORD flags) {
    const char* mode = "rb";
    // Creating truncates the file. Writing without MMIO_CREATE uses "r+b", which needs an existing
    // file and keeps its contents.
    if (flags & MMIO_CREATE)
        mode = (flags & MMIO_READWRITE) ? "w+b" : "wb";
    else if (flags & (MMIO_WRITE | MMIO_READWRITE))
        mode = "r+b";
    FILE* stream = file_name ? shim_fopen(file_name, mode) : nullptr;
    if (!stream) {
        if (info)
            info->wErrorRet = errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN;
        return nullptr;
    }
    auto* file = new (std::nothrow) MmioFile{stream};
    if (!file) {
        std::fclose(stream);
        if (info)
            info->wErrorRet = MMIOERR_OUTOFMEMORY;
        return nullptr;
    }
    if (info)
        info->wErrorRet = 0;
    return reinterpret_cast<HMMIO>(file);
}

UINT mmioClose(HMMIO file, UINT) {
    if (!file)
        return MMIOERR_CANNOTCLOSE;
    auto* f = reinterpret_cast<MmioFile*>(file);
    // fclose flushes what is still buffered, so a failed write may first show here.
    const int result = std::fclose(f->stream);
    delete f;
    return result == 0 ? 0 : MMIOERR_CANNOTWRITE;
}

LONG mmioRead(HMMIO file, HPSTR buffer, LONG count) {
    FILE* f = stream_of(file);
    if (!f || count < 0 || (!buffer && count > 0))
        return -1;
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), f);
    // The end of the file is no error: the count is then short, or 0.
    return std::ferror(f) ? -1 : static_cast<LONG>(n);
}

LONG mmioWrite(HMMIO file, const char* buffer, LONG count) {
    FILE* f = stream_of(file);
    if (!f || count < 0 || (!buffer && count > 0))
        return -1;
    const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), f);
    return n == static_cast<size_t>(count) ? count : -1;
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
    FILE* f = stream_of(file);
    if (!f || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END))
        return -1;
    if (std::fseek(f, offset, origin) != 0)
        return -1;
    const int64_t at = tell(f);
    return at < 0 || at > 0x7FFFFFFF ? -1 : static_cast<LONG>(at);
}

// Walks sibling chunks from the current position. On success the stream stands at the chunk's
// data, or just past the form type of a RIFF or LIST. With no search flag the next chunk is taken,
// whatever its id.
UINT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
    FILE* f = stream_of(file);
    if (!f || !chunk)
        return MMIOERR_CHUNKNOTFOUND;
    const FOURCC want_id = (flags & MMIO_FINDRIFF)   ? FOURCC_RIFF
                           : (flags & MMIO_FINDLIST) ? FOURCC_LIST
                                                     : chunk->ckid;
    const FOURCC want_type = chunk->fccType;
    const bool searching = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    // Summed in 64 bits, because an offset of 8 plus a size of 0xFFFFFFF0 would wrap in 32 and put
    // the end before the start.
    const int64_t parent_end = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : -1;

    for (;;) {
        const int64_t at = tell(f);
        // The eight header bytes must fit inside the parent, or the search would run on into the
        // parent's siblings.
        if (at < 0 || (parent && at + 8 > parent_end))
            return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found{};
        if (!read_u32(f, &found.ckid) || !read_u32(f, &found.cksize))
            return MMIOERR_CHUNKNOTFOUND;
        found.dwDataOffset = static_cast<DWORD>(at + 8);
        if (has_form_type(found.ckid) && !read_u32(f, &found.fccType))
            return MMIOERR_CHUNKNOTFOUND;
        bool match = !searching || found.ckid == want_id;
        if (match && searching && has_form_type(want_id))
            match = found.fccType == want_type;
        if (match) {
            *chunk = found;
            return 0;
        }
        // Chunks start at even distances, so an odd size is followed by a pad byte: data at 20
        // with size 3 leads to 24. Counting from dwDataOffset, which lies before the form type,
        // skips a whole LIST without counting its type twice.
        const int64_t next = static_cast<int64_t>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
        if (!seek_to(f, next))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

UINT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT) {
    FILE* f = stream_of(file);
    if (!f || !chunk)
        return MMIOERR_CANNOTSEEK;
    // A chunk from mmioCreateChunk is still dirty, and its size is taken from the current
    // position. The stream must therefore stand at the end of its data, and inner chunks must be
    // ascended before outer ones.
    if (chunk->dwFlags & MMIO_DIRTY) {
        const int64_t end = tell(f);
        if (end < chunk->dwDataOffset)
            return MMIOERR_CANNOTSEEK;
        const DWORD size = static_cast<DWORD>(end - chunk->dwDataOffset);
        if (size != chunk->cksize) {
            // The size field is the four bytes just before the data.
            if (!seek_to(f, static_cast<int64_t>(chunk->dwDataOffset) - 4) || !write_u32(f, size))
                return MMIOERR_CANNOTWRITE;
            chunk->cksize = size;
        }
        // Patching the size moved the stream, so it returns to the end before the pad byte is
        // written. The pad is not counted in the size.
        if (!seek_to(f, end))
            return MMIOERR_CANNOTSEEK;
        if ((size & 1) && std::fputc(0, f) == EOF)
            return MMIOERR_CANNOTWRITE;
        chunk->dwFlags &= ~MMIO_DIRTY;
    }
    const int64_t next = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    return seek_to(f, next) ? 0 : MMIOERR_CANNOTSEEK;
}

UINT mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags) {
    FILE* f = stream_of(file);
    if (!f || !chunk)
        return MMIOERR_CANNOTWRITE;
    if (flags & MMIO_CREATERIFF)
        chunk->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        chunk->ckid = FOURCC_LIST;
    const int64_t at = tell(f);
    if (at < 0 || at + 8 > 0x7FFFFFFF)
        return MMIOERR_CANNOTSEEK;
    if (!write_u32(f, chunk->ckid) || !write_u32(f, chunk->cksize))
        return MMIOERR_CANNOTWRITE;
    if (has_form_type(chunk->ckid) && !write_u32(f, chunk->fccType))
        return MMIOERR_CANNOTWRITE;
    // The offset comes before any form type, so the size of a RIFF or LIST includes those four
    // bytes.
    chunk->dwDataOffset = static_cast<DWORD>(at + 8);
    chunk->dwFlags = MMIO_DIRTY;
    return 0;
}
