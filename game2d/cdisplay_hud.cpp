// The head-up display over the rink: the translucent score panel with the scores and the game clock, the
// penalty clock with the man-advantage word, the panel messages and banners, the players' labels and the
// line-change overlay, all written in the 6 x 5 bitmap font and the digit strips of the art.
#include <cstdio>
#include <cstring>

#include "frontend/text_table.h"
#include "game2d/bitmap_ops.h"
#include "game2d/cdisplay.h"
#include "match/game_data.h"
#include "shim/winbase.h"

namespace {

constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 5;
// GlyphOf returns 0 to 45, so the font's strip is 46 cells of 6 columns. A new character needs a
// cell in the art as well as a higher count here.
constexpr int kFontGlyphs = 46;
constexpr int kDigitWidth = 8;
// The cell of the digit strip used where a leading zero would stand.
constexpr int kBlankDigit = 12;
// Units from this number on belong to the second column of the line-change overlay, lower ones to
// the first.
constexpr int kUnitDefence = 8;

// The font's glyph of a character, or -1 for one the font does not have. Labels have no brackets, colon or
// the two accented capitals.
int GlyphOf(unsigned char c, bool label) {
    // Both cases share glyphs 0 to 25; the space is 26 and the digits follow from 27, so '7' is
    // glyph 34.
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return 27 + (c - '0');
    switch (c) {
    case ' ':
        return 26;
    case '#':
        return 37;
    case '.':
        return 38;
    case '-':
        return 39;
    case '\'':
        return 40;
    default:
        break;
    }
    // The same byte can differ between the two uses: 0xC4 is glyph 44 in a message but -1 in a
    // label, where LabelText then writes a plain A.
    if (label)
        return -1;
    switch (c) {
    case ':':
        return 41;
    case '(':
        return 42;
    case ')':
        return 43;
    case 0x8E:
    case 0xC4: // the texts' code page writes A and U with umlaut here, in both cases
    case 0xE4:
        return 44;
    case 0x9A:
    case 0xDC:
    case 0xFC:
        return 45;
    default:
        return -1;
    }
}

// The letters the font writes for an accented letter of the texts' code page that it has no glyph of: its
// base letter, as a sign writer without accents would spell it; null for any other character.
const char* Unaccented(unsigned char c) {
    // Holds the replacements for 0xC0 to 0xDF. The small letters lie 32 higher and fold onto the
    // same entries: 0xE9 gives index 41 % 32 = 9, an E. The empty entry is the multiplication
    // sign, and the division sign below it in the small row.
    static const char* const kLatin[32] = {"A", "A",     "A", "A", "A", "A", "AE", "C", "E",  "E", "E",
                                           "E", "I",     "I", "I", "I", "D", "N",  "O", "O",  "O", "O",
                                           "O", nullptr, "O", "U", "U", "U", "U",  "Y", "TH", "SS"};
    switch (c) {
    case 0x8A:
        return "S";
    case 0x8C:
    case 0x9C:
        return "OE";
    case 0x9E:
        return "Z";
    case 0x9F:
    // Must be caught before the table, where 0xFF would fold onto the last entry and come out as
    // SS.
    case 0xFF:
        return "Y";
    default:
        break;
    }
    if (c >= 0xC0)
        return kLatin[(c - 0xC0) % 32];
    return nullptr;
}

// A name field of a player record: at most `size` bytes, ending at the first NUL.
std::string NameField(const PlayerRecord& player, size_t offset, size_t size) {
    const char* p = reinterpret_cast<const char*>(player.bytes + offset);
    // A name that fills its field has no NUL, and the field's size is then what ends it. The first
    // name's 7 bytes from 40 run right up to the last name at 47.
    return std::string(p, strnlen(p, size));
}

std::string FirstName(const PlayerRecord& p) {
    return NameField(p, 40, 7);
}

std::string LastName(const PlayerRecord& p) {
    return NameField(p, 47, 16);
}

// A name as the label strip writes it: an accented letter the labels have no glyph of becomes its base
// letter, before the label's width is measured.
std::string LabelText(const std::string& name) {
    std::string text;
    for (const unsigned char c : name) {
        const char* letters = GlyphOf(c, true) < 0 ? Unaccented(c) : nullptr;
        // A character with neither a glyph nor a replacement is kept, and BuildPlayerLabels leaves
        // a blank cell for it.
        text += letters ? std::string(letters) : std::string(1, static_cast<char>(c));
    }
    return text;
}

const PlayerRecord* Player(int side, int slot) {
    // Null for a slot outside the 32 of a side or when no game is loaded; TakeMessage then prints
    // empty names and the number 0.
    if (!g_GameData || slot < 0 || slot >= 32)
        return nullptr;
    return &g_GameData->Players(side)[slot];
}

} // namespace

