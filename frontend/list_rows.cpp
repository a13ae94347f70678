#include "frontend/list_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/damaged_file.h"
#include "base/file_access.h"
#include "frontend/canvas.h"
#include "frontend/gfx_element.h"
#include "frontend/resource_cache.h"
#include "frontend/sound_calls.h"
#include "frontend/text_table.h"
#include "match/team_database.h"

namespace {

constexpr size_t kPcxHeader = 128;
constexpr uint8_t kPcxMaker = 10;
// 256 colours of three bytes each.
constexpr int kPaletteBytes = 768;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 255 characters by the local buffer. Longer rows are therefore joined from
// several calls, which applies the limit to each piece and not to the whole row.
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Without a text table the words come out empty, so rows can still be built.
std::string Text(int id) {
    return g_TextTable ? g_TextTable->Text(id) : "";
}

// A name field of a record, which may fill its bytes without a terminator.
std::string Field(const PlayerRecord& p, size_t at, size_t size) {
    const char* f = reinterpret_cast<const char*>(p.bytes + at);
    return std::string(f, strnlen(f, size));
}

uint16_t Position(const PlayerRecord& p) {
    return bytes::U16(p.bytes + PlayerField::Position);
}

bool IsGoalie(const PlayerRecord& p) {
    return !IsSkaterPosition(Position(p));
}

// Reads the same bytes that PlayerRatingText prints for code '#': 74 for a goalie, 77 for a
// skater.
int OverallRating(const PlayerRecord& p) {
    return IsGoalie(p) ? p.bytes[74] : p.bytes[77];
}

// A custom player's photo name keeps only the letters, digits and hyphens of the name, each other character
// becoming '_': a name is data, not a path.
std::string SafeName(const std::string& name) {
    std::string safe;
    // "O'Neil Jr." becomes "O_Neil_Jr_". Backslashes and dots are replaced too, so a name cannot
    // lead out of the photo folder. The cast is needed because isalnum is undefined for negative
    // char values, which accented letters can have.
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return safe;
}

} // namespace

// An abbreviated first part takes no space: "J." and "Smith" give "J.Smith", while "Jo" and
// "Smith" give "Jo Smith". An empty first part still leaves a leading space.
std::string JoinNames(const std::string& first, const std::string& second) {
    if (!first.empty() && first.back() == '.')
        return first + second;
    return first + " " + second;
}

std::string PlayerDisplayName(const PlayerRecord& p) {
    return JoinNames(Field(p, PlayerField::FirstName, 7), Field(p, PlayerField::LastName, 16));
}

// Returns a pointer to a string literal, so callers must not free it and may keep it. The rows of
// the table are English, German and French, and a missing text table or another language falls
// back to English. The columns are picked by the index chosen below.
const char* PositionAbbreviation(const PlayerRecord& p) {
    static const char* const kNames[3][7] = {{"F", "D", "LW", "RW", "C", "G", "IJ"},
                                             {"S", "V", "LA", "RA", "M", "T", "VL"},
                                             {"AV", "D", "AG", "AD", "C", "G", "BL"}};
    const int language = g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
    const int table = language == kLanguageGerman ? 1 : language == kLanguageFrench ? 2 : 0;
    const uint16_t position = Position(p);
    int index;
    // An injury hides the position: the injured bit is tested before the type bits.
    if (position & PositionBit::Injured)
        index = 6;
    else
        switch (position & PositionBit::TypeMask) {
        case 0:
            index = 5;
            break;
        case 2:
        case 3:
            index = 1;
            break;
        case 4:
            index = 4;
            break;
        case 6:
            index = 2;
            break;
        case 7:
            index = 3;
            break;
        default:
            index = 0;
            break;
        }
    return kNames[table][index];
}

