/*
 * Runs the display object and its surfaces on a simulated DirectDraw machine whose drivers, faults
 * and lost surfaces the tests choose. The fixture resets the machine and the desktop and puts a
 * recording handler in place of the one that exits; its helpers then take the display through
 * flags, Init and a mode call, in that order. The tests judge return values, pixels, counts of
 * DirectDraw calls and the recorded reports. The machine and the report list are shared by the
 * whole program, so each test starts by resetting them.
 */
#include "display/ddraw_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/testing/ddraw_test_window.h"
#include "shim/machine/ddraw.h"

namespace {

using shim::ddraw::Call;

struct Report {
    // A copy, because CheckResult builds its text in a local buffer that is gone once the handler
    // has returned.
    std::string text;
    HRESULT result;
};
// Global because DDErrorHandler is a plain function pointer and has no context argument for a
// fixture.
std::vector<Report> s_reports;

// Returns, unlike DefaultErrorHandler, so the code after a failed call runs on and the tests can
// look at the state it leaves.
void RecordError(tDDraw*, const char* text, HRESULT result) {
    s_reports.push_back({text, result});
}

struct DisplayTest : ::testing::Test {
    tDDraw* display = nullptr;

    // The handler is set before a test can call Init; a failure there would otherwise end the
    // whole test program.
    void SetUp() override {
        shim::ddraw::reset_machine();
        ddtest::ResetDesk();
        s_reports.clear();
        display = new tDDraw();
        display->SetErrorHandler(RecordError);
    }
    void TearDown() override {
        // Deleting the display still releases DirectDraw objects, so the machine they belong to is
        // reset only afterwards.
        delete display;
        shim::ddraw::reset_machine();
    }
    // Both flags go in before Init, which reads the first; the mode call reads both. A failed
    // ASSERT leaves only this helper, and the test itself runs on.
    void open_window(int hardware = 0) {
        display->SetUseHardware(hardware);
        display->SetVideoMemory(hardware);
        display->Init(ddtest::Window());
        ASSERT_EQ(display->SetWindowedMode(), 1);
    }
    void open_full(int hardware, int w = 640, int h = 480) {
        display->SetUseHardware(hardware);
        display->SetVideoMemory(hardware);
        display->Init(ddtest::Window());
        ASSERT_EQ(display->SetVideoMode(w, h, 16), 1);
    }
    // Reads two bytes, so it fits 16-bit surfaces only. The row offset uses the pitch of this
    // lock, as rows may be longer than the width: with a pitch of 1280, pixel (2, 2) lies at byte
    // 2564. Static, so it also serves surfaces of displays other than the fixture's.
    static uint16_t pixel(tDDSurface* s, int x, int y) {
        auto* p = static_cast<uint8_t*>(s->Lock(0));
        EXPECT_NE(p, nullptr);
        uint16_t v = 0;
        if (p)
            std::memcpy(&v, p + y * s->GetPitch() + x * 2, 2);
        s->Unlock();
        return v;
    }
};

// --- the display object ---------------------------------------------------------------------------------

TEST_F(DisplayTest, WindowModeFollowsTheClientArea) {
    open_window();
    EXPECT_TRUE(display->IsReady());
    EXPECT_FALSE(display->IsFullScreen());
    EXPECT_EQ(display->GetWidth(), 640);
    EXPECT_EQ(display->GetHeight(), 480);
    EXPECT_EQ(display->GetDepth(), 16);
    RECT* r = display->GetScreenRect();
    EXPECT_EQ(r->left, 100);
    EXPECT_EQ(r->top, 50);
    EXPECT_EQ(r->right, 100 + 639); // inclusive corners
    EXPECT_EQ(r->bottom, 50 + 479);
    // Counts calls of CreateSurfaces: one mode call so far, and the resize tests start from this
    // number.
    EXPECT_EQ(display->GetSurfaceGeneration(), 1u);
    ASSERT_NE(display->GetPrimarySurface(), nullptr);
    ASSERT_NE(display->GetBackSurface(), nullptr);
    ASSERT_NE(display->clipper, nullptr);
    EXPECT_TRUE(display->clipper->IsValid());
    EXPECT_EQ(display->GetPrimarySurface()->GetKind(), 0);
    EXPECT_EQ(display->GetBackSurface()->GetKind(), 1);
    // A bare wrapper with no DirectDraw surface behind it shows the base class's own answer.
    tDDSurface plain(display);
    EXPECT_EQ(plain.GetKind(), 2);
    EXPECT_EQ(display->GetVideoMemory(), 0); // forced off without hardware
    EXPECT_TRUE(s_reports.empty());

    // Init on a ready object changes nothing.
    IDirectDraw* before = display->GetDirectDraw();
    // The early return matters: past it, Init would set the pointers to the live surfaces to null.
    display->Init(ddtest::Window());
    EXPECT_EQ(display->GetDirectDraw(), before);
    EXPECT_TRUE(display->IsReady());
}

// The enumeration tries the 2D card, releases it and keeps the 3D card behind it, so the position
// in the list does not decide.
TEST_F(DisplayTest, InitPrefersA3DDriverAndFallsBackToThePrimary) {
    shim::ddraw::DriverSpec drivers[3];
    drivers[1].description = "2D card";
    drivers[2].description = "3D card";
    drivers[2].has3d = true;
    shim::ddraw::set_drivers(drivers, 3);
    display->SetUseHardware(1);
    display->Init(ddtest::Window());
    ASSERT_NE(display->GetDirectDraw(), nullptr);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    display->GetDirectDraw()->GetCaps(&caps, nullptr);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    // Release keeps useHardware at 1, so the second Init searches again, finds no 3D driver and
    // falls through to the primary display driver.
    display->Release();

    shim::ddraw::set_drivers(drivers, 2); // no 3D anywhere
    display->Init(ddtest::Window());
    ASSERT_NE(display->GetDirectDraw(), nullptr);
    display->GetDirectDraw()->GetCaps(&caps, nullptr);
    EXPECT_FALSE(caps.dwCaps & DDCAPS_3D);
    EXPECT_TRUE(s_reports.empty());
}

// A chosen GUID is binding: when its driver cannot be created, Init reports once and tries no
// other, although the primary display driver would work.
TEST_F(DisplayTest, InitOnAChosenGuidCreatesThereOrReports) {
    GUID nowhere{0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    display->SetDriverGuid(&nowhere);
    display->Init(ddtest::Window());
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0].text, "Could not create a DirectDraw device");
    EXPECT_EQ(s_reports[0].result, DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(display->GetLastResult(), DDERR_INVALIDDIRECTDRAWGUID);

    display->SetDriverGuid(nullptr); // explicit null: the primary display driver
    // The failed Init left ready at 0, so another one may follow without a Release. The report
    // count stays at 1, which shows that this one succeeded.
    display->Init(ddtest::Window());
    EXPECT_NE(display->GetDirectDraw(), nullptr);
    EXPECT_EQ(s_reports.size(), 1u);
}

// The generation tells whether surfaces were rebuilt: the first Resize finds 640 by 480 unchanged
// and leaves it at 1, the one after the change to 800 by 600 makes it 2.
TEST_F(DisplayTest, ResizeRecreatesOnlyOnAChangedSize) {
    open_window();
    display->Resize();
    EXPECT_EQ(display->GetSurfaceGeneration(), 1u);
    ddtest::SetClientSize(800, 600);
    display->Resize();
    EXPECT_EQ(display->GetSurfaceGeneration(), 2u);
    EXPECT_EQ(display->GetWidth(), 800);
    EXPECT_EQ(display->GetScreenRect()->right, 100 + 799);
    // Asks the surface itself, since the width member alone would not show that a new back surface
    // was made.
    DDSURFACEDESC desc{};
    ASSERT_EQ(display->GetBackSurface()->GetSurfaceDesc(&desc), 1);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_TRUE(display->IsReady());
}

// The two methods say "nothing to do" differently: Resize answers 1 and WindowMoved 0. Size,
// screen rectangle and generation must all stay as the full-screen mode set them.
TEST_F(DisplayTest, WindowEventsDoNothingInTheOtherMode) {
    open_full(0);
    ddtest::SetClientSize(320, 200);
    EXPECT_EQ(display->Resize(), 1);
    EXPECT_EQ(display->WindowMoved(), 0);
    EXPECT_EQ(display->GetSurfaceGeneration(), 1u);
    EXPECT_EQ(display->GetWidth(), 640);
    EXPECT_EQ(display->GetScreenRect()->right, 639);

    tDDraw windowed;
    windowed.SetErrorHandler(RecordError);
    // Init asks for no cooperative level, so it can run while the first object is still exclusive;
    // only the mode call has to wait.
    windowed.Init(ddtest::Window());
    // The first object holds the display exclusively; release it before the second takes the window.
    display->Release();
    ASSERT_EQ(windowed.SetWindowedMode(), 1);
    // Activate answers 1 with or without work, so the call count is what proves that window mode
    // asks for no cooperative level.
    int before = shim::ddraw::call_count(Call::SetCooperativeLevel);
    EXPECT_EQ(windowed.Activate(), 1);
    EXPECT_EQ(shim::ddraw::call_count(Call::SetCooperativeLevel), before);
}

TEST_F(DisplayTest, ActivateRestoresThePrimaryAfterATaskSwitch) {
    open_full(1);
    shim::ddraw::lose_surfaces();
    // Makes sure the loss took effect; without it the check after Activate would pass on a surface
    // that was never lost.
    ASSERT_EQ(display->GetPrimarySurface()->GetSurface()->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(display->Activate(), 1);
    EXPECT_EQ(display->GetPrimarySurface()->GetSurface()->IsLost(), DD_OK);
}

// A task switch loses the primary with the back surface. A frame presented before the display is activated
// again (the front end draws on) brings the primary back itself: flipped in hardware, blitted in software.
TEST_F(DisplayTest, PresentBringsBackAPrimaryLostToATaskSwitch) {
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware ? "flip chain" : "blit");
        // Each round needs a fresh object on a fresh machine, deleted in the same order as in
        // TearDown. The last one stays in the member for TearDown to delete.
        delete display;
        shim::ddraw::reset_machine();
        display = new tDDraw();
        display->SetErrorHandler(RecordError);
        s_reports.clear();
        open_full(hardware);
        shim::ddraw::lose_surfaces();
        // Taken just before Present, so that a higher count afterwards is owed to this frame and
        // not to the setup.
        const int frames = shim::ddraw::presented_frames();
        EXPECT_EQ(display->GetPrimarySurface()->Present(display->GetBackSurface()), 1);
        EXPECT_TRUE(s_reports.empty());
        EXPECT_EQ(display->GetPrimarySurface()->GetSurface()->IsLost(), DD_OK);
        EXPECT_EQ(display->GetBackSurface()->GetSurface()->IsLost(), DD_OK);
        EXPECT_GT(shim::ddraw::presented_frames(), frames);
    }
}

