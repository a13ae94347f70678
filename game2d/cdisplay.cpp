/*
 * Runs the life of the match renderer: it switches video modes, builds and frees the rink scene,
 * and computes the colour tables used in drawing. SetMode(2) is the way into a match: it loads the
 * texts, then EnterRinkView reads the art, builds tables and sprites and brings up two pages.
 * NewSprite and FreeSprite serve both the scene's own objects and the simulation's. Sprites borrow
 * their frames from the art, so UnloadArt frees them before the art goes. Shade and blend tables
 * hold palette indexes and must be built after the palette has its final order.
 */
#include "game2d/cdisplay.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frontend/text_table.h"
#include "game2d/bitmap_ops.h"
#include "game2d/display2d.h"
#include "game2d/loading_screen.h"
#include "game2d/replay.h"
#include "input/controller.h"
#include "match/game_data.h"
#include "match/sound_events.h"

CDisplay* g_CDisplay = nullptr;

namespace {

// A null text becomes an empty string, and a long one is cut to size - 1 characters, so the buffer
// is terminated either way.
void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

CDisplay::CDisplay() {
    sentinel.visible = 1;
    Display2D::SvgaInit(0);
    mode = 3;
    if (g_CDisplay)
        std::exit(0); // one renderer only
    g_CDisplay = this;
    Reset();
    BuildDirectionTables();
}

CDisplay::~CDisplay() {
    // Leaving the rink view through SetMode also frees the player labels and restores the video
    // mode. UnloadArt returns early when no scene was built, so the pages are released here as
    // well, after the display's pointers to them are cleared.
    SetMode(3);
    UnloadArt();
    Display2D::g_Display.currentPage = Display2D::g_Display.otherPage = nullptr;
    pageA.reset();
    pageB.reset();
    Display2D::SvgaRelease();
    if (g_CDisplay == this)
        g_CDisplay = nullptr;
}

int CDisplay::SetMode(int newMode) {
    // Asking for the current mode does nothing, so a second SetMode(2) in a row does not reload
    // the match.
    if (newMode == mode)
        return mode;
    if (mode == 2)
        FreePlayerLabels();
    switch (newMode) {
    case 0:
        Display2D::SvgaSetMenuMode();
        break;
    case 1:
    case 3:
        Display2D::SvgaRestoreMode();
        break;
    case 2:
        LoadMatchTexts();
        EnterRinkView();
        break;
    default:
        break;
    }
    const int previous = mode;
    // The field changes after the switch has run, so code called from it still sees the previous
    // mode.
    mode = newMode;
    return previous;
}

void CDisplay::LoadMatchTexts() {
    if (!g_TextTable)
        return;
    g_TextTable->SetCommonTable(LoadCommonTextFile(TextTable::CommonFileName(97)));
    g_TextTable->SetLanguageTable(LoadLanguageTextFile(g_TextTable->LanguageFileName(97)));
    g_TextTable->CheckStamp(0, 0);
    CopyText(noAssist, sizeof noAssist, g_TextTable->Text(3));
    // The cast to unsigned char matters for accented letters: toupper is undefined for negative
    // values other than EOF.
    for (char* c = noAssist; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // Position i is the index used in penaltyNames and the value is the text's number:
    // penaltyNames[0] is text 16, penaltyNames[11] is text 4. The injury table below works the
    // same way.
    static constexpr int kPenaltyNames[12] = {16, 14, 8, 7, 15, 11, 13, 12, 6, 5, 10, 4};
    for (int i = 0; i < 12; ++i)
        CopyText(penaltyNames[i], sizeof penaltyNames[i], g_TextTable->Text(kPenaltyNames[i]));
    static constexpr int kInjuries[12] = {28, 22, 26, 20, 24, 18, 27, 21, 25, 19, 23, 17};
    for (int i = 0; i < 12; ++i)
        CopyText(injuryLines[i], sizeof injuryLines[i], g_TextTable->Text(kInjuries[i]));
    CopyText(shortHandedTag, sizeof shortHandedTag, g_TextTable->Text(2));
    CopyText(advantageTag, sizeof advantageTag, g_TextTable->Text(1));
}

void CDisplay::EnterRinkView() {
    matchFramesShown = 0;
    // The art must come first: the caption, the panel it is copied into and the palette set
    // further down are all filled by this call.
    BuildRinkScene();
    Display2D::EnterRinkMode();
    if (!pageA)
        pageA.reset(Display2D::NewPage());
    if (!pageB)
        pageB.reset(Display2D::NewPage());
    const int language = g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
    const int period = g_GameData ? g_GameData->setup.RecordPeriod() : 1;
    const int base = language == kLanguageFrench ? 17 : language == kLanguageGerman ? 28 : 5;
    // Periods 1 to 3 pick the first three captions of the language's run, and any other number
    // picks the fourth. Period 2 in French gives 17 + 1 = 18; period 4 in English gives 5 + 3 = 8.
    const int which = period >= 1 && period <= 3 ? period - 1 : 3;
    caption = OverlayBitmap(base + which);
    if (caption && panelWork) {
        // CopyBitmap places pixels by view position, so the caption is moved to the panel first;
        // left elsewhere, it would be clipped away or land in the wrong spot.
        caption->x = static_cast<int16_t>(panelWork->x + 46);
        caption->y = panelWork->y;
        CopyBitmap(panelWork.get(), caption);
    }
    Display2D::SetPages(pageA.get(), pageB.get());
    Display2D::SetRinkPalette(rinkPalette);
    stickFresh = 0;
    penaltyClockFlag = 0;
    scoreClockOffset = 0;
    BuildPlayerLabels();
    focus = nullptr;
    SoundEvent(kSoundLoadSet, 2, 0, 0);
    SoundEvent(kSoundPeriodStart, period, 0, 0);
}

void CDisplay::BuildRinkScene() {
    originX = originY = 0;
    followX = followY = 0;
    // Opening the loading screen here makes LoadAnimations use this one instead of starting and
    // ending its own.
    LoadingScreenBegin(79);
    LoadRinkArt();
    LoadingScreenStep();
    // This has to follow LoadRinkArt, which packs the palette; the tables store indexes into the
    // packed order.
    BuildShadeTables();
    MakeSceneObjects();
    // One bitmap serves both places: it is painted through the away colours at y 267, then moved
    // and painted through the home colours at y 406.
    if (Bitmap* decal = MiscBitmap(99)) {
        decal->x = 11;
        decal->y = 267;
        PaintBackground(decal, awayTable);
        decal->y = 406;
        PaintBackground(decal, homeTable);
    }
    g_SpriteReplay.Reset();
    LoadingScreenEnd();
}

void CDisplay::MakeSceneObjects() {
    // staticList doubles as the sign that the sprites exist. They are made once and kept until
    // UnloadArt; a later entry only refreshes the frames below.
    if (!staticList) {
        staticList = NewSprite(kSpriteBackdrop);
        staticList->y = -14424;
        for (SpriteObject*& m : markers)
            m = NewSprite(kSpriteMarker);
        puckShadow = NewSprite(kSpritePuckShadow);
        for (SpriteObject*& s : shadows)
            s = NewSprite(kSpriteShadow);
        for (LineChangeOverlay2D& side : lineChange) {
            side.header = NewSprite(kSpriteLineChange);
            for (SpriteObject*& m : side.markers)
                m = NewSprite(kSpriteLineChange);
        }
        trophyCompanion = NewSprite(kSpriteTrophyCompanion);
    }
    // The frames come from the misc art, which every entry into the rink view reads anew.
    staticList->frame = MiscFrame(70);
    puckShadow->frame = MiscFrame(96);
    for (SpriteObject* s : shadows)
        s->frame = MiscFrame(95);
    static constexpr int kMarkerFrames[4] = {74, 74, 75, 75};
    for (LineChangeOverlay2D& side : lineChange) {
        // A frame kept from the last entry would point into art that has since been replaced.
        side.header->frame = nullptr;
        for (int i = 0; i < 4; ++i)
            side.markers[i]->frame = MiscFrame(kMarkerFrames[i]);
    }
}

int CDisplay::UnloadArt() {
    if (!staticList)
        return 0;
    for (SpriteObject* o = staticList; o;) {
        // The link is read before the object holding it is deleted.
        SpriteObject* next = o->listLink;
        FreeSprite(o);
        o = next;
    }
    staticList = nullptr;
    for (SpriteObject*& m : markers)
        FreeSprite(std::exchange(m, nullptr));
    FreeSprite(std::exchange(puckShadow, nullptr));
    FreeSprite(std::exchange(trophyCompanion, nullptr));
    for (SpriteObject*& s : shadows)
        FreeSprite(std::exchange(s, nullptr));
    for (LineChangeOverlay2D& side : lineChange) {
        FreeSprite(std::exchange(side.header, nullptr));
        for (SpriteObject*& m : side.markers)
            FreeSprite(std::exchange(m, nullptr));
    }
    // The display must not keep pointing at pages that are about to be freed.
    if (Display2D::g_Display.currentPage == pageA.get() || Display2D::g_Display.currentPage == pageB.get())
        Display2D::g_Display.currentPage = Display2D::g_Display.otherPage = nullptr;
    pageA.reset();
    pageB.reset();
    // By now no scene sprite is left that borrows a frame from the art.
    FreeArt();
    Reset();
    return 0;
}

// Puts the art, sprite and display pointers back to their empty state. Sprites are held by raw
// pointers and are not deleted here, so with a scene in place UnloadArt must free them first; the
// constructor calls this while there are none.
int CDisplay::Reset() {
    for (auto& file : art)
        file.reset();
    artBitmaps.clear();
    rinkBackground.reset();
    overlayPalette = nullptr;
    staticList = nullptr;
    markers.fill(nullptr);
    shadows.fill(nullptr);
    puckShadow = trophyCompanion = nullptr;
    for (LineChangeOverlay2D& side : lineChange)
        side = LineChangeOverlay2D{};
    labelStrip.reset();
    panelWord = caption = panelClean = nullptr;
    panelWork.reset();
    scoreClock.reset();
    penaltyClock.reset();
    homeWord.reset();
    awayWord.reset();
    messageBitmap.reset();
    messageBackground[0].reset();
    messageBackground[1].reset();
    scoreDigits = clockDigits = font = energyBar = nullptr;
    panelMode = 22;
    framePuck = nullptr;
    focus = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The scene-object seam

SpriteObject* CDisplay::NewSprite(uint32_t flags) {
    auto* o = new SpriteObject;
    o->flags = flags;
    // The low six bits are the kind and higher bits are options. Flags 0x117 give kind 23 with bit
    // 0x100 set, so y becomes 10863; 0x17 alone gives -9659.
    switch (flags & 0x3F) {
    case 16:
    case 17:
    case 18:
        o->visible = 0;
        break;
    case 23:
        o->x = 0;
        o->z = 0;
        o->y = static_cast<int16_t>((flags & 0x100) ? 10863 : -9659);
        break;
    case kSpriteShadow:
        // The sprite keeps a pointer to the display's own array, so when BuildShadeTables refills
        // it, existing sprites use the new values without being touched.
        o->shadeTable = darkShade;
        break;
    case kSpritePuckShadow:
        o->shadeTable = deepShade;
        break;
    case kSpriteBackdrop:
        o->shadeTable = blueShade;
        break;
    default:
        break;
    }
    return o;
}

void CDisplay::FreeSprite(SpriteObject* object) {
    if (!object)
        return;
    // The focus and puck pointers are borrowed, so they are dropped before the object they name is
    // deleted.
    if (focus == object)
        focus = nullptr;
    if (framePuck == object)
        framePuck = nullptr;
    // An object freed while listed leaves the frame's list first.
    for (SpriteObject* p = &sentinel; p->spriteLink; p = p->spriteLink)
        if (p->spriteLink == object) {
            // The search starts at the sentinel, which is a member and not a heap object, so the
            // first listed sprite needs no special case.
            p->spriteLink = object->spriteLink;
            break;
        }
    delete object;
}

SceneObject* CDisplay::AddSceneObject(uint32_t flags) {
    return NewSprite(flags);
}

void CDisplay::RemoveSceneObject(SceneObject* object) {
    // The downcast holds because AddSceneObject hands out objects made by NewSprite.
    FreeSprite(static_cast<SpriteObject*>(object));
}

int CDisplay::GetStickPoint(int16_t* x, int16_t* y) {
    if (x)
        *x = stickX;
    if (y)
        *y = stickY;
    // Reading the point uses up its fresh mark: a second call still writes the same coordinates
    // but answers 0 until the mark is set again.
    const int fresh = stickFresh;
    stickFresh = 0;
    return fresh;
}

// ---------------------------------------------------------------------------------------------------------
// Tables

int CDisplay::BuildDirectionTables() {
    // Each table turns a 64-step direction into one of s sectors. Counts 4, 8 and 16 round to the
    // nearest sector: with s = 8, j = 3 gives 56 / 64 = 0 and j = 4 gives 64 / 64 = 1. Counts 2
    // and 6 round down instead: with s = 6, j = 10 gives 0 and j = 11 gives 1.
    static constexpr int kSteps[7] = {1, 2, 4, 6, 8, 16, 0};
    for (int t = 0; t < 7; ++t) {
        const int s = kSteps[t];
        for (int j = 0; j < 64; ++j) {
            const int b = 32 + j * s;
            int value;
            if (s == 0)
                value = -1;
            else if (s == 1)
                value = 0;
            else if (s == 2 || s == 6)
                value = (b - 32) / 64;
            else
                value = b / 64;
            // Rounding can reach one past the last sector, which is the first again: s = 8, j = 60
            // gives 512 / 64 = 8, stored as 0.
            if (s && value >= s)
                value -= s;
            // The -1 of the zero-step table is stored as 255.
            directionTables[t][j] = static_cast<uint8_t>(value);
        }
    }
    return 1;
}

// Starts both tables as identity, so colours that PackTeamColours does not remap pass through
// unchanged. It must therefore run before that function.
void CDisplay::InitColourTables() {
    for (int i = 0; i < 256; ++i)
        homeTable[i] = awayTable[i] = static_cast<uint8_t>(i);
    for (int i = 208; i < 232; ++i)
        awayTable[i] = static_cast<uint8_t>(i + 24);
}

// Reorders palette entries 200-255 and makes the tables follow. Home colours 208-231 move to
// 200-223, away colours 232-255 to 224-247, and the eight from 200-207 end up reversed at 248-255.
// Art pixel 210 then reads 202 for home and 226 for away, and pixel 203 reads 252 for both.
// Running it again on a packed palette would shuffle the blocks a second time.
void CDisplay::PackTeamColours() {
    uint8_t kept[8][3];
    // These eight are saved first because the next move overwrites them. They are written back
    // last because their new place, 248-255, is still a source of the second move.
    std::memcpy(kept, rinkPalette[200], sizeof kept);
    std::memmove(rinkPalette[200], rinkPalette[208], 24 * 3);
    std::memmove(rinkPalette[224], rinkPalette[232], 24 * 3);
    for (int k = 0; k < 8; ++k)
        std::memcpy(rinkPalette[255 - k], kept[k], 3);
    for (int k = 0; k < 8; ++k)
        homeTable[200 + k] = awayTable[200 + k] = static_cast<uint8_t>(255 - k);
    for (int k = 0; k < 24; ++k) {
        homeTable[208 + k] = static_cast<uint8_t>(200 + k);
        awayTable[208 + k] = static_cast<uint8_t>(224 + k);
    }
}

void CDisplay::MatchPalette(uint8_t* out, const uint8_t (*palette)[3], const uint8_t* mask,
                            const uint8_t tint[3]) {
    for (int i = 0; i < 256; ++i) {
        int target[3];
        // A tint of 64 would leave the component as it is; 56 turns 63 into 3528 >> 6 = 55.
        for (int c = 0; c < 3; ++c)
            target[c] = ((rinkPalette[i][c] * tint[c]) >> 6) & 255;
        int best = 0;
        // A distance of -1 means no candidate yet, so the first permitted colour is taken whatever
        // its distance. If the mask permits none, the answer is 0.
        int bestDistance = -1;
        for (int j = 0; j < 256; ++j) {
            if (mask && !mask[j])
                continue;
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                const int e = target[c] - palette[j][c];
                d += e * e;
            }
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        out[i] = static_cast<uint8_t>(best);
    }
}

void CDisplay::BuildShadeTables() {
    static constexpr uint8_t kDark[3] = {56, 56, 56}, kBlue[3] = {60, 60, 63}, kDeep[3] = {40, 40, 40};
    MatchPalette(darkShade, rinkPalette, nullptr, kDark);
    MatchPalette(blueShade, rinkPalette, nullptr, kBlue);
    MatchPalette(deepShade, rinkPalette, nullptr, kDeep);
}

void CDisplay::BuildHighlightTable() {
    if (!overlayPalette)
        return;
    uint8_t mask[256] = {};
    // Candidates are limited to overlay colours 0-31, so the table yields indexes into the overlay
    // palette, not the rink palette. The tint removes blue entirely.
    std::memset(mask, 1, 32);
    static constexpr uint8_t kTint[3] = {50, 50, 0};
    MatchPalette(highlight, overlayPalette, mask, kTint);
}

namespace {

int Nearest(const uint8_t (*palette)[3], int r, int g, int b) {
    int best = 0, bestDistance = -1;
    for (int j = 0; j < 256; ++j) {
        const int dr = r - palette[j][0], dg = g - palette[j][1], db = b - palette[j][2];
        const int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = j;
        }
    }
    return best;
}

} // namespace

// Row 0 translates an overlay colour to its nearest rink colour; rows 1-31 hold the nearest rink
// colour to the average of overlay colour r and rink colour j. Components 40 and 21 average to 61
// >> 1 = 30. Filling it takes 32 x 256 x 256 colour comparisons, hence a loading step per row.
// Without an overlay palette the table is left as it was.
void CDisplay::BuildBlendTable() {
    if (!overlayPalette)
        return;
    LoadingScreenStep();
    for (int j = 0; j < 256; ++j)
        blendTable[0][j] = static_cast<uint8_t>(
            Nearest(rinkPalette, overlayPalette[j][0], overlayPalette[j][1], overlayPalette[j][2]));
    for (int r = 1; r < 32; ++r) {
        LoadingScreenStep();
        for (int j = 0; j < 256; ++j)
            blendTable[r][j] =
                static_cast<uint8_t>(Nearest(rinkPalette, (rinkPalette[j][0] + overlayPalette[r][0]) >> 1,
                                             (rinkPalette[j][1] + overlayPalette[r][1]) >> 1,
                                             (rinkPalette[j][2] + overlayPalette[r][2]) >> 1));
    }
}
