// Writing a file whole. A crash, a full disk or a power cut at any moment leaves either the old file or the
// new one, never a mix: the bytes go to a new file of a unique name in the same folder, created exclusively
// (so no file or link planted there is ever opened), are flushed to the disk, and the new file is then
// renamed over the old name.
#pragma once

#include <cstddef>

// True when the file now holds the bytes; false (the old file untouched, nothing left behind) otherwise.
bool ReplaceFileWhole(const char* path, const void* bytes, size_t size);
