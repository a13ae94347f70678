// Overlays: 8-bit bitmaps held in DirectDraw surfaces and blitted over the match frame (the head-up
// display's scoreboard, messages and panels), anchored to a corner of the screen and scaled to its size.
#pragma once

#include <cstdint>

#include "shim/ddraw.h"

class BmpReader;
struct GfxElement;

// Where an overlay is drawn: (x, y) in 640 x 480 HUD units from the anchor's corner, the source rectangle
// of the bitmap, the scale, and the anchor (0 top-left, 1 bottom-right, 2 top-right, 3 bottom-left).
struct OverlayPlacement {
    int32_t x, y;
    int32_t left, top, right, bottom;
    float scale;
    int32_t anchor;
};

// The screen the overlays are drawn on: the window's and the display's size, and whether the display
// device stretches blits (without it every overlay is drawn at its bitmap's size).
struct OverlayScreen {
    int32_t windowWidth, windowHeight;
    int32_t displayWidth, displayHeight;
    bool stretches;
};
// The screen of the display now.
OverlayScreen CurrentOverlayScreen();
// The factors a size is stretched by on a screen at a scale: the window's size against the display's times
// the scale, or 1 when the display device does not stretch.
void OverlayStretch(const OverlayScreen& screen, float scale, float* sx, float* sy);
// The destination rectangle of a placement on a screen (products truncated).
RECT OverlayDestination(const OverlayPlacement& placement, const OverlayScreen& screen);

class Overlay {
public:
    Overlay() = default;
    ~Overlay() { Release(); }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Copies an open 8-bit bitmap into a new system-memory surface: palettised surfaces keep the indexes
    // and get the bitmap's palette, 16- and 32-bit surfaces get its colours through the colour remap
    // tables. Black is the transparent colour. False when no surface could be made.
    bool LoadBmp(BmpReader& reader);
    void Release();
    // Blits a placement onto the back surface, colour-keyed and stretched; retries while the surface is
    // busy and restores it when lost (a bounded number of times). Answers the last blit's result. A
    // mirrored draw shows the source rectangle turned left to right.
    HRESULT Draw(const OverlayPlacement& placement, bool mirrored = false);
    // The whole bitmap with up to three lines printed on it (null lines are left out), the first at y 2 and
    // each further one 4 pixels above the bottom of the one before, then placed and blitted like Draw.
    HRESULT DrawWithTexts(const OverlayPlacement& placement, const GfxElement* font, int colour,
                          const char* first, const char* second, const char* third);

    IDirectDrawSurface* Surface() const { return surface; }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }

private:
    // The bitmap turned left to right, made on the first mirrored draw.
    IDirectDrawSurface* Mirrored();

    IDirectDrawSurface* surface = nullptr;
    IDirectDrawPalette* palette = nullptr;
    IDirectDrawSurface* mirrored = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Loads a data file's bitmap into an overlay: false, and the overlay left empty, when the file is not
// there. A file that is there but is no 8-bit bitmap goes to the check "Can't open BMP file: ".
bool LoadOverlayFile(Overlay* overlay, const char* name);

// One colour channel of a surface's pixel format: the component's value (0-255) in the channel's bits.
uint32_t PackChannel(uint8_t component, uint32_t mask);

// A text printed into a surface of its own and blitted over the frame, stretched by the window's size
// against the display's and by the scale (at its own size when the display device does not stretch).
class ScreenText {
public:
    static void Draw(const char* text, const GfxElement* font, int x, int y, float scale);
};

// The match view's fonts: "vorta\<name>.fon" as a font element (null when it cannot be loaded), and its
// release.
bool LoadFontElement(const char* name, GfxElement** element);
void FreeFontElement(GfxElement** element);
// The row a font's texts are printed at so that their tops lie on the surface's first row.
int FontTopRow(const GfxElement* font);
