// The stand-in data builder: writes a CD image folder and an install folder in the game's own formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace datagen {

struct Output {
    std::filesystem::path data;    // authored sources (text)
    std::filesystem::path cd;      // the CD image: its root holds CD_ROM.TAG
    std::filesystem::path install; // what setup would have copied
};

// Writes a file whole, creating its folders; throws std::runtime_error when it cannot, leaving the file
// that was there as it was.
void write_file(const std::filesystem::path& path, const void* bytes, size_t size);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
// A text with every line ended by CR LF, as the system's text files are (a source may end its lines with
// LF alone): the README and the other texts a player opens in the system's editor.
std::string system_lines(std::string_view text);
// Every file write_file has written in this process, in order.
const std::vector<std::filesystem::path>& written_files();
void note_written(const std::filesystem::path& path);

// What a run leaves behind must not outlive it: a file the builder no longer makes (or once made under
// another name or case) would still be found by the game. The CD image is the builder's alone (the build
// lays the programs on it afterwards), so it is emptied before a run (when its tag shows it is one). The
// install folder also holds the built programs, so only the files that the last run listed in the folder's
// manifest and this run did not write are removed, with the folders they leave empty; then the manifest lists
// this run's files.
constexpr const char* kManifestName = ".datagen-files";
void empty_folder(const std::filesystem::path& root);
void remove_stale_files(const std::filesystem::path& root, const std::vector<std::filesystem::path>& written);

// Reads an authored source under data/; throws when it is missing.
std::string read_source(const Output& out, const std::filesystem::path& relative);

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
void generate_announcer(const Output& out);
void generate_videocheck(const Output& out);

} // namespace datagen
