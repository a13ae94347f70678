/*
 * Boils a run down to one figure, the average frame time in 0.1 ms, and has it scored against
 * thresholds read from a file. VideoCheckMain parses the numbers, then either times real frames or
 * scales an estimate, and passes the run to ScoreAndRecommend. The timed path depends on its
 * order: window, surface judge, OpenTestPort, material, quad grid, RunTimedFrames,
 * ShutdownRenderTest. RenderTest carries the driver objects through those steps, while the timer,
 * the display and the judge's retry count are file-wide objects.
 */
#include "videocheck/video_check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/system_probe.h"
#include "shim/cpu.h"
#include "shim/crt.h"
#include "shim/windows.h"

namespace {

constexpr const char* kWindowClass = "VideoCheck";
constexpr const char* kWindowTitle = "Video Board Test v1.0";
// Disabled: the test window takes no input while it is timed.
constexpr DWORD kWindowStyle = 0x08000002;
constexpr int32_t kPortModeWindow = 0;
constexpr int32_t kPortModeSmallScreen = 2; // full screen at 320 x 200
constexpr int32_t kPortModeCustom = 7;      // full screen at any other size
// The driver's MMX renderers are used whenever the processor has MMX.
constexpr bool kMmxRenderersAllowed = true;
constexpr int kEstimateBaseArea = 640 * 480;
constexpr int32_t kMmxOption = GFXI_OPTION_SET_SOFT;
constexpr uint32_t kMaterialKeyed = GFXI_MAT_KEYED;

bool ProcessorHasMmx() {
    return shim::cpu::cpuid_present() && (shim::cpu::cpuid(1).edx & shim::cpu::kFeatureMmx) != 0;
}

// A whole token as a decimal integer.
bool ReadNumber(const char* token, int32_t* value) {
    if (!token)
        return false;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    // Rejects a token without digits ("six"), one with a tail ("640x") and one out of range.
    // ERANGE catches overflow where long has 32 bits, the INT32 comparisons where it has 64.
    if (end == token || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

SurfaceResultJudge s_judge;

int JudgeSurfaceResult(tDDSurface* surface, IDirectDrawSurface* restore, HRESULT result) {
    return s_judge.Judge(surface->display, restore, result);
}

// The objects that live for the whole run: the timer, the display object (with the display layer's
// default error handler) and the judge of its surfaces' results.
tPerfTimer s_timer;
tDDraw s_display;

} // namespace

// ---------------------------------------------------------------------------------------------------------

bool ParseVideoCheckArguments(const char* commandLine, VideoCheckRun* run) {
    // strtok writes terminators into what it scans, so it gets a copy; a null command line becomes
    // an empty one and fails the count below.
    std::string line = commandLine ? commandLine : "";
    int32_t numbers[5];
    int count = 0;
    // Runs of blanks count as one separator. The loop stops after five numbers, so a sixth token
    // is neither read nor checked.
    for (char* token = std::strtok(line.data(), " "); token && count < 5; token = std::strtok(nullptr, " ")) {
        if (!ReadNumber(token, &numbers[count]))
            return false;
        ++count;
    }
    if (count < 4)
        return false;
    if (numbers[2] < 1 || numbers[2] > kMaxTestSide || numbers[3] < 1 || numbers[3] > kMaxTestSide)
        return false;
    run->window = numbers[0];
    run->hardware = numbers[1];
    run->width = numbers[2];
    run->height = numbers[3];
    run->showTest = count == 5 ? numbers[4] : 0;
    return true;
}

void tPerfTimer::Start() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // The number of 0.1 ms units in a tick. At 10,000,000 ticks a second scale is 0.001, so 32,000
    // ticks read as 32, or 3.2 ms. A frequency of 0 makes every time read as 0 instead of dividing
    // by zero.
    scale = frequency.QuadPart > 0 ? 1.0 / (static_cast<double>(frequency.QuadPart) * 0.0001) : 0.0;
}

uint32_t tPerfTimer::Now() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return static_cast<uint32_t>(count.QuadPart);
}

