// Writing a file whole. A crash, a full disk or a power cut at any moment leaves either the old file or the
// new one, never a mix: the bytes go to a new file in the same folder, made without a name where the file
// system can (else under a unique name, created exclusively, so no file or link planted there is ever
// opened), are flushed to the disk, and the new file is then renamed over the old name. A writer that is
// killed leaves no file behind, or one that the next write into that folder sweeps away: each writer holds
// a lock on its new file, and a new file that nobody holds is a killed writer's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "shim/new_file.h"

class ReplaceFile {
public:
    ReplaceFile() = default;
    // Removes the new file unless it was committed.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Makes the new file beside the target; false when it cannot be made. The new file, writable by its
    // writer until the commit, then takes the target's permissions.
    bool Begin(const char* target);
    // The new file's host path, for a writer that opens it by itself (while it has no name, a path through
    // this process's open files).
    const std::string& Path() const { return temporaryHost_; }
    // The new file opened for writing through C stdio; Commit closes it.
    FILE* OpenStdio();
    // A writer of a great many files (the installer's copy) may leave the flushing to the system: a kill at
    // any point still leaves the old file or the new one whole; only a power cut may not.
    void SetFlushed(bool flushed) { flushed_ = flushed; }
    // With `written`, flushes and closes the new file and puts it in the target's place (when
    // `expectedSize` is not -1, only when the new file holds exactly that many bytes); otherwise removes it.
    // True when the target was replaced.
    bool Commit(bool written, long expectedSize = -1);

private:
    void Abandon();

    std::string target_;
    std::string folder_;        // the target's folder as the system's calls take it, with its separator
    std::string temporaryHost_; // the new file on the host; empty when there is none
    FILE* stdio_ = nullptr;
    shim::NewFile file_;
    int keptMode_ = -1;   // the target's permissions, given to the new file at the commit; -1 for none
    bool flushed_ = true; // the new file reaches the disk before it takes the old one's place
};

// True when the file now holds the bytes; false (the old file untouched, nothing left behind) otherwise.
bool ReplaceFileWhole(const char* path, const void* bytes, size_t size);

// True when something stands at the path that the game cannot open for reading as a file: a file another
// user keeps from it, a pipe, a link to a device, a folder. A file the game writes is never put in its
// place: someone put it there (a link to /dev/null is how a machine keeps no settings), and the game cannot
// tell what it would throw away.
bool ThereButCannotBeRead(const char* path);
