// The display object: the DirectDraw object, window or full-screen mode, and the surfaces it owns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/ddraw_display.h"
#include "shim/windows.h"

// A new object reports to DefaultErrorHandler, which ends the program, so a caller that wants to
// live through a failure must set its own handler before Init.
tDDraw::tDDraw() : errorHandler(&tDDraw::DefaultErrorHandler) {}

tDDraw::~tDDraw() {
    tDDraw::Release();
}

// The back surface goes before the primary, which owns it in a flip chain, and the DirectDraw
// object goes last. Every pointer ends null, so a second call or the destructor finds nothing to
// free. The driver choice and hardware flags stay for a later Init.
void tDDraw::Release() {
    delete back;
    back = nullptr;
    delete primary;
    primary = nullptr;
    delete clipper;
    clipper = nullptr;
    if (directDraw)
        directDraw->Release();
    directDraw = nullptr;
    ready = 0;
}

// Read at the next Init and mode change, not at once. Init looks for a 3D driver only when the
// value is exactly 1, while CreateSurfaces and NewOffscreenSurface only tell zero from non-zero.
int tDDraw::SetUseHardware(int flag) {
    return static_cast<int>(useHardware = static_cast<uint32_t>(flag));
}
int tDDraw::SetVideoMemory(int flag) {
    return static_cast<int>(videoMemory = static_cast<uint32_t>(flag));
}

DDErrorHandler tDDraw::SetErrorHandler(DDErrorHandler handler) {
    DDErrorHandler previous = errorHandler;
    errorHandler = handler;
    return previous;
}

namespace {

// Keeps the first DirectDraw driver whose hardware draws 3D.
BOOL Keep3dDriver(GUID* guid, LPSTR, LPSTR, LPVOID context) {
    auto* display = static_cast<tDDraw*>(context);
    // The primary display driver is enumerated with a null GUID. It is passed over here because
    // Init opens it anyway when no 3D driver turns up.
    if (!guid)
        return DDENUMRET_OK;
    IDirectDraw* dd = nullptr;
    if (DirectDrawCreate(guid, &dd, nullptr) != DD_OK || !dd)
        return DDENUMRET_OK;
    display->hardwareCaps = DDCAPS{};
    display->emulationCaps = DDCAPS{};
    display->hardwareCaps.dwSize = sizeof(DDCAPS);
    display->emulationCaps.dwSize = sizeof(DDCAPS);
    if (dd->GetCaps(&display->hardwareCaps, &display->emulationCaps) == DD_OK &&
        (display->hardwareCaps.dwCaps & DDCAPS_3D)) {
        // The display takes over this reference, so it is not released here; cancelling ends the
        // enumeration and makes the first match win.
        display->directDraw = dd;
        return DDENUMRET_CANCEL;
    }
    dd->Release();
    return DDENUMRET_OK;
}

} // namespace

// Takes the driver set by SetDriverGuid if there is one, else the first 3D driver when hardware is
// asked for, else the primary display driver. It leaves ready at 0, as the surfaces exist only
// once a display mode is set.
void tDDraw::Init(HWND hwnd) {
    if (IsReady())
        return;
    primary = nullptr;
    back = nullptr;
    clipper = nullptr;
    directDraw = nullptr;
    window = hwnd;
    if (guidSet) {
        // The pointer only tells null from non-null here; the GUID comes from the object's own
        // copy, so the caller's need not outlive SetDriverGuid. A failure is reported with no
        // fall-back to another driver.
        lastResult = DirectDrawCreate(driverGuidPointer ? &driverGuid : nullptr, &directDraw, nullptr);
        CheckResult("Could not create a DirectDraw device");
        return;
    }
    if (useHardware == 1) {
        lastResult = DirectDrawEnumerateA(Keep3dDriver, this);
        CheckResult("DirectDrawEnumerate failed");
        if (directDraw)
            return;
    }
    lastResult = DirectDrawCreate(nullptr, &directDraw, nullptr);
    CheckResult("Could not create a DirectDraw device");
}

// Null is a choice too: Init then opens the primary display driver and skips the 3D search, unlike
// after ClearDriverGuid.
void tDDraw::SetDriverGuid(const GUID* guid) {
    driverGuidPointer = guid;
    if (guid)
        driverGuid = *guid;
    else
        driverGuid = GUID{};
    guidSet = 1;
}

void tDDraw::ClearDriverGuid() {
    guidSet = 0;
}

