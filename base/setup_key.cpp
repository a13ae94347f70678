/*
 * Reads the flags from an open key, telling an absent value from an unusable one.
 */
#include "base/setup_key.h"

#include "base/bytes.h"

namespace SetupKey {

FlagsFound ReadSetupBitflag(HKEY key, uint32_t& flags) {
    flags = 0;
    uint8_t data[4] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LONG result = RegQueryValueExA(key, kSetupBitflag, nullptr, &type, data, &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return FlagsFound::Missing;
    // A longer value fails with ERROR_MORE_DATA; a shorter one succeeds and is caught by its size.
    if (result != ERROR_SUCCESS || (type != REG_DWORD && type != REG_BINARY) || size != sizeof data)
        return FlagsFound::Damaged;
    flags = bytes::U32(data);
    return FlagsFound::Read;
}

} // namespace SetupKey
