// The text tables the match reads while it is set up: a screen's common and language tables loaded into the
// text table's two slots, and freed again once their texts were copied.
#pragma once

// Loads both files of the screen's table and installs them; a missing or damaged file leaves its slot empty
// (its texts read as ""). Reads the table's stamp.
void LoadMatchTexts(int screen);
// Frees both files; the text table stops using them.
void FreeMatchTexts();
// A text of the installed tables by id; null without a text table.
const char* MatchText(int id);
