// Display devices from the system probe, the shared display state, desktop checks and mode switches.
#include "engine/display_devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/ddraw_display.h"
#include "display/system_probe.h"
#include "engine/render_port.h"
#include "shim/windows.h"

// Turns the system probe's drivers into two device slots and keeps the display state that the 2D
// code shares as globals. Enumeration fills the slots and makes one current; the mode functions
// then list, parse and report modes for that current device. DisplayCheckDesktop takes the
// DirectDraw interface and the full-screen flag from the render port's display, and DisplaySetMode
// branches on that flag, so the check comes first. After a mode change DisplayReadPixelFormat
// fetches the surfaces and colour layout again, on which RgbToPixel16 depends. The interface
// globals own references and are replaced through Keep.
DisplayDevice g_DisplayDevices[2] = {DisplayDevice(0), DisplayDevice(1)};

int FullScreen = 0;
int DesktopDepth = 16;
int ScreenWidth = 640, ScreenHeight = 480;
int ViewWidth = 640, ViewHeight = 480;
int DisplayWidth = 640, DisplayHeight = 480;
int SurfaceWidth = 640, SurfaceHeight = 480;
RECT ScreenRect{0, 0, 640, 480};
IDirectDraw* g_DirectDraw2D = nullptr;
IDirectDrawSurface* g_PrimarySurface2D = nullptr;
IDirectDrawSurface* g_BackSurface2D = nullptr;
// These defaults describe 5-6-5 pixels and hold until a 16-bit back surface reports its own masks.
int g_RedShift = 11, g_GreenShift = 5, g_BlueShift = 0;
int g_RedLoss = 3, g_GreenLoss = 2, g_BlueLoss = 3;
int UseHardware = 0;
int CurrentDevice = 0;
int DriverCount = 0;
int Direct3DMode = 0;
int HasMmx = 0;
uint32_t DeviceSurfaceCaps = 0;
uint32_t Device3D = 0;
uint32_t g_StartingConfigFlags = 0;

