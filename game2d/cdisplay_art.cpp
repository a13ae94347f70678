// The match art: which files of "gart\" are read in which order, what each entry is used for, and the
// conversions made once per match (palettes packed, the rink background painted, the score panel named).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/damaged_file.h"
#include "frontend/resource_cache.h"
#include "frontend/text_table.h"
#include "game2d/bitmap_ops.h"
#include "game2d/cdisplay.h"
#include "game2d/loading_screen.h"
#include "game2d/replay.h"
#include "match/game_data.h"
#include "sound/sound_posters.h"

namespace {

constexpr int kRinkFile = 0, kMiscFile = 1, kOverlayFile = 2, kLanguageFile = 4;

// The caller owns the image. Without a resource cache the answer is null, the same as for a file
// that cannot be had.
std::unique_ptr<ContainerImage> ReadArt(const std::string& path) {
    return g_ResourceCache ? g_ResourceCache->Get(path.c_str()) : nullptr;
}

std::string ArtPath(const char* name) {
    return std::string("gart\\") + name;
}

// A file of mixed entries, the given ones read as frames.
std::unique_ptr<ArtFile> ReadArtFile(const std::string& path, std::span<const int> frameEntries = {}) {
    std::unique_ptr<ArtFile> file = ParseArtFile(ReadArt(path), frameEntries);
    if (file)
        file->path = path;
    return file;
}

int Language() {
    return g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
}

// The entry of the current language among three (English, French, German).
int ByLanguage(int english, int french, int german) {
    // Any language other than French or German falls back to the English entry.
    const int language = Language();
    return language == kLanguageFrench ? french : language == kLanguageGerman ? german : english;
}

// An owned copy of a bitmap at the same place.
std::unique_ptr<Bitmap> CopyOf(const Bitmap* source) {
    if (!source)
        return nullptr;
    // The copy needs the source's position as well as its size, because CopyBitmap transfers
    // pixels where the two overlap in the view.
    std::unique_ptr<Bitmap> copy = Bitmap::Alloc(0, source->x, source->y, source->width, source->height);
    if (copy)
        CopyBitmap(copy.get(), source);
    return copy;
}

} // namespace

// Makes an entry's bitmap on first request and hands out the stored one afterwards, so callers
// share it and see each other's changes to its pixels or position. artBitmaps owns it; the pointer
// dies when FreeOverlay, FreeArt or Reset drops the entry. A failed entry is not stored, so the
// next request tries again.
Bitmap* CDisplay::ArtBitmap(int file, int entry) {
    if (file < 0 || file >= kArtFiles || !art[size_t(file)])
        return nullptr;
    auto key = std::make_pair(file, entry);
    auto found = artBitmaps.find(key);
    if (found != artBitmaps.end())
        return found->second.get();
    std::unique_ptr<Bitmap> bitmap = art[size_t(file)]->TakeBitmap(size_t(entry));
    Bitmap* result = bitmap.get();
    if (bitmap)
        artBitmaps.emplace(key, std::move(bitmap));
    return result;
}

Bitmap* CDisplay::MiscBitmap(int entry) {
    return ArtBitmap(kMiscFile, entry);
}

Bitmap* CDisplay::OverlayBitmap(int entry) {
    return ArtBitmap(kOverlayFile, entry);
}

Bitmap* CDisplay::LanguageBitmap(int entry) {
    return ArtBitmap(kLanguageFile, entry);
}

const SpriteFrame* CDisplay::MiscFrame(int entry) const {
    // The frame belongs to the art file, so it must not be used after that file is replaced or
    // freed.
    return art[kMiscFile] && entry >= 0 ? art[kMiscFile]->Frame(size_t(entry)) : nullptr;
}

// Loads the match art in an order the steps depend on. Misc comes before the overlay, whose clocks
// take their height from the clock digits. The rink background, the clean panel and the two word
// bitmaps must exist before LoadTeamArt draws into them. The colour tables follow once both teams'
// colours are in the palette. The answer is null when the home team supplied no message
// background.
Bitmap* CDisplay::LoadRinkArt() {
    LoadAnimations();
    art[kRinkFile] = ReadArtFile(ArtPath(kArtNames[kRinkFile]));
    if (Bitmap* background = ArtBitmap(kRinkFile, 0))
        rinkBackground = CopyOf(background);
    LoadMisc();
    LoadOverlay();
    LoadLanguageArt();
    if (Bitmap* word = OverlayBitmap(ByLanguage(9, 21, 32))) {
        // Two separate copies are needed because each side's small logo is drawn into its own.
        homeWord = CopyOf(word);
        awayWord = CopyOf(word);
    }
    LoadTeamArt(0);
    LoadTeamArt(1);
    InitColourTables();
    PackTeamColours();
    BuildBlendTable();
    // Both rosters go to the announcer while the art loads: it caches the phrases this match can need.
    AnnouncerTeamSheets();
    if (panelClean)
        panelWork = CopyOf(panelClean);
    if (messageBackground[0])
        messageBitmap = CopyOf(messageBackground[0].get());
    return messageBitmap.get();
}