// The column code selects which byte of the record is printed, and goalies and skaters map the
// codes differently: '*' reads byte 64 for both, but '#' reads 77 for a skater and 74 for a
// goalie. A code that the player's kind does not have prints "00".
std::string PlayerRatingText(const PlayerRecord& p, char code) {
    const bool sideBit = (Position(p) & PositionBit::SideText) != 0;
    // These two codes give words instead of numbers and are exact opposites: with the side bit set
    // ',' yields text 9 and '+' text 8, and with it clear the other way round.
    if (code == ',')
        return Text(sideBit ? 9 : 8);
    if (code == '+')
        return Text(sideBit ? 8 : 9);
    int byte = -1;
    if (!IsGoalie(p)) {
        switch (code) {
        case '#':
            byte = 77;
            break;
        case '$':
            byte = 67;
            break;
        case '%':
            byte = 72;
            break;
        case '&':
            byte = 73;
            break;
        case '\'':
            byte = 75;
            break;
        case '(':
            byte = 74;
            break;
        case ')':
            byte = 65;
            break;
        case '*':
            byte = 64;
            break;
        default:
            break;
        }
    } else {
        switch (code) {
        case '#':
            byte = 74;
            break;
        case '*':
            byte = 64;
            break;
        case '-':
            byte = 67;
            break;
        case '.':
            byte = 71;
            break;
        case '/':
            byte = 69;
            break;
        case '0':
            byte = 72;
            break;
        case '1':
            byte = 70;
            break;
        default:
            break;
        }
    }
    return Format("%02d", byte < 0 ? 0 : p.bytes[byte]);
}

// A non-null damage message does not mean failure: a cut file still returns its picture along with
// a message. When null is returned, the palette buffer has not been written, so callers may use it
// only with a picture.
std::unique_ptr<Bitmap> DecodePcx(std::span<const uint8_t> file, uint8_t* palette, const char** damage) {
    const char* ignored = nullptr;
    // Binds to the caller's pointer or to a local one, so the code below can set the message
    // without testing for null.
    const char*& said = damage ? *damage : ignored;
    said = nullptr;
    if (file.size() < kPcxHeader || file[0] != kPcxMaker) {
        said = "it is no PCX picture; it is not shown";
        return nullptr;
    }
    // The header stores inclusive corners, hence the + 1: 0 to 639 is 640 pixels wide.
    const int width = bytes::U16(&file[8]) - bytes::U16(&file[4]) + 1;
    const int height = bytes::U16(&file[10]) - bytes::U16(&file[6]) + 1;
    // Rows are stored padded to their bytes-per-line (an even count): the padding is decoded and dropped.
    const int stored = std::max<int>(bytes::U16(&file[66]), width);
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(BitmapLayout::Rows8, 0, 0, width, height);
    if (!b) {
        said = "its picture is too large or has no size; it is not shown";
        return nullptr;
    }
    size_t at = kPcxHeader;
    // A cut file leaves the rest of the picture 0, as the bitmap starts.
    int y = 0, x = stored;
    for (; y < height && at < file.size(); ++y) {
        uint8_t* row = b->Row(y);
        x = 0;
        while (x < stored && at < file.size()) {
            uint8_t v = file[at++];
            int run = 1;
            // Two set top bits mark a run whose low six bits are its length: 0xC5 0x07 writes five
            // pixels of 7. Other bytes are a single pixel. A length of 0 writes nothing but still
            // consumes its value byte, so the loop advances.
            if ((v & 0xC0) == 0xC0) {
                run = v & 63;
                v = at < file.size() ? file[at++] : 0;
            }
            for (int k = 0; k < run && x < stored; ++k, ++x) // a run stops at its row's end
                if (x < width)
                    row[x] = v;
        }
    }
    // The second test catches a file that ends inside the last row, where y has already reached
    // the height.
    if (y < height || x < stored)
        said = "it ends inside its picture; the rest of the picture is blank";
    if (palette) {
        // Cleared first so that colours missing from a cut file stay black.
        std::memset(palette, 0, kPaletteBytes);
        ++at; // the palette's marker byte
        // Shifting turns 8-bit channels into the 6-bit ones that PaletteTo16Bit takes: 255 becomes
        // 63.
        for (int i = 0; i < kPaletteBytes && at + size_t(i) < file.size(); ++i)
            palette[i] = static_cast<uint8_t>(file[at + size_t(i)] >> 2);
        // Only the first damage is kept; a cut picture is not reported again as a cut palette.
        if (!said && at + kPaletteBytes > file.size())
            said = "its palette is cut short; the colours past its end are black";
    }
    return b;
}