int tDDraw::SetDirect3DAware(int flag) {
    return static_cast<int>(direct3DAware = static_cast<uint32_t>(flag));
}
int tDDraw::IsDirect3DAware() {
    return static_cast<int>(direct3DAware);
}
uint32_t tDDraw::SetUserFlag(uint32_t value) {
    return userFlag = value;
}
uint32_t tDDraw::GetUserFlag() {
    return userFlag;
}

// Maps the last pixel inside, not the edge past it: a 640 by 480 client area at (100, 50) gives
// right 739 and bottom 529.
void tDDraw::ClientScreenRect(int clientWidth, int clientHeight) {
    POINT topLeft{0, 0};
    POINT bottomRight{clientWidth - 1, clientHeight - 1};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    screenRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Answers 0 when there is no DirectDraw object. Size and fullScreen are set before CreateSurfaces,
// which reads them. With a handler that returns, a failed step is only reported and the answer is
// still 1.
int tDDraw::SetWindowedMode() {
    if (!directDraw)
        return 0;
    lastResult = directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    CheckResult("SetCooperativeLevel failed");
    fullScreen = 0;
    RECT client{};
    GetClientRect(window, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    ClientScreenRect(width, height);
    HDC screen = ::GetDC(nullptr);
    depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    CreateSurfaces();
    GetHardwareCaps();
    ready = 1;
    return 1;
}

int tDDraw::SetVideoMode(int w, int h, int d) {
    char line[96];
    std::snprintf(line, sizeof line, "tDDraw (Nimbo3D): SetVideoMode(%d, %d, %d)\n", w, h, d);
    OutputDebugStringA(line);
    if (!directDraw)
        return 0;
    lastResult =
        directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
    CheckResult("SetCooperativeLevel() failed");
    width = w;
    height = h;
    depth = d;
    lastResult =
        directDraw->SetDisplayMode(static_cast<DWORD>(w), static_cast<DWORD>(h), static_cast<DWORD>(d));
    CheckResult("SetVideoMode() failed");
    screenRect = RECT{0, 0, w - 1, h - 1};
    fullScreen = 1;
    CreateSurfaces();
    GetHardwareCaps();
    ready = 1;
    return 1;
}

// Replaces all three wrappers, so pointers from GetPrimarySurface or GetBackSurface are dead
// afterwards; the raised generation lets a holder notice. The back surface is built from the
// primary, which therefore comes first.
int tDDraw::CreateSurfaces() {
    ++generation;
    delete clipper;
    clipper = nullptr;
    delete back;
    back = nullptr;
    delete primary;
    primary = nullptr;
    if (useHardware == 0)
        videoMemory = 0;
    primary = new tPrimarySurface(this, static_cast<int>(videoMemory));
    back = new tBackSurface(primary, width, height, static_cast<int>(videoMemory));
    // In a window the primary is the whole desktop, and the clipper keeps blits within the
    // window's visible part.
    if (!fullScreen) {
        clipper = new tClipper(this, window);
        primary->SetClipper(clipper);
    }
    // Some drivers refuse a fill whose rectangle reaches the right and bottom edges; the surfaces' fills
    // (given inclusive corners) then leave those edges out.
    HRESULT result = DDERR_GENERIC;
    if (IDirectDrawSurface* s = back->GetSurface()) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(DDBLTFX);
        fx.dwFillColor = 0;
        RECT all{0, 0, width, height};
        // Busy results are tried again, at most 100 times, so a driver that stays busy cannot hang
        // the mode change.
        for (int tries = 0; tries < 100; ++tries) {
            result = s->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            if (result != DDERR_SURFACEBUSY && result != DDERR_WASSTILLDRAWING)
                break;
        }
    }
    // Only a refused rectangle gives 0; any other result, a missing back surface included, keeps
    // 1. With 1 a fill from 0 to 9 covers ten pixels, with 0 nine. The two values are static, so
    // the latest probe counts for the surfaces of all displays.
    int extension = result == DDERR_INVALIDRECT ? 0 : 1;
    tDDSurface::sFillEdgeRight = extension;
    tDDSurface::sFillEdgeBottom = extension;
    return 1;
}

int tDDraw::GetWidth() {
    return width;
}
int tDDraw::GetHeight() {
    return height;
}
int tDDraw::GetDepth() {
    return depth;
}
RECT* tDDraw::GetScreenRect() {
    return &screenRect;
}
tPrimarySurface* tDDraw::GetPrimarySurface() {
    return primary;
}
tBackSurface* tDDraw::GetBackSurface() {
    return back;
}
int tDDraw::IsFullScreen() {
    return static_cast<int>(fullScreen);
}

int tDDraw::WindowMoved() {
    if (!ready || fullScreen || !primary)
        return 0;
    ClientScreenRect(GetWidth(), GetHeight());
    return primary->UpdateWindowRect();
}

int tDDraw::Resize() {
    if (!ready || fullScreen)
        return 1;
    RECT client{};
    GetClientRect(window, &client);
    int w = client.right - client.left;
    int h = client.bottom - client.top;
    if (w == width && h == height)
        return 1;
    ready = 0;
    delete primary;
    primary = nullptr;
    delete back;
    back = nullptr;
    delete clipper;
    clipper = nullptr;
    width = w;
    height = h;
    ClientScreenRect(width, height);
    CreateSurfaces();
    ready = 1;
    return 1;
}

int tDDraw::Activate() {
    if (!ready || !fullScreen || !directDraw)
        return 1;
    // Exclusive mode is taken back before the restore, which DirectDraw refuses while another
    // program holds the display.
    lastResult =
        directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
    CheckResult("tDDraw::Activate() failed.");
    if (primary && primary->GetSurface())
        primary->GetSurface()->Restore();
    return 1;
}

int tDDraw::GetVideoMemory() {
    return static_cast<int>(videoMemory);
}
int tDDraw::GetUseHardware() {
    return static_cast<int>(useHardware);
}

void tDDraw::ReportError(const char* text, HRESULT result) {
    if (errorHandler)
        errorHandler(this, text, result);
}

HRESULT tDDraw::GetLastResult() {
    return lastResult;
}
HWND tDDraw::GetWindow() {
    return window;
}
IDirectDraw* tDDraw::GetDirectDraw() {
    return directDraw;
}
int tDDraw::IsReady() {
    return static_cast<int>(ready);
}

// The caller owns the surface and must release it. Failure gives null with no report and leaves
// lastResult alone. Pixel value 0 becomes the transparent colour of source-keyed blits.
IDirectDrawSurface* tDDraw::NewOffscreenSurface(int w, int h) {
    if (!directDraw)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddsCaps.dwCaps =
        useHardware ? DDSCAPS_OFFSCREENPLAIN : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK || !surface)
        return nullptr;
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    return surface;
}