// While another program holds the display the primary cannot be restored: a frame presented then (the game
// draws on behind it) shows nothing and is no failure, in hardware as in software, and the next frame after
// the program is back shows again.
TEST_F(DisplayTest, PresentWhileTheDisplayIsAnotherProgramsIsQuiet) {
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware ? "flip chain" : "blit");
        delete display;
        ddtest::ResetDesk();
        display = new tDDraw();
        display->SetErrorHandler(RecordError);
        s_reports.clear();
        const HWND window = ddtest::Window();
        // The window has to be shown and in front before the display is opened, so that minimising
        // it really takes the display away; the lost primary asserted below confirms that.
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        open_full(hardware);
        ShowWindow(window, SW_MINIMIZE);
        ASSERT_EQ(display->GetPrimarySurface()->GetSurface()->IsLost(), DDERR_SURFACELOST);
        // The answer is 1 although nothing can be shown: the caller is not meant to treat this
        // frame as an error.
        EXPECT_EQ(display->GetPrimarySurface()->Present(display->GetBackSurface()), 1);
        EXPECT_TRUE(s_reports.empty());

        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        // Takes exclusive mode back and restores the primary. The frame count is read only after
        // this, so the increase comes from Present.
        EXPECT_EQ(display->Activate(), 1);
        const int frames = shim::ddraw::presented_frames();
        EXPECT_EQ(display->GetPrimarySurface()->Present(display->GetBackSurface()), 1);
        EXPECT_GT(shim::ddraw::presented_frames(), frames);
        EXPECT_TRUE(s_reports.empty());
    }
}

