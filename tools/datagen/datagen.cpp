#include "datagen.h"

#include <fstream>
#include <stdexcept>

namespace datagen {

void write_file(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
    note_written(path);
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    write_file(path, bytes.data(), bytes.size());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    write_file(path, text.data(), text.size());
}

std::string read_source(const Output& out, const std::filesystem::path& relative) {
    std::ifstream f(out.data / relative, std::ios::binary);
    if (!f)
        throw std::runtime_error("missing source " + (out.data / relative).string());
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void put_u8(Bytes& b, uint8_t v) {
    b.push_back(v);
}
void put_u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(Bytes& b, uint32_t v) {
    put_u16(b, static_cast<uint16_t>(v));
    put_u16(b, static_cast<uint16_t>(v >> 16));
}

} // namespace datagen
