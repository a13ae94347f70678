// A small off-screen surface of the match view (the pause menu's panels, the demonstration caption, the texts
// on the HUD's team bars), with black as its transparent colour, and the even blend of a picture with a
// colour that the pause menu lays under its text.
#pragma once

#include <cstdint>

#include "shim/ddraw.h"

struct Surface2D {
    // Memory: 0 system, 1 video, 2 video or else system. Without a surface (a failed creation, another
    // memory value) every operation below does nothing.
    void Create(int width, int height, int memory);
    void Release();
    // One blit into / out of this surface, with the source colour key when `keyed` is 1.
    void BltFrom(const RECT& destination, IDirectDrawSurface* source, const RECT& sourceRect, int keyed);
    void BltTo(IDirectDrawSurface* destination, const RECT& destinationRect, const RECT& sourceRect,
               int keyed);
    IDirectDrawSurface* DDSurface() const { return surface; }

    IDirectDrawSurface* surface = nullptr;
    int32_t width = 0, height = 0;
    int32_t visibleWidth = 0, visibleHeight = 0;
};

// The DirectDraw surface of the display's back surface.
IDirectDrawSurface* GetBackBufferSurface();

// destination = source / 2 + colour / 2, channel by channel in the display's 16-bit format, over the
// width x height rectangle at the top left of both.
void BlendSurfaceWithColour(IDirectDrawSurface* destination, IDirectDrawSurface* source, int r, int g, int b,
                            int width, int height);