uint32_t tPerfTimer::ToTenthMs(uint32_t ticks) const {
    return static_cast<uint32_t>(static_cast<double>(ticks) * scale);
}

void BuildQuadGrid(QuadGrid* grid, int width, int height) {
    // The integer division comes first, so a width of 1024 counts as 102 a cell, less 1. The
    // pixels taken off each cell add up to a strip left undrawn at the right and bottom.
    const float cw = static_cast<float>(width / kGridSide) - 1.0f;
    const float ch = static_cast<float>(height / kGridSide) - 3.0f;
    for (int c = 0; c < kGridSide; ++c)
        for (int r = 0; r < kGridSide; ++r) {
            // Only the left edge moves by 2; the right edge stays on the cell's border, so
            // neighbours in a row never touch.
            const float left = c * cw + 2, right = (c + 1) * cw, top = r * ch, bottom = (r + 1) * ch;
            const float corners[4][4] = {
                {left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}, {left, bottom, 0, 1}};
            gfxiVertex* quad = grid->quads[r + kGridSide * c];
            for (int i = 0; i < 4; ++i)
                quad[i] = gfxiVertex{corners[i][0], corners[i][1], 1.0f, 1.0f, 0xFFFFFFFFu, 0,
                                     corners[i][2], corners[i][3]};
        }
}

tPortSettings MakeTestPortSettings(HWND window, const VideoCheckRun& run) {
    tPortSettings s{};
    s.window = window;
    if (run.window)
        s.mode = kPortModeWindow;
    else
        s.mode = run.width == 320 && run.height == 200 ? kPortModeSmallScreen : kPortModeCustom;
    s.width = run.width;
    s.height = run.height;
    s.depth = 16;
    s.hardware = run.hardware ? 1 : 0;
    s.userFlag = s.hardware;
    std::snprintf(s.driverPath, sizeof s.driverPath, "%s", run.hardware ? "d3draster.dll" : "softraster.dll");
    return s;
}

bool OpenTestPort(RenderTest* test, tDDraw* display, const tPortSettings& settings, bool mmx) {
    crt_srand(static_cast<unsigned>(crt_time(nullptr)));
    s_timer.Start();

    // Each object is checked before it is used: a driver that cannot be had ends the test, not the
    // program.
    test->library = LoadLibraryA(settings.driverPath);
    // No library gives no create function, and that gives no main object, so the one test below
    // covers all three.
    auto create = test->library
                      ? reinterpret_cast<gfxiCreateFn>(GetProcAddress(test->library, GFXI_CREATE_EXPORT))
                      : nullptr;
    test->mainObject = create ? create() : nullptr;
    if (!test->mainObject)
        return false;
    gfxiInfo* info = nullptr;
    test->mainObject->GetInfo(&info);
    if (info && info->kind == GFXI_KIND_DIRECT3D)
        display->SetDirect3DAware(1);
    if (settings.hardware) {
        OutputDebugStringA("tPort: Attempting hardware - videomem initialization.\n");
        display->SetUseHardware(1);
        display->SetVideoMemory(1);
    } else {
        OutputDebugStringA("tPort: Attempting software - systemmem initialization.\n");
        display->SetUseHardware(0);
        display->SetVideoMemory(0);
    }
    display->SetUserFlag(static_cast<uint32_t>(settings.userFlag));

    display->Init(settings.window);
    if (settings.mode == kPortModeWindow)
        display->SetWindowedMode();
    else
        display->SetVideoMode(settings.width, settings.height, settings.depth);

    if (!test->mainObject->Init(GFXI_INTERFACE_VERSION, display, &test->device) || !test->device) {
        char line[64];
        std::snprintf(line, sizeof line, "videocheck: the render driver refused to start (status %d)\n",
                      test->mainObject->GetStatus());
        OutputDebugStringA(line);
        return false;
    }
    test->context = test->device->NewRenderContext();
    // Borrowed from the display, which is why the shutdown clears this pointer without releasing
    // it.
    test->back = display->GetBackSurface();
    if (!test->context || !test->back)
        return false;
    test->context->SetClearColour(kTestClearColour);
    if (mmx) {
        test->context->DriverOption(kMmxOption, 1);
        test->mmx = true;
    }
    if (!test->sprites.LoadSpriteStore(test->device))
        return false;
    // Done before the frame loop so that its cost stays out of the timings.
    test->sprites.PreloadSpriteCache();
    return true;
}

