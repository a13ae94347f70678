// A file replaced whole or not at all: everything is written to a new file beside the target, which is
// renamed over the target only when every write went through. A failure or a crash at any point leaves the
// old file as it was.
#pragma once

#include <cstdio>
#include <string>

class ReplaceFile {
public:
    ReplaceFile() = default;
    // Removes the new file unless it was committed.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Makes the new file beside the target (a Windows path); false when it cannot be made.
    bool Begin(const char* target);
    // The new file's path, for a writer that opens it by itself (a host path the stand-in takes as is).
    const std::string& Path() const { return temporary; }
    // The new file opened for writing through C stdio; Commit closes it.
    FILE* OpenStdio();
    // With `written`, closes the new file and puts it in the target's place (when `expectedSize` is not -1,
    // only when the new file holds exactly that many bytes); otherwise removes it. True when the target was
    // replaced.
    bool Commit(bool written, long expectedSize = -1);

private:
    void Abandon();

    std::string target;    // host path
    std::string temporary; // host path, empty when there is none
    FILE* stdio = nullptr;
};
