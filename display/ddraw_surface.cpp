// The surface wrappers and the window clipper of the display object.
#include <cstring>

#include "display/ddraw_display.h"

int tDDSurface::sFillEdgeRight = 1;
int tDDSurface::sFillEdgeBottom = 1;
tDDSurface::ResultJudge tDDSurface::sResultJudge = nullptr;

namespace {

// A surface that stays busy or lost this many tries in a row is given up: the call then takes the failure
// path instead of spinning for ever (a full-screen display that never comes back, say).
constexpr int kMaxDDTries = 100;

int CountBits(uint32_t mask) {
    return __builtin_popcount(mask);
}
int LowestBit(uint32_t mask) {
    return mask ? __builtin_ctz(mask) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

tDDSurface::tDDSurface(tDDraw* display_) : display(display_) {
    description.dwSize = sizeof(DDSURFACEDESC);
}

tDDSurface::~tDDSurface() {
    if (surface && !attached)
        surface->Release();
    surface = nullptr;
}

int tDDSurface::GetKind() {
    return 2;
}

int tDDSurface::ProcessDDResult(IDirectDrawSurface* restore, HRESULT result) {
    if (sResultJudge)
        return sResultJudge(this, restore, result);
    if (result == DD_OK)
        return kDDDone;
    if (result == DDERR_NOEXCLUSIVEMODE)
        return kDDFailed; // another program holds the display: give up quietly
    if (result == DDERR_SURFACEBUSY || result == DDERR_WASSTILLDRAWING)
        return kDDRetry;
    if (result == DDERR_SURFACELOST) {
        // A surface cannot come back while another program holds the display (its mode, or its exclusive
        // level): that is the quiet case above, not a failure to end the program on.
        const HRESULT restored = restore ? restore->Restore() : DD_OK;
        if (restored == DDERR_WRONGMODE || restored == DDERR_NOEXCLUSIVEMODE)
            return kDDFailed;
        return kDDRetry;
    }
    display->lastResult = result;
    display->CheckResult("tDDSurface::ProcessDDResult failed.");
    return kDDFailed;
}

namespace {

// Runs a DirectDraw call until ProcessDDResult stops asking for another try, at most kMaxDDTries times;
// a call still busy or lost after that is reported like any other failure. Returns the last result.
template <typename Call>
HRESULT Retried(tDDSurface* self, IDirectDrawSurface* restore, Call call, int* action = nullptr) {
    HRESULT result = DD_OK;
    int answer = kDDFailed;
    for (int tries = 0; tries < kMaxDDTries; ++tries) {
        result = call();
        answer = self->ProcessDDResult(restore, result);
        if (answer != kDDRetry)
            break;
    }
    if (answer == kDDRetry) {
        self->display->lastResult = result;
        self->display->CheckResult("tDDSurface::ProcessDDResult failed.");
        answer = kDDFailed;
    }
    if (action)
        *action = answer;
    return result;
}

} // namespace

void* tDDSurface::Lock(DWORD flags) {
    if (!surface)
        return nullptr;
    description.dwSize = sizeof(DDSURFACEDESC);
    if (surface->Lock(nullptr, &description, flags | DDLOCK_WAIT, nullptr) != DD_OK)
        return nullptr;
    pitch = description.lPitch;
    return description.lpSurface;
}

HRESULT tDDSurface::Unlock() {
    return surface ? surface->Unlock(nullptr) : DDERR_INVALIDOBJECT;
}

int tDDSurface::GetPitch() {
    return pitch;
}

int tDDSurface::SetClipper(tClipper* c) {
    if (!surface || !c)
        return 0;
    return surface->SetClipper(c->GetClipper()) == DD_OK ? 1 : 0;
}

int tDDSurface::BlitFrom(tDDSurface* source, RECT* sourceRect, RECT* destRect) {
    if (!surface || !source || !source->surface)
        return 0;
    HRESULT r = Retried(this, surface, [&] {
        return surface->Blt(destRect, source->surface, sourceRect, DDBLT_WAIT, nullptr);
    });
    return r == DD_OK ? 1 : 0;
}

int tDDSurface::ColourFill(RECT* rect, uint32_t pixel) {
    if (!surface)
        return 0;
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = pixel;
    HRESULT r = Retried(this, surface, [&] {
        return surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    });
    return r == DD_OK ? 1 : 0;
}

int tDDSurface::FillRectRGB(int x0, int y0, int x1, int y1, int r, int g, int b) {
    return FillRect(x0, y0, x1, y1, PackRGB(r, g, b));
}

int tDDSurface::FillRGB(int r, int g, int b) {
    return Clear(PackRGB(r, g, b));
}

int tDDSurface::FillRect(int x0, int y0, int x1, int y1, uint32_t pixel) {
    RECT rect{x0, y0, x1 + sFillEdgeRight, y1 + sFillEdgeBottom};
    return ColourFill(&rect, pixel);
}

int tDDSurface::Clear(uint32_t pixel) {
    return ColourFill(nullptr, pixel);
}

void tDDSurface::GetChannelInfo(int* redLost, int* greenLost, int* blueLost, uint8_t* redShift,
                                uint8_t* greenShift, uint8_t* blueShift) {
    // Callers read every answer: outside a 16-bit display they get zeros rather than stale values.
    *redLost = *greenLost = *blueLost = 0;
    *redShift = *greenShift = *blueShift = 0;
    if (display->GetDepth() != 16)
        return;
    DDSURFACEDESC fresh{};
    if (GetSurfaceDesc(&fresh) != kDDDone)
        return;
    const DDPIXELFORMAT& pf = fresh.ddpfPixelFormat;
    *redLost = 8 - CountBits(pf.dwRBitMask);
    *greenLost = 8 - CountBits(pf.dwGBitMask);
    *blueLost = 8 - CountBits(pf.dwBBitMask);
    *redShift = static_cast<uint8_t>(LowestBit(pf.dwRBitMask));
    *greenShift = static_cast<uint8_t>(LowestBit(pf.dwGBitMask));
    *blueShift = static_cast<uint8_t>(LowestBit(pf.dwBBitMask));
}

void tDDSurface::GetShifts(uint8_t* redRight, uint8_t* greenRight, uint8_t* blueRight, uint8_t* redLeft,
                           uint8_t* greenLeft, uint8_t* blueLeft) {
    *redRight = redRightShift;
    *greenRight = greenRightShift;
    *blueRight = blueRightShift;
    *redLeft = redLeftShift;
    *greenLeft = greenLeftShift;
    *blueLeft = blueLeftShift;
}

uint32_t tDDSurface::PackRGBA(int r, int g, int b, int) {
    return PackRGB(r, g, b);
}

uint32_t tDDSurface::PackRGB(int r, int g, int b) {
    auto part = [](int c, uint8_t right, uint8_t left) {
        return (static_cast<uint32_t>(c & 0xFF) >> right) << left;
    };
    return part(r, redRightShift, redLeftShift) + part(g, greenRightShift, greenLeftShift) +
           part(b, blueRightShift, blueLeftShift);
}

IDirectDrawSurface* tDDSurface::GetSurface() {
    return surface;
}

int tDDSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC);
    if (!surface)
        return kDDFailed;
    int action = kDDFailed;
    Retried(
        this, surface, [&] { return surface->GetSurfaceDesc(desc); }, &action);
    return action;
}

