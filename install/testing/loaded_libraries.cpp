#include "install/testing/loaded_libraries.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

LoadedLibraries::LoadedLibraries(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    // The loader appends each process's id to this prefix.
    setenv("LD_DEBUG_OUTPUT", (folder_ / "ld").c_str(), 1);
    setenv("LD_DEBUG", "files", 1);
}

LoadedLibraries::~LoadedLibraries() {
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
}

std::vector<std::string> LoadedLibraries::Names() const {
    // The loader tells each file it maps as "<pid>: file=<name> [<namespace>];  generating link map"; its
    // other lines with "file=" tell why a file is wanted or opened again.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
        std::ifstream f(e.path());
        for (std::string line; std::getline(f, line);) {
            const size_t at = line.find("\tfile=");
            const size_t end = line.find(" [");
            if (at != std::string::npos && end > at && line.ends_with(";  generating link map"))
                names.insert(line.substr(at + 6, end - at - 6));
        }
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> LoadedLibraries::WindowingLibraries() const {
    std::vector<std::string> out;
    for (const std::string& name : Names()) {
        const std::string file = fs::path(name).filename().string();
        for (const char* prefix : {"libSDL2", "libfreetype", "libgtk-3"})
            if (file.starts_with(prefix))
                out.push_back(name);
    }
    return out;
}