// SetVideoMode answers 1 even for a refused mode, because the recording handler returns and the
// method goes on. The failure shows only in the reports, of which the first is the one about the
// mode.
TEST_F(DisplayTest, VideoModeTracesAndReportsABadMode) {
    display->Init(ddtest::Window());
    // The trace is read from stderr while this variable is set. It belongs to the whole process,
    // so it is removed again before other tests run.
    setenv("SHIM_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(display->SetVideoMode(333, 222, 16), 1);
    std::string trace = ::testing::internal::GetCapturedStderr();
    unsetenv("SHIM_DEBUG");
    EXPECT_NE(trace.find("tDDraw (Nimbo3D): SetVideoMode(333, 222, 16)\n"), std::string::npos);
    ASSERT_FALSE(s_reports.empty());
    EXPECT_EQ(s_reports[0].text, "SetVideoMode() failed");
    EXPECT_EQ(s_reports[0].result, DDERR_INVALIDMODE);
}

// The same fill from 0 to 9 is made on both kinds of driver. With extension 1 it covers ten
// pixels, so (9, 9) is set and (10, 10) is not; with extension 0 it covers nine, so (8, 8) is the
// last one set.
TEST_F(DisplayTest, FillEdgeProbe) {
    struct Case {
        bool rejectsEdge;
        int extension;
        int filledSide;
    };
    for (Case c : {Case{false, 1, 10}, Case{true, 0, 9}}) {
        SCOPED_TRACE(c.rejectsEdge);
        shim::ddraw::DriverSpec spec;
        spec.fillRejectsEdge = c.rejectsEdge;
        shim::ddraw::set_drivers(&spec, 1);
        tDDraw d;
        d.SetErrorHandler(RecordError);
        d.Init(ddtest::Window());
        ASSERT_EQ(d.SetWindowedMode(), 1);
        // The extensions are static and outlive each display, so the second round also shows that
        // a new probe overwrites the old values.
        EXPECT_EQ(tDDSurface::sFillEdgeRight, c.extension);
        EXPECT_EQ(tDDSurface::sFillEdgeBottom, c.extension);
        tDDSurface* back = d.GetBackSurface();
        ASSERT_EQ(back->FillRect(0, 0, 9, 9, 0x1234), 1);
        EXPECT_EQ(pixel(back, c.filledSide - 1, c.filledSide - 1), 0x1234);
        EXPECT_EQ(pixel(back, c.filledSide, c.filledSide), 0);
    }
    EXPECT_TRUE(s_reports.empty());
}

// Needs no Init, as the texts do not depend on a device. Codes without a text of their own, such
// as DDERR_CANTLOCKSURFACE, share the answer given to an unknown number.
TEST_F(DisplayTest, ErrorTexts) {
    EXPECT_STREQ(display->ErrorText(DD_OK), "No error.");
    EXPECT_STREQ(display->ErrorText(DDERR_OUTOFVIDEOMEMORY), display->ErrorText(DDERR_OUTOFMEMORY));
    EXPECT_STREQ(display->ErrorText(DDERR_INVALIDRECT), "Rectangle provided was invalid.");
    EXPECT_STREQ(display->ErrorText(DDERR_SURFACELOST),
                 "Access to this surface is being refused because the surface memory is gone. The "
                 "DirectDrawSurface object representing this surface should have Restore called on it.");
    EXPECT_STREQ(display->ErrorText(DDERR_UNSUPPORTED), "Action not supported.");
    EXPECT_STREQ(display->ErrorText(DDERR_GENERIC), "Generic failure.");
    EXPECT_STREQ(display->ErrorText(0x12345), "Unrecognized error value.");
    EXPECT_STREQ(display->ErrorText(DDERR_CANTLOCKSURFACE), "Unrecognized error value.");
}

TEST_F(DisplayTest, CheckResultJoinsPartsWithinItsBuffer) {
    display->lastResult = DD_OK;
    EXPECT_EQ(display->CheckResult("never", "shown"), 1);
    EXPECT_TRUE(s_reports.empty());
    display->lastResult = DDERR_GENERIC;
    // The buffer holds 255 characters and the end mark. After "a" and "b" there is room for 253 of
    // the 300, and the last part "c" no longer fits.
    std::string longPart(300, 'x');
    EXPECT_EQ(display->CheckResult("a", "b", longPart.c_str(), "c"), 0);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0].text.size(), 255u);
    EXPECT_EQ(s_reports[0].text.substr(0, 3), "abx");
    EXPECT_EQ(s_reports[0].result, DDERR_GENERIC);
}