// A missing file gives null silently, since callers probe for files that may not exist. A damaged
// one is reported, yet whatever could be decoded is still returned.
std::unique_ptr<Bitmap> ReadPcx(const char* path, uint8_t* palette) {
    FILE* f = FileAccess::Open(path, "rb");
    if (!f)
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    // Reading stops at 16 MB, which bounds the memory a huge file can take.
    while ((got = FileAccess::Read(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (16u << 20))
        bytes.insert(bytes.end(), buffer, buffer + got);
    FileAccess::Close(f);
    const char* damage = nullptr;
    std::unique_ptr<Bitmap> picture = DecodePcx(bytes, palette, &damage);
    if (damage)
        ReportDamagedFile(path, damage);
    return picture;
}

// Leaves the element Loaded with a picture and palette, or NameOnly without a picture when no
// source works. A partly decoded PCX counts as found, so the archives are then not tried.
void PhotoLoad(GfxElement* element, int id) {
    if (!element)
        return;
    if (element->type != ElementType::Photo) {
        ElementFree(element);
        element->type = ElementType::Photo;
    }
    if (element->state == ElementState::Loaded) {
        // The bitmap goes before the image, because its pixels may lie inside the archive that the
        // image holds.
        element->bitmap.reset();
        element->image.reset();
    }
    element->state = ElementState::NameOnly;
    char name[96];
    const int custom = id - kFirstCustomId;
    // Ids from kFirstCustomId on index the custom players and use a file name built from the
    // record: initial 'J', last name "O'Neil" and byte 29 equal to 9 give
    // "photos\J_O_Neil_09.pcx". Other ids use the number, so 123 gives "photos\c_0123.pcx".
    if (custom >= 0 && custom < kCustomPlayers && g_GameData) {
        const uint8_t* c = g_GameData->customPlayers[custom];
        const std::string last = SafeName(std::string(reinterpret_cast<const char*>(c + 13),
                                                      strnlen(reinterpret_cast<const char*>(c + 13), 16)));
        const char initial = std::isalnum(c[6]) ? static_cast<char>(c[6]) : '_';
        std::snprintf(name, sizeof name, "photos\\%c_%s_%02i.pcx", initial, last.c_str(), c[29]);
    } else {
        std::snprintf(name, sizeof name, "photos\\c_%04i.pcx", id);
    }
    uint8_t palette[kPaletteBytes];
    if (std::unique_ptr<Bitmap> picture = ReadPcx(name, palette)) {
        element->bitmap = std::move(picture);
        PaletteTo16Bit(palette, element->palette);
        element->state = ElementState::Loaded;
        return;
    }
    std::snprintf(name, sizeof name, "photos\\c_%04i.cmn", id);
    // The shared archive comes second and stands in when the player's own is absent or damaged.
    for (const char* archive : {static_cast<const char*>(name), "photos\\c_9999.cmn"}) {
        std::unique_ptr<ContainerImage> image;
        if (g_ResourceCache && FileAccess::FileSize(archive) > 0) {
            MusicLoadGuard guard;
            image = g_ResourceCache->Load(archive, 0);
        }
        if (!image)
            continue;
        // Entry 0 is the picture and entry 1 its palette. The bitmap does not own its pixels but
        // points into the image, so both must move into the element together.
        std::unique_ptr<Bitmap> picture = Bitmap::Relocate(image->MutableEntry(0));
        const std::span<const uint8_t> colours = image->Entry(1);
        if (!picture || colours.size() < kPaletteBytes) {
            ReportDamagedFile(archive, "it holds no whole picture with its palette; it is not shown");
            continue;
        }
        PaletteTo16Bit(colours.data(), element->palette);
        element->bitmap = std::move(picture);
        element->image = std::move(image);
        element->state = ElementState::Loaded;
        return;
    }
}

std::string BlankRow(int width) {
    return std::string(size_t(std::max(width, 0)), ' ');
}

namespace ListRows {

// Tests run from special to general: 26 in g[1] gives a row without number, 255 in both score
// bytes names the opponent, 254 or 253 gives text 7, and the rest is a score. The larger score is
// printed first, so the text carries the outcome: g[2] = 2 and g[3] = 5 give text 11 and "5 - 2".
std::string Schedule(const uint8_t g[5], const std::string& opponent) {
    const int number = g[4] + 1;
    if (g[1] == 26)
        return Format("    %s", Text(6).c_str());
    if (g[2] == 255 && g[3] == 255)
        return Format("%2d  %s %s", number, Text(g[0] == 1 ? 8 : 9).c_str(), opponent.c_str());
    if (g[2] == 254 || g[2] == 253)
        return Format("%2d  %s", number, Text(7).c_str());
    const int a = g[2], b = g[3];
    const int result = a == b ? 10 : b > a ? 11 : 12;
    return Format("%2d  %s  %2d - %d", number, Text(result).c_str(), std::max(a, b), std::min(a, b));
}

std::string RulesSummary(const std::string& name, const std::string& value) {
    return Format("%18.18s %-20.20s", name.c_str(), value.c_str());
}

std::string ScoringLeader(const PlayerRecord& p, const uint8_t stats[8]) {
    const std::string name = PlayerDisplayName(p);
    const int goals = stats[2], assists = stats[3];
    if (IsGoalie(p))
        return Format("%2d %-17.17s %2d %2d %3d   0 %2d", p.Number(), name.c_str(), goals, assists,
                      goals + assists, stats[4]);
    // Byte 5 is signed, so 0xFD prints as -3. The goalie row above prints a fixed 0 in that
    // column.
    return Format("%2d %-17.17s %2d %2d %3d %3d %2d", p.Number(), name.c_str(), goals, assists,
                  goals + assists, int(int8_t(stats[5])), stats[4]);
}

namespace {
// The game clock at an event, from its minute and second bytes, as minutes and seconds left in the period.
struct ClockLeft {
    int minutes, seconds;
};
// With 20-minute periods, an event at 5:30 gives (15 * 60 - 30) / 60 = 14 minutes and 30 seconds
// left. The remainder turns 60 into 0 for an event on the full minute, so 5:00 gives 15:00.
ClockLeft ClockAt(int minuteByte, int secondByte, int periodMinutes) {
    return {((periodMinutes - minuteByte) * 60 - secondByte) / 60, (60 - secondByte) % 60};
}

std::string ClockText(int period, int minuteByte, int secondByte, int periodMinutes) {
    const ClockLeft left = ClockAt(minuteByte, secondByte, periodMinutes);
    return Format("%d. %2d:%02d  ", period + 1, left.minutes, left.seconds);
}
} // namespace

// An assist number of 0 means no assist, and with both 0 text 21 closes the row. Kinds 5 and 9 add
// a bracketed text straight after the name, so any spacing has to come with the name.
std::string ScoringSummaryGoal(int period, int minuteByte, int secondByte, int periodMinutes, int number,
                               const std::string& name, int kind, int assist1Number,
                               const std::string& assist1, int assist2Number, const std::string& assist2) {
    std::string row =
        ClockText(period, minuteByte, secondByte, periodMinutes) + Format("%2d %s", number, name.c_str());
    if (kind == 5 || kind == 9)
        row += Format("(%s)", Text(kind == 5 ? 20 : 19).c_str());
    if (assist1Number == 0 && assist2Number == 0)
        return row + Format("%s", Text(21).c_str());
    if (assist1Number)
        row += Format("%s %2d %s", Text(22).c_str(), assist1Number, assist1.c_str());
    if (assist2Number)
        row += Format("%s %2d %s", Text(22).c_str(), assist2Number, assist2.c_str());
    return row;
}

std::string ScoringSummaryPenalty(int period, int minuteByte, int secondByte, int periodMinutes, int number,
                                  const std::string& name, const std::string& penalty) {
    // ClockText does not fit here because the number and name stand between the period and the
    // clock.
    const ClockLeft left = ClockAt(minuteByte, secondByte, periodMinutes);
    return Format("%d. %2d %s", period + 1, number, name.c_str()) +
           Format("%d:%02d %s", left.minutes, left.seconds, penalty.c_str());
}

std::string DivisionStanding(const std::string& team, int wins, int losses, int ties, int games, int points) {
    return Format("%-13.13s %1d %1d %1d %1d %2d\n", team.c_str(), wins, losses, ties, games, points);
}

// The place counts from 0 and is printed from 1, while TeamStatistics and GoalieStatistics print
// theirs as given. Like DivisionStanding, this row ends in a line break.
std::string LeagueStanding(int place, const std::string& team, int wins, int losses, int ties, int games,
                           int points) {
    return Format("%2d %-12.12s %2i %2i %2i %2i %3i\n", place + 1, team.c_str(), wins, losses, ties, games,
                  points);
}

std::string TeamStatistics(int place, const std::string& city, const std::string& name, const int v[6]) {
    return Format("%2d %-12.12s %2d %3d %3d %3d %4d %3d", place, JoinNames(city, name).c_str(), v[0], v[1],
                  v[2], v[3], v[4], v[5]);
}

// The average arrives negated in hundredths: -250 prints as " 2.50", and -10000 marks no average
// and prints text 7. The save rate is in thousandths: 915 prints ".915", 1000 or more "1.00", and
// negative values ".000".
std::string GoalieStatistics(int place, const std::string& name, int games, int averageHundredths,
                             int saveRate, const int counts[4]) {
    const std::string average = averageHundredths == -10000
                                    ? Text(7)
                                    : Format("%2d.%02d", -averageHundredths / 100, -averageHundredths % 100);
    const std::string rate = saveRate >= 1000 ? std::string("1.00") : Format(".%03d", std::max(saveRate, 0));
    return Format("%2d %-10.10s %2d %5s %4s %2d %2d %2d %2d", place, name.c_str(), games, average.c_str(),
                  rate.c_str(), counts[0], counts[1], counts[2], counts[3]);
}

std::string Roster(const PlayerRecord* p, char column) {
    if (!p)
        return Format("%-24.24s", Text(7).c_str());
    return Format("%2d %2s %-15.15s %s", p->Number(), PositionAbbreviation(*p), PlayerDisplayName(*p).c_str(),
                  PlayerRatingText(*p, column).c_str());
}

// Both forms are 24 characters wide, so an empty slot keeps the columns aligned: 6 + 15 + 3
// against 2 + 1 + 2 + 1 + 15 + 1 + 2.
std::string Lineup(const PlayerRecord* p) {
    if (!p)
        return Format("      %-15.15s   ", Text(7).c_str());
    return Format("%2d %2s %-15.15s %2d", p->Number(), PositionAbbreviation(*p),
                  PlayerDisplayName(*p).c_str(), OverallRating(*p));
}

// The flag wins over a given record, and both forms fill 21 columns.
std::string Trade(const PlayerRecord* p, bool flagged, const std::string& text33, const std::string& text40) {
    if (flagged || !p)
        return Format("-- -- %-15.15s", JoinNames(text33, text40).c_str());
    return Format("%2d %-2.2s %-15.15s", p->Number(), PositionAbbreviation(*p),
                  PlayerDisplayName(*p).c_str());
}

std::string File(const std::string& name, const std::string& size) {
    return Format("%-28.28s %7s", name.c_str(), size.c_str());
}

// Fills the same 36 columns as File, with the size column left blank.
std::string Folder(const std::string& name, const std::string& text) {
    return Format("%-8.8s %-19.19s %7s", name.c_str(), text.c_str(), "");
}

} // namespace ListRows
