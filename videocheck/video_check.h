// videocheck: measures the processor and the video board and recommends game3d's detail settings.
//
// Command line: Window Hardware Width Height [ShowTest], decimal. With ShowTest it opens a window, loads a
// render driver (d3draster with Hardware, else softraster) from the current directory and times 100 frames
// of 100 textured sprite quads; without it the frame time is estimated from the threshold file. The
// recommendation mask is the exit code.
#pragma once

#include <cstdint>

#include "display/ddraw_display.h"
#include "engine/render_port.h"
#include "render/gfxi.h"
#include "videocheck/recommendation.h"
#include "videocheck/sprite_store.h"

// Exit codes besides the mask. A mask always holds one sound level, so none of these reads as one.
constexpr int kExitBadArguments = -2; // a number missing or unreadable, or no threshold file
constexpr int kExitDesktopNotHighColour = 0;
constexpr int kExitNoRenderDriver = -3;  // the driver could not be loaded or started
constexpr int kExitDisplayFailure = -10; // the surfaces stayed busy or lost

constexpr int kTestFrames = 100;
constexpr int kGridSide = 10;
constexpr int kTestQuads = kGridSide * kGridSide;
constexpr int kMaxTestSide = 4096; // a width or height beyond this is not a display's
constexpr uint32_t kTestClearColour = 0xC8D8E8;

// Reads the numbers into the run; false when one of the first four is missing, any is not a number, or the
// size is not one a display has.
bool ParseVideoCheckArguments(const char* commandLine, VideoCheckRun* run);

// The frame clock, in 0.1 ms units.
class tPerfTimer {
public:
    void Start();          // takes the counter's frequency
    static uint32_t Now(); // the low 32 bits of the performance counter
    uint32_t ToTenthMs(uint32_t ticks) const;

private:
    double scale = 0.0;
};

struct QuadGrid {
    gfxiVertex quads[kTestQuads][4];
};
// Quad r + 10 c covers column c, row r of a 10 x 10 grid over width x height, its left 2 pixels left out.
void BuildQuadGrid(QuadGrid* grid, int width, int height);

// The render objects of the timed test.
struct RenderTest {
    HMODULE library = nullptr;
    gfxiMain* mainObject = nullptr;
    gfxiDevice* device = nullptr;
    gfxiRenderContext* context = nullptr;
    gfxiMat* material = nullptr;
    tDDSurface* back = nullptr;
    bool mmx = false; // the driver's MMX renderers were switched on
    SpriteStore sprites;
    QuadGrid grid{};
};

// The port settings of the test: a window (mode 0) or full screen (2 for 320 x 200, 7 for any other size)
// at 16 bits, the hardware flags and the driver's file name.
tPortSettings MakeTestPortSettings(HWND window, const VideoCheckRun& run);

// Loads the driver, sets up the display and the driver objects, and decodes the sprites. False when the
// driver or one of its objects could not be had (what was made stays in `test` for the shutdown).
bool OpenTestPort(RenderTest* test, tDDraw* display, const tPortSettings& settings, bool mmx);

struct FrameTiming {
    uint32_t frames = 0;
    uint32_t total = 0; // 0.1 ms
    // The average frame time, 0 when no frame was timed (the score then leaves the board out).
    uint32_t Average() const { return frames ? total / frames : 0; }
};

// Draws and times the test frames until kTestFrames are timed or the program is asked to quit.
FrameTiming RunTimedFrames(RenderTest* test, tDDraw* display, const tPerfTimer& timer);

// Gives back everything OpenTestPort made, the driver library last.
void ShutdownRenderTest(RenderTest* test, tDDraw* display);

// videocheck's judgement of its surfaces' DirectDraw results: the display layer's, with a count of the
// retries in a row kept across calls. Past 500 the display is taken to be gone for good: the error handler
// hears of it (unless the result is a success) and the program ends with kExitDisplayFailure.
struct SurfaceResultJudge {
    static constexpr int kMaxRetries = 500;
    int Judge(tDDraw* display, IDirectDrawSurface* restore, HRESULT result);

    int retries = 0;
    void (*end)(int code) = nullptr; // ends the program; null: ExitProcess
};

HWND CreateTestWindow(HINSTANCE instance, int width, int height);
LRESULT VideoCheckWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The whole run: what WinMain returns.
int VideoCheckMain(HINSTANCE instance, const char* commandLine);