// The block runs in a child process, so the exit does not end the test program, and the pattern is
// matched against the child's stderr. This object keeps the default handler; lastResult is set by
// hand because the handler takes its second line from there.
TEST_F(DisplayTest, DefaultHandlerShowsTheBoxAndEndsWithOne) {
    EXPECT_EXIT(
        {
            tDDraw d;
            d.Init(ddtest::Window());
            d.lastResult = DDERR_INVALIDMODE;
            d.ReportError("SetVideoMode() failed", DDERR_INVALIDMODE);
        },
        ::testing::ExitedWithCode(1),
        "MessageBox \\[DirectDraw Error\\]: tDDraw: SetVideoMode\\(\\) failed\r\nDirectDraw does not support "
        "the "
        "requested mode.");
}

TEST_F(DisplayTest, OffscreenSurfacesAndTheirLocks) {
    open_window();
    IDirectDrawSurface* s = display->NewOffscreenSurface(32, 16);
    ASSERT_NE(s, nullptr);
    // Preset to 1, so that the 0 checked below must have come from the surface.
    DDCOLORKEY key{1, 1};
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    void* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(display->LockSurface(s, &pixels, &pitch), 1);
    EXPECT_NE(pixels, nullptr);
    // 32 pixels of two bytes make 64; the pitch may be larger.
    EXPECT_GE(pitch, 64);
    // Locked twice: the second lock fails, and says so.
    void* again = reinterpret_cast<void*>(1);
    // The pointer starts out non-null to show that a failed lock overwrites it with null.
    EXPECT_EQ(display->LockSurface(s, &again, &pitch), 0);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(display->UnlockSurface(s), 1);
    // The surface belongs to the caller of NewOffscreenSurface, and the display does not release
    // it.
    s->Release();
}

