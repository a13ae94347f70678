#include "base/replace_file.h"

#include <string>

#include "shim/windows.h"

bool ReplaceFileWhole(const char* path, const void* bytes, size_t size) {
    if (!path || !*path || (size && !bytes) || size > 0x7FFFFFFF)
        return false;
    const std::string name = path;
    const size_t cut = name.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? "." : name.substr(0, cut + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "fl", 0, temporary) == 0)
        return false;
    HANDLE file =
        CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    DWORD written = 0;
    ok = ok && (size == 0 || (WriteFile(file, bytes, DWORD(size), &written, nullptr) && written == size));
    ok = ok && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(temporary);
    return ok;
}
