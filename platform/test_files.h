// Fixtures for the file tests: a scratch folder with drive folders in it, mapped through SHIM_DRIVES, and a
// current directory that is put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace test_files {

class Scratch {
public:
    Scratch() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "fl_files_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root_ = std::filesystem::canonical(pattern).string();
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would remove the same folder a second time, while the other owner still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }
    void file(const std::string& relative, const std::string& contents) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary) << contents;
    }
    // A missing file reads as an empty string.
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
};

// Sets an environment setting for the scope, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv gave.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Without a value the variable was unset before, which is not the same as set but empty; the
    // destructor then removes it.
    std::optional<std::string> old_;
};

class ScopedCwd {
public:
    // The old folder is saved before the body changes it. Declared after a Scratch, this is undone
    // first, so the scratch folder is no longer current when it is removed.
    explicit ScopedCwd(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCwd() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }

private:
    std::filesystem::path old_;
};

// Takes over the handle and closes it. A null handle gives a marker text, which tells a failed
// open from an empty file.
inline std::string Contents(std::FILE* f) {
    std::string text;
    if (!f)
        return "<null>";
    // An int keeps the byte 0xFF apart from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

} // namespace test_files