// --- surfaces --------------------------------------------------------------------------------------------

TEST_F(DisplayTest, ChannelShiftsAndPacking) {
    open_window();
    tDDSurface* back = display->GetBackSurface();
    uint8_t rr, gr, br, rl, gl, bl;
    back->GetShifts(&rr, &gr, &br, &rl, &gl, &bl);
    // Full green tells the two 16-bit layouts apart: five bits give 0x03E0, six give 0x07E0. The
    // right shift is 8 less the channel's bits, the left shift its position, so six-bit green
    // packs as 255 >> 2 = 63 and 63 << 5 = 0x07E0.
    bool is555 = back->PackRGB(0, 255, 0) == 0x03E0;
    if (is555) {
        EXPECT_EQ((std::vector<int>{rr, gr, br, rl, gl, bl}), (std::vector<int>{3, 3, 3, 10, 5, 0}));
        EXPECT_EQ(back->PackRGB(255, 255, 255), 0x7FFFu);
    } else {
        EXPECT_EQ((std::vector<int>{rr, gr, br, rl, gl, bl}), (std::vector<int>{3, 2, 3, 11, 5, 0}));
        EXPECT_EQ(back->PackRGB(255, 255, 255), 0xFFFFu);
        EXPECT_EQ(back->PackRGB(0, 255, 0), 0x07E0u);
    }
    EXPECT_EQ(back->PackRGBA(255, 0, 0, 77), back->PackRGB(255, 0, 0));
    int rLost, s_lost, bLost;
    uint8_t rShift, s_shift, bShift;
    back->GetChannelInfo(&rLost, &s_lost, &bLost, &rShift, &s_shift, &bShift);
    EXPECT_EQ(s_lost, is555 ? 3 : 2);
    EXPECT_EQ(rShift, is555 ? 10 : 11);

    ASSERT_EQ(back->FillRGB(255, 255, 255), 1);
    EXPECT_EQ(pixel(back, 639, 479), back->PackRGB(255, 255, 255));
    // Inclusive corners: 1 to 2 is a square of two by two pixels, so (2, 2) is red and (3, 3)
    // keeps the white of the fill before.
    ASSERT_EQ(back->FillRectRGB(1, 1, 2, 2, 255, 0, 0), 1);
    EXPECT_EQ(pixel(back, 2, 2), back->PackRGB(255, 0, 0));
    EXPECT_EQ(pixel(back, 3, 3), back->PackRGB(255, 255, 255));
}

