/*
 * Begin resets the counters, fills an offscreen surface with red and draws the archive's picture
 * centred through a screen canvas. Progress then copies strips of that surface beside the part of
 * the bar already drawn; before Begin and after End it does nothing but poll the controllers. End,
 * which the destructor also runs, gives up the surface, the canvas and the archive image. When the
 * archive or its picture cannot be had, the bar still works by itself.
 */
#include "frontend/loading_screen.h"

#include "base/damaged_file.h"
#include "engine/display_devices.h"
#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/menu.h"
#include "frontend/resource_cache.h"
#include "frontend/screen_art.h"
#include "frontend/sound_calls.h"

namespace {
constexpr const char* kArchive = "vorta\\s96.CMN";
constexpr int kPaletteBytes = 768;
} // namespace

LoadingScreen::LoadingScreen(bool presentAtBegin) : presentAtBegin_(presentAtBegin) {}

LoadingScreen::~LoadingScreen() {
    End();
}

void LoadingScreen::Begin(int32_t total) {
    active = 1;
    barX = kBarX;
    barY = kBarY;
    barWidth = kBarWidth;
    barHeight = kBarHeight;
    baseFraction = 0;
    stepsDone = 0;
    lastWidth = 0;
    stepsTotal = total;
    bar_ = CreateOffscreenSurface(kBarWidth, kBarHeight, 0);
    RECT all{0, 0, kBarWidth, kBarHeight};
    SurfaceFillRect(bar_, &all, 255, 0, 0);
    if (g_ResourceCache) {
        MusicLoadGuard guard;
        image_ = g_ResourceCache->Load(kArchive, 0);
    }
    canvas_ = Canvas::Create(CanvasKind::Screen, kScreenWidth, kScreenHeight);
    std::unique_ptr<Bitmap> picture;
    if (image_) {
        const std::span<const uint8_t> palette = image_->Find("s96.PAL");
        if (palette.size() >= kPaletteBytes)
            PaletteTo16Bit(palette.data(), palette_);
        picture = Bitmap::Relocate(image_->MutableFind("s96.WIN"));
        if (!picture || palette.size() < kPaletteBytes)
            ReportDamagedFile(kArchive,
                              "it holds no whole picture s96.WIN with its palette s96.PAL; the loading "
                              "screen shows its bar alone");
    }
    if (picture && canvas_) {
        // Centred, and cut to the screen when it is larger.
        picture->x = static_cast<int16_t>(kScreenWidth / 2 - picture->width / 2);
        picture->y = static_cast<int16_t>(kScreenHeight / 2 - picture->height / 2);
        canvas_->PutBitmapClipped(*picture, palette_);
        canvas_->Unlock();
        if (FullScreen)
            Swipe::Run(1);
    }
    if (presentAtBegin_)
        DisplayPresent();
}

void LoadingScreen::Progress(double) {
    g_FrontEndPollControllers();
    if (!active || ++stepsDone > stepsTotal || stepsTotal <= 0)
        return;
    // The product is taken in 64 bits and rounded down: of 1000 steps, step 2 gives width 0 and
    // draws nothing, step 3 gives 1, and the last gives the full 440.
    const int32_t width = static_cast<int32_t>(int64_t(stepsDone) * kBarWidth / stepsTotal);
    if (width == lastWidth)
        return;
    // Only the part of the bar that is new: on the primary surface at once in full screen, through the back
    // surface and a present in a window.
    IDirectDrawSurface* target = FullScreen ? g_PrimarySurface2D : g_BackSurface2D;
    // The bar surface is one colour, so the strip can be cut from its left edge each time: growing
    // from 4 to 8 copies 4 columns to x 104.
    BlitInside(target, kScreenWidth, kScreenHeight, bar_, RECT{0, 0, width - lastWidth, kBarHeight},
               POINT{barX + lastWidth, barY});
    if (!FullScreen)
        DisplayPresent();
    lastWidth = width;
}

void LoadingScreen::End() {
    active = 0;
    ReleaseSurface(bar_);
    bar_ = nullptr;
    canvas_.reset();
    image_.reset();
}
