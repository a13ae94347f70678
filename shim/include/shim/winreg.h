// The registry: keys and values under the predefined roots, kept in one text file shared by every program
// of the game (setup writes it, launch, cdstart and the game read it).
//
// The file is SHIM_REGISTRY, else $XDG_CONFIG_HOME/frostline/registry.txt (~/.config when that is unset or
// not absolute). It is read again whenever another program has changed it, and every change rewrites it
// whole through a temporary file renamed over it. Of a damaged file every line that can be read is read (with
// a warning on standard error), and the file is kept aside as "registry.txt.damaged" before a change replaces
// it. A file that cannot be read at all (unreadable, no plain file, over 16 MiB) reads as empty and is never
// written over: changes fail with ERROR_BADDB. Key and value names compare without regard to case.
#pragma once

#include "shim/types.h"
#include "shim/winbase.h"

using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Results are the system's error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key or value,
// ERROR_ACCESS_DENIED when the handle was not opened for the operation, ...).
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, HKEY* result);
// Creates the key and any missing keys on the way; the class is kept for keys it creates.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// With a null data buffer, *dataSize receives the size; with one too small, ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
// A REG_SZ value keeps the string up to and including its first NUL (one is added when the data has
// none), not whatever follows it in the caller's buffer.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
