// The jersey art that setup installs under "GART3\JTR" and texpatch composes from: per team and side a
// jersey back and three digit pictures, and the regular and narrow name fonts. All are 8-bit BMP files.
#pragma once

#include <string_view>

#include "datagen.h"

namespace datagen {

// Teams with jersey art (the default match's, as setup installs them), and where the art of one side lies below the CD's root.
extern const char* const kJerseyTeams[2];
std::string JerseyArtFolder(std::string_view team, bool home);

// The font strip: glyphs A-Z . - ' and a blank side by side in the top 6 rows, white on black, at the places
// the composer's glyph table gives.
Bytes JerseyFontBmp(bool narrow);
// The 64 x 64 back of a team side: the jersey's colour with shading at the sides and hem stripes below.
Bytes JerseyBackBmp(std::string_view team, bool home);
// A 5 x 2 grid of digit cells (0-4 above, 5-9 below) on the jersey's colour; each digit sits at the right
// of its cell for "numleft", at the left for "numright" and in the middle for "nummid".
enum class DigitPlace { Left, Middle, Right };
Bytes JerseyDigitsBmp(std::string_view team, bool home, DigitPlace place);

// The dots of a letter of the regular name font (6 rows) or of a number digit (9 rows), '#' for a dot; null
// for a character without one. `rows` gets the row count.
const char* const* GlyphDots(char c, int* rows);

void generate_jersey_art(const Output& out);

} // namespace datagen
