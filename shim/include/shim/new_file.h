// A new file beside the file it is to replace, for code that writes a file whole and renames it into place.
// No other writer is ever given it: it has no name where the file system allows, else a unique name made
// exclusively (no file or link planted there is ever opened). Its maker holds a lock on it while it lives,
// so a named new file that nobody holds is a killed writer's, and the next new file made in that folder
// sweeps it away.
#pragma once

#include <string>

namespace shim {

class NewFile {
public:
    NewFile() = default;
    // Closes the file and removes it if it still has its temporary name.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Sweeps killed writers' new files out of the host folder and makes one there, open for writing, with
    // `mode` (less the umask). Its name, while it has one, is `prefix`, one to four hex digits and ".tmp".
    // False, with errno set, when it cannot be made: EROFS in a folder of a CD drive.
    bool create(const std::string& folder, const char* prefix, unsigned mode);
    // Open for writing and locked until `release` or the end.
    int fd() const { return fd_; }
    // The host path the file is reached by: while it has no name, a path through this process's open files.
    const std::string& path() const { return path_; }
    // Its name in the folder; empty while it has none.
    const std::string& name() const { return name_; }
    // Gives an unnamed file a name in its folder, for the rename that puts it in place.
    bool give_name();
    // The file was renamed into place: closes it and forgets its name.
    void release();
    // Removes the file (while it has its temporary name) and closes it.
    void discard();

private:
    std::string folder_;
    std::string prefix_;
    std::string path_;
    std::string name_;
    int fd_ = -1;
};

// Writes `bytes` to a new file beside `file` (named, while it has a name, as `create` names it), flushes it
// and renames it over `file`: a reader meets the old file or the new one whole, never a part, and a link
// planted at either name is never written through. False, with errno set and `file` untouched, otherwise.
bool write_file_whole(const std::string& file, const std::string& bytes, const char* prefix, unsigned mode);

} // namespace shim