TEST_F(DisplayTest, ChannelInfoIsZeroOutsideSixteenBits) {
    // Set before the window is opened, as SetWindowedMode takes the depth from the desktop. The
    // variables start at 9, so a zero sum means that all six were written.
    ddtest::SetDesktop(1024, 768, 8);
    open_window();
    int rLost = 9, s_lost = 9, bLost = 9;
    uint8_t rShift = 9, s_shift = 9, bShift = 9;
    display->GetBackSurface()->GetChannelInfo(&rLost, &s_lost, &bLost, &rShift, &s_shift, &bShift);
    EXPECT_EQ(rLost + s_lost + bLost + rShift + s_shift + bShift, 0);
}

TEST_F(DisplayTest, PresentBlitsTheWholeFrameInAWindow) {
    open_window();
    tBackSurface* back = display->GetBackSurface();
    back->FillRGB(0, 0, 255);
    // Equal corners still fill one pixel, as both are inclusive. It marks the place that is lost
    // first if a rectangle is cut one short on the way to the window.
    back->FillRectRGB(639, 479, 639, 479, 255, 0, 0); // the last pixel, bottom right
    int flips = shim::ddraw::call_count(Call::Flip);
    ASSERT_EQ(display->GetPrimarySurface()->Present(back), 1);
    EXPECT_EQ(shim::ddraw::call_count(Call::Flip), flips);
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(shown[0], 0x0000FFu);
    EXPECT_EQ(shown[640 * 480 - 1], 0xFF0000u); // the last row and column reach the window

    // Moving the window changes the destination only; the frame follows it.
    ddtest::MoveClient(200, 50);
    // Only the position is worked out anew; the source still runs from 0 to 639, so the two
    // rectangles now differ.
    display->WindowMoved();
    tSurfaceRects* rects = display->GetPrimarySurface()->GetRects();
    EXPECT_EQ(rects->destination.left, 200);
    EXPECT_EQ(rects->source.left, 0);
    EXPECT_EQ(rects->source.right, 639);
    EXPECT_EQ(display->GetPrimarySurface()->rectsDiffer, 1u);
}