void CDisplay::PutDigit(Bitmap* bitmap, int glyph, int x, int y) {
    // Shifts the whole strip so that the wanted digit lies over the target, then copies that one
    // cell. Glyph 3 at x = 76 puts the strip at 52, and its columns 24 to 31 fall on 76 to 83. The
    // strip stays where the last digit left it, so its position means nothing between calls.
    if (!clockDigits || !bitmap)
        return;
    clockDigits->x = static_cast<int16_t>(x - glyph * kDigitWidth);
    clockDigits->y = static_cast<int16_t>(y);
    CopyRect(bitmap, clockDigits, x, y, kDigitWidth, clockDigits->height);
}

void CDisplay::DrawClock(int minutes, int seconds, int tenths) {
    // All five digits are written every time, and the offset decides which of them QueueHud shows.
    // Its window is 40 columns wide: from column 0 it covers minutes and seconds, and from 24, in
    // the last minute, seconds and tenths.
    scoreClockOffset = minutes ? 0 : 24;
    Bitmap* clock = scoreClock.get();
    // Below ten minutes the tens place is overwritten with the blank cell, so the 1 of 10:00 does
    // not remain at 9:59.
    PutDigit(clock, minutes / 10 ? (minutes / 10) % 10 : kBlankDigit, 52, 22);
    PutDigit(clock, minutes % 10, 60, 22);
    PutDigit(clock, (seconds / 10) % 10, 76, 22);
    PutDigit(clock, seconds % 10, 84, 22);
    PutDigit(clock, tenths % 10, 100, 22);
}

void CDisplay::DrawPenaltyClock(int minutes, int seconds) {
    // The positions are those of the view, matching the 32 columns from 278 on where QueueHud
    // shows this clock. There is one place for minutes, so only their last digit appears.
    Bitmap* clock = penaltyClock.get();
    PutDigit(clock, minutes % 10, 278, 14);
    PutDigit(clock, (seconds / 10) % 10, 294, 14);
    PutDigit(clock, seconds % 10, 302, 14);
}

void CDisplay::DrawScores(int home, int away) {
    if (!scoreDigits || !panelWork)
        return;
    // Scores are written into the working copy of the panel, which DrawSpriteList blends each
    // frame. A score of 12 puts 1 at 33 and 2 at 41, a score of 5 uses only 41, and from 100 on
    // just the last two digits show.
    auto put = [&](int value, int row) {
        auto digit = [&](int glyph, int x) {
            scoreDigits->x = static_cast<int16_t>(x - glyph * kDigitWidth);
            scoreDigits->y = static_cast<int16_t>(row);
            CopyRectOver(panelWork.get(), scoreDigits, panelClean, x, row, kDigitWidth, scoreDigits->height);
        };
        if (value / 10)
            digit((value / 10) % 10, 33);
        digit(value % 10, 41);
    };
    put(home, 22);
    put(away, 9);
}

