// Where the game's data files are: the install directory (the current directory at start) first, then the
// CD (the first drive whose root holds "CD_ROM.TAG"). Every data file is opened by a path relative to the
// data root, such as "plyrdata\TEAM.TDB"; the thin stream wrappers are what all file-reading code uses.
#pragma once

#include <cstddef>
#include <cstdio>

namespace FileAccess {

// Set once by LocateCd.
extern char installDrive;     // the drive letter of the current directory at start
extern char installPath[256]; // that directory without drive and colon, ending in a backslash
extern char cdDrive;          // the drive with "CD_ROM.TAG" at its root; installDrive when there is none

// Full paths are built into buffers of this size; a path that does not fit is refused.
constexpr size_t kPathSize = 260;

// Finds the install directory and the CD. With `anyDrive` 0 only CD-ROM drives count as the CD. Always 1.
int LocateCd(int anyDrive = 1);

// After LocateCd: false when the current directory's path is too long to name the game's files below it
// (each full path must fit kPathSize characters), so that the game is to stop and say so rather than miss
// its files one by one.
bool InstallFolderFits();
// Tells the player, in the system's language, that the game's folder has too long a path.
void ShowFolderTooLong();

// Opens `name` in the install directory, else on the CD. Writing modes ("w", "a", "+") open only in the
// install directory. Null when it opens in neither place.
FILE* Open(const char* name, const char* mode);

// Copies the first full form of `name` that opens for reading into `out` (kPathSize characters) and returns
// 1; 0 with `out` empty when there is none.
int ResolvePath(const char* name, char* out);

// The full form of `name` in the install directory (`cd` 0) or at the root of the CD (`cd` 1), the two
// places ResolvePath tries in that order, into `out` (kPathSize characters): 1, or 0 when there is no such
// place or the path does not fit.
int FullForm(const char* name, int cd, char* out);

// fopen of a full path, through the drive mapping.
FILE* OpenPath(const char* path, const char* mode);

// The C stream functions. Null streams are refused: Close and Seek give -1 (EOF for Close), Read and Write
// 0, Tell -1, GetChar EOF.
int Close(FILE* stream);
int Seek(FILE* stream, long offset, int origin);
size_t Read(void* buffer, size_t size, size_t count, FILE* stream);
size_t Write(const void* buffer, size_t size, size_t count, FILE* stream);
long Tell(FILE* stream);
int GetChar(FILE* stream);

// The size of a data file in bytes; -1 when it is in neither place.
long FileSize(const char* name);

// Reads `length` bytes at `offset` of a data file into `buffer`: 0, or -1 when the file is missing or has
// fewer bytes there (the bytes that were not read are zeroed).
int ReadSpan(const char* name, void* buffer, long offset, size_t length);

} // namespace FileAccess

// The Notepad command line that shows "features.txt": the CD's root when a CD was found, else the install
// folder. The file's path is quoted so that blanks in the install folder stay part of it. 0 when it does not
// fit `size`.
int NotepadCommand(char* out, size_t size, char cdDrive, char installDrive, const char* installPath);

// The directory part of a resolved file path, with its trailing backslash: 0 when there is none or it does
// not fit `size`.
int DirectoryOf(const char* path, char* out, size_t size);