// A back surface attached to the primary is shown by one flip; one that stands alone is copied by
// one blit and no flip.
TEST_F(DisplayTest, PresentFlipsAHardwareChainAndBlitsWithoutOne) {
    open_full(1);
    tPrimarySurface* primary = display->GetPrimarySurface();
    EXPECT_EQ(display->GetBackSurface()->attached, 1u);
    EXPECT_EQ(display->GetUseHardware(), 1);
    display->GetBackSurface()->FillRGB(0, 255, 0);
    int flips = shim::ddraw::call_count(Call::Flip);
    ASSERT_EQ(primary->Present(display->GetBackSurface()), 1);
    EXPECT_EQ(shim::ddraw::call_count(Call::Flip), flips + 1);
    int w = 0, h = 0;
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[0], 0x00FF00u);
    // Gives up exclusive mode, which the second object needs for its own SetVideoMode.
    display->Release();

    // Left at useHardware 0, so CreateSurfaces also forces video memory off, whatever its default.
    tDDraw soft;
    soft.SetErrorHandler(RecordError);
    soft.Init(ddtest::Window());
    ASSERT_EQ(soft.SetVideoMode(640, 480, 16), 1);
    EXPECT_EQ(soft.GetBackSurface()->attached, 0u);
    soft.GetBackSurface()->FillRGB(255, 0, 0);
    flips = shim::ddraw::call_count(Call::Flip);
    // Read after FillRGB, which blits too, so the one extra blit belongs to Present.
    int blits = shim::ddraw::call_count(Call::Blt);
    ASSERT_EQ(soft.GetPrimarySurface()->Present(soft.GetBackSurface()), 1);
    EXPECT_EQ(shim::ddraw::call_count(Call::Flip), flips);
    EXPECT_EQ(shim::ddraw::call_count(Call::Blt), blits + 1);
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[640 * 480 - 1], 0xFF0000u);
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(DisplayTest, BackSurfaceInSystemMemoryTurnsHardwareOff) {
    // The flags differ here, which open_window cannot do, as it gives both the same value.
    display->SetUseHardware(1);
    display->SetVideoMemory(0);
    display->Init(ddtest::Window());
    ASSERT_EQ(display->SetWindowedMode(), 1);
    EXPECT_EQ(display->GetUseHardware(), 0);

    // Too little video memory for the back surface ends in the failure report, not in a crash.
    shim::ddraw::DriverSpec tiny;
    tiny.videoMemory = 1000;
    shim::ddraw::set_drivers(&tiny, 1);
    tDDraw d;
    d.SetErrorHandler(RecordError);
    d.SetUseHardware(1);
    d.SetVideoMemory(1);
    d.Init(ddtest::Window());
    // The mode call still answers 1. The back surface's wrapper exists but is not valid, so
    // callers may use the pointer and get null from Lock.
    EXPECT_EQ(d.SetWindowedMode(), 1);
    ASSERT_FALSE(s_reports.empty());
    EXPECT_EQ(s_reports.back().text, "tBackSurface::Create back surface failed");
    EXPECT_FALSE(d.GetBackSurface()->IsValid());
    EXPECT_EQ(d.GetBackSurface()->Lock(0), nullptr);
}

