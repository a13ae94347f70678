/*
 * Loads a screen's pictures and colours from archives, keeps the front end's clocks and plays the
 * quarter-second sweeps between screens. The state shared with other code sits in g_ScreenArt,
 * while the archives, swipe pictures and canvas stay private and are owned here. A full-screen
 * change runs in order: ForScreen picks a kind and covers the old screen, the new one is drawn to
 * the back surface, and Run(1) reveals it with the kind still stored. The sweeps and the text
 * pulse share one clock and one accumulator, so a sweep sets both afresh before it starts.
 */
#include "frontend/screen_art.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/damaged_file.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/front_end.h"
#include "frontend/resource_cache.h"
#include "frontend/sound_calls.h"
#include "frontend/text_table.h"
#include "match/sound_events.h"
#include "shim/mmsystem.h"
#include "shim/wintime.h"

ScreenArtState g_ScreenArt;
uint32_t FrontEndRealClock() {
    return static_cast<uint32_t>(timeGetTime());
}
uint32_t (*g_FrontEndMilliseconds)() = FrontEndRealClock;

void FrontEndIdle() {
    if (g_FrontEndMilliseconds == FrontEndRealClock)
        Sleep(1);
}

namespace {

constexpr int kPaletteBytes = 768;

std::unique_ptr<ContainerImage> s_commonArchive;
std::unique_ptr<ContainerImage> s_languageArchive;

struct SwipePicture {
    std::unique_ptr<Bitmap> bitmap;
    uint16_t palette[256] = {};
};
std::unique_ptr<ContainerImage> s_swipeImage;
SwipePicture s_swipes[2];
std::unique_ptr<Canvas> s_screenCanvas;

std::unique_ptr<ContainerImage> LoadArchive(const char* name) {
    // Without a cache the callers get null, the same answer they handle as missing art.
    if (!g_ResourceCache)
        return nullptr;
    // Lives until the function returns, so the whole load runs under it.
    MusicLoadGuard guard;
    return g_ResourceCache->Load(name, 0);
}

bool ConvertPalette(std::span<const uint8_t> entry, uint16_t* out) {
    // 768 bytes are three for each of 256 colours. An entry that was not found comes as an empty
    // span and fails here too, leaving `out` as it was.
    if (entry.size() < kPaletteBytes)
        return false;
    PaletteTo16Bit(entry.data(), out);
    return true;
}

// A rectangle of `source` to the primary surface, cut to the screen.
void CopyToPrimary(IDirectDrawSurface* source, RECT from, POINT to) {
    // The cut to the screen is what lets Swipe::Run pass positions partly outside it, such as a
    // negative left edge.
    BlitInside(g_PrimarySurface2D, kScreenWidth, kScreenHeight, source, from, to);
}

// Waits until a swipe step's time has gathered on the pulse clock.
void WaitStep() {
    // Readings add up until a step is full. Sixteen readings of 1 ms give 65 each, 1040 in all,
    // against a step of 1024; the 16 left over count towards the next step, so the sweep does not
    // drift. After a long stall the steps owed follow without waiting.
    while (g_ScreenArt.pulseAccumulator < kSwipeStep) {
        g_ScreenArt.pulseAccumulator += FrameTimer(1);
        if (g_ScreenArt.pulseAccumulator < kSwipeStep)
            FrontEndIdle();
    }
    g_ScreenArt.pulseAccumulator -= kSwipeStep;
}

} // namespace

// --- archives and palettes -------------------------------------------------------------------------------