int tDDraw::LockSurface(IDirectDrawSurface* surface, void** pixels, int* pitch) {
    *pixels = nullptr;
    *pitch = 0;
    if (!surface)
        return 0;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    // A failed lock must not look like a locked surface: the caller would write through a stale pointer.
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return 0;
    *pixels = desc.lpSurface;
    *pitch = desc.lPitch;
    return 1;
}

int tDDraw::UnlockSurface(IDirectDrawSurface* surface) {
    if (surface)
        surface->Unlock(nullptr);
    return 1;
}

uint32_t tDDraw::GetSurfaceGeneration() {
    return generation;
}

// Judges lastResult, so the DirectDraw result has to be stored there first. Null parts are
// skipped, and the text is cut at 255 characters: after two characters, 256 - 2 - 1 = 253 more
// fit.
int tDDraw::CheckResult(const char* part1, const char* part2, const char* part3, const char* part4) {
    if (lastResult == DD_OK)
        return 1;
    char text[256];
    text[0] = '\0';
    for (const char* part : {part1, part2, part3, part4})
        if (part)
            std::strncat(text, part, sizeof text - std::strlen(text) - 1);
    ReportError(text, lastResult);
    return 0;
}

void tDDraw::GetHardwareCaps() {
    hardwareCaps = DDCAPS{};
    emulationCaps = DDCAPS{};
    hardwareCaps.dwSize = sizeof(DDCAPS);
    emulationCaps.dwSize = sizeof(DDCAPS);
    lastResult = directDraw ? directDraw->GetCaps(&hardwareCaps, &emulationCaps) : DDERR_INVALIDOBJECT;
    CheckResult("tDDraw::GetHardwareCaps() failed");
}

// Does not return. The GDI surface is flipped to the front and the window loses its topmost place
// first, or the message box could stay hidden behind the picture.
void tDDraw::DefaultErrorHandler(tDDraw* display, const char* text, HRESULT) {
    if (display->directDraw)
        display->directDraw->FlipToGDISurface();
    std::string message = std::string("tDDraw: ") + (text ? text : "");
    // The second line comes from lastResult, not from the result passed in, so a report made while
    // lastResult is DD_OK shows only its text.
    if (display->lastResult != DD_OK)
        message += std::string("\r\n") + ResultText(display->lastResult);
    HWND w = display->window;
    if (w)
        SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    OutputDebugStringA(message.c_str());
    MessageBoxA(nullptr, message.c_str(), "DirectDraw Error", MB_OK);
    if (w)
        SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::exit(1);
}