int LaunchGlyphReport(const char* text) {
    char line[160];
    // A long text is cut to the buffer, and a null one is reported as empty.
    std::snprintf(line, sizeof line, "LaunchGlyphReport: a character the font lacks in \"%s\"\n",
                  text ? text : "");
    OutputDebugStringA(line);
    return 0;
}

void CDisplay::DrawText(Bitmap* bitmap, const char* text, int x, int y, int variant) {
    // x and y count from the bitmap's own corner, not from the view. Only the font's nonzero
    // pixels are written, so the background shows between the strokes, and whatever falls outside
    // the bitmap is cut off pixel by pixel. A nonzero variant reads the font's second row of
    // glyphs.
    if (!bitmap || !font || !text || bitmap->rows.empty())
        return;
    auto put = [&](int glyph) {
        const int gx = (glyph % kFontGlyphs) * kGlyphWidth;
        const int gy = variant ? kGlyphHeight : 0;
        for (int r = 0; r < kGlyphHeight; ++r) {
            const int ty = y + r, sy = gy + r;
            if (ty < 0 || ty >= bitmap->height || sy >= font->height)
                continue;
            for (int c = 0; c < kGlyphWidth; ++c) {
                const int tx = x + c, sx = gx + c;
                if (tx < 0 || tx >= bitmap->width || sx >= font->width)
                    continue;
                if (const uint8_t v = font->Row(sy)[sx])
                    bitmap->Row(ty)[tx] = v;
            }
        }
        x += kGlyphWidth;
    };
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The font's own glyph is tried first, so an A with umlaut keeps its dots. Only then is a
        // letter replaced, and a pair such as AE takes two cells, which makes the text longer than
        // its character count.
        if (const int glyph = GlyphOf(c, false); glyph >= 0) {
            put(glyph);
        } else if (const char* letters = Unaccented(c)) {
            for (; *letters; ++letters)
                put(GlyphOf(static_cast<unsigned char>(*letters), false));
        } else {
            // A character the font lacks is left blank rather than drawn from beyond the font.
            if (!glyphsReported[c]) {
                glyphsReported[c] = true;
                LaunchGlyphReport(text);
            }
            x += kGlyphWidth;
        }
    }
}

void CDisplay::BuildPlayerLabels() {
    // Works in two passes: the first settles each label's text, width and place in the strip, the
    // second draws them all into one bitmap of the total width. AddPlayerLabel then only copies a
    // section, so the strip has to be built again when names, numbers or the display option
    // change.
    if (!g_GameData)
        return;
    const bool names = g_GameData->setup.HudOption() != 0;
    std::string texts[64];
    int total = 0;
    for (int slot = 0; slot < 32; ++slot) {
        for (int side = 0; side < 2; ++side) {
            const int entry = slot * 2 + side;
            // Cleared for every slot first, because width 0 is what tells AddPlayerLabel that
            // there is no label.
            labelX[entry] = labelWidth[entry] = 0;
            // The skaters fill the slots from 0 up; slots 29 and 30 get a label whatever the
            // skater count is.
            const bool dressed = slot < g_GameData->Record(side).SkaterCount() || slot == 29 || slot == 30;
            if (!dressed)
                continue;
            const PlayerRecord& p = g_GameData->Players(side)[slot];
            // The top bit of byte 12 asks for the first name in front. The two parts are joined
            // directly, with no space added between them.
            if (names)
                texts[entry] = LabelText(((p.bytes[12] & 0x80) ? FirstName(p) : std::string()) + LastName(p));
            else
                texts[entry] = std::to_string(p.Number());
            labelWidth[entry] = static_cast<int16_t>(kGlyphWidth * texts[entry].size());
            // Labels lie side by side without gaps: if the first is "17", 12 pixels wide, the next
            // one starts at 12.
            labelX[entry] = static_cast<int16_t>(total);
            total += labelWidth[entry];
        }
    }
    labelStrip = total > 0 ? Bitmap::Alloc(0, 0, 0, total, kGlyphHeight) : nullptr;
    if (!labelStrip || !font)
        return;
    FillBitmap(labelStrip.get(), 0);
    for (int entry = 0; entry < 64; ++entry) {
        int x = labelX[entry];
        for (unsigned char c : texts[entry]) {
            const int glyph = GlyphOf(c, true);
            if (glyph >= 0)
                for (int r = 0; r < kGlyphHeight && r < font->height; ++r)
                    for (int col = 0; col < kGlyphWidth; ++col)
                        if (glyph * kGlyphWidth + col < font->width)
                            labelStrip->Row(r)[x + col] = font->Row(r)[glyph * kGlyphWidth + col];
            // Advances for a missing glyph too, so the drawing keeps to the width measured in the
            // first pass.
            x += kGlyphWidth;
        }
    }
}