namespace {

// Video memory below which a driver is recommended 640 x 400 and counts as low on memory, and the band
// that is recommended 800 x 600.
constexpr uint32_t kLowVideoMemory = 3043200;
// The band includes its lower bound and excludes its upper one.
constexpr uint32_t kMidVideoMemoryFrom = 3500000;
constexpr uint32_t kMidVideoMemoryTo = 5000000;

constexpr int kDisplayDeviceIdBase = 990;
constexpr uint32_t kConfigMmx = 0x1;
constexpr uint32_t kConfigHardware3D = 0x2;

// Keeps a counted reference to an interface in a 2D global, giving up the one it held before.
template <typename T> void Keep(T*& slot, T* object) {
    // The new reference is taken before the old one is given up: if both are the same object,
    // releasing first could destroy it.
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

void SetDeviceGlobals(int index) {
    // The three globals mirror the chosen slot and are set together; code that changes a slot's
    // capabilities later has to call this again.
    const DisplayDevice& d = g_DisplayDevices[index];
    CurrentDevice = index;
    Device3D = d.hardware3D;
    DeviceSurfaceCaps = d.surfaceCaps;
}

void ResetDisplayState() {
    FullScreen = 0;
    DesktopDepth = 16;
    ScreenWidth = ViewWidth = DisplayWidth = SurfaceWidth = 640;
    ScreenHeight = ViewHeight = DisplayHeight = SurfaceHeight = 480;
    UseHardware = 0;
}

} // namespace

// --- mode lists ------------------------------------------------------------------------------------------

void ModeList::Add(int32_t width, int32_t height, int32_t bits) {
    Node* n = new Node{width, height, bits, nullptr};
    if (tail)
        tail->next = n;
    else
        head = n;
    tail = n;
    ++count;
}

void ModeList::Clear() {
    for (Node* n = head; n;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    // The tail must be reset with the head, or the next Add would link its node to a deleted one.
    head = tail = cursor = nullptr;
    count = 0;
}

int ModeList::Format(char* text, size_t size, int onlyFitting, int32_t fitWidth, int32_t fitHeight) {
    if (!text || size == 0)
        return 0;
    std::snprintf(text, size, "\n");
    size_t used = std::strlen(text);
    int lines = 0;
    for (Node* n = head; n; n = n->next) {
        // Stops rather than skips: a fitting mode that comes after the first oversized one is not
        // listed, so the result depends on enumeration order.
        if (onlyFitting && (n->width > fitWidth || n->height > fitHeight))
            break;
        char line[64];
        std::snprintf(line, sizeof line, "   (%4dx%3d), %2d bpp\n", n->width, n->height, n->bits);
        size_t length = std::strlen(line);
        // Leaves room for the terminator. A "   ( 640x480), 16 bpp" line is 22 characters with its
        // newline; after the leading newline that makes 23, so it needs a size of at least 24. A
        // line is written whole or not at all.
        if (used + length >= size)
            break; // the caller's text is full
        std::memcpy(text + used, line, length + 1);
        used += length;
        ++lines;
    }
    // Records the lines written, not the nodes held. The nodes all stay linked, so a later call
    // without the filter can list the full set again.
    count = lines;
    return 0;
}

DisplayDevice::DisplayDevice(int index) : id(kDisplayDeviceIdBase + index) {}

int32_t DisplayDevice::Parse(const char* line) {
    if (!line)
        return 0;
    // For "   ( 640x480), 16 bpp" the first number starts after the bracket, strtol skips the
    // padding space and stops at 'x', and the second number stops at ')'. Any other stopping
    // character rejects the line.
    const char* open = std::strchr(line, '(');
    if (!open)
        return 0;
    char* end = nullptr;
    long width = std::strtol(open + 1, &end, 10);
    if (!end || *end != 'x')
        return 0;
    long height = std::strtol(end + 1, &end, 10);
    if (!end || *end != ')')
        return 0;
    const char* comma = std::strchr(end, ',');
    if (!comma)
        return 0;
    // Three characters cover the space and two digits that Format writes, and the zeroed fourth
    // terminates them: " 16" reads as 16.
    char bitsText[4] = {};
    std::strncpy(bitsText, comma + 1, 3);
    long bits = std::strtol(bitsText, nullptr, 10);
    // The range is checked while the values are still long, before they are narrowed. The chosen
    // mode is assigned after every check has passed, so a bad line leaves the earlier choice
    // whole.
    if (width <= 0 || height <= 0 || bits <= 0 || width > 65535 || height > 65535 || bits > 64)
        return 0;
    chosenWidth = static_cast<int32_t>(width);
    chosenHeight = static_cast<int32_t>(height);
    chosenBits = static_cast<int32_t>(bits);
    return chosenBits;
}

// --- devices ---------------------------------------------------------------------------------------------

int DisplayDevicesEnumerate() {
    ResetDisplayState();
    uint32_t mhz = 0;
    int32_t cpuClass = 0;
    GetCpuInfo(&mhz, &cpuClass);

    SystemProbe* probe = nullptr;
    int probed = ProbeSystem(&probe);
    // Taken even when the probe reports failure, since the record may exist then too. A failed
    // probe leaves the device slots and the starting flags untouched, though the display state
    // above is already reset.
    if (probe)
        HasMmx = static_cast<int>(probe->mmx);
    if (!probed) {
        delete probe;
        return 0;
    }
    DriverCount = probe->driverCount < 2 ? probe->driverCount : 2;
    bool lowMemory = false;
    int lastFilled = -1;
    for (int32_t i = 0; i < probe->driverCount; ++i) {
        const DriverInfo& info = probe->drivers[i];
        // A driver the probe could not open left an empty record: it is no device to choose.
        if (!info.primary && info.name[0] == '\0')
            continue;
        // The first driver has slot 0 to itself and all later ones share slot 1, where each
        // replaces the one before. With three usable drivers, slot 1 ends up describing the third.
        int index = i == 0 ? 0 : 1;
        DisplayDevice& d = g_DisplayDevices[index];
        d.id = kDisplayDeviceIdBase + index;
        d.videoMemory = d.videoMemoryCopy = info.videoMemory;
        d.driverGuid = info.guid;
        // Emptied first, so enumerating again or refilling slot 1 does not append to the previous
        // driver's modes.
        d.modes.Clear();
        for (int32_t m = 0; m < info.modeCount; ++m) {
            const DDSURFACEDESC& mode = info.modes[m];
            if (mode.ddpfPixelFormat.dwRGBBitCount == 16 && mode.dwWidth <= 1024)
                d.modes.Add(static_cast<int32_t>(mode.dwWidth), static_cast<int32_t>(mode.dwHeight), 16);
        }
        uint32_t memory = info.videoMemory;
        // For example, 2097152 bytes recommends 640 x 400, 4194304 gives 800 x 600 and 8388608
        // gives 1024 x 768. One driver below the low limit sets lowMemory for the whole
        // enumeration.
        if (memory < kLowVideoMemory) {
            d.recommendedWidth = 640;
            d.recommendedHeight = 400;
            lowMemory = true;
        } else if (memory >= kMidVideoMemoryFrom && memory < kMidVideoMemoryTo) {
            d.recommendedWidth = 800;
            d.recommendedHeight = 600;
        } else {
            d.recommendedWidth = 1024;
            d.recommendedHeight = 768;
        }
        // Cleared first because the loop below can only set it: one device that is both hardware
        // and usable is enough, in a driver that is itself capable of 3D.
        d.hardware3D = 0;
        if (info.capable3D)
            for (int32_t k = 0; k < info.deviceCount; ++k)
                if (info.devices[k].hardware && info.devices[k].usable)
                    d.hardware3D = 1;
        uint32_t surfaceBits = info.caps.ddsCaps.dwCaps;
        d.surfaceCaps = (surfaceBits & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_OVERLAY)) ? 1 : 0;
        d.primaryCaps = (surfaceBits & DDSCAPS_PRIMARYSURFACE) ? 1 : 0;
        d.present = 1;
        // Runs for each filled slot, so the last one filled is left as the current device.
        SetDeviceGlobals(index);
        lastFilled = index;
    }
    g_StartingConfigFlags = 0;
    // The index check matters when every record was skipped: lastFilled is still -1 then and must
    // not index the array.
    bool last3D = lastFilled >= 0 && g_DisplayDevices[lastFilled].hardware3D;
    // More than one driver sets the flag whatever the memory or 3D support; a single driver needs
    // 3D hardware and enough memory. One such driver on a processor with MMX gives 0x2 | 0x1 =
    // 0x3.
    if (DriverCount > 1 || (!lowMemory && last3D))
        g_StartingConfigFlags |= kConfigHardware3D;
    if (HasMmx)
        g_StartingConfigFlags |= kConfigMmx;
    delete probe;
    return 1;
}

void SelectDisplayDevice(int index) {
    // An index outside the two slots is ignored, and the current device stays.
    if (index < 0 || index > 1)
        return;
    SetDeviceGlobals(index);
    g_DisplayDevices[index].videoMemoryCopy = g_DisplayDevices[index].videoMemory;
}

void GetCurrentDisplayMode(int32_t* width, int32_t* height, int32_t* bits) {
    const DisplayDevice& d = g_DisplayDevices[CurrentDevice];
    *width = d.chosenWidth;
    *height = d.chosenHeight;
    *bits = d.chosenBits;
}

int ListCurrentDisplayModes(char* text, size_t size, int onlyFitting) {
    DisplayDevice& d = g_DisplayDevices[CurrentDevice];
    return d.modes.Format(text, size, onlyFitting, d.recommendedWidth, d.recommendedHeight);
}

int32_t ParseCurrentDisplayMode(const char* line) {
    return g_DisplayDevices[CurrentDevice].Parse(line);
}

// --- desktop and modes -----------------------------------------------------------------------------------

int DisplayCheckDesktop() {
    tDDraw* display = tPort::display;
    if (!display)
        return 0;
    // The global takes its own reference, which DisplayRelease(1) gives up.
    Keep(g_DirectDraw2D, display->GetDirectDraw());
    FullScreen = display->IsFullScreen();
    int hardware = display->GetUseHardware();
    // Any answer other than 0 or 1 leaves UseHardware as it was.
    if (hardware == 1)
        UseHardware = 1;
    else if (hardware == 0)
        UseHardware = 0;
    HWND window = display->GetWindow();
    LONG style = GetWindowLongA(window, GWL_STYLE);
    // Full screen returns before the depth and size checks, which concern a window sharing the
    // desktop. The mask takes off the popup, caption and system menu bits, among others.
    if (FullScreen) {
        SetWindowLongA(window, GWL_STYLE, (style & 0x7F30FFFF) | 0x8);
        return 1;
    }
    HDC screen = GetDC(nullptr);
    int planes = GetDeviceCaps(screen, PLANES);
    DesktopDepth = GetDeviceCaps(screen, BITSPIXEL) * planes;
    DisplayWidth = GetDeviceCaps(screen, HORZRES) * planes;
    DisplayHeight = GetDeviceCaps(screen, VERTRES) * planes;
    ReleaseDC(nullptr, screen);
    if (DesktopDepth != 16) {
        MessageBoxA(nullptr, "Sorry, KTX Frostline(tm)98  must run in 16 bit  mode.",
                    "Error: Desktop must be in 16 bit mode", MB_OK);
        return 0;
    }
    // Both limits are exclusive: a 640 x 480 desktop is refused, and so is one that exceeds just
    // one of them, such as 1024 x 480.
    if (DisplayWidth <= 640 || DisplayHeight <= 480) {
        MessageBoxA(nullptr, "Sorry, KTX Frostline(tm)98 needs a bigger resolution.",
                    "Error: Desktop resolution must be bigger than 640x480", MB_OK);
        return 0;
    }
    SetWindowLongA(window, GWL_STYLE,
                   (style & ~static_cast<LONG>(WS_POPUP)) | static_cast<LONG>(WS_CAPTION) |
                       static_cast<LONG>(WS_SYSMENU));
    return 1;
}

// Derives the two shifts that pack an 8-bit channel: the mask's lowest set bit gives the position,
// and its bit count tells how many low bits are lost. Mask 0xF800 has 5 bits from bit 11, so shift
// 11 and loss 3; 0x07E0 gives 5 and 2. A zero mask is handled apart because __builtin_ctz is
// undefined for 0; its loss of 8 then drops the whole channel. Masks wider than 8 bits would make
// the loss negative.
void MaskShift(uint32_t mask, int* loss, int* shift) {
    *shift = mask ? __builtin_ctz(mask) : 0;
    *loss = 8 - __builtin_popcount(mask);
}

// Packs a colour with the current shifts. In 5-6-5, (255, 128, 0) becomes 31 << 11 plus 32 << 5,
// which is 0xFC00. Only the low byte of a channel counts, so 256 acts as 0 and callers must clamp
// beforehand.
uint16_t RgbToPixel16(int r, int g, int b) {
    auto part = [](int c, int loss, int shift) {
        return ((static_cast<uint32_t>(c) & 0xFF) >> loss) << shift;
    };
    return static_cast<uint16_t>(part(r, g_RedLoss, g_RedShift) + part(g, g_GreenLoss, g_GreenShift) +
                                 part(b, g_BlueLoss, g_BlueShift));
}

int DisplayReadPixelFormat() {
    tDDraw* display = tPort::display;
    if (!display)
        return 1;
    tPrimarySurface* primary = display->GetPrimarySurface();
    tBackSurface* back = display->GetBackSurface();
    // A missing surface object stores null, which also drops the reference to the earlier surface.
    Keep(g_PrimarySurface2D, primary ? primary->GetSurface() : nullptr);
    Keep(g_BackSurface2D, back ? back->GetSurface() : nullptr);
    if (!display->IsFullScreen()) {
        ScreenRect = *display->GetScreenRect();
    } else {
        ScreenRect = RECT{0, 0, SurfaceWidth, SurfaceHeight};
    }
    if (!g_BackSurface2D)
        return 1;
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    // If the query fails or the surface is not 16-bit, the previous shifts stay in force. The
    // answer is 1 either way, so it does not tell the caller that the format was read.
    if (g_BackSurface2D->GetPixelFormat(&format) == DD_OK && format.dwRGBBitCount == 16) {
        MaskShift(format.dwRBitMask, &g_RedLoss, &g_RedShift);
        MaskShift(format.dwGBitMask, &g_GreenLoss, &g_GreenShift);
        MaskShift(format.dwBBitMask, &g_BlueLoss, &g_BlueShift);
    }
    return 1;
}

int DisplaySizeWindow(HWND window, int width, int height) {
    // Inclusive corners, and the window one pixel larger each way than the adjusted rectangle: the client
    // area comes out exactly width x height.
    RECT r{0, 0, width - 1, height - 1};
    LONG style = GetWindowLongA(window, GWL_STYLE);
    LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    if (!AdjustWindowRectEx(&r, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(exStyle)))
        return 0;
    // The flags make the call ignore the position and the null insert-after window, so only the
    // size changes.
    return SetWindowPos(window, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top + 1,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 1
               : 0;
}

int DisplaySetMode(int width, int height, int bits) {
    // Stored before anything can fail: when a later step answers 0, these globals already hold the
    // requested size.
    ScreenWidth = ViewWidth = DisplayWidth = SurfaceWidth = width;
    ScreenHeight = ViewHeight = DisplayHeight = SurfaceHeight = height;
    tDDraw* display = tPort::display;
    if (FullScreen) {
        DesktopDepth = bits;
        bool same = false;
        if (display && display->GetDirectDraw()) {
            DDSURFACEDESC mode{};
            mode.dwSize = sizeof mode;
            // A switch is skipped when DirectDraw reports the requested size and GDI the requested
            // depth. If there is no display or the query fails, same stays false and the mode is
            // set.
            if (display->GetDirectDraw()->GetDisplayMode(&mode) == DD_OK) {
                HDC screen = GetDC(nullptr);
                int desktopBits = GetDeviceCaps(screen, BITSPIXEL);
                ReleaseDC(nullptr, screen);
                same = static_cast<int>(mode.dwWidth) == width && static_cast<int>(mode.dwHeight) == height &&
                       desktopBits == bits;
            }
        }
        if (!same) {
            tPort::SetVideoMode(width, height);
            DisplayReadPixelFormat();
        }
        // Set after DisplayReadPixelFormat, which writes ScreenRect too, and also when no switch
        // was needed.
        ScreenRect = RECT{0, 0, width, height};
        return 1;
    }
    if (!display)
        return 0;
    HWND window = display->GetWindow();
    if (!DisplaySizeWindow(window, width, height))
        return 0;
    // The size was settled above; this second call just takes the window out of the topmost group.
    if (!SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return 0;
    // The window must have its new size before Resize, and the surfaces are read after it so that
    // the globals refer to those the display has now.
    tPort::Resize();
    DisplayReadPixelFormat();
    return 1;
}

int DisplayGetMode(int* width, int* height, int* bits) {
    tDDraw* display = tPort::display;
    if (FullScreen) {
        IDirectDraw* dd = display ? display->GetDirectDraw() : nullptr;
        DDSURFACEDESC mode{};
        mode.dwSize = sizeof mode;
        // Fails before writing, so width, height and bits keep the caller's values.
        if (!dd || dd->GetDisplayMode(&mode) != DD_OK)
            return 0;
        *width = static_cast<int>(mode.dwWidth);
        *height = static_cast<int>(mode.dwHeight);
    } else {
        *width = DisplayWidth;
        *height = DisplayHeight;
    }
    HDC screen = GetDC(nullptr);
    *bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return 1;
}

void DisplayForgetSurfaces() {
    // Keeping null releases what was held. The cast is needed because T cannot be deduced from a
    // bare nullptr.
    Keep(g_BackSurface2D, static_cast<IDirectDrawSurface*>(nullptr));
    Keep(g_PrimarySurface2D, static_cast<IDirectDrawSurface*>(nullptr));
}

int DisplayRelease(int all) {
    // Without a DirectDraw interface nothing is released, surfaces included. After a call with all
    // equal to 1, another therefore answers 0 until DisplayCheckDesktop stores an interface again.
    if (!g_DirectDraw2D)
        return 0;
    DisplayForgetSurfaces();
    if (all == 1)
        Keep(g_DirectDraw2D, static_cast<IDirectDraw*>(nullptr));
    return 1;
}

namespace {
void (*s_presenter)() = nullptr;
}

void SetDisplayPresenter(void (*presenter)()) {
    s_presenter = presenter;
}

void DisplayPresent() {
    // A set presenter replaces the port's presenting entirely, so it works even when the port has
    // no display.
    if (s_presenter) {
        s_presenter();
        return;
    }
    tDDraw* display = tPort::display;
    if (!display)
        return;
    tPrimarySurface* primary = display->GetPrimarySurface();
    tBackSurface* back = display->GetBackSurface();
    if (primary && back)
        primary->Present(back);
}

const char* DDErrorText(HRESULT result) {
    return tDDraw::ResultText(result);
}
