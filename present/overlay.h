// Overlays: 8-bit bitmaps held in DirectDraw surfaces and blitted over the match frame (the head-up
// display's scoreboard, messages and panels), anchored to a corner of the screen and scaled to its size.
#pragma once

#include <cstdint>

#include "shim/ddraw.h"

class BmpReader;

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
    // busy and restores it when lost (a bounded number of times). Answers the last blit's result.
    HRESULT Draw(const OverlayPlacement& placement);

    IDirectDrawSurface* Surface() const { return surface; }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }

private:
    IDirectDrawSurface* surface = nullptr;
    IDirectDrawPalette* palette = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Loads a data file's bitmap into an overlay: false, and the overlay left empty, when the file is not
// there. A file that is there but is no 8-bit bitmap goes to the check "Can't open BMP file: ".
bool LoadOverlayFile(Overlay* overlay, const char* name);

// One colour channel of a surface's pixel format: the component's value (0-255) in the channel's bits.
uint32_t PackChannel(uint8_t component, uint32_t mask);
