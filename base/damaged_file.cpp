/*
 * Prints one line for each damaged file name, remembering reported names in a set behind a mutex
 * so that threads reporting the same name print it once.
 */
#include "base/damaged_file.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex s_damagedLock;
std::set<std::string> s_damagedNames;

} // namespace

bool ReportDamagedFile(const char* name, const char* how) {
    if (!name)
        return false;
    {
        std::lock_guard<std::mutex> guard(s_damagedLock);
        if (!s_damagedNames.insert(name).second)
            return false;
    }
    std::fprintf(stderr, "%s is damaged: %s\n", name, how ? how : "it cannot be read as it should");
    return true;
}
