#include "engine/render_port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/testing/ddraw_test_window.h"
#include "engine/camera.h"
#include "engine/fatal_check.h"
#include "engine/matrix.h"
#include "engine/prim2d.h"
#include "shim/machine/ddraw.h"
#include "shim/winbase.h"

namespace {

// Shared by the fatal box and the display's error handler, so an empty list means neither of them
// reported anything.
std::vector<std::string> s_boxes;
std::vector<std::string> s_debug;
bool RecordBox(const char* text) {
    s_boxes.push_back(text);
    return true; // the user chose OK: start-up goes on
}
void RecordDebug(const char* text) {
    s_debug.push_back(text);
}
// Takes the place of the fatal exit, so that a failed check returns into Open and the test can
// look at its result.
void NoExit(int) {}

using ResetFn = void (*)(uint32_t, uint32_t, int32_t, int32_t, int32_t);
using LogFn = const char* (*)();

// Holds the driver's two exported functions and a set of settings for a 640x480 window in mode 0,
// which tests adjust before opening the port.
struct PortTest : ::testing::Test {
    LogFn log = nullptr;
    ResetFn reset = nullptr;
    tPortSettings settings{};

    void SetUp() override {
        shim::ddraw::reset_machine();
        ddtest::ResetDesk();
        s_boxes.clear();
        s_debug.clear();
        SetFatalBox(RecordBox);
        SetDebugOutput(RecordDebug);
        SetFatalExit(NoExit);
        // Must come before the error handler is installed: the handler belongs to the display
        // object, so tests that reset the port again also install it again.
        tPort::ResetForTests();
        tPort::display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { s_boxes.push_back(text); });
        // The same path goes into the settings below, so Open gets the module already loaded here
        // and its calls land in the log that these two functions read and clear.
        HMODULE fake = LoadLibraryA(FAKE_DRIVER_PATH);
        ASSERT_NE(fake, nullptr);
        log = reinterpret_cast<LogFn>(GetProcAddress(fake, "fakeDriverLog"));
        reset = reinterpret_cast<ResetFn>(GetProcAddress(fake, "fakeDriverReset"));
        ASSERT_NE(log, nullptr);
        // The arguments are the driver kind, its capability bits, the answer Init gives, the
        // status it reports, and whether making a render context fails.
        reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
        settings.window = ddtest::Window();
        settings.mode = 0;
        settings.width = 640;
        settings.height = 480;
        settings.depth = 16;
        std::snprintf(settings.driverPath, sizeof settings.driverPath, "%s", FAKE_DRIVER_PATH);
    }
    void TearDown() override {
        // Runs while the recorders are still installed, so a message raised during the reset is
        // recorded and no real box opens.
        tPort::ResetForTests();
        SetFatalBox(nullptr);
        SetDebugOutput(nullptr);
        SetFatalExit(nullptr);
    }
    // Copies the log into a string, so a saved result stays the same while the driver goes on
    // logging.
    std::string calls() const { return log(); }
    // The added newline ties the match to the end of a line: "SetState 0x2 1" does not match
    // "SetState 0x2 10". The start is not tied, so the tail of a longer line matches too.
    bool logged(const std::string& line) const { return calls().find(line + "\n") != std::string::npos; }
    // A line that is absent gives npos, the largest size_t, which compares as later than any line
    // found.
    size_t where(const std::string& line) const { return calls().find(line + "\n"); }
    // Lighting has to be on before lights are added, since AddLight answers -1 while it is off. A
    // failed assertion here returns from this helper only, not from the test that called it.
    void open_with_lighting() {
        ASSERT_EQ(tPort::Open(&settings), 1);
        tPort::SetRenderState(3, 1);
    }
};

