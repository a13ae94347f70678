/*
 * Writes a new file beside its target and renames it over the target once complete, so a failed
 * write leaves the old content in place. Begin creates the temporary, OpenStdio hands out one
 * stream to it, and Commit closes that stream, checks the result and renames. Abandon removes a
 * temporary that was not committed, also from the destructor.
 */
#include "texpatch/replace_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "shim/paths.h"

ReplaceFile::~ReplaceFile() {
    Abandon();
}

bool ReplaceFile::Begin(const char* windowsPath) {
    Abandon();
    target = windowsPath ? shim::host_path(windowsPath) : std::string();
    if (target.empty() || target.back() == '/')
        return false;
    std::vector<char> name(target.begin(), target.end());
    for (char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // The new file gets the old one's permissions, or those a newly created file would have.
    struct stat old {};
    mode_t mode = 0;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once; 022 gives 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    temporary = name.data();
    return true;
}

FILE* ReplaceFile::OpenStdio() {
    if (temporary.empty() || stdio)
        return nullptr;
    stdio = std::fopen(temporary.c_str(), "wb");
    return stdio;
}

bool ReplaceFile::Commit(bool written, long expectedSize) {
    if (temporary.empty())
        return false;
    if (stdio) {
        // written comes last so that a caller's false does not skip the flush or the close.
        written = std::fflush(stdio) == 0 && !std::ferror(stdio) && written;
        written = std::fclose(stdio) == 0 && written;
        stdio = nullptr;
    }
    if (written && expectedSize >= 0) {
        struct stat st {};
        written = stat(temporary.c_str(), &st) == 0 && st.st_size == expectedSize;
    }
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        Abandon();
        return false;
    }
    // With the name cleared, a later Abandon has nothing to remove.
    temporary.clear();
    return true;
}

void ReplaceFile::Abandon() {
    if (stdio) {
        std::fclose(stdio);
        stdio = nullptr;
    }
    if (!temporary.empty()) {
        std::remove(temporary.c_str());
        temporary.clear();
    }
}
