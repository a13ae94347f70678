#include "datagen.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace datagen {

void write_file(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    // Written beside its place and renamed over it once whole: a write that fails (a full disk, a file-size
    // limit) leaves the last build's file as it was, never half a file that the next build takes as done.
    // The stream's last bytes only reach the file when it is closed, so the close is checked too.
    std::filesystem::path fresh = path;
    fresh += ".datagen-new";
    std::ofstream f(fresh, std::ios::binary | std::ios::trunc);
    if (f)
        f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (f)
        f.close();
    std::error_code error;
    if (f)
        std::filesystem::rename(fresh, path, error);
    if (!f || error) {
        std::filesystem::remove(fresh, error);
        throw std::runtime_error("cannot write " + path.string());
    }
    note_written(path);
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    write_file(path, bytes.data(), bytes.size());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    write_file(path, text.data(), text.size());
}

std::string system_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string read_source(const Output& out, const std::filesystem::path& relative) {
    std::ifstream f(out.data / relative, std::ios::binary);
    if (!f)
        throw std::runtime_error("missing source " + (out.data / relative).string());
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace datagen
