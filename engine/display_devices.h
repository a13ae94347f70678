// Display devices, the display state game3d's 2D code shares, and the small DirectDraw surface utilities
// of the front end and the match presentation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shim/ddraw.h"

// The display modes of a device, in enumeration order.
class ModeList {
public:
    struct Node {
        int32_t width, height, bits;
        Node* next;
    };
    ModeList() = default;
    ~ModeList() { Clear(); }
    ModeList(const ModeList&) = delete;
    ModeList& operator=(const ModeList&) = delete;

    void Add(int32_t width, int32_t height, int32_t bits);
    void Clear();
    // Writes "\n" and one "   (%4dx%3d), %2d bpp\n" line per mode into text (at most size bytes, always
    // terminated); with onlyFitting, stops at the first mode wider or taller than the recommended mode.
    // count becomes the number of lines written. Answers 0.
    int Format(char* text, size_t size, int onlyFitting, int32_t fitWidth, int32_t fitHeight);

    Node* head = nullptr;
    Node* tail = nullptr;
    Node* cursor = nullptr;
    int32_t count = 0;
};

struct DisplayDevice {
    DisplayDevice(int index);

    // Chooses the mode of one line of ModeList::Format's text; answers its bits (0 and no change for a line
    // that is not a mode).
    int32_t Parse(const char* line);

    int32_t id;
    GUID driverGuid{};
    int32_t chosenWidth = 640, chosenHeight = 480, chosenBits = 16;
    ModeList modes;
    int32_t recommendedWidth = 800, recommendedHeight = 600;
    uint32_t videoMemory = 0, videoMemoryCopy = 0;
    uint32_t hardware3D = 0;
    uint32_t surfaceCaps = 0;
    uint32_t primaryCaps = 0;
    uint32_t present = 0;
};

extern DisplayDevice g_DisplayDevices[2];

// The display state.
extern int FullScreen;
extern int DesktopDepth;
extern int ScreenWidth, ScreenHeight;
extern int ViewWidth, ViewHeight;
extern int DisplayWidth, DisplayHeight;
extern int SurfaceWidth, SurfaceHeight;
extern RECT ScreenRect;
extern IDirectDraw* g_DirectDraw2D; // the 2D interfaces, each holding a reference
extern IDirectDrawSurface* g_PrimarySurface2D;
extern IDirectDrawSurface* g_BackSurface2D;
extern int g_RedShift, g_GreenShift, g_BlueShift; // of the 16-bit back surface's pixel format
extern int g_RedLoss, g_GreenLoss, g_BlueLoss;
extern int UseHardware;
extern int CurrentDevice;
extern int DriverCount;
extern int Direct3DMode;
extern int HasMmx;
extern uint32_t DeviceSurfaceCaps;
extern uint32_t Device3D;
extern uint32_t g_StartingConfigFlags; // the configuration dialog's starting word

int DisplayDevicesEnumerate();
void SelectDisplayDevice(int index);
int DisplayCheckDesktop();
int DisplayReadPixelFormat();
int DisplaySetMode(int width, int height, int bits);
// Sizes a window, in place, so that its client area is width x height: a window display gets its size before
// its surfaces are made, which then fit it at once.
int DisplaySizeWindow(HWND window, int width, int height);
int DisplayGetMode(int* width, int* height, int* bits);
int DisplayRelease(int all);
// The 2D globals give up their surfaces: a display cannot make its surfaces anew while they are held.
void DisplayForgetSurfaces();
void DisplayPresent();
// A program that drives the display without the render port (game2d) presents its own way: DisplayPresent
// calls `presenter` instead while one is set (null: the port's presenting).
void SetDisplayPresenter(void (*presenter)());
void GetCurrentDisplayMode(int32_t* width, int32_t* height, int32_t* bits);
int ListCurrentDisplayModes(char* text, size_t size, int onlyFitting);
int32_t ParseCurrentDisplayMode(const char* line);
uint16_t RgbToPixel16(int r, int g, int b);
void MaskShift(uint32_t mask, int* loss, int* shift);
const char* DDErrorText(HRESULT result);

// The window procedure's message pump (the program shell's, input/message_pump.h); the surface utilities
// run it while they wait for a lost display to come back.
int PumpMessages();

// --- surface utilities (raw DirectDraw surfaces; no fill or copy writes outside its surface) -------------

struct SurfaceBlitRecord {
    IDirectDrawSurface* destination;
    RECT destinationRect;
    IDirectDrawSurface* source;
    RECT sourceRect;
    int mode; // 0 plain, 1 source colour key; anything else blits nothing
};

IDirectDrawSurface* CreateOffscreenSurface(int width, int height, int memory); // 0 system, 1 video, 2 either
void ReleaseSurface(IDirectDrawSurface* surface);
void SurfaceBlit(const SurfaceBlitRecord& record);
void SurfaceFillBlack(IDirectDrawSurface* surface, const RECT* rect);
void SurfaceFillRect(IDirectDrawSurface* surface, const RECT* rect, int r, int g, int b);
void SurfaceZeroRect(IDirectDrawSurface* surface, const RECT* rect);
void SurfaceCopy(IDirectDrawSurface* destination, POINT point, IDirectDrawSurface* source, const RECT* rect,
                 int mode);
void* SurfaceLock(IDirectDrawSurface* surface, int* pitch);
void SurfaceUnlock(IDirectDrawSurface* surface, void* pixels);
uint32_t SurfaceColourMatch(IDirectDrawSurface* surface, COLORREF colour);
