// A fuzz target's scratch files, for readers that take a path.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A file in the temporary folder the run was given (TMPDIR), named with the process's id so that targets run
// at once never share one; it is removed when the run ends, so that a test run leaves nothing behind.
inline std::string FuzzScratchFile(const std::string& name) {
    static std::vector<std::string>* made = [] {
        static std::vector<std::string> paths;
        std::atexit([] {
            for (const std::string& path : paths)
                std::remove(path.c_str());
        });
        return &paths;
    }();
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    const std::string path = (folder / ("fuzz_" + std::to_string(getpid()) + "_" + name)).string();
    if (std::find(made->begin(), made->end(), path) == made->end())
        made->push_back(path);
    return path;
}