void tDDSurface::ReadDescription() {
    GetSurfaceDesc(&description);
    if (display->GetDepth() != 16)
        return;
    const DDPIXELFORMAT& pf = description.ddpfPixelFormat;
    redRightShift = static_cast<uint8_t>(8 - CountBits(pf.dwRBitMask));
    greenRightShift = static_cast<uint8_t>(8 - CountBits(pf.dwGBitMask));
    blueRightShift = static_cast<uint8_t>(8 - CountBits(pf.dwBBitMask));
    redLeftShift = static_cast<uint8_t>(LowestBit(pf.dwRBitMask));
    greenLeftShift = static_cast<uint8_t>(LowestBit(pf.dwGBitMask));
    blueLeftShift = static_cast<uint8_t>(LowestBit(pf.dwBBitMask));
}

// ---------------------------------------------------------------------------------------------------------

tPrimarySurface::tPrimarySurface(tDDraw* display_, int videoMemory) : tDDSurface(display_) {
    Create(display_, videoMemory);
}

void tPrimarySurface::Create(tDDraw* d, int videoMemory) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    if (d->IsFullScreen() && d->GetUseHardware() == 1) {
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if (d->IsDirect3DAware())
            desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        if (videoMemory == 0)
            desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else {
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    }
    IDirectDraw* dd = d->GetDirectDraw();
    d->lastResult = dd ? dd->CreateSurface(&desc, &surface, nullptr) : DDERR_INVALIDOBJECT;
    if (!d->CheckResult("tPrimarySurface::Create primary surface failed") || !surface) {
        surface = nullptr;
        return; // a replaced error handler came back: the surface stays invalid
    }
    ReadDescription();
    UpdateWindowRect();
    SetValid();
}

