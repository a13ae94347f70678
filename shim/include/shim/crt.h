// The C run time of the system, where it differs from the host's: its random numbers, its string and path
// helpers, its spawn calls, and stdio opens that go through the drive mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "shim/types.h"

// ---- Random numbers ----

// The system's generator: state = state * 214013 + 2531011 (mod 2^32), result = bits 16-30 of the state,
// 0..32767. One state for the whole process, seeded 1 at start, like the single-threaded run time.
// Named apart from the host's rand/srand, which give other sequences.
constexpr int CRT_RAND_MAX = 0x7FFF;
void crt_srand(unsigned int seed);
int crt_rand();

// ---- Time ----

// Seconds since 1970 in UTC, as time() gives them; on the leaping clock the fixed date it starts on, moved
// on with it (shim/machine/clock.h). Also stored through `out` when that is not null.
time_t crt_time(time_t* out);

// ---- Strings ----

// ASCII case-insensitive comparisons: the sign of the difference of the lower-cased characters.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);
// Radix 2..36; negative values get a '-' only in radix 10, as the system does. The buffer must hold 33
// characters.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);

// ---- Paths ----

constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Splits "C:\dir\name.ext" into "C:", "\dir\", "name" and ".ext". Any output may be null; each is cut to
// its _MAX_ size (with the NUL), so buffers of those sizes never overflow.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// The reverse; the result is cut to _MAX_PATH characters with the NUL.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// ---- Files ----

// fopen for a Windows path: the path goes through the drive mapping (shim/paths.h) and the system's "t"
// (text) mode letter is accepted. Null with errno set when the file cannot be opened (EACCES for writing on
// a CD).
FILE* shim_fopen(const char* path, const char* mode);

// The current drive (1 = A: ... 26 = Z:, 0 when the current directory lies under no drive), changing it
// (to the drive's root unless the current directory is already on it; 0 on success, -1 otherwise), and the
// current directory in Windows form (null and ERANGE when it does not fit).
int _getdrive();
int _chdrive(int drive);
char* _getcwd(char* buffer, int size);
int _chdir(const char* path);

// ---- Processes ----

constexpr int P_WAIT = 0;
constexpr int P_NOWAIT = 1;
constexpr int P_NOWAITO = 3;
constexpr int _P_WAIT = P_WAIT;
constexpr int _P_NOWAIT = P_NOWAIT;

// Starts `path` (found as CreateProcessA finds programs) with the given argument vector, never through a
// shell. P_WAIT returns the child's exit code (all 32 bits); P_NOWAIT returns a process handle for
// WaitForSingleObject, GetExitCodeProcess and CloseHandle; P_NOWAITO starts it and returns 0. On failure
// -1 with errno: ENOENT (not found), ENOEXEC (not a program), ENOMEM, EINVAL (bad mode).
intptr_t _spawnl(int mode, const char* path, const char* arg0, ...);
intptr_t _spawnv(int mode, const char* path, const char* const* argv);