void CDisplay::FreePlayerLabels() {
    // Queued labels point into this strip, so the overlay queue must have been flushed before.
    labelStrip.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Scoreboard, messages and banners

void CDisplay::TakeMessage(SpriteObject* object) {
    // Builds the message once, when it arrives, and QueueHud then shows the finished bitmap frame
    // after frame. The payload starts with the side and the player's slot; the bytes after these
    // depend on the kind.
    const uint32_t kind = object->Kind();
    const uint8_t* b = object->payload;
    const int side = b[0] ? 1 : 0;
    // Leaving mode 22 is what makes DrawHudItem turn away further messages until the panel is
    // cleared.
    panelMode = static_cast<int>(kind);
    if (!messageBitmap)
        return;
    if (messageBackground[0]) {
        messageBitmap->x = messageBackground[0]->x;
        messageBitmap->y = messageBackground[0]->y;
    }
    if (messageBackground[side]) {
        Bitmap* background = messageBackground[side].get();
        // The background is moved to the message's position just for the copy and then put back.
        // The copy must come before any text, since it covers the previous message.
        const int16_t x = background->x, y = background->y;
        background->x = messageBitmap->x;
        background->y = messageBitmap->y;
        CopyBitmap(messageBitmap.get(), background);
        background->x = x;
        background->y = y;
    }
    char line[96];
    const PlayerRecord* p = Player(side, b[1]);
    const std::string first = p ? FirstName(*p) : std::string(), last = p ? LastName(*p) : std::string();
    const int number = p ? p->Number() : 0;
    Bitmap* m = messageBitmap.get();
    if (kind == 16) {
        // If both bits are set, the short-handed tag wins.
        const char* tag = (b[4] & 1) ? shortHandedTag : (b[4] & 2) ? advantageTag : "";
        std::snprintf(line, sizeof line, "%2d %s %s %s", number, first.c_str(), last.c_str(), tag);
        DrawText(m, line, 15, 5, 1);
        // Bytes 2 and 3 are the slots of up to two more players, and 255 stands for none. With 255
        // in the first, the second is not looked at.
        if (b[2] == 255) {
            DrawText(m, noAssist, 33, 15, 1);
        } else {
            for (int i = 0; i < 2; ++i) {
                if (i == 1 && b[3] == 255)
                    break;
                const PlayerRecord* a = Player(side, b[2 + i]);
                std::snprintf(line, sizeof line, "%2d %s %s", a ? a->Number() : 0,
                              a ? FirstName(*a).c_str() : "", a ? LastName(*a).c_str() : "");
                DrawText(m, line, 33, i ? 22 : 15, 1);
            }
        }
        caption = LanguageBitmap(26);
    } else if (kind == 17) {
        std::snprintf(line, sizeof line, "%d %s %s", number, first.c_str(), last.c_str());
        DrawText(m, line, 15, 10, 1);
        // The code's low nibble reaches 15; the table has twelve texts, and the last four values name
        // nothing.
        const int penalty = b[2] & 15;
        if (penalty < 12)
            DrawText(m, penaltyNames[penalty], 30, 20, 1);
        caption = LanguageBitmap(28);
    } else {
        std::snprintf(line, sizeof line, "%2d %s %s", number, first.c_str(), last.c_str());
        DrawText(m, line, 15, 5, 1);
        const int c = b[2];
        int firstLine, secondLine;
        bool counted = false;
        if (c < 16) {
            if ((c & 15) == 1) {
                firstLine = 6, secondLine = 7; // texts 27, 21
            } else if ((c & 15) == 2) {
                firstLine = 8, secondLine = 9; // texts 25, 19
            } else {
                firstLine = 10, secondLine = 11; // texts 23, 17
                counted = true;
            }
        } else if (c < 32) {
            firstLine = 0, secondLine = 1; // 28, 22
        } else if (c < 48) {
            firstLine = 2, secondLine = 3; // 26, 20
        } else {
            firstLine = 4, secondLine = 5; // 24, 18
            counted = true;
        }
        const int count = c < 16 ? c : c >> 4;
        // The texts hold at most one number; any other conversion in them is printed as it stands.
        auto format = [&](const char* text) {
            const char* percent = std::strchr(text, '%');
            // The number is put in by hand and the text is passed as an argument, never as the
            // format itself, so a stray conversion in it cannot read arguments that were not
            // given.
            if (counted && percent && percent[1] == 'd' && !std::strchr(percent + 2, '%'))
                std::snprintf(line, sizeof line, "%.*s%d%s", int(percent - text), text, count, percent + 2);
            else
                std::snprintf(line, sizeof line, "%s", text);
            // Both lines share this one buffer, so the first must be drawn before the second is
            // formatted.
            return line;
        };
        DrawText(m, format(injuryLines[firstLine]), 30, 12, 1);
        DrawText(m, format(injuryLines[secondLine]), 30, 18, 1);
        caption = LanguageBitmap(27);
    }
}

void CDisplay::DrawHudItem(SpriteObject* object) {
    // Called while the frame's objects are being submitted, and only changes state; QueueHud turns
    // that into overlays at the end of the frame.
    const uint32_t kind = object->Kind();
    const uint8_t* b = object->payload;
    switch (kind) {
    case 15:
        DrawClock(b[3], b[4], b[5]);
        DrawScores(b[1], b[2]);
        // Byte 0 says whose word and penalty clock to show: 1 takes the home word with bytes 6 and
        // 7, 2 the away word with bytes 9 and 10, and other values show neither.
        if (b[0] == 1) {
            panelWord = homeWord.get();
            DrawPenaltyClock(b[6], b[7]);
            penaltyClockFlag = 1;
        } else if (b[0] == 2) {
            panelWord = awayWord.get();
            DrawPenaltyClock(b[9], b[10]);
            penaltyClockFlag = 1;
        } else {
            panelWord = nullptr;
        }
        break;
    case 16:
    case 17:
    case 18:
        // Mode 22 is the empty panel. A message or banner is taken only then, so the first to
        // arrive stays until a kind 22 item clears it, and those in between are lost.
        if (panelMode == 22)
            TakeMessage(object);
        break;
    case 19:
    case 20:
    case 21:
        if (panelMode == 22)
            panelMode = static_cast<int>(kind);
        break;
    case 22:
        panelMode = 22;
        break;
    default:
        break;
    }
}

void CDisplay::QueueHud() {
    // Queued first and therefore painted last, on top of the others. In the last minute it starts
    // 24 columns into the bitmap and 8 pixels further right.
    if (scoreClock)
        overlays.AddCopy(scoreClock.get(), scoreClockOffset, 0, scoreClockOffset ? 60 : 52, 22, 40,
                         scoreClock->height);
    // One of three things fills the space on the right: a message, a banner, or the penalty clock,
    // which waits until the panel is clear again.
    switch (panelMode) {
    case 16:
    case 17:
    case 18:
        if (messageBitmap)
            overlays.AddCopy(messageBitmap.get(), 0, 0, 314 - messageBitmap->width, 14, messageBitmap->width,
                             messageBitmap->height);
        // The caption stands directly on the message's top edge, row 14, and both end at column
        // 314 whatever their widths.
        if (caption)
            overlays.AddCopy(caption, 0, 0, 314 - caption->width, 14 - caption->height, caption->width,
                             caption->height);
        break;
    case 19:
    case 20:
    case 21: {
        // One row for each language and one column for each of the kinds 19 to 21: kind 20 in
        // German is row 2, column 1, picture 27. Other languages fall back to the English row.
        static constexpr int kBanners[3][3] = {{3, 4, 11}, {14, 15, 23}, {26, 27, 34}};
        const int language = g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
        const int row = language == kLanguageFrench ? 1 : language == kLanguageGerman ? 2 : 0;
        if (Bitmap* banner = OverlayBitmap(kBanners[row][panelMode - 19]))
            overlays.AddBlend(banner, 314 - banner->width, 14);
        break;
    }
    default:
        caption = nullptr;
        if (penaltyClockFlag) {
            if (penaltyClock)
                overlays.AddCopy(penaltyClock.get(), 0, 0, 278, 14, 32, penaltyClock->height);
            if (panelWord)
                overlays.AddBlend(panelWord, 312 - panelWord->width, 7);
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The line-change overlay

void CDisplay::ShowLineChange(int side, const uint16_t fatigue[11], int firstUnit, int forwardUnit,
                              int defenceUnit) {
    if (side < 0 || side > 1)
        return;
    LineChangeOverlay2D& o = lineChange[side];
    const int language = g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
    const int column = language == kLanguageFrench ? 1 : language == kLanguageGerman ? 2 : 0;
    static constexpr int kHeaders[3][3] = {{66, 69, 73}, {65, 68, 72}, {64, 67, 71}};
    // First unit 0, 2 or 4 selects the layout; any other value leaves the header and the row count
    // as they were. First unit 4 in French gives header picture 67 and seven rows, units 4 to 10.
    int layout = firstUnit == 0 ? 0 : firstUnit == 2 ? 1 : firstUnit == 4 ? 2 : -1;
    if (layout >= 0) {
        o.rowCount = static_cast<uint8_t>(layout == 2 ? 7 : 2);
        if (o.header)
            o.header->frame = MiscFrame(kHeaders[layout][column]);
    }
    o.shown = 1;
    o.firstRow = static_cast<uint8_t>(firstUnit);
    // Selection and initial start out equal. SelectLineChange later moves only the selection, so
    // the overlay can mark both the old and the new choice.
    o.selection1 = o.initial1 = static_cast<uint8_t>(forwardUnit);
    o.selection2 = o.initial2 = static_cast<uint8_t>(defenceUnit);
    if (fatigue)
        std::memcpy(o.energies, fatigue, sizeof o.energies);
    // Comes last because the bars depend on the first row and the row count set above. With a null
    // array the energies already stored are used.
    RefreshLineEnergy(side, fatigue);
}

void CDisplay::SelectLineChange(int side, int unit) {
    if (side < 0 || side > 1)
        return;
    // The unit number alone decides the column. It should be one of the rows shown, since the
    // marker's place is worked out from its distance to the first row.
    if (unit >= kUnitDefence)
        lineChange[side].selection2 = static_cast<uint8_t>(unit);
    else
        lineChange[side].selection1 = static_cast<uint8_t>(unit);
}

void CDisplay::RefreshLineEnergy(int side, const uint16_t fatigue[11]) {
    if (side < 0 || side > 1)
        return;
    LineChangeOverlay2D& o = lineChange[side];
    if (fatigue)
        std::memcpy(o.energies, fatigue, sizeof o.energies);
    const int w = energyBar ? energyBar->width : 0;
    for (int i = 0; i < 7; ++i) {
        const int unit = o.firstRow + i;
        // Rows past the layout or beyond the eleven units count as 8192, which makes an empty bar.
        // Larger values are capped there too, or the length would go below zero.
        const int energy = i < o.rowCount && unit < 11 ? std::min<int>(o.energies[unit], 8192) : 8192;
        // The bar shrinks as the value grows: with a width of 40, the value 2048 gives 40 - 10 =
        // 30 and 8192 gives 0.
        o.barLength[i] = static_cast<uint16_t>(w - w * energy / 8192);
    }
}

void CDisplay::HideLineChange(int side) {
    if (side >= 0 && side <= 1)
        lineChange[side].shown = 0;
}

void CDisplay::DrawLineChangeOverlay() {
    // Only lists the pictures, so DrawSprites has to follow. The home overlay starts at column 16,
    // the other ends at column 304, and both stand on row 238.
    for (int side = 0; side < 2; ++side) {
        LineChangeOverlay2D& o = lineChange[side];
        if (!o.shown || !o.header || !o.header->frame)
            continue;
        const SpriteFrame* f = o.header->frame;
        const int hx = side ? 304 - f->width : 16;
        const int hy = 238 - f->height;
        auto place = [&](SpriteObject* s, int x, int y) {
            if (!s || !s->frame)
                return;
            // Undoes in advance what PlaceAndList will add, so the overlay stays still while the
            // view moves. For x = 16 with originX 20 and offset 3 this stores -161, and 20 + 160 -
            // 161 - 3 is 16 again.
            s->x = static_cast<int16_t>(x - originX - 160 + (s->frame->xOffset));
            s->y = static_cast<int16_t>(y - originY + s->frame->yOffset + s->frame->verticalAdjust);
            s->visible = 0;
            DrawSprite(s, 1, 1);
        };
        place(o.header, hx, hy);
        // Rows are 14 pixels apart: unit 5 in a layout starting at 4 puts its marker at hy + 13.
        place(o.markers[0], hx + 23, hy + 14 * (o.selection1 - o.firstRow) - 1);
        place(o.markers[2], hx + 23, hy + 14 * (o.initial1 - o.firstRow) - 1);
        if (o.rowCount == 7) {
            // In the seven-row layout unit 8 is the fifth row but heads the second column: 14 * 4
            // - 50 = 6, which is 7 pixels lower than the first column's top marker.
            place(o.markers[1], hx + 81, hy + 14 * (o.selection2 - o.firstRow) - 50);
            place(o.markers[3], hx + 81, hy + 14 * (o.initial2 - o.firstRow) - 50);
        }
    }
}

void CDisplay::DrawLineChangeBars() {
    if (!energyBar)
        return;
    const int w = energyBar->width;
    const bool french = g_TextTable && g_TextTable->Language() == kLanguageFrench;
    for (int side = 0; side < 2; ++side) {
        const LineChangeOverlay2D& o = lineChange[side];
        if (!o.shown)
            continue;
        const bool seven = o.rowCount == 7;
        // Side 1 is measured back from the right, with room for the second column and for the
        // wider French header. With a bar width of 40 and seven rows, x is 301 - 40 - 51 = 210, or
        // 204 in French.
        int x = side ? 301 - w - (seven ? 51 : 0) - (french ? 6 : 0) : 44;
        const int y = seven ? 190 : 218;
        for (int i = 0; i < o.rowCount && i < 7; ++i) {
            // From the fifth row on the bars move to the second column, 58 pixels to the right,
            // and start 7 pixels below the first, in step with the markers.
            const int bx = i >= 4 ? x + 58 : x;
            const int by = i >= 4 ? y + 14 * i - 49 : y + 14 * i;
            overlays.AddCopy(energyBar, 0, 0, bx, by, o.barLength[i], energyBar->height);
            // Each bar is drawn at once, so the bars do not use up the queue's places, and
            // QueueHud afterwards starts with an empty queue.
            FlushOverlays();
        }
    }
}