bool ScreenArtLoad(int screen) {
    char name[32];
    std::snprintf(name, sizeof name, "vorta\\s%02i%s", screen, TextTable::CommonArchiveSuffix());
    s_commonArchive = LoadArchive(name);
    // Before the text table exists the English archive is taken.
    const char* suffix = g_TextTable ? g_TextTable->ArchiveSuffix() : LanguageArchiveSuffix(kLanguageEnglish);
    char languageName[32];
    std::snprintf(languageName, sizeof languageName, "vorta\\s%02i%s", screen, suffix);
    s_languageArchive = LoadArchive(languageName);
    char palette[32];
    std::snprintf(palette, sizeof palette, "s%02i.PAL", screen);
    // When this fails, the palette of the screen before stays in g_ScreenArt.
    const bool paletteOk =
        s_commonArchive && ConvertPalette(s_commonArchive->Find(palette), g_ScreenArt.palette);
    // Missing art leaves the screen's pictures empty; the screen still works. An archive that is there
    // without its palette is damaged (one that is no archive at all was named as it was read).
    if (!s_commonArchive || !paletteOk)
        DebugPrint("FrontEnd: missing or damaged screen art ", name, "\n");
    if (s_commonArchive && !paletteOk)
        ReportDamagedFile(
            name, (std::string("it holds no usable palette ") + palette + "; the screen lacks its colours")
                      .c_str());
    if (!s_languageArchive)
        DebugPrint("FrontEnd: missing or damaged screen art ", languageName, "\n");
    return s_commonArchive && s_languageArchive && paletteOk;
}

void FreeScreenArt() {
    s_commonArchive.reset();
    s_languageArchive.reset();
    FreeCommonTextFile();
    FreeLanguageTextFile();
}

std::span<uint8_t> FindScreenObject(const char* name) {
    char object[160];
    // snprintf returns the length the full name needs, so a name over 155 characters is refused
    // rather than looked up cut short.
    if (!name || std::snprintf(object, sizeof object, "%s.WIN", name) >= int(sizeof object))
        return {};
    // The common archive goes first: an object in both is taken from there.
    for (ContainerImage* archive : {s_commonArchive.get(), s_languageArchive.get()})
        if (archive)
            if (std::span<uint8_t> found = archive->MutableFind(object); !found.empty())
                return found;
    return {};
}

bool LoadSwipeArt() {
    g_ScreenArt.pulsePeriod = kPulsePeriod;
    g_ScreenArt.transitionKind = SwipeKind::Band;
    s_swipeImage = LoadArchive("vorta\\swipes.cmn");
    bool ok = s_swipeImage != nullptr;
    // Entries 0 and 1 are the pictures, 2 and 3 their palettes in the same order. The index is
    // also the transition kind: 0 horizontal, 1 vertical.
    for (int i = 0; i < 2 && s_swipeImage; ++i) {
        s_swipes[i].bitmap = Bitmap::Relocate(s_swipeImage->MutableEntry(size_t(i)));
        ok = ok && s_swipes[i].bitmap &&
             ConvertPalette(s_swipeImage->Entry(size_t(i) + 2), s_swipes[i].palette);
    }
    g_ScreenArt.swipeArtLoaded = ok;
    s_screenCanvas = Canvas::Create(CanvasKind::Screen, kScreenWidth, kScreenHeight);
    // Without the swipe art the screens change without transitions.
    if (!ok)
        DebugPrint("FrontEnd: missing or damaged screen art vorta\\swipes.cmn\n");
    if (s_swipeImage && !ok)
        ReportDamagedFile("vorta\\swipes.cmn",
                          "it holds no two pictures with their palettes; the screens change "
                          "without transitions");
    return ok;
}

void FreeSwipeArt() {
    // The pictures were made from the bytes of s_swipeImage, so they go before it.
    s_screenCanvas.reset();
    for (SwipePicture& s : s_swipes)
        s.bitmap.reset();
    s_swipeImage.reset();
    g_ScreenArt.swipeArtLoaded = false;
    g_ScreenArt.transitionKind = SwipeKind::Band;
}

Canvas* ScreenCanvas() {
    return s_screenCanvas.get();
}

const uint16_t* SwipePalette(int which) {
    // The mask keeps any kind in range: Band, 64, gives the first palette.
    return s_swipes[which & 1].palette;
}

// --- clocks ----------------------------------------------------------------------------------------------

