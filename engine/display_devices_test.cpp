/*
 * Checks processor measurement, driver and device enumeration, mode lists, desktop checks and the
 * surface helpers against a shim machine instead of real hardware. Two fixtures carry the state:
 * one swaps in a clock whose readings the test sets, the other resets the DirectDraw and Direct3D
 * shims, the desktop and the render port around each test. A device test describes drivers,
 * devices or modes first and only then probes, enumerates or opens the window, because those calls
 * read the machine as it stands at that moment. Results come back through return values, the
 * display globals, captured error text and pixels read from locked surfaces.
 */
#include "engine/display_devices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/system_probe.h"
#include "display/testing/ddraw_test_window.h"
#include "engine/render_port.h"
#include "shim/gditext.h"
#include "shim/machine/d3d.h"
#include "shim/machine/ddraw.h"

// Counts calls so that a test can tell that messages were pumped while a lost display was handled.
// The device fixture sets it back to 0 before each test.
int s_pumps = 0;
int PumpMessages() {
    ++s_pumps;
    return 1;
}

namespace {

// --- the processor --------------------------------------------------------------------------------------

// A machine whose counter runs at 1 MHz (one tick a reading) and whose time-stamp counter advances a set
// number of cycles a reading.
struct FakeClock {
    // The members are static because the clock is handed over as plain function pointers, which
    // carry no object. Values therefore outlive a test, and CpuTest::SetUp must set each of them
    // again.
    static inline int64_t ticks = 0;
    static inline uint64_t stamp = 0;
    static inline uint64_t cyclesPerRead = 200;
    static inline int64_t ticksPerRead = 1;
    static inline int64_t frequency = 1000000;
    static inline uint32_t type = 586;
    static bool counter(int64_t* t) {
        // Time moves only when it is read, so a measuring loop gives the same numbers on every
        // run. With ticksPerRead at 0 the time never moves at all.
        ticks += ticksPerRead;
        *t = ticks;
        return true;
    }
    static bool freq(int64_t* f) {
        *f = frequency;
        // A frequency of 0 also answers false, which plays a machine without a performance
        // counter.
        return frequency != 0;
    }
    static uint64_t tsc() { return stamp += cyclesPerRead; }
    static uint32_t processor() { return type; }
};

// Installs the fake clock for one test and keeps the one it replaced, so that TearDown can put it
// back and no other test measures with fake time.
struct CpuTest : ::testing::Test {
    CpuClock previous{};
    void SetUp() override {
        FakeClock::ticks = 0;
        FakeClock::stamp = 0;
        FakeClock::cyclesPerRead = 200;
        FakeClock::ticksPerRead = 1;
        FakeClock::frequency = 1000000;
        FakeClock::type = 586;
        previous =
            SetCpuClock(CpuClock{FakeClock::counter, FakeClock::freq, FakeClock::tsc, FakeClock::processor});
    }
    void TearDown() override { SetCpuClock(previous); }
};

// Speed is cycles divided by microseconds. At 1 MHz a tick is one microsecond, so 200 cycles a
// tick give 200 MHz, and three tries of 1000 ticks add up to 600,000 cycles over 3000
// microseconds.
TEST_F(CpuTest, TimeStampSpeedConvergesAndRounds) {
    CpuSpeedRecord r = CpuSpeed();
    EXPECT_EQ(r.mhz, 200u);
    EXPECT_EQ(r.cycles, 3u * 1000u * 200u); // three tries of 1000 ticks agreed
    EXPECT_EQ(r.microseconds, 3000u);

    // 233.56 MHz rounds up only by the second decimal; 233.55 stays.
    struct Case {
        uint64_t cyclesPerRead;
        int64_t ticksPerRead;
        uint32_t mhz;
    };
    // A larger step on both counters gives a speed with two decimals: 23356 cycles per 100 ticks
    // is 233.56 MHz and must give 234, while 23349 per 100 is 233.49 and must give 233.
    for (Case c :
         {Case{23356, 100, 234}, Case{23355, 100, 233}, Case{23360, 100, 234}, Case{23349, 100, 233}}) {
        FakeClock::cyclesPerRead = c.cyclesPerRead;
        FakeClock::ticksPerRead = c.ticksPerRead;
        EXPECT_EQ(CpuSpeed().mhz, c.mhz) << c.cyclesPerRead;
    }
}

TEST_F(CpuTest, FrozenOrMissingCounterGivesNoSpeed) {
    // With no frequency there is no way to turn ticks into time, so the whole record must stay
    // zero, not just the speed.
    FakeClock::frequency = 0;
    CpuSpeedRecord r = CpuSpeed();
    EXPECT_EQ(r.mhz + r.cycles + r.microseconds, 0u);
    FakeClock::frequency = 1000000;
    FakeClock::ticksPerRead = 0; // a counter that never moves ends the measure, not the program
    EXPECT_EQ(CpuSpeed().mhz, 0u);
    // The counter is still frozen from the step above, so the 486 path also sees no time pass and
    // must answer 0 rather than divide by it.
    FakeClock::type = 486; // the bit-scan measure over a span too short to count
    EXPECT_EQ(CpuSpeed().mhz, 0u);
}

// The class follows the reported processor type, except that 586 covers two classes, which the
// CMOV test on the real host separates. A type outside the three known ones gives
// kCpuClassUnknown.
TEST_F(CpuTest, ClassByProcessorType) {
    FakeClock::type = 386;
    EXPECT_EQ(CpuClass(), 3);
    FakeClock::type = 486;
    EXPECT_EQ(CpuClass(), 4);
    FakeClock::type = 586;
    EXPECT_EQ(CpuClass(), HasCmov() ? 6 : 5);
    FakeClock::type = 8664;
    EXPECT_EQ(CpuClass(), kCpuClassUnknown);
    // The type is still 8664 here, so this shows that an unknown class does not prevent a speed:
    // 300 cycles a tick at 1 MHz is 300 MHz.
    FakeClock::cyclesPerRead = 300;
    uint32_t mhz = 0;
    int32_t cpuClass = 0;
    GetCpuInfo(&mhz, &cpuClass);
    EXPECT_EQ(mhz, 300u); // other types are measured with the time-stamp counter
    EXPECT_EQ(cpuClass, kCpuClassUnknown);
}

// --- drivers and devices ----------------------------------------------------------------------------------

struct DeviceTest : ::testing::Test {
    void SetUp() override {
        shim::ddraw::reset_machine();
        shim::d3d::reset_devices();
        ddtest::ResetDesk();
        tPort::ResetForTests();
        s_pumps = 0;
    }
    void TearDown() override {
        // The display is released first, while the port and the shim machine it was using are
        // still in place. The resets then run in the reverse of the order in SetUp.
        DisplayRelease(1);
        tPort::ResetForTests();
        shim::d3d::reset_devices();
        shim::ddraw::reset_machine();
    }
    // The empty error handler lets a test provoke DirectDraw errors and look at the results
    // itself. An ASSERT in here ends only this helper, so the calling test carries on after a
    // failure.
    void open_window() {
        tPort::display->SetErrorHandler([](tDDraw*, const char*, HRESULT) {});
        tPort::display->Init(ddtest::Window());
        ASSERT_EQ(tPort::display->SetWindowedMode(), 1);
    }
};

TEST_F(DeviceTest, ProbeRecordsDriversAndTheirModes) {
    const int modes[][3] = {{640, 480, 8}, {640, 480, 15}, {640, 480, 16}, {800, 600, 24}, {1024, 768, 32}};
    shim::ddraw::set_modes(modes, 5);
    shim::ddraw::DriverSpec drivers[3];
    // This driver is enumerated but its DirectDraw object cannot be made. It still counts towards
    // the three, but its slot goes to the next driver that works, so "second card", third in the
    // list, lands in record 1 and record 2 stays empty.
    drivers[1].failCreate = true;
    drivers[2].description = "second card";
    drivers[2].videoMemory = 2000000;
    shim::ddraw::set_drivers(drivers, 3);
    SystemProbe* probe = nullptr;
    ASSERT_EQ(ProbeSystem(&probe), 1);
    ASSERT_EQ(probe->driverCount, 3);
    EXPECT_EQ(probe->drivers[0].primary, 1u);
    EXPECT_EQ(probe->drivers[0].guid, GUID{});
    EXPECT_EQ(probe->drivers[0].modeCount, 4); // the 8-bit mode is not recorded
    // The list starts with the 8-bit mode, so the first recorded mode is the 15-bit one: five
    // modes go in and four come out.
    EXPECT_EQ(probe->drivers[0].modes[0].ddpfPixelFormat.dwRGBBitCount, 15u);
    // Primary: free video memory plus the desktop.
    EXPECT_EQ(probe->drivers[0].videoMemory, drivers[0].videoMemory + 1024u * 768u * 2u);
    EXPECT_STREQ(probe->drivers[1].description, "second card"); // the failed driver's record is the last
    EXPECT_EQ(probe->drivers[1].videoMemory, 2000000u);
    EXPECT_EQ(probe->drivers[2].name[0], '\0');
    EXPECT_EQ(probe->drivers[2].modes, nullptr);
    delete probe;
}

// A table of device sets, each checked twice: in the raw probe, device by device, and then in the
// single hardware3D flag that enumeration draws from it. The flag needs a driver with 3D and a
// device that is both hardware and usable; emulation alone or a hardware device without RGB or
// textures does not set it.
TEST_F(DeviceTest, ProbeRecordsDirect3DDevices) {
    using shim::d3d::DeviceSpec;
    const DeviceSpec hal = shim::d3d::reference_hardware_device();
    const DeviceSpec rgb = shim::d3d::rgb_emulation_device();
    // Each variant starts as a copy of a good device and changes one property, so a wrong verdict
    // points at that property.
    DeviceSpec mono = hal; // a hardware device of the ramp model only
    mono.name = "Mono HAL";
    mono.hardware.dcmColorModel = D3DCOLOR_MONO;
    DeviceSpec noTextures = hal; // RGB, but textures from neither memory
    noTextures.hardware.dwDevCaps &= ~(D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY);
    DeviceSpec rgbOnlyInEmulation = mono; // a hardware device is judged by its hardware description alone
    rgbOnlyInEmulation.emulation = rgb.emulation;
    DeviceSpec videoTextures = hal; // either texture memory will do
    videoTextures.hardware.dwDevCaps &= ~D3DDEVCAPS_TEXTURESYSTEMMEMORY;

    struct Expect {
        // Points at the specs declared above, which must stay alive and unchanged while the table
        // is walked.
        const DeviceSpec* spec;
        uint32_t hardware, usable;
    };
    struct Case {
        const char* what;
        bool has3d;
        std::vector<DeviceSpec> chosen; // empty with `machine`: the stand-in's own devices
        bool machine;
        std::vector<Expect> devices;
        bool hardware3D;
    };
    const Case cases[] = {
        {"no devices", true, {}, false, {}, false},
        {"hardware RGB", true, {}, true, {{&hal, 1, 1}, {&rgb, 0, 1}}, true},
        {"emulation only", false, {}, true, {{&rgb, 0, 1}}, false},
        {"hardware without RGB", true, {mono, rgb}, false, {{&mono, 1, 0}, {&rgb, 0, 1}}, false},
        {"no texture memory", true, {noTextures}, false, {{&noTextures, 1, 0}}, false},
        {"RGB only in emulation", true, {rgbOnlyInEmulation}, false, {{&rgbOnlyInEmulation, 1, 0}}, false},
        {"video-memory textures", true, {videoTextures}, false, {{&videoTextures, 1, 1}}, true},
        {"hardware device, driver without 3D", false, {hal}, false, {{&hal, 1, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shim::ddraw::DriverSpec driver;
        driver.has3d = c.has3d;
        shim::ddraw::set_drivers(&driver, 1);
        shim::d3d::reset_devices();
        // After reset_devices the shim lists its own devices. Calling set_devices with an empty
        // vector passes a count of 0, which is how the "no devices" case differs from the cases
        // that keep the machine's own.
        if (!c.machine)
            shim::d3d::set_devices(c.chosen.data(), static_cast<int>(c.chosen.size()));
        SystemProbe* probe = nullptr;
        ASSERT_EQ(ProbeSystem(&probe), 1);
        const DriverInfo& info = probe->drivers[0];
        EXPECT_EQ(info.capable3D, c.has3d ? 1u : 0u);
        // An ASSERT because the loop below indexes info.devices up to the expected count.
        ASSERT_EQ(info.deviceCount, static_cast<int32_t>(c.devices.size()));
        EXPECT_EQ(info.devices == nullptr, c.devices.empty());
        for (size_t k = 0; k < c.devices.size(); ++k) {
            const D3DDeviceInfo& d = info.devices[k];
            const DeviceSpec& spec = *c.devices[k].spec;
            EXPECT_STREQ(d.name, spec.name) << k;
            EXPECT_STREQ(d.description, spec.description) << k;
            EXPECT_EQ(d.guid, spec.guid) << k;
            EXPECT_EQ(d.hardware, c.devices[k].hardware) << k;
            EXPECT_EQ(d.usable, c.devices[k].usable) << k;
            // The description the judgement was made on, all 172 bytes of it.
            const D3DDEVICEDESC& from = d.hardware ? spec.hardware : spec.emulation;
            EXPECT_EQ(std::memcmp(&d.deviceDesc, &from, sizeof(D3DDEVICEDESC)), 0) << k;
        }
        delete probe;
        // Checked after the probe is deleted, so neither the probing nor the record may keep a
        // Direct3D interface alive.
        EXPECT_EQ(shim::d3d::live_interfaces(), 0); // every Direct3D interface was released

        // Enumeration probes the same machine again, and its flag must agree with the devices just
        // checked.
        ASSERT_EQ(DisplayDevicesEnumerate(), 1);
        EXPECT_EQ(g_DisplayDevices[0].hardware3D, c.hardware3D ? 1u : 0u);
    }

    // Without Direct3D the driver keeps its 3D flag and has no devices.
    shim::ddraw::DriverSpec card;
    card.has3d = true;
    shim::ddraw::set_drivers(&card, 1);
    shim::d3d::reset_devices();
    shim::d3d::set_unavailable(true);
    SystemProbe* probe = nullptr;
    ASSERT_EQ(ProbeSystem(&probe), 1);
    EXPECT_EQ(probe->drivers[0].capable3D, 1u);
    EXPECT_EQ(probe->drivers[0].deviceCount, 0);
    EXPECT_EQ(probe->drivers[0].devices, nullptr);
    delete probe;
}

TEST_F(DeviceTest, RecommendedModesAndTheThirdDriver) {
    struct Case {
        DWORD memory;
        int width, height;
    };
    // The expected mode does not simply grow with the memory: 3,200,000 bytes give 1024x768, while
    // 4,194,304 bytes give 800x600. The memory is set on the second driver, which becomes the
    // current device.
    for (Case c : {Case{3200000, 1024, 768}, Case{4194304, 800, 600}, Case{2097152, 640, 400},
                   Case{6000000, 1024, 768}}) {
        shim::ddraw::DriverSpec drivers[2];
        drivers[1].videoMemory = c.memory;
        shim::ddraw::set_drivers(drivers, 2);
        ASSERT_EQ(DisplayDevicesEnumerate(), 1);
        EXPECT_EQ(g_DisplayDevices[1].recommendedWidth, c.width) << c.memory;
        EXPECT_EQ(g_DisplayDevices[1].recommendedHeight, c.height) << c.memory;
        EXPECT_EQ(g_DisplayDevices[1].id, 991);
        EXPECT_EQ(CurrentDevice, 1);
        EXPECT_EQ(DriverCount, 2);
        EXPECT_TRUE(g_StartingConfigFlags & 0x2); // two drivers
    }
    // A third driver overwrites the second record.
    shim::ddraw::DriverSpec three[3];
    // The two sizes lead to different modes, 640x400 for 2,097,152 bytes and 1024x768 for
    // 6,000,000, so the width shows which driver's record survived. The count stays at 2.
    three[1].videoMemory = 2097152;
    three[2].videoMemory = 6000000;
    shim::ddraw::set_drivers(three, 3);
    ASSERT_EQ(DisplayDevicesEnumerate(), 1);
    EXPECT_EQ(g_DisplayDevices[1].recommendedWidth, 1024);
    EXPECT_EQ(DriverCount, 2);

    // One driver without a usable 3D device: no hardware bit; MMX follows the processor.
    shim::ddraw::DriverSpec one;
    shim::ddraw::set_drivers(&one, 1);
    ASSERT_EQ(DisplayDevicesEnumerate(), 1);
    // The enumerations above set this bit and made device 1 current, so this also checks that a
    // new enumeration clears the old answers instead of adding to them.
    EXPECT_EQ(g_StartingConfigFlags & 0x2, 0u);
    EXPECT_EQ((g_StartingConfigFlags & 0x1) != 0, HasMmx != 0);
    EXPECT_EQ(CurrentDevice, 0);
}

TEST_F(DeviceTest, FailedProbeKeepsTheRecords) {
    // A failure of the driver enumeration itself must come back as 0, unlike a single driver that
    // cannot be created, which leaves the rest of the probe valid.
    shim::ddraw::inject_fault(shim::ddraw::Call::DirectDrawEnumerate, DDERR_GENERIC, 1);
    EXPECT_EQ(DisplayDevicesEnumerate(), 0);
}

TEST_F(DeviceTest, ModeListTextAndParse) {
    // Of the six modes, the 8-bit one and 1280x1024 do not reach the list. The four others keep
    // the order of the machine, which is not sorted by size: 1024x768 comes before 800x600.
    const int modes[][3] = {{320, 200, 16},   {640, 480, 16},  {640, 480, 8},
                            {1280, 1024, 16}, {1024, 768, 16}, {800, 600, 16}};
    shim::ddraw::set_modes(modes, 6);
    shim::ddraw::DriverSpec one;
    one.videoMemory = 1000000; // with the desktop: 2,572,864 bytes, recommended 640 x 400
    shim::ddraw::set_drivers(&one, 1);
    ASSERT_EQ(DisplayDevicesEnumerate(), 1);
    char text[512];
    ListCurrentDisplayModes(text, sizeof text, 0);
    EXPECT_STREQ(text, "\n   ( 320x200), 16 bpp\n   ( 640x480), 16 bpp\n   (1024x768), 16 bpp\n"
                       "   ( 800x600), 16 bpp\n");
    EXPECT_EQ(g_DisplayDevices[0].modes.count, 4);
    ListCurrentDisplayModes(text, sizeof text, 1);
    // The recommended mode is 640x400, so 640x480 is already too high and ends the list. Nothing
    // after it is looked at, whatever its size.
    EXPECT_STREQ(text, "\n   ( 320x200), 16 bpp\n"); // stops at the first mode too large
    // The first line takes 23 characters with its two line breaks, 24 with the terminator. The
    // next needs 22 more and does not fit in 30, so it is left out whole rather than cut.
    char tiny[30];
    ListCurrentDisplayModes(tiny, sizeof tiny, 0);
    EXPECT_STREQ(tiny, "\n   ( 320x200), 16 bpp\n");

    // The parser takes a line as the list prints it, padding included, answers the bit depth and
    // stores the mode for GetCurrentDisplayMode.
    EXPECT_EQ(ParseCurrentDisplayMode("   ( 800x600), 16 bpp"), 16);
    int32_t w, h, b;
    GetCurrentDisplayMode(&w, &h, &b);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // In turn: empty text, no brackets, no closing bracket, no width, no depth. Each must answer
    // 0.
    for (const char* bad : {"", "no mode", "   (800x600, 16 bpp", "   (x600), 16 bpp", "   (800x600)"})
        EXPECT_EQ(ParseCurrentDisplayMode(bad), 0) << bad;
    // The failed parses must leave the mode of the last good one in place, so the width is still
    // 800.
    GetCurrentDisplayMode(&w, &h, &b);
    EXPECT_EQ(w, 800);
}

// The desktop must be larger than 640x480, so that size itself is refused, and it must be 16 bits
// deep. The shim's message box writes to the error stream, which is how the text is read back
// without a user.
TEST_F(DeviceTest, DesktopChecks) {
    open_window();
    struct Case {
        int width, height, bits;
        int answer;
        const char* box;
    };
    for (Case c :
         {Case{640, 480, 16, 0,
               "MessageBox [Error: Desktop resolution must be bigger than 640x480]: Sorry, KTX "
               "Frostline(tm)98 needs a bigger resolution."},
          Case{800, 600, 16, 1, nullptr},
          Case{1024, 768, 8, 0,
               "MessageBox [Error: Desktop must be in 16 bit mode]: Sorry, KTX Frostline(tm)98  must run in "
               "16 bit  mode."}}) {
        ddtest::SetDesktop(c.width, c.height, c.bits);
        // Starts every case from a bare popup window, so the style found afterwards must come from
        // the check itself.
        SetWindowLongA(ddtest::Window(), GWL_STYLE, static_cast<LONG>(WS_POPUP));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(DisplayCheckDesktop(), c.answer) << c.width;
        std::string said = ::testing::internal::GetCapturedStderr();
        if (c.box) {
            EXPECT_NE(said.find(c.box), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
            // A desktop that passes turns the popup into a normal window: the mask picks three
            // style bits, of which the caption and system menu must be set and the popup bit gone.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(ddtest::Window(), GWL_STYLE)) &
                          (WS_POPUP | WS_CAPTION | WS_SYSMENU),
                      WS_CAPTION | WS_SYSMENU);
        }
    }
}

TEST_F(DeviceTest, PixelFormatAndPacking) {
    open_window();
    ASSERT_EQ(DisplayReadPixelFormat(), 1);
    // Either 16-bit layout is accepted, told apart by green: 5 bits of it lose 3 of 8, 6 bits lose
    // 2. In 555 red starts at bit 10 and white is 0x7FFF; in 565 red starts at bit 11 and white is
    // 0xFFFF.
    bool is555 = g_GreenLoss == 3;
    EXPECT_EQ(g_RedShift, is555 ? 10 : 11);
    EXPECT_EQ(RgbToPixel16(255, 255, 255), is555 ? 0x7FFF : 0xFFFF);
    EXPECT_EQ(ScreenRect.left, 100);
    ASSERT_NE(g_BackSurface2D, nullptr);
    int loss, shift;
    // The mask 0x07E0 covers bits 5 to 10. Six bits kept out of eight make a loss of 2, and the
    // lowest set bit gives the shift of 5.
    MaskShift(0x07E0, &loss, &shift);
    EXPECT_EQ(loss, 2);
    EXPECT_EQ(shift, 5);
    EXPECT_STREQ(DDErrorText(DDERR_INVALIDRECT), "Rectangle provided was invalid.");
}

TEST_F(DeviceTest, WindowModeSwitchResizesThroughThePort) {
    open_window();
    DisplayReadPixelFormat();
    EXPECT_EQ(DisplaySetMode(800, 600, 16), 1);
    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(ViewHeight, 600);
    RECT client{};
    GetClientRect(ddtest::Window(), &client);
    // The client area is exactly the mode.
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    int w, h, b;
    ASSERT_EQ(DisplayGetMode(&w, &h, &b), 1);
    EXPECT_EQ(b, 16);
    // With the window gone, the mode switch must report the failure as 0 instead of claiming the
    // new size.
    DestroyWindow(ddtest::Window()); // the window calls now fail
    EXPECT_EQ(DisplaySetMode(640, 480, 16), 0);
}

// --- surface utilities
// --------------------------------------------------------------------------------------

uint16_t At(IDirectDrawSurface* s, int x, int y) {
    int pitch = 0;
    auto* p = static_cast<uint8_t*>(SurfaceLock(s, &pitch));
    uint16_t v = 0;
    if (p)
        std::memcpy(&v, p + y * pitch + x * 2, 2);
    SurfaceUnlock(s, p);
    return v;
}

TEST_F(DeviceTest, FillsAndZeroesStayInsideTheSurface) {
    open_window();
    DisplayReadPixelFormat();
    IDirectDrawSurface* s = CreateOffscreenSurface(16, 8, 0);
    ASSERT_NE(s, nullptr);
    RECT over{10, 4, 40, 20}; // runs past the right and bottom edges
    // On a 16x8 surface the rectangle is cut to columns 10 to 15 and rows 4 to 7. Pixel (15,7) is
    // its last corner, and (9,7) lies just outside its left edge.
    SurfaceFillRect(s, &over, 255, 255, 255);
    EXPECT_EQ(At(s, 15, 7), RgbToPixel16(255, 255, 255));
    EXPECT_EQ(At(s, 9, 7), 0);
    // Negative edges are cut to 0. Right and bottom are exclusive, so columns 0 to 11 and rows 0
    // to 5 are cleared: (11,5) turns black and (12,5) keeps the white of the first fill.
    RECT zero{-5, -5, 12, 6};
    SurfaceZeroRect(s, &zero);
    EXPECT_EQ(At(s, 11, 5), 0);
    EXPECT_EQ(At(s, 12, 5), RgbToPixel16(255, 255, 255));
    SurfaceFillBlack(s, nullptr);
    EXPECT_EQ(At(s, 15, 7), 0);
    ReleaseSurface(s);

    // Without blit hardware the fill is done by hand.
    shim::ddraw::DriverSpec noBlit;
    noBlit.noBlitHardware = true;
    shim::ddraw::set_drivers(&noBlit, 1);
    // The port opened above belongs to the earlier driver. It has to be reset and opened again
    // before the driver without blit hardware is in use.
    tPort::ResetForTests();
    open_window();
    IDirectDrawSurface* t = CreateOffscreenSurface(8, 8, 0);
    RECT part{2, 2, 4, 4};
    SurfaceFillRect(t, &part, 255, 0, 0);
    EXPECT_EQ(At(t, 3, 3), RgbToPixel16(255, 0, 0));
    EXPECT_EQ(At(t, 4, 4), 0);
    ReleaseSurface(t);
}

// A program that never opens the render port makes its surfaces with the 2D DirectDraw object.
TEST_F(DeviceTest, WithoutAnOpenPortOffscreenSurfacesComeFromThe2dObject) {
    ASSERT_NE(tPort::display, nullptr);
    ASSERT_EQ(tPort::display->GetDirectDraw(), nullptr);
    // With neither the port's DirectDraw object nor the 2D one there is nothing to make a surface
    // with, so the answer is null. The same call succeeds below once g_DirectDraw2D is set.
    EXPECT_EQ(CreateOffscreenSurface(8, 8, 0), nullptr);
    ASSERT_EQ(DirectDrawCreate(nullptr, &g_DirectDraw2D, nullptr), DD_OK);
    ASSERT_EQ(g_DirectDraw2D->SetCooperativeLevel(ddtest::Window(), DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* s = CreateOffscreenSurface(8, 8, 0);
    ASSERT_NE(s, nullptr);
    SurfaceFillRect(s, nullptr, 255, 0, 0);
    EXPECT_EQ(At(s, 7, 7), RgbToPixel16(255, 0, 0));
    ReleaseSurface(s);
    g_DirectDraw2D->Release();
    // The pointer is global and outlives the test, so it is cleared along with the release; later
    // code could otherwise use an object that is gone.
    g_DirectDraw2D = nullptr;
}

TEST_F(DeviceTest, CopyKeysBlackAndClips) {
    open_window();
    DisplayReadPixelFormat();
    IDirectDrawSurface* src = CreateOffscreenSurface(4, 4, 0);
    IDirectDrawSurface* dst = CreateOffscreenSurface(6, 6, 0);
    SurfaceFillRect(src, nullptr, 255, 255, 255);
    RECT hole{1, 1, 2, 2};
    SurfaceFillBlack(src, &hole);
    SurfaceFillRect(dst, nullptr, 0, 0, 255);
    RECT size{100, 100, 104, 104};                // the size only
    // The 4x4 source placed at (3,3) of a 6x6 surface is cut to 3x3. The black hole at source
    // (1,1) falls on (4,4), where the key leaves the blue, and source (2,2) falls on (5,5).
    SurfaceCopy(dst, POINT{3, 3}, src, &size, 1); // runs over the destination's edge
    EXPECT_EQ(At(dst, 3, 3), RgbToPixel16(255, 255, 255));
    EXPECT_EQ(At(dst, 4, 4), RgbToPixel16(0, 0, 255)); // the black source pixel kept the destination
    EXPECT_EQ(At(dst, 5, 5), RgbToPixel16(255, 255, 255));
    // Without the key, black is copied like any other colour, so the hole now shows at (1,1).
    SurfaceCopy(dst, POINT{0, 0}, src, &size, 0);
    EXPECT_EQ(At(dst, 1, 1), 0);
    ReleaseSurface(src);
    ReleaseSurface(dst);
}

TEST_F(DeviceTest, OffscreenMemoryChoicesAndBlits) {
    shim::ddraw::DriverSpec small;
    // 1,572,864 bytes for the desktop and 614,400 for the back surface leave 100 bytes over. A
    // 64x64 surface needs 8,192 at 16 bits, so no further one fits in video memory.
    small.videoMemory = 1024u * 768u * 2u + 640u * 480u * 2u + 100u; // the primary and back surface fit
    shim::ddraw::set_drivers(&small, 1);
    tPort::display->SetUseHardware(1);
    tPort::display->SetVideoMemory(1);
    open_window();
    // Choice 3 gives null when video memory is short, while choice 2 falls back: the caps read
    // below show that its surface lies in system memory.
    EXPECT_EQ(CreateOffscreenSurface(64, 64, 3), nullptr);
    IDirectDrawSurface* either = CreateOffscreenSurface(64, 64, 2);
    ASSERT_NE(either, nullptr);
    DDSCAPS caps{};
    either->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    tPort::display->lastResult = DDERR_OUTOFVIDEOMEMORY;
    ::testing::internal::CaptureStderr();
    // Choice 1 must fail too, and this time the error box text is checked as well.
    EXPECT_EQ(CreateOffscreenSurface(64, 64, 1), nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find(
            "MessageBox [DirectDraw Error]: DDraw: DirectDraw does not have enough memory to perform the "
            "operation."),
        std::string::npos)
        << said;

    IDirectDrawSurface* key = CreateOffscreenSurface(8, 8, 0);
    SurfaceFillRect(key, nullptr, 255, 0, 0);
    RECT hole{0, 0, 1, 1};
    SurfaceFillBlack(key, &hole);
    SurfaceFillRect(either, nullptr, 0, 255, 0);
    // The last field chooses the kind of blit. With 1, black source pixels are skipped: the hole
    // at (0,0) leaves the green and (1,1) turns red.
    SurfaceBlit(SurfaceBlitRecord{either, RECT{0, 0, 8, 8}, key, RECT{0, 0, 8, 8}, 1});
    EXPECT_EQ(At(either, 0, 0), RgbToPixel16(0, 255, 0));
    EXPECT_EQ(At(either, 1, 1), RgbToPixel16(255, 0, 0));
    // A plain copy would have turned (0,0) black, so the green that remains rules that out.
    SurfaceBlit(SurfaceBlitRecord{either, RECT{0, 0, 8, 8}, key, RECT{0, 0, 8, 8}, 2}); // blits nothing
    EXPECT_EQ(At(either, 0, 0), RgbToPixel16(0, 255, 0));

    // A lost display is restored, with the messages pumped.
    shim::ddraw::lose_surfaces();
    SurfaceBlit(SurfaceBlitRecord{either, RECT{0, 0, 8, 8}, key, RECT{0, 0, 8, 8}, 0});
    EXPECT_GT(s_pumps, 0);
    // The source is restored by hand before the blit is tried again. Field 0 is a plain copy, so
    // (0,0) now takes the black that the keyed blit had skipped.
    key->Restore();
    SurfaceBlit(SurfaceBlitRecord{either, RECT{0, 0, 8, 8}, key, RECT{0, 0, 8, 8}, 0});
    EXPECT_EQ(At(either, 0, 0), 0);

    // A surface that stays busy gives no lock instead of a hang.
    shim::ddraw::inject_fault(shim::ddraw::Call::Lock, DDERR_SURFACEBUSY, -1);
    int pitch = 1;
    EXPECT_EQ(SurfaceLock(key, &pitch), nullptr);
    shim::ddraw::inject_fault(shim::ddraw::Call::Lock, DD_OK, 0);
    ReleaseSurface(key);
    ReleaseSurface(either);
}

TEST_F(DeviceTest, ColourMatchGivesTheStoredValueAndKeepsThePixel) {
    open_window();
    DisplayReadPixelFormat();
    IDirectDrawSurface* s = CreateOffscreenSurface(4, 4, 0);
    SurfaceFillRect(s, nullptr, 0, 0, 255);
    // The colour is converted by the surface and read back as stored, so the answer must equal the
    // packed pixel value for the same red, green and blue.
    EXPECT_EQ(SurfaceColourMatch(s, RGB(255, 0, 0)), RgbToPixel16(255, 0, 0));
    EXPECT_EQ(SurfaceColourMatch(s, RGB(255, 255, 255)), RgbToPixel16(255, 255, 255));
    // The surface was filled with blue beforehand, and it must still be blue here after two
    // matches.
    EXPECT_EQ(At(s, 0, 0), RgbToPixel16(0, 0, 255));
    ReleaseSurface(s);
}

} // namespace
