// The jersey art that setup installs under "GART3\JTR" and texpatch composes from: per team and side a
// jersey back and three digit pictures, and the regular and narrow name fonts. All are 8-bit BMP files.
#pragma once

#include <filesystem>
#include <vector>

#include "datagen.h"
#include "frontend_data.h"

namespace datagen {

// Writes the jersey art into `folder` (the CD's "gart3/jtr"): the regular and narrow name fonts, and for
// each team of the default match (as setup installs them) and each side, in "<code>/home/art" and
// "<code>/away/art", a jersey back and three digit pictures in the colours the team wears on that side.
void write_jersey_art(const std::filesystem::path& folder, const std::vector<TeamInfo>& league);

// The dots of a letter of the regular name font (6 rows) or of a number digit (9 rows), '#' for a dot; null
// for a character without one. `rows` gets the row count.
const char* const* GlyphDots(char c, int* rows);

void generate_jersey_art(const Output& out);

} // namespace datagen