int32_t FrameTimer(int which) {
    uint32_t& last = which ? g_ScreenArt.pulseClock : g_ScreenArt.frameClock;
    const uint32_t now = g_FrontEndMilliseconds();
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The
    // 64-bit type gives the multiplication below its room, as 65536 ms would already overflow 32
    // bits.
    const uint64_t elapsed = uint64_t(now - last); // the millisecond clock wraps every 49 days
    last = now;
    // The fraction is dropped: 16 ms gives 1048.
    const uint64_t seconds16 = elapsed * 65536 / 1000;
    return static_cast<int32_t>(std::min<uint64_t>(seconds16, uint64_t(kLongestFrame)));
}

void FrameTimerRestart() {
    // Only the frame clock is renewed; the pulse clock still counts the time since its own last
    // reading.
    g_ScreenArt.frameClock = g_FrontEndMilliseconds();
}

void FrontEnd::BeginScreenTimers(int screen) {
    g_ScreenArt.screen = screen;
    // Both results are dropped: the readings only set the clocks to now, so time spent before the
    // screen began is not counted.
    FrameTimer(0);
    FrameTimer(1);
    // The pair 5, 4 means a falling pulse, with 5 drawn first.
    g_ScreenArt.previousPulseVariant = 5;
    g_ScreenArt.pulseVariant = 4;
    g_TextClipRect = kScreenClip;
    g_ScreenArt.pulseAccumulator = 0;
}

void FrontEnd::PulseStep() {
    if (g_ScreenArt.transitionRunning)
        return;
    // One step a call: after a long frame the pulse catches up a step a frame. More than a second owed
    // is let go, so that the count stays in range however slow the frames.
    g_ScreenArt.pulseAccumulator = std::min(g_ScreenArt.pulseAccumulator + FrameTimer(1), kOneSecond);
    if (g_ScreenArt.pulseAccumulator >= g_ScreenArt.pulsePeriod) {
        g_ScreenArt.pulseAccumulator -= g_ScreenArt.pulsePeriod;
        // The drawn value (the previous one) runs 5, 4, 3, 2, 1, 2, 3, 4, 5, 4, ...
        int& v = g_ScreenArt.pulseVariant;
        int& previous = g_ScreenArt.previousPulseVariant;
        // The direction is not stored but read from the last two values. From previous 2 and v 1,
        // v falls to 0 and is turned to 2; the next call sees 2 above 1 and climbs. At the top 6
        // becomes 4 likewise.
        const bool descending = v < previous;
        previous = v;
        v += descending ? -1 : 1;
        if (v == 0)
            v = 2;
        else if (v == 6)
            v = 4;
    }
}

int FrontEnd::PulseVariant() {
    return g_ScreenArt.previousPulseVariant;
}

void FrontEnd::PresentFrame() {
    // Between cover and reveal the new screen is drawn but not shown, or it would appear before
    // its sweep.
    if (!g_ScreenArt.transitionRunning)
        DisplayPresent();
}

// --- transitions -----------------------------------------------------------------------------------------

void Swipe::ForScreen() {
    if (!FullScreen)
        return;
    const int screen = g_ScreenArt.screen;
    // Remembered before the choice below, so screen 72 itself leaves vertically, and so do the
    // screens after it, except 7, 35 and 71, until 14, 26 or 29 takes its place.
    if (screen == 14 || screen == 26 || screen == 29 || screen == 72)
        g_ScreenArt.lastMainScreen = screen;
    if (screen == 7)
        g_ScreenArt.transitionKind = SwipeKind::Band;
    else if (g_ScreenArt.lastMainScreen == 72 && screen != 71 && screen != 35)
        g_ScreenArt.transitionKind = SwipeKind::Vertical;
    else
        g_ScreenArt.transitionKind = SwipeKind::Horizontal;
    Run(0);
}

