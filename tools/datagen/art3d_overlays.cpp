// The head-up display's bitmaps: the scoreboard with its banners and strips, the message bars, the digits of
// the clock, the scores and the penalty clock, the period labels, the teams' bars and logos and the
// line-change panel, in English, French and German where they carry words. Black is left out when they are
// drawn, so their dark parts are a near-black.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "art3d.h"
#include "frontend_data.h"
#include "present/scene_art_names.h"

namespace datagen::art3d {

namespace an = ArtNames;

namespace {

constexpr Rgb kPanel{18, 20, 34};
constexpr Rgb kFrame{150, 156, 176};
constexpr Rgb kGold{250, 200, 50};
constexpr Rgb kWhite{245, 245, 245};
constexpr Rgb kLed{255, 70, 40};

struct Words {
    char letter;
    const char* powerPlay;
    const char* fullStrength;
    const char* delayed;
    const char* icing;
    const char* offside;
    const char* twoLine;
    const char* goal;
    const char* notice;
    const char* penalty;
    const char* lines;
    const char* periods[4];
};

// The words as the painting font takes them: capitals, accented ones as Windows-1252 bytes.
constexpr Words kLanguages[3] = {
    {'E',
     "POWER PLAY",
     "FULL STRENGTH",
     "DELAYED PENALTY",
     "ICING",
     "OFFSIDE",
     "TWO LINE PASS",
     "GOAL",
     "NOTICE",
     "PENALTY",
     "LINES",
     {"1ST", "2ND", "3RD", "OT"}},
    {'F',
     "AVANTAGE",
     "FORCES \xC9GALES",
     "P\xC9NALIT\xC9 DIFF.",
     "D\xC9GAGEMENT",
     "HORS-JEU",
     "PASSE 2 LIGNES",
     "BUT",
     "AVIS",
     "P\xC9NALIT\xC9",
     "LIGNES",
     {"1RE", "2E", "3E", "PROL"}},
    {'G',
     "\xDC"
     "BERZAHL",
     "VOLLZ\xC4HLIG",
     "STRAFE VERZ\xD6G.",
     "BEFREIUNG",
     "ABSEITS",
     "2-LINIEN-PASS",
     "TOR",
     "HINWEIS",
     "STRAFE",
     "REIHEN",
     {"1.", "2.", "3.", "VERL"}},
};

void SaveBmp(const Output& out, const std::string& name, const Image& image) {
    write_file(ArtPath(out, name), BmpFile(Quantise(image, true)));
}

// A row of words centred on a strip of the picture, under the strip's highlight row: on a strip only one
// row taller than the letters, text centred on the whole strip would have its top row drawn over by the
// highlight and read as cut.
void Strip(Image& img, int x0, int y0, int x1, int y1, Rgb back, const std::string& text, Rgb ink) {
    img.Fill(x0, y0, x1, y1, back);
    img.Fill(x0, y0, x1, y0 + 1, Shade(back, 1.4f));
    const int w = Image::TextWidth(text, 1);
    img.Text(x0 + std::max(0, (x1 - x0 - w) / 2), y0 + std::max(1, (y1 - y0 - 7) / 2), text, 1, ink);
}

Image Scoreboard(const Words& w) {
    Image img(128, 144);
    // The frame: the away logo's place at the left, period and clock in the middle, the home logo's at the
    // right, the scores below the logos.
    img.Fill(0, 2, 119, 27, kPanel);
    img.Fill(0, 2, 119, 3, kFrame);
    img.Fill(0, 26, 119, 27, kFrame);
    img.Fill(0, 2, 1, 27, kFrame);
    img.Fill(118, 2, 119, 27, kFrame);
    img.Fill(40, 4, 41, 25, kFrame);
    img.Fill(78, 4, 79, 25, kFrame);
    // The banners and the strips.
    Strip(img, 0, 29, 85, 39, Rgb{140, 20, 30}, w.powerPlay, kWhite);
    img.Fill(85, 29, 103, 39, kPanel);
    Strip(img, 0, 55, 103, 65, Rgb{30, 110, 60}, w.fullStrength, kWhite);
    Strip(img, 0, 68, 103, 78, Rgb{40, 60, 150}, w.offside, kWhite);
    Strip(img, 0, 81, 103, 91, Rgb{40, 120, 170}, w.icing, kWhite);
    Strip(img, 0, 94, 103, 104, Rgb{90, 60, 150}, w.twoLine, kWhite);
    Strip(img, 0, 107, 103, 117, Rgb{200, 120, 20}, w.delayed, kWhite);
    // The side markers: arrows at the home side's and the away side's ends of the banner.
    for (int k = 0; k < 5; ++k) {
        img.Fill(93 + k, 133 + k, 103 - k, 134 + k, kGold);
        img.Fill(k, 137 - k, 10 - k, 138 - k, kGold);
    }
    img.Fill(93, 137, 103, 142, kGold);
    img.Fill(0, 132, 10, 137, kGold);
    return img;
}

Image MessageBar(const Words& w) {
    Image img(184, 32);
    Strip(img, 0, 0, 180, 8, Rgb{180, 30, 30}, w.goal, kWhite);
    Strip(img, 0, 11, 180, 19, Rgb{40, 60, 140}, w.notice, kWhite);
    Strip(img, 0, 22, 180, 30, Rgb{200, 150, 20}, w.penalty, Rgb{20, 20, 20});
    return img;
}

// Ten digits in cells `step` wide, each drawn `scale` dots a pixel from (x, y) in its cell.
void Digits(Image& img, int step, int width, int height, Rgb back, Rgb ink) {
    for (int d = 0; d < 10; ++d) {
        img.Fill(step * d, 0, step * d + width, height, back);
        const std::string digit(1, static_cast<char>('0' + d));
        // Wide cells get bold digits: each drawn twice, a pixel apart.
        const int bold = width >= 10 ? 1 : 0;
        const int x = step * d + (width - Image::TextWidth(digit, 1) - bold) / 2;
        for (int k = 0; k <= bold; ++k)
            img.Text(x + k, (height - 7) / 2, digit, 1, ink);
    }
}

Image ClockFont() {
    Image img(104, 13);
    Digits(img, 9, 7, 12, kPanel, kLed);
    img.Fill(90, 0, 93, 12, kPanel);
    img.Fill(91, 3, 92, 5, kLed);
    img.Fill(91, 7, 92, 9, kLed);
    img.Fill(99, 0, 102, 12, kPanel);
    img.Fill(100, 7, 101, 9, kLed); // on the digits' bottom row: lower, it reads as a comma
    return img;
}

Image ScoreFont() {
    Image img(152, 9);
    Digits(img, 15, 13, 8, kPanel, kGold);
    return img;
}

Image PowerFont() {
    Image img(104, 9);
    Digits(img, 10, 7, 8, kPanel, kWhite);
    img.Fill(100, 0, 103, 8, kPanel);
    img.Fill(101, 2, 102, 3, kWhite);
    img.Fill(101, 5, 102, 6, kWhite);
    return img;
}

Image Periods() {
    Image img(140, 34);
    for (int d = 2; d <= 9; ++d) {
        img.Fill(13 * d, 0, 13 * d + 13, 7, kPanel);
        img.Text(13 * d + 4, 0, std::string(1, static_cast<char>('0' + d)), 1, kWhite);
    }
    const int rows[3] = {9, 18, 27};
    for (int l = 0; l < 3; ++l)
        for (int p = 0; p < 4; ++p) {
            const int x0 = 34 * p, y0 = rows[l];
            img.Fill(x0, y0, x0 + 34, y0 + 7, kPanel);
            const std::string t = kLanguages[l].periods[p];
            img.Text(x0 + (34 - Image::TextWidth(t, 1)) / 2, y0, t, 1, kGold);
        }
    return img;
}

// A team's bar: the message box's panel in the team's colour.
Image TeamBar(Rgb colour) {
    Image img(192, 34);
    for (int y = 0; y < 34; ++y)
        img.Fill(0, y, 192, y + 1, Shade(colour, 1.15f - 0.5f * static_cast<float>(y) / 34.0f));
    img.Fill(0, 0, 192, 1, kFrame);
    img.Fill(0, 33, 192, 34, kFrame);
    return img;
}

Image SmallLogo(Rgb main, Rgb trim, const char* code) {
    Image img(34, 27, kPanel);
    img.Disc(17, 13.5f, 12.5f, trim);
    img.Disc(17, 13.5f, 10.5f, main);
    const std::string text = std::string(code).substr(0, 3);
    img.Text(17 - Image::TextWidth(text, 1) / 2, 10, text, 1, kWhite);
    return img;
}

Image LineChange(const Words& w) {
    Image img(128, 128);
    // The title, the cursor, the marker, the row frame, the energy bar and the base plate.
    img.Fill(0, 1, 67, 11, kPanel);
    img.Text(2, 3, w.lines, 1, kGold);
    for (int k = 0; k < 3; ++k)
        img.Fill(k, 16 + k, 70 - k, 17 + k, kGold), img.Fill(k, 31 - k, 70 - k, 32 - k, kGold);
    img.Fill(0, 16, 2, 32, kGold);
    img.Fill(68, 16, 70, 32, kGold);
    img.Fill(0, 40, 40, 50, Rgb{40, 200, 80});
    img.Fill(2, 42, 38, 48, Rgb{20, 120, 50});
    img.Fill(0, 60, 110, 80, kPanel);
    img.Fill(0, 60, 110, 61, kFrame);
    img.Fill(0, 79, 110, 80, kFrame);
    for (int x = 0; x < 32; ++x)
        img.Fill(x, 90, x + 1, 98, Mix(Rgb{220, 40, 30}, Rgb{40, 210, 60}, static_cast<float>(x) / 31.0f));
    img.Fill(0, 118, 54, 126, kPanel);
    img.Fill(0, 118, 54, 119, kFrame);
    return img;
}

const Words& WordsOf(char language) {
    for (const Words& w : kLanguages)
        if (w.letter == language)
            return w;
    throw std::invalid_argument(std::string("no head-up display words in language ") + language);
}

} // namespace

Image MessageBar(char language) {
    return MessageBar(WordsOf(language));
}

Image Scoreboard(char language) {
    return Scoreboard(WordsOf(language));
}

void GenerateOverlays(const Output& out) {
    const std::string board = an::kScoreboard;
    for (const Words& w : kLanguages) {
        const std::string letter(1, w.letter);
        SaveBmp(out, board + an::kScoreboardFile + letter + ".BMP", Scoreboard(w));
        SaveBmp(out, board + an::kMessageBarFile + letter + ".BMP", MessageBar(w));
        SaveBmp(out, std::string(an::kLineChange) + an::kLineChangeFile + letter + ".BMP", LineChange(w));
    }
    SaveBmp(out, board + an::kClockFontFile + ".BMP", ClockFont());
    SaveBmp(out, board + an::kScoreFontFile + ".BMP", ScoreFont());
    SaveBmp(out, board + an::kPowerFontFile + ".BMP", PowerFont());
    SaveBmp(out, board + an::kPeriodFile + ".BMP", Periods());
    for (const TeamInfo& team : read_league(out)) {
        const std::string& code = team.code;
        SaveBmp(out, std::string(an::kTeamBars) + an::kTeamBarPrefix + code + ".BMP",
                TeamBar(TeamMain(team)));
        SaveBmp(out, std::string(an::kLogos) + an::kLogoPrefix + code + ".BMP",
                SmallLogo(TeamMain(team), TeamTrim(team), code.c_str()));
    }
}

} // namespace datagen::art3d
