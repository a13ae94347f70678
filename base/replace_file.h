// Writing a file whole. A crash, a full disk or a power cut at any moment leaves either the old file or the
// new one, never a mix: the bytes go to a new file of a unique name in the same folder, created exclusively
// (so no file or link planted there is ever opened), are flushed to the disk, and the new file is then
// renamed over the old name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ReplaceFile {
public:
    ReplaceFile() = default;
    // Removes the new file unless it was committed.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Makes the new file beside the target; false when it cannot be made. The new file takes the target's
    // permissions.
    bool Begin(const char* target);
    // The new file's host path, for a writer that opens it by itself.
    const std::string& Path() const { return temporaryHost_; }
    // The new file opened for writing through C stdio; Commit closes it.
    FILE* OpenStdio();
    // With `written`, flushes and closes the new file and puts it in the target's place (when
    // `expectedSize` is not -1, only when the new file holds exactly that many bytes); otherwise removes it.
    // True when the target was replaced.
    bool Commit(bool written, long expectedSize = -1);

private:
    void Abandon();

    std::string target_;
    std::string temporary_;     // as the system's calls take it; empty when there is none
    std::string temporaryHost_; // the same file on the host
    FILE* stdio_ = nullptr;
};

// True when the file now holds the bytes; false (the old file untouched, nothing left behind) otherwise.
bool ReplaceFileWhole(const char* path, const void* bytes, size_t size);
