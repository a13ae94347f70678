// game2d's display layer: its own DirectDraw set-up (no render driver), the 640 x 480 x 16 menu display and
// the 320 x 240 x 8 rink display, presenting, the 8-bit palette, and the page routines through which the
// rink view copies its 8-bit pixels into the back buffer at 320 bytes a row. The DirectDraw object and the
// two surfaces are the engine's 2D globals (g_DirectDraw2D, g_PrimarySurface2D, g_BackSurface2D), so that the
// front end's drawing finds them.
#pragma once

#include <cstdint>

#include "shim/ddraw.h"

class Bitmap;

// The first 29 characters of the command line; the words "win", "dbg" and "99" are looked for in it.
constexpr int kCommandLineCopySize = 30;
extern char g_CommandLineCopy[kCommandLineCopySize];
void SetCommandLineCopy(const char* commandLine);
// 1 when `word` appears anywhere in the copy (case-sensitive).
int CommandLineHas(const char* word);

// The shell's flags: the message loop runs the game while g_RunFlag is set; while the window is inactive
// g_DisplaySuspended is 1 (the page routines lock and unlock but write nothing) and g_InactiveRedraw is 1.
extern int g_RunFlag;
extern int g_DisplaySuspended;
extern int g_InactiveRedraw;

namespace Display2D {

constexpr int kRinkWidth = 320;
constexpr int kRinkHeight = 240;
constexpr int kRinkPitch = 320;

// Video-mode ids.
constexpr int kMode320x200 = 19;
constexpr int kMode320x240 = 22;
constexpr int kMode640x480 = 25;
constexpr int kModeOtherHeight = -1;
constexpr int kModeOtherWidth = 999;

struct State {
    int fullScreen = 1;
    int bankSwitched = 0;
    int emulation = 0;
    int blit = 0;
    int width = 640, height = 480, bits = 16;
    POINT windowPos{100, 100};
    int flipChain = 1;
    RECT output{0, 0, 640, 480};
    IDirectDrawClipper* clipper = nullptr;
    IDirectDrawPalette* palette = nullptr;
    int currentModeId = 0;
    int savedModeId = -1;
    Bitmap* currentPage = nullptr;
    Bitmap* otherPage = nullptr;
    // The rink palette as last set (6-bit entries), for the windowed rink view's conversion.
    uint8_t rinkPalette[256][3] = {};
};
extern State g_Display;

// What the start-up's boxes say.
constexpr const char* kDepthText = "Sorry, KTX Frostline(tm)98  must run in 16 bit mode.";
constexpr const char* kDepthCaption = "Error: Desktop must be in 16 bit mode";

int ProbeDisplay();
int CreateDisplay();
int CreateSurfaces();
IDirectDrawSurface* CreateWorkSurface(int width, int height, int systemMemory, int colourKey);
void SetDisplayBits(int bits);
int DisplaySetMode(int width, int height, int bits);
// The mode the display is in: width, height and bits; 0 when it cannot be read.
int ReadDisplayMode(int* width, int* height, int* bits);

int GetVideoModeId();
void SetVideoModeId(int id);
int IsVideoModeId(int id);
int VideoModeReset(int ignored);
int VideoModeRelease();
// Releases the palette, the clipper and the surfaces, with `all` the DirectDraw object too.
int ReleaseDisplay(int all);
int SvgaInit(int ignored);
int SvgaSetMode(int id);
int SvgaSetMenuMode();
void SvgaRestoreMode();
int SvgaRelease();
void EnterRinkMode();

// 256 entries of red, green, blue (0..63) and an ignored fourth byte.
HRESULT PaletteSet(const uint8_t (*entries)[4]);
HRESULT SetRinkPalette(const uint8_t (*entries)[3]);
void WaitVBlank(int end);
void DisplayPresent();
void ClearScreen();

// The page routines, all on the back buffer at 320 bytes a row.
void FillScreen(uint8_t index);
void PageCopyBitmap(Bitmap* page, const Bitmap* bitmap);
void PageDrawBitmap(Bitmap* page, const Bitmap* bitmap, const Bitmap* background);
void PageDrawClipped(Bitmap* page, const Bitmap* bitmap, int sourceX, int row, int length, int rows);
void SaveScreen(Bitmap* bitmap);
void SetPages(Bitmap* first, Bitmap* second);
void FlipPages();
// A 320 x 240 page: a row table of byte offsets into the back buffer.
Bitmap* NewPage();

// The back buffer locked for the rink view: its pixels at 320 bytes a row, or null. A back buffer whose
// rows are not 320 bytes (a 16-bit one, or a padded one) is refused rather than written past.
uint8_t* LockRinkPixels();
void UnlockRinkPixels(uint8_t* pixels);

} // namespace Display2D
