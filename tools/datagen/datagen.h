// The stand-in data builder: writes a CD image folder and an install folder in the game's own formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

struct Output {
    std::filesystem::path data;    // authored sources (text)
    std::filesystem::path cd;      // the CD image: its root holds CD_ROM.TAG
    std::filesystem::path install; // what setup would have copied
};

using Bytes = std::vector<uint8_t>;

// Writes a file, creating its folders; throws std::runtime_error when it cannot.
void write_file(const std::filesystem::path& path, const void* bytes, size_t size);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
// Reads an authored source under data/; throws when it is missing.
std::string read_source(const Output& out, const std::filesystem::path& relative);

// Little-endian byte building for the binary formats.
void put_u8(Bytes& b, uint8_t v);
void put_u16(Bytes& b, uint16_t v);
void put_u32(Bytes& b, uint32_t v);

// One generator per group of files; each is listed in generators.cpp.
struct Generator {
    const char* name;
    void (*run)(const Output& out);
};
const std::vector<Generator>& generators();

void generate_texts(const Output& out);
void generate_scripts(const Output& out);
void generate_text_tables(const Output& out);
void generate_fonts(const Output& out);
void generate_menu_art(const Output& out);
void generate_databases(const Output& out);
void generate_cd_layout(const Output& out);
void generate_replay_panels(const Output& out);
void generate_art3d(const Output& out);
void generate_rink2d_art(const Output& out);
void generate_sounds(const Output& out);
void generate_music(const Output& out);
void generate_videocheck(const Output& out);

} // namespace datagen