TEST_F(PortTest, OpensASoftwareWindow) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    EXPECT_EQ(tPort::opened, 1u);
    EXPECT_TRUE(logged("Init 6 640x480 user 0 back 1"));
    // The driver is asked about itself before it is initialised, because its kind and capabilities
    // decide how the display is set up.
    EXPECT_LT(where("GetInfo"), where("Init 6 640x480 user 0 back 1"));
    EXPECT_TRUE(logged("NewRenderContext"));
    EXPECT_TRUE(logged("SetClearColour 0x0"));
    EXPECT_TRUE(logged("SetState 0x2000 1"));
    EXPECT_TRUE(logged("SetState 0x4000 0"));
    EXPECT_EQ(tPort::display->GetUseHardware(), 0);
    EXPECT_EQ(tPort::GetBackSurface(), tPort::display->GetBackSurface());
    ASSERT_GE(s_debug.size(), 2u);
    EXPECT_EQ(s_debug[0], "tPort: GFXI v6.2\n");
    EXPECT_EQ(s_debug[1], "tPort: Attempting software - systemmem initialization.\n");
    EXPECT_TRUE(s_boxes.empty());

    // Compared as a difference, so frames presented earlier do not matter.
    int frames = shim::ddraw::presented_frames();
    tPort::BeginFrame();
    tPort::EndFrame();
    EXPECT_TRUE(logged("BeginFrame"));
    EXPECT_EQ(shim::ddraw::presented_frames(), frames + 1);
}

TEST_F(PortTest, DriverKindAndCapsChooseTheDisplay) {
    reset(GFXI_KIND_DIRECT3D, GFXI_CAP_VIDEO_MEMORY, 1, GFXI_STATUS_OK, 0);
    settings.mode = 6;
    // Any non-zero flag is reduced to 1: the 5 given here reaches both the display and the
    // driver's Init as 1.
    settings.userFlag = 5;
    ASSERT_EQ(tPort::Open(&settings), 1);
    EXPECT_EQ(s_debug[1], "tPort: Attempting hardware - videomem initialization.\n");
    EXPECT_TRUE(tPort::display->IsDirect3DAware());
    EXPECT_TRUE(tPort::display->IsFullScreen());
    EXPECT_EQ(tPort::display->GetUserFlag(), 1u);
    DDSURFACEDESC desc{};
    ASSERT_EQ(tPort::GetBackSurface()->GetSurfaceDesc(&desc), 1);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE); // made Direct3D-capable before the mode was set
    EXPECT_TRUE(logged("Init 6 640x480 user 1 back 1"));
}

TEST_F(PortTest, ModeIndexTable) {
    settings.mode = 7;
    settings.width = 320;
    settings.height = 240;
    ASSERT_EQ(tPort::Open(&settings), 1);
    EXPECT_EQ(tPort::display->GetWidth(), 320);
    EXPECT_EQ(tPort::display->GetHeight(), 240);
    // Opening a second time needs a fresh port, a new error handler and an empty driver log.
    tPort::ResetForTests();
    tPort::display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { s_boxes.push_back(text); });
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);

    // One past the last valid mode. Open gives up after the DirectDraw object exists but before
    // the driver's Init is called.
    settings.mode = 8;
    EXPECT_EQ(tPort::Open(&settings), 0);
    EXPECT_NE(tPort::display->GetDirectDraw(), nullptr); // after Init
    EXPECT_FALSE(tPort::display->IsReady());
    EXPECT_FALSE(logged("Init 6 640x480 user 0 back 1"));
}

TEST_F(PortTest, FailedChecksStopTheOpening) {
    // Each row makes one step of Open fail and names the single message expected. A null path
    // keeps the working driver; mode 5 is 640x480 at 8 bits, which is refused.
    struct Case {
        const char* name;
        uint32_t initAnswer;
        int32_t status;
        int32_t noContext;
        int mode;
        const char* path;
        const char* box;
    };
    const Case cases[] = {
        {"no library", 1, GFXI_STATUS_OK, 0, 0, "/nowhere/missing", "Can't load GFXI library"},
        {"wrong version", 0, GFXI_STATUS_WRONG_VERSION, 0, 0, nullptr,
         "Cannot initialize GFXI library due to an incorrect version"},
        {"init fails", 0, GFXI_STATUS_OK, 0, 0, nullptr, "Cannot initialize GFXI library, unknown error."},
        {"no context", 1, GFXI_STATUS_OK, 1, 0, nullptr, "NewRenderContext() failed"},
        {"8-bit mode", 1, GFXI_STATUS_OK, 0, 5, nullptr, "Nimbo3D requires a 16 bit display mode!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tPort::ResetForTests();
        tPort::display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { s_boxes.push_back(text); });
        reset(GFXI_KIND_SOFTWARE, 0, static_cast<int32_t>(c.initAnswer), c.status, c.noContext);
        s_boxes.clear();
        // A copy, so one row's mode and path do not carry into the next.
        tPortSettings s = settings;
        s.mode = c.mode;
        if (c.path)
            std::snprintf(s.driverPath, sizeof s.driverPath, "%s", c.path);
        EXPECT_EQ(tPort::Open(&s), 0);
        ASSERT_EQ(s_boxes.size(), 1u);
        EXPECT_EQ(s_boxes[0], c.box);
        EXPECT_EQ(tPort::opened, 0u);
        // Nothing that follows reaches a missing object.
        tPort::BeginFrame();
        tPort::SetRenderState(3, 1);
        tPort::Resize();
        tPort::SetVideoMode(640, 480);
    }
}

