// FormatMessageA for the system's own error codes: the texts a program shows for GetLastError.
#include <cstdio>
#include <cstring>

#include "shim/winbase.h"

namespace {

// Pairs one error code with the text shown for it, line ending included, since FormatMessageA
// copies the text as it stands.
struct ErrorText {
    DWORD code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
};

} // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    // Only system messages written into the caller's own buffer are served, so a request for an
    // allocated buffer is refused before anything is written.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer ||
        size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The longest fallback, "Error 4294967295.\r\n", takes 20 bytes with its NUL. The array is
    // declared out here because text may point into it until the copy below.
    char unknown[64];
    const char* text = nullptr;
    for (const ErrorText& e : kErrorTexts)
        if (e.code == messageId)
            text = e.text;
    if (!text) {
        std::snprintf(unknown, sizeof unknown, "Error %lu.\r\n", static_cast<unsigned long>(messageId));
        text = unknown;
    }
    const size_t length = std::strlen(text);
    // The size must cover the NUL, which the result leaves out: "Access is denied.\r\n" has 19
    // characters, so a size of 20 returns 19 and a size of 19 fails with the buffer untouched.
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}