int tPrimarySurface::GetKind() {
    return 0;
}

int tPrimarySurface::UpdateWindowRect() {
    rects.screen = *display->GetScreenRect();
    RECT source{0, 0, display->GetWidth() - 1, display->GetHeight() - 1};
    return SetRects(&source, &rects.screen);
}

int tPrimarySurface::Present(tDDSurface* back) {
    if (!surface || !back || !back->surface)
        return 1;
    IDirectDrawSurface* backSurface = back->surface;
    // A task switch in full screen loses the primary too, and restoring the back surface alone would leave
    // every later try failing: a lost primary is restored before the next try (with its flip chain). While
    // another program holds the display the primary cannot come back, whatever the back surface does: the
    // frame is then dropped as for any surface the system will not give back, not taken for a failure.
    const auto restoringPrimary = [this](HRESULT result) {
        if (result == DDERR_SURFACELOST && surface->IsLost() == DDERR_SURFACELOST) {
            const HRESULT restored = surface->Restore();
            if (restored == DDERR_WRONGMODE || restored == DDERR_NOEXCLUSIVEMODE)
                return HRESULT(DDERR_NOEXCLUSIVEMODE);
        }
        return result;
    };
    if ((description.ddsCaps.dwCaps & DDSCAPS_FLIP) && !rectsDiffer) {
        Retried(this, backSurface, [&] { return restoringPrimary(surface->Flip(backSurface, DDFLIP_WAIT)); });
    } else {
        // The rectangles keep inclusive corners; a blit takes the right and bottom edges as exclusive.
        RECT source{rects.source.left, rects.source.top, rects.source.right + 1, rects.source.bottom + 1};
        RECT dest{rects.destination.left, rects.destination.top, rects.destination.right + 1,
                  rects.destination.bottom + 1};
        Retried(this, backSurface, [&] {
            return restoringPrimary(surface->Blt(&dest, backSurface, &source, DDBLT_WAIT, nullptr));
        });
    }
    return 1;
}

int tPrimarySurface::SetRects(const RECT* source, const RECT* destination) {
    rects.source = *source;
    rects.destination = *destination;
    rectsDiffer = (source->left == destination->left && source->top == destination->top &&
                   source->right == destination->right && source->bottom == destination->bottom)
                      ? 0
                      : 1;
    return 1;
}

tSurfaceRects* tPrimarySurface::GetRects() {
    return &rects;
}

// ---------------------------------------------------------------------------------------------------------

tBackSurface::tBackSurface(tPrimarySurface* primary, int width, int height, int videoMemory)
    : tDDSurface(primary->display) {
    Create(primary, width, height, videoMemory);
}

void tBackSurface::Create(tPrimarySurface* primary, int width, int height, int videoMemory) {
    tDDraw* d = primary->display;
    display = d;
    if (d->IsFullScreen() && d->GetUseHardware() == 1) {
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        d->lastResult =
            primary->surface ? primary->surface->GetAttachedSurface(&caps, &surface) : DDERR_INVALIDOBJECT;
        attached = 1;
        if (!d->CheckResult("tBackSurface::GetAttachedSurface() failed") || !surface) {
            surface = nullptr;
            return;
        }
    } else {
        attached = 0;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        if (videoMemory == 0)
            desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        if (d->GetUseHardware() == 1)
            desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
        if (d->IsDirect3DAware())
            desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        IDirectDraw* dd = d->GetDirectDraw();
        d->lastResult = dd ? dd->CreateSurface(&desc, &surface, nullptr) : DDERR_INVALIDOBJECT;
        if (!d->CheckResult("tBackSurface::Create back surface failed") || !surface) {
            surface = nullptr;
            return;
        }
    }
    DDSURFACEDESC check{};
    GetSurfaceDesc(&check);
    if (!(check.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY))
        d->SetUseHardware(0); // the rest of the run treats the display as software
    ReadDescription();
    SetValid();
}

int tBackSurface::GetKind() {
    return 1;
}

// ---------------------------------------------------------------------------------------------------------

tClipper::tClipper(tDDraw* display_, HWND window) : display(display_) {
    IDirectDraw* dd = display->GetDirectDraw();
    if (dd && dd->CreateClipper(0, &clipper, nullptr) == DD_OK && clipper) {
        clipper->SetHWnd(0, window);
        SetValid();
    } else {
        clipper = nullptr;
    }
}

tClipper::~tClipper() {
    if (clipper)
        clipper->Release();
    clipper = nullptr;
}

IDirectDrawClipper* tClipper::GetClipper() {
    return clipper;
}
