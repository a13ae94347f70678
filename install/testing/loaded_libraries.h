// Which shared libraries the programs a test starts map. While a LoadedLibraries lives, the dynamic loader
// of every process started writes what it maps into a file of its own in the folder given (LD_DEBUG=files):
// whatever maps a library, a link, dlopen or another library under it, the loader names it, and no timing
// is involved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class LoadedLibraries {
public:
    explicit LoadedLibraries(std::filesystem::path folder);
    ~LoadedLibraries();
    LoadedLibraries(const LoadedLibraries&) = delete;
    LoadedLibraries& operator=(const LoadedLibraries&) = delete;

    // Every library file mapped so far by any of the processes, once each, sorted. Never empty once a
    // program has run: an empty list means the loader told nothing, and a check over it would prove nothing.
    std::vector<std::string> Names() const;

    // Those of them that the stand-in opens only at first use (SDL, FreeType, GTK): a headless run of an
    // installer or a launcher needs none of them.
    std::vector<std::string> WindowingLibraries() const;

private:
    std::filesystem::path folder_;
};
