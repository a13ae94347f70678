// The multimedia library's wave format record and its buffered file I/O with RIFF chunk navigation
// (mmioOpenA and its companions), as the sound code reads and writes wave files.
//
// Paths go through the drive mapping (shim/paths.h). Chunk navigation works as the system's does: a chunk
// header is 8 bytes (id, size), RIFF and LIST chunks carry a 4-byte form type after it, and chunk data is
// padded to an even length. mmioDescend searches only inside the parent chunk when one is given and never
// reads past the end of the file; it does not judge chunk sizes otherwise, which is the caller's part.
#pragma once

#include "shim/types.h"

// ---------------------------------------------------------------------------------------------------------
// Wave formats.

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 2)
// 18 bytes, as the system lays it out.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// ---------------------------------------------------------------------------------------------------------
// Buffered file I/O.

using FOURCC = DWORD;
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

struct HMMIO__ {
    int unused;
};
using HMMIO = HMMIO__*;
using HPSTR = char*;

// Open flags.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

// Descend, ascend and create flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;

constexpr DWORD MMIO_DIRTY = 0x10000000; // MMCKINFO::dwFlags: the chunk's size must be written on ascent

// Results.
constexpr UINT MMIOERR_BASE = 256;
constexpr UINT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr UINT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr UINT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr UINT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
constexpr UINT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr UINT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
constexpr UINT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr UINT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;       // the chunk's data size, without the header and the pad byte
    FOURCC fccType;     // form type of RIFF and LIST chunks
    DWORD dwDataOffset; // file offset of the chunk's data (after the form type it is not)
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

// Only the error field is used: it receives the reason of a failed open (0 on success).
struct MMIOINFO {
    DWORD dwFlags;
    UINT wErrorRet;
};
using LPMMIOINFO = MMIOINFO*;

// The audio-driver libraries call the program's own copies of these: one multimedia library for the whole
// process.
SHIM_PROGRAM_API HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
SHIM_PROGRAM_API UINT mmioClose(HMMIO file, UINT flags);
// The number of bytes read (0 at the end of the file), or -1 on an error.
SHIM_PROGRAM_API LONG mmioRead(HMMIO file, HPSTR buffer, LONG count);
SHIM_PROGRAM_API LONG mmioWrite(HMMIO file, const char* buffer, LONG count);
// The new position, or -1 (SEEK_SET, SEEK_CUR, SEEK_END as origin).
SHIM_PROGRAM_API LONG mmioSeek(HMMIO file, LONG offset, int origin);

// Reads the chunk header at the current position into `chunk` and leaves the file at the chunk's data
// (after the form type for RIFF and LIST). With MMIO_FINDCHUNK, MMIO_FINDRIFF or MMIO_FINDLIST it skips
// chunks until one with the id in `chunk->ckid` (and the form type in `chunk->fccType` for RIFF and LIST)
// is found, staying inside `parent` when one is given. MMIOERR_CHUNKNOTFOUND when the search or the
// header runs out of the parent or the file.
SHIM_PROGRAM_API UINT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk (and its pad byte); a chunk marked MMIO_DIRTY first gets its size
// written from the bytes put into it, with the pad byte when the size is odd.
SHIM_PROGRAM_API UINT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
// Writes a chunk header at the current position (size from chunk->cksize, form type for RIFF and LIST)
// and marks the chunk dirty, so that mmioAscend writes its true size.
SHIM_PROGRAM_API UINT mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags);