// Each pass empties the message queue and sets the viewport and clear state before it starts the
// clock, so window handling is not measured. Quitting returns what was timed so far, and the
// average still holds because it divides by the frames actually drawn.
FrameTiming RunTimedFrames(RenderTest* test, tDDraw* display, const tPerfTimer& timer) {
    FrameTiming timing;
    gfxiRenderContext* context = test->context;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return timing;
            if (message.message == WM_MOVE)
                context->SetViewport(0, 0, 1, 1);
            DispatchMessageA(&message);
        }
        context->SetViewport(0, 0, 1, 1);
        context->SetState(GFXI_STATE_CLEAR, 1);
        if (timing.frames >= kTestFrames)
            return timing;

        const uint32_t t0 = tPerfTimer::Now();
        context->BeginFrame();
        context->BeginView();
        context->SetState(GFXI_STATE_SOLID, 1);
        // Each element is one quad's four vertices, visited in index order and so column by
        // column, with the next sprite's texture set for each.
        for (gfxiVertex* quad : test->grid.quads) {
            test->material->SetTexture(test->sprites.NextSpriteTexture());
            test->material->SetFlags(kMaterialKeyed, 1);
            context->DrawScreenQuad(test->material, quad);
        }
        context->EndView();
        context->EndFrame();
        // Presenting falls inside the measured span. Without a primary surface the frame is still
        // timed and counted.
        if (tPrimarySurface* primary = display->GetPrimarySurface())
            primary->Present(test->back);
        // The unsigned subtraction stays right when the 32-bit counter wraps between the readings:
        // 0x00000010 - 0xFFFFFFF0 is 0x20 ticks.
        timing.total += timer.ToTenthMs(tPerfTimer::Now() - t0);
        ++timing.frames;
    }
}

// Also clears up after an OpenTestPort that failed halfway, so each driver object is tested before
// use. The MMX option goes off first, while the context still exists.
void ShutdownRenderTest(RenderTest* test, tDDraw* display) {
    if (test->mmx && test->context)
        test->context->DriverOption(kMmxOption, 0);
    test->mmx = false;
    test->sprites.FreeSpriteAnimations();
    // Every driver object goes back before the library that holds its code is unloaded.
    auto release = [](auto*& object) {
        // The pointer is taken by reference, so clearing it below clears the member of `test`
        // itself.
        if (object)
            object->Release();
        object = nullptr;
    };
    release(test->material);
    release(test->context);
    display->Release();
    test->back = nullptr;
    release(test->device);
    release(test->mainObject);
    if (test->library)
        FreeLibrary(test->library);
    test->library = nullptr;
}

int SurfaceResultJudge::Judge(tDDraw* display, IDirectDrawSurface* restore, HRESULT result) {
    // Tested on entry, before the new result is looked at. From a count of 0, 501 busy results in
    // a row are each answered with a retry; the 502nd call finds 501 > 500 and ends the program,
    // even if its result is DD_OK.
    if (retries > kMaxRetries) {
        OutputDebugStringA("*************************************\n");
        OutputDebugStringA("Nimbo3D (tDDraw): Sanity check failed!\n");
        OutputDebugStringA("*************************************\n");
        display->lastResult = result;
        if (result != DD_OK)
            display->ReportError("tDDSurface::ProcessDDResult failed", result);
        if (end)
            end(kExitDisplayFailure);
        else
            ExitProcess(static_cast<UINT>(kExitDisplayFailure));
        return kDDFailed; // only when `end` returns (tests)
    }
    switch (result) {
    case DD_OK:
        retries = 0;
        return kDDDone;
    case DDERR_NOEXCLUSIVEMODE:
        // Losing exclusive mode is a failure that is not reported to the handler, and it ends the
        // run of retries.
        retries = 0;
        return kDDFailed;
    case DDERR_SURFACEBUSY:
    case DDERR_WASSTILLDRAWING:
        ++retries;
        return kDDRetry;
    case DDERR_SURFACELOST:
        ++retries;
        if (restore)
            restore->Restore();
        return kDDRetry;
    default:
        // The code is stored before the handler is called, and the retry count is left as it
        // stands.
        display->lastResult = result;
        display->ReportError("tDDSurface::ProcessDDResult failed.", result);
        return kDDFailed;
    }
}

