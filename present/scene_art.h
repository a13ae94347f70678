// The scene art loader's pieces that stand on their own: the file and texture names it forms. The loading
// itself is World::LoadArt and its steps (scene_art.cpp).
#pragma once

#include <string>

#include "match/motion_index_tables.h"
#include "present/scene_model.h"

struct PlayerRecord;

// Blanks, apostrophes and points become underscores.
std::string NameToFileName(const std::string& name);
// The name texture of a roster player: first and last name (when bit 7 of the position word asks for the
// first name) and the jersey number, then "h" at home or "a" away, made a file name and upper-cased.
std::string NameTextureName(const PlayerRecord& player, int side);
// The jersey file of a side and team code with a suffix ("a1" ... "h", or none for the name textures), and
// the name of the texture it holds (its base name, upper-cased).
std::string JerseyFile(int side, const char* code, const char* suffix);
std::string JerseyTexture(int side, const char* code, const char* suffix);
// The per-user file of a side's name textures ("SAVES\<user>\home\JH<code>.bin"), or "" when the user name
// could name anything but one folder of its own.
std::string UserNameFile(const char* user, int side, const char* code);
