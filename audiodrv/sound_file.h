// The sound file library that the audio drivers and the games share: whole-file loading (a loose file or an
// entry of a named container), RIFF WAVE reading and writing, the named container's directory and a few
// string routines. Every routine answers a failure by its result and closes what it opened.
//
// The named container: a header block whose size is the u32 at byte 16, holding from byte 20 a directory
// of entries {24-bit data size, 1 byte, 24-bit data offset from the container's start, 1 byte, upper-case
// name, zero byte}, ended by an entry of size 0 (or by the end of the header block).
#pragma once

#include <cstdint>

#include "audiodrv/audio_driver.h"

// Longest name looked up in a container (it is upper-cased into an 80-byte area).
constexpr int kMaxContainerName = 79;

// The whole file (mode 0) or container entry (mode 1) in a new buffer that the caller frees with
// FreeSoundFile; `size` (may be null) gets its length. Null when it cannot be opened or found, is not read
// whole, is larger than the loader takes, or memory is short; null for any other mode.
uint8_t* LoadSoundFile(const char* name, const ClipRequest* request, uint32_t* size = nullptr);
void FreeSoundFile(uint8_t* data);

// Opens a RIFF WAVE by the request (mode 1 a container entry, mode 3 the RIFF at the request's offset, any
// other mode a loose file) and leaves the handle at the first data byte. The format's first 16 bytes come
// from the "fmt " chunk (which must hold 16 at least) and its extra size is 0; the request gets the data
// chunk's size and file offset. 0, or 1 on any failure (nothing is left open then), among them a data
// chunk that runs past the end of the file.
int OpenWaveFile(const char* name, HMMIO* handle, WAVEFORMATEX* format, ClipRequest* request);
// 0 when exactly `count` bytes were read; otherwise the handle is closed and the result is 1.
int ReadWaveData(HMMIO handle, void* buffer, uint32_t count);
void CloseWaveFile(HMMIO handle);
// The format and the data chunk of a wave file (or of the one at the request's offset), read and the file
// let go: 0, or 1 as OpenWaveFile.
int PeekWaveFile(const char* name, WAVEFORMATEX* format, ClipRequest* request);

// Creates a RIFF WAVE file with its 16-byte "fmt " chunk (the format is written only for PCM) and an open
// "data" chunk whose file offset goes into the request; the caller writes the data. 0 or 1.
int CreateWaveFile(const char* name, HMMIO* handle, const WAVEFORMATEX* format, ClipRequest* request);
// Writes a whole WAVE file holding the request's data size bytes of `data`. 0 or 1.
int WriteWaveFile(const char* name, const WAVEFORMATEX* format, ClipRequest* request, const void* data);

// Reads a container's header block into a new buffer (FreeSoundFile). 0, or -1.
int ReadContainerHeader(const char* path, uint8_t** block);
// Looks the name up (upper-cased, compared byte for byte) in a header block: 1 with the entry's size and
// offset (`offset` may be null), or 0 (also for a null block).
int FindContainerEntry(const char* name, const uint8_t* block, uint32_t* size, uint32_t* offset);
// In a container loaded whole (`containerSize` bytes): copies `count` bytes of the entry from `extraOffset`
// on and returns count, or 0 when the name is not found or the bytes are not all there.
uint32_t CopyContainerEntry(const char* name, const uint8_t* container, uint32_t containerSize,
                            void* destination, uint32_t extraOffset, uint32_t count);
// The entry's bytes inside a container loaded whole, or null.
const uint8_t* ContainerEntryData(const char* name, const uint8_t* container, uint32_t containerSize);

// String routines of the library. Only a..z and A..Z change case. StrCompare answers the difference of
// the first differing bytes as signed characters; StrCompareNoCase folds each byte by setting its 0x20 bit
// first. StrCopy and StrConcat write at most `capacity` bytes with the zero byte, cutting what does not fit,
// and return the length written.
int StrLength(const char* s);
int CharToUpper(int c);
int CharToLower(int c);
int StrCompare(const char* a, const char* b);
int StrCompareNoCase(const char* a, const char* b);
int StrCopy(char* destination, int capacity, const char* source);
int StrConcat(char* destination, int capacity, const char* a, const char* b);
