// Kernel services as the game calls them: files and drives, libraries, processes and the system queries.
//
// Paths take `\` or `/` and drive letters; drives are folders named by SHIM_DRIVES
// ("C=/some/dir;D=/other/dir:cdrom"; without the setting C: is the host's root). Every existing path
// component is found case-insensitively, so "plyrdata\TEAM.TDB" opens "PLYRDATA/team.tdb". A path that
// begins with `/` is a host path. shim/paths.h has the mapping for code that opens files itself. A CD
// (":cdrom") is read-only, as a pressed disc: every call that would change it fails with ERROR_ACCESS_DENIED.
#pragma once

#include "shim/types.h"

// ---- Errors ----------------------------------------------------------------------------------------------

// Codes beyond those in types.h that the file and process calls report.
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY = 267;

DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
// The system's text for one of its error codes (FORMAT_MESSAGE_FROM_SYSTEM, into the caller's buffer); its
// length, or 0 when it does not fit.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);

// ---- Handles ---------------------------------------------------------------------------------------------

// Closes a file or process handle. The pseudo handle of the current process closes without effect.
BOOL CloseHandle(HANDLE object);

// ---- Files -----------------------------------------------------------------------------------------------

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

// Sharing is enforced between handles of this process: a second open must allow the access of every
// handle already open on the file, and its own share mode must allow theirs.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
// A folder reached through a symbolic link reads as a directory and a reparse point, so code that walks
// folders by "attributes exactly FILE_ATTRIBUTE_DIRECTORY" deletes the link instead of what it points to.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Hints that mean nothing on the host; accepted and ignored.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Overlapped I/O is not offered; the calls take the argument and require it to be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetEndOfFile(HANDLE file);

BOOL DeleteFileA(LPCSTR fileName);
// With failIfExists the copy never replaces a file; otherwise the new contents replace the old in one step.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// Renames a file or folder; fails when the new name exists. Files move across file systems too.
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// MoveFileA, and with MOVEFILE_REPLACE_EXISTING a file replaces the file of the new name in one step (never
// a folder). MOVEFILE_WRITE_THROUGH returns once the new name is on the disk.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
// With unique 0: makes a new, empty file "<prefix><hex>.tmp" (up to three characters of the prefix) in the
// folder, created exclusively so that no file or link already there is ever opened, and answers its number;
// otherwise only forms the name of that number. The name (at most MAX_PATH) goes to tempFileName; 0 on
// failure.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR pathName);
DWORD GetFileAttributesA(LPCSTR fileName);

// Wildcards `*` and `?`, matched case-insensitively; "*.*" matches every name. Folders other than a
// drive's root list "." and ".." first, as the system does; the rest come in case-insensitive name order.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);

// ---- Drives and folders ----------------------------------------------------------------------------------

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// "C:\", "D:\" ... each followed by a NUL, then a final NUL. Returns the length without the final NUL, or
// the size needed (with it) when the buffer is too small, writing nothing then.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);
DWORD GetLogicalDrives();
UINT GetDriveTypeA(LPCSTR rootPathName);
// Sizes as a 32-bit system of the time reports them: free and total bytes are capped at 2 GiB - 1, so the
// product clusters x sectors x bytes always fits a signed 32-bit value. A CD has no free space.
BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);

// The process's own current directory, in Windows form ("C:\sub") when it lies under a drive. Returns the
// length without the NUL, or the size needed (with it) when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);

// A private folder that stands for the Windows folder (SHIM_WINDIR, else
// $XDG_CONFIG_HOME/frostline/windows), created on first use. Same return convention as GetCurrentDirectoryA.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// ---- Libraries -------------------------------------------------------------------------------------------

// Library exports are found through each library's export table (shim/export.h), never by symbol lookup.
// A plain function pointer type that casts to any function type without warnings.
using FARPROC = void (*)();

// "x\softraster.dll" loads "x/softraster.so". A name without a drive or leading separator is looked for
// beside the running program first, then against the current directory.
HMODULE LoadLibraryA(LPCSTR libFileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Null gives the running program; a name gives a library already loaded under that file name.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The file of the running program (null) or of a loaded library, in Windows form when it lies under a
// drive. A path longer than the buffer is cut to size - 1 characters and the size is returned.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// ---- Processes -------------------------------------------------------------------------------------------

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

constexpr DWORD STARTF_USESHOWWINDOW = 0x1;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x200;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Starts a program with an argument vector split from the command line by the system's rules (quotes,
// backslashes); never through a shell. "x.exe" runs the program "x": a bare name is looked for beside the
// running program, then in the current directory; a path goes through the drive mapping. Exit codes read
// back as the full 32-bit value the child gave to ExitProcess, exit or a return from main.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
// As CreateProcessA, without waiting. "notepad.exe <file>" shows the file with the desktop's viewer, or
// prints "notepad: <file>" on standard output when headless. Returns a value above 31 on success.
UINT WinExec(LPCSTR cmdLine, UINT cmdShow);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
[[noreturn]] void ExitProcess(UINT exitCode);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);
// The program's command line, rebuilt from its arguments with the system's quoting.
LPSTR GetCommandLineA();

// ---- Threads ---------------------------------------------------------------------------------------------

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Priorities are remembered per thread and read back; the host scheduler is left alone.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// ---- System ----------------------------------------------------------------------------------------------

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// Reports the Windows 95 family (version 4.0, platform VER_PLATFORM_WIN32_WINDOWS). The record's size field
// must be set by the caller.
BOOL GetVersionExA(LPOSVERSIONINFOA versionInformation);

// The 32-byte record of the 32-bit system: every amount is a DWORD, capped at 2 GiB - 1.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32);
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS buffer);

constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
// The processor reads as a Pentium (586, level 5): the game's class tables know nothing newer.
void GetSystemInfo(LPSYSTEM_INFO systemInfo);

// Language ids: SHIM_LANG=en|fr|de, else the locale (LC_ALL, LC_MESSAGES, LANG); English otherwise.
constexpr LANGID LANG_ID_ENGLISH_US = 0x0409;
constexpr LANGID LANG_ID_FRENCH = 0x040C;
constexpr LANGID LANG_ID_GERMAN = 0x0407;
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// Remembered and returned; the host shows no such boxes anyway.
UINT SetErrorMode(UINT mode);

// Written to standard error when SHIM_DEBUG is set (to anything but "0"), else dropped.
SHIM_PROGRAM_API void OutputDebugStringA(LPCSTR outputString);