LRESULT VideoCheckWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint validates the window's update region. Without it Windows would keep producing
        // WM_PAINT, and the loop that empties the queue in RunTimedFrames would never finish.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateTestWindow(HINSTANCE instance, int width, int height) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = VideoCheckWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  width, height, nullptr, nullptr, instance, nullptr);
    // A process can inherit a lower priority class from the one that started it, which could
    // stretch the frame times.
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return window;
}

int VideoCheckMain(HINSTANCE instance, const char* commandLine) {
    s_timer.Start();
    VideoCheckRun run;
    if (!ParseVideoCheckArguments(commandLine, &run))
        return kExitBadArguments;
    if (run.cpuClass == -1 || run.clockSpeed == -1) {
        uint32_t mhz = 0;
        int32_t cpuClass = 0;
        GetCpuInfo(&mhz, &cpuClass);
        run.clockSpeed = static_cast<int32_t>(mhz);
        run.cpuClass = cpuClass;
    }
    if (run.hardware && run.window)
        OutputDebugStringA("Cannot test HW in window.\n");
    VideoThresholds thresholds;
    if (!ReadVideoThresholds(kThresholdFileName, &thresholds))
        return kExitBadArguments;
    run.mmx = ProcessorHasMmx();

    if (run.showTest) {
        HWND window = CreateTestWindow(instance, run.width, run.height);
        if (!window)
            return kExitDesktopNotHighColour;
        HDC dc = GetDC(window);
        const int depth = GetDeviceCaps(dc, BITSPIXEL);
        ReleaseDC(window, dc);
        if (depth != 16)
            return kExitDesktopNotHighColour;

        // Installed before OpenTestPort sets up the display, so surface results are judged from
        // the start.
        tDDSurface::sResultJudge = JudgeSurfaceResult;
        auto test = std::make_unique<RenderTest>();
        const tPortSettings settings = MakeTestPortSettings(window, run);
        const bool opened = OpenTestPort(test.get(), &s_display, settings, run.mmx && kMmxRenderersAllowed);
        if (opened)
            test->material = test->device->NewMaterial();
        // Covers both a port that did not open and a material that could not be made, as the
        // pointer is null in either case.
        if (!test->material) {
            ShutdownRenderTest(test.get(), &s_display);
            return kExitNoRenderDriver;
        }
        BuildQuadGrid(&test->grid, run.width, run.height);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        const FrameTiming timing = RunTimedFrames(test.get(), &s_display, s_timer);
        // Taken before the shutdown frees the sprites.
        run.cacheHits = test->sprites.Hits();
        run.cacheMisses = test->sprites.Misses();
        ShutdownRenderTest(test.get(), &s_display);
        run.average = timing.Average();
    } else {
        // The 1.5 makes the whole product a double, so large sizes cannot overflow an int and the
        // fraction is cut only at the end. With a base of 100, 640 x 480 gives 150 and 320 x 240
        // gives 37.
        run.average =
            static_cast<uint32_t>(thresholds.videoBase * 1.5 * run.width * run.height / kEstimateBaseArea);
    }
    return static_cast<int>(ScoreAndRecommend(thresholds, run));
}