TEST_F(PortTest, RenderStateTable) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    // Clears the states that Open itself sent, so a match below comes from the calls under test.
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
    struct Case {
        int n;
        const char* line;
    };
    // Pairs each state number with the driver bit it must set; for example, number 10 becomes 0x1
    // and number 0 becomes 0x2.
    for (Case c :
         {Case{0, "SetState 0x2 1"}, Case{1, "SetState 0x8 1"}, Case{2, "SetState 0x10 1"},
          Case{4, "SetState 0x20 1"}, Case{8, "SetState 0x1000 1"}, Case{10, "SetState 0x1 1"},
          Case{12, "SetState 0x40000 1"}, Case{13, "SetState 0x20000 1"}, Case{17, "SetState 0x80000 1"},
          Case{20, "SetState 0x400000 1"}, Case{21, "SetState 0x1000000 1"}}) {
        tPort::SetRenderState(c.n, 1);
        EXPECT_TRUE(logged(c.line)) << c.n;
    }
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
    // Number 11 does nothing, and 22 and -1 lie outside the range; none of them may reach the
    // driver.
    tPort::SetRenderState(11, 1);
    tPort::SetRenderState(22, 1);
    tPort::SetRenderState(-1, 1);
    EXPECT_EQ(calls(), "");
    tPort::SetRenderState(14, 0); // solid whatever the switch says
    EXPECT_TRUE(logged("SetState 0x2000 1"));
    tPort::SetRenderState(3, 1);
    EXPECT_EQ(tPort::lightingOn, 1u);
    tPort::SetRenderState(3, 0);
    EXPECT_EQ(tPort::lightingOn, 0u);
}

TEST_F(PortTest, LightsAreBoundedAndOnlyWhileLightingIsOn) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    // The colour splits into red 0xFF, green 0x80 and blue 0x40, which the driver receives as 255
    // 128 64.
    ViewLight down{0x00FF8040, {0, -1, 0}};
    EXPECT_EQ(tPort::AddLight(&down), -1);
    tPort::SetRenderState(3, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tPort::AddLight(&down), i);
    // The sixth light is refused because all five places are taken.
    EXPECT_EQ(tPort::AddLight(&down), -1);
    EXPECT_TRUE(logged("Light0.SetColour 255 128 64"));
    tPort::ClearLights();
    EXPECT_TRUE(logged("RemoveLight 4"));
    EXPECT_EQ(tPort::AddLight(&down), 0); // the pool hands its lights out again
    // Counts every light the driver was asked to make. Six were handed out in total, yet only five
    // were made, so the last one was reused.
    size_t newLights = 0;
    for (size_t at = calls().find("NewLight"); at != std::string::npos; at = calls().find("NewLight", at + 1))
        ++newLights;
    EXPECT_EQ(newLights, 5u);
}