int CDisplay::LoadArtByIndex(int index) {
    // Indexes below 5 belong to the mixed files, which have loaders of their own.
    if (index < kFirstAnimation || index >= kArtFiles)
        return index;
    LoadingScreenStep();
    const std::string path = ArtPath(kArtNames[index]);
    std::unique_ptr<ContainerImage> image = ReadArt(path);
    // Noted before the image is moved away, so that a file that was found but cannot be parsed is
    // reported, while an absent one is passed over here.
    const bool there = image != nullptr;
    std::unique_ptr<ArtFile>& file = art[size_t(index)];
    file = ParseAnimationFile(std::move(image));
    if (file) {
        file->path = path;
        file->CheckFrames(1, file->Count());
    } else if (there) {
        ReportDamagedFile(path.c_str(), "it has no animation header; its sprites are not drawn");
    }
    return index;
}

void CDisplay::LoadAnimations() {
    int missing = 0;
    // Files already in memory are kept, so a later entry into the rink view reads no animations
    // again. One that failed stays null and is tried anew.
    for (int i = kFirstAnimation; i < kArtFiles; ++i)
        missing += art[size_t(i)] ? 0 : 1;
    if (!missing)
        return;
    // The loading screen is closed here only if it was opened here; otherwise the caller's would
    // end early.
    const bool startedHere = !LoadingScreenActive();
    if (startedHere)
        LoadingScreenBegin(missing);
    for (int i = kFirstAnimation; i < kArtFiles; ++i)
        if (!art[size_t(i)])
            LoadArtByIndex(i);
    if (startedHere)
        LoadingScreenEnd();
}

void CDisplay::LoadMisc() {
    std::vector<int> frames;
    for (int i = 0; i <= 96; ++i)
        if (i != 97)
            frames.push_back(i);
    art[kMiscFile] = ReadArtFile(ArtPath(kArtNames[kMiscFile]), frames);
    ArtFile* misc = art[kMiscFile].get();
    if (!misc)
        return;
    misc->CheckFrames(0, frames.size());
    // Moves in the depth order that leave a frame where it is on the screen.
    auto shift = [&](int entry, int amount) {
        // Entries that were not read as frames are skipped.
        if (misc->isFrame.size() > size_t(entry) && misc->isFrame[size_t(entry)]) {
            SpriteFrame& f = misc->frames[size_t(entry)];
            // The two changes cancel: with -100, an offset of 0 becomes -100 and an adjustment of
            // 0 becomes 100, so their sum stays 0. They do not build up over matches, as the file
            // has just been read again.
            f.yOffset = static_cast<int16_t>(f.yOffset + amount);
            f.verticalAdjust = static_cast<int16_t>(f.verticalAdjust - amount);
        }
    };
    for (int i = 78; i <= 94; ++i)
        shift(i, -200);
    shift(77, 15);
    shift(95, -100);
    shift(96, -100);
    // Just the three headers of the current language are moved, for example 67, 68 and 69 in
    // French.
    for (int header : {ByLanguage(64, 67, 71), ByLanguage(65, 68, 72), ByLanguage(66, 69, 73)})
        shift(header, 1600);
    shift(75, 1690);
    shift(74, 1700);
    energyBar = MiscBitmap(102);
    std::span<const uint8_t> colours = misc->Entry(98);
    // 600 bytes are 200 colours of three components, each cut to the range 0-63. Entries 200-255
    // are left for LoadTeamArt; a shorter block changes nothing.
    if (colours.size() >= 600)
        for (int i = 0; i < 200; ++i)
            for (int c = 0; c < 3; ++c)
                rinkPalette[i][c] = colours[size_t(i * 3 + c)] & 63;
    font = MiscBitmap(101);
    // The result is dropped on purpose: the call stores the bitmap in artBitmaps, where
    // BuildRinkScene finds it.
    MiscBitmap(99);
    clockDigits = MiscBitmap(100);
}

void CDisplay::LoadOverlay() {
    art[kOverlayFile] = ReadArtFile(ArtPath(kArtNames[kOverlayFile]));
    if (!art[kOverlayFile])
        return;
    panelClean = OverlayBitmap(43);
    scoreDigits = OverlayBitmap(0);
    // LoadMisc set clockDigits; without them the clocks are 8 rows high.
    const int clockHeight = clockDigits ? clockDigits->height : 8;
    scoreClock = Bitmap::Alloc(0, 52, 22, 64, clockHeight);
    penaltyClock = Bitmap::Alloc(0, 278, 14, 64, clockHeight);
    FillBitmap(scoreClock.get(), 0);
    FillBitmap(penaltyClock.get(), 0);
    // Positions are in view coordinates, so the clock's own x of 52 is added: these glyphs start
    // 16 and 40 pixels in from its left edge.
    PutDigit(scoreClock.get(), 10, 52 + 16, 22);
    PutDigit(scoreClock.get(), 11, 52 + 40, 22);
    PutDigit(penaltyClock.get(), 10, 278 + 8, 14);
    std::span<const uint8_t> palette = art[kOverlayFile]->Entry(44);
    // 768 bytes are 256 colours of three components. The pointer looks straight into the overlay
    // file's data, so it must be cleared whenever that file is freed, as FreeOverlay does.
    overlayPalette = palette.size() >= 768 ? reinterpret_cast<const uint8_t(*)[3]>(palette.data()) : nullptr;
    BuildHighlightTable();
    g_SpriteReplay.SetupColours(OverlayBitmap(CSpriteReplay::PanelEntry()));
}