void Swipe::Run(int incoming) {
    FrameTimer(1);
    g_ScreenArt.pulseAccumulator = 0;
    const uint8_t kind = g_ScreenArt.transitionKind;
    if (incoming == 0) {
        g_ScreenArt.transitionRunning = true;
        // The band cover copies the back surface over the shown screen, so that surface must be
        // black first. The other kinds cover with their picture.
        if (kind == SwipeKind::Band && g_BackSurface2D) {
            RECT all{0, 0, kScreenWidth, kScreenHeight};
            if (DeviceSurfaceCaps)
                SurfaceFillBlack(g_BackSurface2D, &all);
            else
                SurfaceZeroRect(g_BackSurface2D, &all);
        }
        SoundEvent(kSoundMenu, kMenuSoundCover, 0, 0);
    } else {
        // Cleared before the returns below, so presenting and the pulse resume even when there is
        // no picture to sweep with.
        g_ScreenArt.transitionRunning = false;
        SoundEvent(kSoundMenu, kMenuSoundReveal, 0, 0);
    }

    std::unique_ptr<Canvas> picture;
    int pw = 0, ph = 0;
    if (kind != SwipeKind::Band) {
        const SwipePicture& art = s_swipes[kind & 1];
        if (!art.bitmap)
            return;
        pw = art.bitmap->width;
        ph = art.bitmap->height;
        picture = Canvas::Create(CanvasKind::Own, pw, ph);
        if (!picture)
            return;
        picture->PutBitmap(*art.bitmap, art.palette);
    }
    IDirectDrawSurface* back = g_BackSurface2D;
    // Sixteen steps of 1/64 s. Each kind's step is sized to finish exactly at the last: 16 * 40 =
    // 640 across, 16 * 20 = 320 and 16 * 15 = 240 from the middle.
    for (int k = 1; k <= 16; ++k) {
        WaitStep();
        if (kind == SwipeKind::Band) {
            // The band grows from the left to cover and from the right to reveal: at k = 4 it
            // spans 0 to 160, then 480 to 640.
            const int x0 = incoming ? kScreenWidth - 40 * k : 0;
            const int x1 = incoming ? kScreenWidth : 40 * k;
            CopyToPrimary(back, RECT{x0, 0, x1, kScreenHeight}, POINT{x0, 0});
            continue;
        }
        IDirectDrawSurface* art = picture->surface;
        if (kind == SwipeKind::Horizontal) {
            const int half = pw / 2;
            if (incoming) {
                // The gap opens from the middle with the halves at its edges: at k = 4 it runs
                // from 240 to 400. At k = 16 the halves are wholly off the screen and are skipped.
                const int left = 320 - 20 * k, right = 320 + 20 * k;
                CopyToPrimary(back, RECT{left, 0, right, kScreenHeight}, POINT{left, 0});
                if (k < 16) {
                    CopyToPrimary(art, RECT{0, 0, half, ph}, POINT{left - half, 0});
                    CopyToPrimary(art, RECT{half, 0, pw, ph}, POINT{right, 0});
                }
            } else {
                // The halves slide in from both sides: at k = 4 their inner edges stand at 80 and
                // 560, and at k = 16 they meet at 320.
                CopyToPrimary(art, RECT{0, 0, half, ph}, POINT{20 * k - half, 0});
                CopyToPrimary(art, RECT{half, 0, pw, ph}, POINT{kScreenWidth - 20 * k, 0});
            }
        } else {
            const int half = ph / 2;
            if (incoming) {
                const int top = 240 - 15 * k, bottom = 240 + 15 * k;
                CopyToPrimary(back, RECT{0, top, kScreenWidth, bottom}, POINT{0, top});
                if (k < 16) {
                    CopyToPrimary(art, RECT{0, 0, pw, half}, POINT{0, top - half});
                    CopyToPrimary(art, RECT{0, half, pw, ph}, POINT{0, bottom});
                }
            } else {
                // The same closing from top and bottom: inner edges at 60 and 420 for k = 4,
                // meeting at 240.
                CopyToPrimary(art, RECT{0, 0, pw, half}, POINT{0, 15 * k - half});
                CopyToPrimary(art, RECT{0, half, pw, ph}, POINT{0, kScreenHeight - 15 * k});
            }
        }
    }
}