TEST_F(PortTest, PushAndPopRestoreMatrixAndLightDirections) {
    open_with_lighting();
    ViewLight x{0xFFFFFF, {1, 0, 0}};
    ASSERT_EQ(tPort::AddLight(&x), 0);
    float identity[12];
    MatrixIdentity(identity);
    tPort::SetCameraMatrix(identity);
    tPort::PushMatrix();
    float turn[12];
    MatrixRotateX(0x4000, turn); // a quarter turn about x
    // Three rows of a rotation followed by the translation 5, 6, 7. Turning the light by the
    // inverse means taking its dot product with each row: (1,0,0) against (0,0,-1), (0,1,0) and
    // (1,0,0) gives (0,0,1).
    float yTurn[12] = {0, 0, -1, 0, 1, 0, 1, 0, 0, 5, 6, 7};
    tPort::MultMatrix(yTurn);
    EXPECT_NEAR(tPort::lights[0].direction[2], 1.0f, 1e-5); // turned by the inverse
    EXPECT_EQ(tPort::stack[1].matrix[9], 5.0f);
    tPort::PopMatrix();
    EXPECT_EQ(tPort::stackTop, 0);
    EXPECT_NEAR(tPort::lights[0].direction[0], 1.0f, 1e-6);
    EXPECT_NEAR(tPort::lights[0].direction[2], 0.0f, 1e-6);
    EXPECT_TRUE(logged("Light0.SetDirection 1 0 0"));
    // Setting the camera matrix negates the y column, indices 1, 4, 7 and 10. For an identity
    // matrix only index 4 visibly changes, to -1, and the pop must bring that back.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tPort::stack[0].matrix[i],
                  identity[i] * ((i == 1 || i == 4 || i == 7 || i == 10) ? -1 : 1));
    (void)turn;

    // The stack and the save area are bounded: deep pushes and extra pops do not run off their ends.
    for (int i = 0; i < 30; ++i)
        tPort::PushMatrix();
    // Thirty pushes stop at index 19, the last of the twenty entries.
    EXPECT_EQ(tPort::stackTop, tPort::kStackDepth - 1);
    EXPECT_LE(tPort::savedCount, tPort::kSavedDirections);
    for (int i = 0; i < 40; ++i)
        tPort::PopMatrix();
    EXPECT_EQ(tPort::stackTop, 0);
}

TEST_F(PortTest, CameraMatrixProjectionAndTransform) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    float m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    tPort::SetCameraMatrix(m);
    EXPECT_TRUE(logged("LoadMatrix 1 -2 3 4 -5 6 7 -8 9 10 -11 12"));
    // A point on the view axis lands at the screen centre whatever the scales are: (640-1)/2 is
    // 319.5 and (480-1)/2 is 239.5. Its depth passes through unchanged.
    float p[3] = {0, 0, 7};
    float out[3];
    tPort::projection[0] = 5;
    tPort::projection[1] = 6;
    tPort::ProjectToScreen(p, out);
    EXPECT_FLOAT_EQ(out[0], 319.5f);
    EXPECT_FLOAT_EQ(out[1], 239.5f);
    EXPECT_FLOAT_EQ(out[2], 7.0f);
    float identity[12];
    MatrixIdentity(identity);
    // Moves y by 3. The point's y becomes 2+3=5 and then -5 through the flip; nothing of the
    // earlier camera matrix remains.
    identity[10] = 3;
    tPort::LoadMatrix(identity);
    float q[3] = {1, 2, 3};
    tPort::TransformPoint(q, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], -5);
    EXPECT_FLOAT_EQ(out[2], 3);
}

TEST_F(PortTest, ViewsSendWhatChanged) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    tMatrixCamera camera;
    tView view;
    view.SetCamera(&camera);
    // Drops the clear colour that Open sent, so the check below can show that the view does not
    // send the same colour again.
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
    view.Begin(); // the view's bracket reaches the port through its calls
    EXPECT_TRUE(logged("SetProjectionScale 0.4 0.3"));
    EXPECT_TRUE(logged("SetNear 1"));
    EXPECT_TRUE(logged("SetViewport 0 0 1 1"));
    EXPECT_TRUE(logged("SetFog 0"));
    EXPECT_TRUE(logged("SetState 0x100000 0"));
    EXPECT_FALSE(logged("SetClearColour 0x0")); // already the cleared colour
    EXPECT_LT(where("BeginView"), where("BeginBatch 1 100100"));
    view.End();
    EXPECT_LT(where("EndBatch"), where("EndView"));

    // Unchanged: only the brackets.
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
    tPort::SetView(&view);
    tPort::BeginView();
    EXPECT_EQ(calls().find("SetProjectionScale"), std::string::npos);
    EXPECT_EQ(calls().find("SetViewport"), std::string::npos);
    EXPECT_TRUE(logged("BeginView"));

    // A new clear colour and fog.
    ViewFog fog{0x00112233, 10, 500};
    view.SetFog(&fog);
    // The top byte is filled in on the way to the driver: 0x00123456 arrives as 0xff123456.
    view.SetClearColour(0x00123456);
    reset(GFXI_KIND_SOFTWARE, 0, 1, GFXI_STATUS_OK, 0);
    tPort::SetView(&view);
    tPort::BeginView();
    EXPECT_TRUE(logged("SetClearColour 0xff123456"));
    EXPECT_TRUE(logged("SetFog 1"));
    EXPECT_TRUE(logged("SetState 0x100000 1"));
    // BeginView clears the change marks once it has sent the values, which is why an unchanged
    // view sends only its brackets.
    EXPECT_EQ(view.changed, 0u);
    tPort::NextSortSection();
    // Searches from the end, because BeginView already opened one batch; the new section must
    // close that batch and then open another.
    EXPECT_LT(where("EndBatch"), calls().rfind("BeginBatch 1 100100"));

    // The projection of the view's camera.
    float p[3] = {0, 0, 4}, out[3];
    tPort::ProjectToScreen(p, out);
    EXPECT_FLOAT_EQ(out[0], 319.5f);
}