void CDisplay::LoadLanguageArt() {
    static constexpr const char* kFiles[3] = {"en.blb", "fr.blb", "ge.blb"};
    art[kLanguageFile] = ReadArtFile(ArtPath(kFiles[ByLanguage(0, 1, 2)]));
}

// Adds one team's colours and pictures to art that is already loaded; side 0 is home and anything
// else is away. The team file lives only for this call, so its pictures are copied or drawn into
// bitmaps the display keeps. Without game data, a file name or the file itself, nothing is
// changed.
void CDisplay::LoadTeamArt(int side) {
    if (!g_GameData)
        return;
    const GameSetup& setup = g_GameData->setup;
    char name[64];
    // The high byte of the mode word is the byte TeamArtFile tests for bit 0x10.
    if (!TeamArtFile(side ? setup.AwayTeam() : setup.HomeTeam(), static_cast<uint8_t>(setup.ModeWord() >> 8),
                     name, sizeof name))
        return;
    std::unique_ptr<ArtFile> team = ReadArtFile(name);
    if (!team)
        return;
    std::span<const uint8_t> palette = team->Entry(side ? 0 : 1);
    // 96 bytes are 32 colours. Colours 8-31 fill 208-231 for home or 232-255 for away, the blocks
    // PackTeamColours expects: colour 8 lands at 208 or 232.
    if (palette.size() >= 96) {
        for (int i = 8; i < 32; ++i)
            for (int c = 0; c < 3; ++c)
                rinkPalette[(side ? 232 : 208) + i - 8][c] = palette[size_t(i * 3 + c)] & 63;
        // Entries 200-207 are shared by both sides and take colours 0-7 of the away team.
        if (side)
            for (int i = 0; i < 8; ++i)
                for (int c = 0; c < 3; ++c)
                    rinkPalette[200 + i][c] = palette[size_t(i * 3 + c)] & 63;
    }
    std::unique_ptr<Bitmap> plate = team->TakeBitmap(2);
    std::unique_ptr<Bitmap> logo = team->TakeBitmap(3);
    std::unique_ptr<Bitmap> smallLogo = team->TakeBitmap(4);
    std::unique_ptr<Bitmap> background = team->TakeBitmap(5);
    messageBackground[side ? 1 : 0] = CopyOf(background.get());
    if (!side && logo && rinkBackground) {
        // The home logo is centred on a point 227 across and 425 down the background: a logo 100
        // wide starts at 227 - 50 = 177.
        logo->x = static_cast<int16_t>(rinkBackground->x + 227 - logo->width / 2);
        logo->y = static_cast<int16_t>(rinkBackground->y + 425 - logo->height / 2);
        PaintBackground(logo.get(), nullptr);
    }
    if (plate && panelClean) {
        plate->x = panelClean->x;
        // The home plate sits below the away plate and shares one row with it. With plates 12
        // high, away covers rows 0-11 and home starts at row 11; away is loaded second, so its
        // pixels win there.
        plate->y = static_cast<int16_t>(side ? panelClean->y : panelClean->y + plate->height - 1);
        CopyBitmap(panelClean, plate.get());
    }
    if (smallLogo) {
        Bitmap* word = side ? awayWord.get() : homeWord.get();
        if (word) {
            smallLogo->x = static_cast<int16_t>(word->x + 1);
            // Centred vertically: a logo 10 high in a word 14 high starts 2 rows down. With no
            // background given, its 0 pixels leave the word showing.
            smallLogo->y = static_cast<int16_t>(word->y + (word->height - smallLogo->height) / 2);
            DrawKeyed(word, smallLogo.get(), nullptr);
        }
    }
}

void CDisplay::FreeOverlay() {
    for (auto it = artBitmaps.begin(); it != artBitmaps.end();)
        it = it->first.first == kOverlayFile ? artBitmaps.erase(it) : std::next(it);
    // These borrowed pointers led into the bitmaps just erased.
    panelClean = scoreDigits = nullptr;
    panelWork.reset();
    scoreClock.reset();
    penaltyClock.reset();
    homeWord.reset();
    awayWord.reset();
    overlayPalette = nullptr;
    caption = panelWord = nullptr;
    art[kOverlayFile].reset();
    art[3].reset();
}

// Sprites may still hold frames from these files, so UnloadArt deletes its scene sprites before
// calling this.
void CDisplay::FreeArt() {
    FreeOverlay();
    artBitmaps.clear();
    for (auto& file : art)
        file.reset();
    rinkBackground.reset();
    messageBitmap.reset();
    messageBackground[0].reset();
    messageBackground[1].reset();
    // All three pointed at bitmaps owned by artBitmaps, which is now empty.
    font = clockDigits = energyBar = nullptr;
}