TEST_F(DisplayTest, ProcessDDResultRetriesRestoresAndGivesUp) {
    open_window();
    tBackSurface* back = display->GetBackSurface();
    tDDSurface source(display);
    // Filled in by hand, so the test owns this surface; it releases it and clears the member at
    // the end, before the wrapper is destroyed.
    source.surface = display->NewOffscreenSurface(640, 480);
    RECT r{0, 0, 8, 8};

    // Busy twice, then done: three calls, success.
    int before = shim::ddraw::call_count(Call::Blt);
    shim::ddraw::inject_fault(Call::Blt, DDERR_SURFACEBUSY, 2);
    EXPECT_EQ(back->BlitFrom(&source, &r, &r), 1);
    EXPECT_EQ(shim::ddraw::call_count(Call::Blt), before + 3);

    // Lost: restored and repeated.
    shim::ddraw::lose_surfaces();
    // The loss hits the source as well. It is restored here so that only the target is left for
    // BlitFrom to bring back.
    source.surface->Restore();
    EXPECT_EQ(back->BlitFrom(&source, &r, &r), 1);
    EXPECT_EQ(back->surface->IsLost(), DD_OK);

    // Another program holds the display: quietly nothing.
    shim::ddraw::inject_fault(Call::Blt, DDERR_NOEXCLUSIVEMODE, 1);
    EXPECT_EQ(back->BlitFrom(&source, &r, &r), 0);
    EXPECT_TRUE(s_reports.empty());
    // So too a lost surface the system will not give back while the display is another program's.
    for (HRESULT refused : {DDERR_WRONGMODE, DDERR_NOEXCLUSIVEMODE}) {
        // Two faults work together: the blit says the surface is lost, then the attempt to restore
        // it is refused. The answer is 0 with no report, and the blit is not reported as a
        // failure.
        shim::ddraw::inject_fault(Call::Blt, DDERR_SURFACELOST, 1);
        shim::ddraw::inject_fault(Call::Restore, refused, 1);
        EXPECT_EQ(back->BlitFrom(&source, &r, &r), 0);
        EXPECT_TRUE(s_reports.empty());
    }

    // Any other result is reported.
    shim::ddraw::inject_fault(Call::Blt, DDERR_INVALIDPARAMS, 1);
    EXPECT_EQ(back->Clear(0), 0);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0].text, "tDDSurface::ProcessDDResult failed.");
    EXPECT_EQ(display->GetLastResult(), DDERR_INVALIDPARAMS);

    // A surface that never comes back ends in the failure path instead of a hang.
    shim::ddraw::inject_fault(Call::Blt, DDERR_SURFACELOST, -1);
    // The count of -1 keeps the fault in place for every blit, so this returns only because the
    // retries are limited.
    EXPECT_EQ(back->FillRect(0, 0, 3, 3, 1), 0);
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_EQ(s_reports[1].result, DDERR_SURFACELOST);
    shim::ddraw::inject_fault(Call::Flip, DD_OK, 0);
    shim::ddraw::inject_fault(Call::Blt, DDERR_WASSTILLDRAWING, -1);
    // Present answers 1 although its blit never gets through; the third report is the only sign of
    // it.
    EXPECT_EQ(display->GetPrimarySurface()->Present(back), 1);
    EXPECT_EQ(s_reports.size(), 3u);
    shim::ddraw::inject_fault(Call::Blt, DD_OK, 0);

    // A failed lock gives no pointer.
    shim::ddraw::inject_fault(Call::Lock, DDERR_SURFACEBUSY, 1);
    // A single busy result is enough for null, so Lock does not try again by itself.
    EXPECT_EQ(back->Lock(0), nullptr);
    source.surface->Release();
    source.surface = nullptr;
}

TEST_F(DisplayTest, ReleaseOrderAndRepeat) {
    open_window();
    display->Release();
    EXPECT_FALSE(display->IsReady());
    EXPECT_EQ(display->GetDirectDraw(), nullptr);
    EXPECT_EQ(display->GetBackSurface(), nullptr);
    display->Release(); // again: nothing left to release
    // Without a DirectDraw object the mode call stops at its first check. TearDown then deletes
    // the released display, which runs Release a third time.
    EXPECT_EQ(display->SetWindowedMode(), 0);
}

} // namespace