TEST_F(PortTest, QueuedTextIsDrawnAtTheEndOfTheFrame) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    // Starts from black, so white pixels can only come from the text.
    tPort::GetBackSurface()->FillRGB(0, 0, 0);
    tPort::DrawText(10, 10, "Hello", 0x00FFFFFF);
    tPort::EndFrame();
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_EQ(w, 640);
    int white = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 60; ++x)
            white += shown[y * w + x] == 0xFFFFFFu;
    EXPECT_GT(white, 20);
    // The queue must be empty after the frame, or the text would be drawn again in the next one.
    EXPECT_EQ(PrimitiveList().Count(), 0);
}

TEST_F(PortTest, StatsCopyTheirWordsOnly) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    // Left uninitialised on purpose: the zeros expected below show that GetRenderStats writes all
    // 21 words, including those it does not copy.
    uint32_t out[21];
    tPort::GetRenderStats(out);
    for (int i = 0; i < 21; ++i) {
        bool copied = i == 1 || i == 2 || i == 3 || i == 8 || i == 9 || i >= 16;
        EXPECT_EQ(out[i], copied ? 100u + i : 0u) << i;
    }
}

TEST_F(PortTest, WindowEventsAndModeSwitch) {
    ASSERT_EQ(tPort::Open(&settings), 1);
    ddtest::SetClientSize(800, 600);
    tPort::Resize();
    EXPECT_TRUE(logged("DisplayChange 0"));
    // The port keeps its own back surface pointer, which has to match the display's after a resize
    // or a mode switch.
    EXPECT_EQ(tPort::GetBackSurface(), tPort::display->GetBackSurface());
    EXPECT_EQ(tPort::display->GetWidth(), 800);
    tPort::SetVideoMode(640, 480);
    EXPECT_LT(where("DisplayChange 1"), where("DisplayChange 2"));
    EXPECT_TRUE(tPort::display->IsFullScreen());
    EXPECT_EQ(tPort::display->GetDepth(), 16);
    EXPECT_EQ(tPort::GetBackSurface(), tPort::display->GetBackSurface());
    EXPECT_TRUE(s_boxes.empty());
}

TEST_F(PortTest, ShutdownReleasesInOrderOnce) {
    open_with_lighting();
    ViewLight x{0, {1, 0, 0}};
    tPort::AddLight(&x);
    EngineShutdown();
    EXPECT_EQ(tPort::display, nullptr);
    EXPECT_EQ(tPort::opened, 0u);
    size_t context = where("Context.Release"), device = where("Device.Release"), main = where("Main.Release");
    ASSERT_NE(context, std::string::npos);
    EXPECT_LT(context, device);
    EXPECT_LT(device, main);
    // Only one light was added, yet the whole pool of five is released, last entry first.
    EXPECT_LT(where("Light4.Release"), where("Light0.Release"));
    std::string before = calls();
    // A second shutdown must find nothing left to release and make no driver calls.
    EngineShutdown();
    EXPECT_EQ(calls(), before);
}

TEST_F(PortTest, TheProcessEndingReleasesTheDriverObjectsInOrder) {
    // The statement runs in a child process whose log the parent cannot read, so the variable
    // makes the driver write its trace to the error output, which the pattern is matched against.
    // EngineShutdown is not called here; the releases must come from the process ending.
    EXPECT_EXIT(
        {
            setenv("FAKE_GFXI_TRACE", "1", 1);
            open_with_lighting();
            ExitProcess(0);
        },
        ::testing::ExitedWithCode(0), "Context.Release.*Device.Release.*Main.Release");
}

} // namespace
