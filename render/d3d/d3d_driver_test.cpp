// d3draster's start-up on the stand-in's Direct3D: the main object's answers, the device choice, the
// capability summary, the sizes, the context's references and rebuilds, and the fatal path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/d3d/d3d_errors.h"
#include "render/d3d/execute_buffer.h"
#include "render/d3d/testing/d3d_test_support.h"
#include "shim/crt.h"
#include "shim/winbase.h"

using d3dtest::Driver;
using d3dtest::FullHardwareDevice;
using shim::d3d::DeviceSpec;

namespace {

DeviceSpec Rgb() {
    return shim::d3d::rgb_emulation_device();
}
DeviceSpec Ramp() {
    return shim::d3d::ramp_emulation_device();
}
// Clearing both texture memory bits makes the hardware rule refuse this device, while its colour
// model, still set, keeps it out of the software rules. The flipped GUID bit tells it apart from
// the reference device.
DeviceSpec HardwareWithoutTextureMemory() {
    DeviceSpec s = shim::d3d::reference_hardware_device();
    s.hardware.dwDevCaps &= ~(D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY);
    s.guid.Data1 ^= 0x10;
    return s;
}

// Builds the record that RecordDevice would store, without the strings, so that the chooser and
// the capability summary can be tested without an enumeration.
D3DDeviceRecord Record(const DeviceSpec& s) {
    D3DDeviceRecord r{};
    r.hardware = s.hardware;
    r.software = s.emulation;
    r.guid = s.guid;
    return r;
}

} // namespace

// Follows the info record through three stages: no context, a refused version, and a successful
// start-up. The static main object spans both drivers, so what the first one leaves in it is
// visible to the second.
TEST(D3DDriverTest, InfoBeforeAndAfterStartUpAndAWrongVersion) {
    gfxiMain* first = nullptr;
    {
        // The block ends the first driver's life before the second is made.
        Driver d({FullHardwareDevice(), Rgb()}, true);
        first = d.main;
        gfxiInfo* info = nullptr;
        ASSERT_EQ(d.main->GetInfo(&info), 1);
        EXPECT_EQ(
            (std::vector<uint32_t>{info->majorVersion, info->minorVersion, info->kind, info->caps,
                                   info->stateFlags, info->reserved5, info->reserved6, info->reserved7}),
            (std::vector<uint32_t>{6, 2, 3, 0, 0x100102, 0, 0, 0}));
        EXPECT_EQ(d.Init(5), 0);
        EXPECT_EQ(d.main->GetStatus(), GFXI_STATUS_WRONG_VERSION);
        // Init compares the version before it makes a context, so the refusal leaves the cache
        // empty.
        EXPECT_EQ(d.Context(), nullptr);
    }
    Driver again({FullHardwareDevice(), Rgb()}, true); // gfxiCreate again: the same static object
    EXPECT_EQ(again.main, first);
    ASSERT_EQ(again.Init(), 1);
    ASSERT_NE(again.device, nullptr);
    gfxiInfo* info = nullptr;
    again.main->GetInfo(&info);
    EXPECT_EQ(info->caps, GFXI_CAP_HARDWARE);
    // The base 0x100102 and the 0x400 for modulate leave 0x680021, which comes from the mipmap,
    // filter, gouraud, alpha blend and depth buffer flags. A full hardware device sets them all.
    EXPECT_EQ(info->stateFlags, 0x780523u);
    EXPECT_EQ(info->reserved6, 0xFFFFFFFFu);
    EXPECT_EQ(info->reserved7, 0xFFFFFFFFu);
    EXPECT_EQ(again.Context()->GetState(), 0x3CD0u);

    // The static objects ignore Release.
    EXPECT_EQ(again.main->Release(), 1);
    EXPECT_EQ(again.device->Release(), 1);
    EXPECT_EQ(again.main->GetStatus(), 4); // the status a wrong version left stays
}

// The first NewRenderContext takes over the reference that Init's context was born with, and the
// second adds one. The releases therefore answer 1 and then 0.
TEST(D3DDriverTest, ACachedContextIsSharedByReferenceAndItsLastReleaseShutsDirect3DDown) {
    Driver d({Rgb()});
    ASSERT_EQ(d.Init(), 1);
    // A count above zero here gives the check for zero at the end its meaning: the interfaces
    // existed and were let go.
    const int live = shim::d3d::live_interfaces();
    EXPECT_GT(live, 0);
    gfxiRenderContext* first = d.device->NewRenderContext();
    gfxiRenderContext* second = d.device->NewRenderContext();
    EXPECT_EQ(first, second);
    // One holder's release leaves the other's context working.
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(d.Context(), second);
    // A whole frame with a view inside it shows that the remaining holder's context still works,
    // not merely that its pointer is still cached.
    second->BeginFrame();
    second->BeginView();
    second->EndView();
    second->EndFrame();
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(d.Context(), nullptr);
    EXPECT_EQ(shim::d3d::live_interfaces(), 0);
}

// Feeds the chooser hand-made tables, in which the position of a device matters as much as its
// kind. The expected value is an index into the case's own list, or -1.
TEST(D3DDriverTest, TheChooserTakesTheFirstDeviceOfTheFirstRuleThatAnyMeets) {
    const DeviceSpec hal = FullHardwareDevice(), bare = HardwareWithoutTextureMemory();
    const DeviceSpec rgb = Rgb(), ramp = Ramp();
    struct Case {
        const char* name;
        std::vector<DeviceSpec> devices;
        int hardwareWanted;
        int expected;
    } cases[] = {
        {"hardware wanted and usable", {rgb, hal}, 1, 1},
        {"hardware not wanted", {hal, ramp, rgb}, 0, 2},
        {"hardware without texture memory: RGB", {bare, ramp, rgb}, 1, 2},
        {"no RGB: the ramp device", {bare, ramp}, 1, 1},
        {"only hardware without texture memory", {bare}, 1, -1},
        {"nothing", {}, 1, -1},
    };
    // In the second case hardware is not wanted, so index 0 is passed over; the RGB rule comes
    // before the mono rule and takes index 2, although the ramp device stands earlier at 1. In the
    // third, the hardware device lacks texture memory and the same order gives 2 again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DDeviceRecord table[kMaxD3DDevices]{};
        D3DChoiceRecord choice{};
        // The requested GUID stays zero, as in EnumerateD3DDevices, so the request rule runs first
        // and matches none of these devices.
        choice.requestFlag = 1;
        choice.table = table;
        choice.hardwareWanted = c.hardwareWanted;
        choice.rgbAllowed = 1;
        for (const DeviceSpec& s : c.devices) {
            // The count is the next free index and goes up after the record is stored. The found
            // flag is set by the same colour model test that RecordDevice uses.
            table[choice.count++] = Record(s);
            (s.hardware.dcmColorModel ? choice.hardwareFound : choice.softwareFound) = 1;
        }
        EXPECT_EQ(ChooseD3DDevice(choice), c.expected);
    }
}

TEST(D3DDriverTest, TheTwentyFirstDeviceIsNotRecorded) {
    // Twenty devices that no rule accepts fill the table, and the usable RGB device comes after
    // them. RecordDevice cancels the enumeration on storing the twentieth, so the chooser does not
    // see it and answers -1.
    std::vector<DeviceSpec> many(20, HardwareWithoutTextureMemory());
    many.push_back(Rgb());
    Driver d(many, true);
    tDDraw* display = d.display;
    EXPECT_EQ(EnumerateD3DDevices(display), 0); // nothing it may choose among the twenty
    EXPECT_EQ(g_D3D.deviceCount, kMaxD3DDevices);
    EXPECT_EQ(g_D3D.chosen, -1);
    // EnumerateD3DDevices keeps the interface when the choice fails, and no context was started
    // here to let it go, so the test releases it and clears the pointer.
    g_D3D.direct3d->Release();
    g_D3D.direct3d = nullptr;
}

// The summary is tested on records alone first; then the same description, by now with a single
// depth, starts a context to show the sizes it settles on.
TEST(D3DDriverTest, CapabilitySummaryAndSizesFromTheDescriptions) {
    DeviceSpec s = Rgb();
    s.emulation.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24;
    s.emulation.dwMaxBufferSize = 65536;
    s.emulation.dwMaxVertexCount = 0;
    EXPECT_EQ(SummariseCaps(Record(s)).zBufferDepth, 0u); // more than one depth: none of them
    s.emulation.dwDeviceZBufferBitDepth = DDBD_16;
    EXPECT_EQ(SummariseCaps(Record(s)).zBufferDepth, 16u);
    const D3DCapsSummary full = SummariseCaps(Record(FullHardwareDevice()));
    EXPECT_EQ(full.alphaBlend, 1u);
    EXPECT_EQ(full.bothSourceAlpha, 0u); // never beside alpha blending
    EXPECT_EQ(full.hardware, 1u);

    Driver d({s});
    ASSERT_EQ(d.Init(), 1);
    // The device offers 65536 bytes and the context settles on 32768. A vertex maximum of 0 does
    // not become a limit of 0 but gives 512.
    EXPECT_EQ(d.Context()->BufferSize(), 32768u);
    EXPECT_EQ(d.Context()->VertexLimit(), 512);
}

// The device would take 400 vertices, but at 48 bytes apiece those need 19200 bytes, far more than
// the 4096 of the buffer. The bound checked at the end allows 85 at most: 85 * 48 + 12 is 4092.
TEST(D3DDriverTest, ASmallBufferHoldsFewerVerticesThanTheDeviceAllows) {
    DeviceSpec s = Rgb();
    s.emulation.dwMaxBufferSize = 4096;
    s.emulation.dwMaxVertexCount = 400;
    Driver d({s});
    ASSERT_EQ(d.Init(), 1);
    EXPECT_EQ(d.Context()->BufferSize(), 4096u);
    EXPECT_LE(d.Context()->VertexLimit() * 48 + 12, 4096);
}

TEST(D3DDriverTest, DisplayChangesRebuildOnlyWhenTheSurfacesChanged) {
    Driver d({Rgb()});
    ASSERT_EQ(d.Init(), 1);
    tD3DRenderContext* rc = d.Context();
    // The holder's address serves as the mark of a rebuild: if it is the same after the restore,
    // the device was kept.
    const tD3DDeviceHolder* holder = rc->Holder();
    rc->DisplayChange(GFXI_DISPLAY_RESTORED);
    EXPECT_EQ(rc->Holder(), holder);
    EXPECT_TRUE(rc->Ready());

    // The phase before the change takes the device down, and the phase after it builds a new one.
    // In between, a caller may still begin and end frames, and the scene flag stays 0.
    rc->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    EXPECT_FALSE(rc->Ready());
    EXPECT_EQ(rc->Holder(), nullptr);
    rc->BeginFrame(); // nothing to draw with: the frame is skipped
    EXPECT_EQ(rc->SceneFlag(), 0);
    rc->EndFrame();
    rc->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    EXPECT_TRUE(rc->Ready());
    // The rebuilt device has been sent none of the render states, so all of them have to count as
    // changed.
    EXPECT_EQ(rc->DirtyMask(), kD3DStateAllDirty);
}

// The context survives a failed rebuild and reports that it is not ready, instead of ending the
// process as a failed device creation does at start-up.
TEST(D3DDriverTest, ADeviceThatCannotBeRebuiltIsNotReady) {
    Driver d({Rgb()});
    ASSERT_EQ(d.Init(), 1);
    tD3DRenderContext* rc = d.Context();
    rc->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    shim::d3d::inject_fault(shim::d3d::Call::CreateExecuteBuffer, D3DERR_EXECUTE_CREATE_FAILED, -1);
    rc->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    EXPECT_FALSE(rc->Ready());
    // The fault is taken away again so that it does not reach into a later test.
    shim::d3d::inject_fault(shim::d3d::Call::CreateExecuteBuffer, D3D_OK, 0);
}

TEST(D3DDriverTest, ErrorTexts) {
    Driver d({Rgb()});
    ASSERT_EQ(d.Init(), 1);
    EXPECT_STREQ(D3DErrorText(D3DERR_TEXTURE_NO_SUPPORT), "D3DERR_TEXTURE_NO_SUPPORT");
    EXPECT_STREQ(D3DErrorText(D3DERR_LIGHT_SET_FAILED), "D3DERR_LIGHT_SET_FAILED");
    // A genuine Direct3D code without a text of its own gets the fallback string, not an empty one
    // or null.
    EXPECT_STREQ(D3DErrorText(D3DERR_TEXTURE_SWAP_FAILED), "Unrecognized error value.");
    EXPECT_STREQ(D3DErrorText(DDERR_GENERIC), "Generic failure.");
    EXPECT_STREQ(D3DErrorText(D3D_OK), "No error.");
    char text[256];
    FormatD3DResult(text, sizeof text, DDERR_SURFACELOST);
    // DDERR_SURFACELOST is 0x887601C2: the low word 0x1C2 is 450, the facility 0x876 is 2166 and
    // the top bit is the severity.
    EXPECT_NE(std::string(text).find("\nCode: 450, facility: 2166, severity: 1"), std::string::npos) << text;

    // The report goes by the library's last result, so with D3D_OK stored there it answers 1 and
    // prints nothing, whatever text it is given.
    g_D3D.lastResult = D3D_OK;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReportD3DFailure("nothing to report"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(D3DDriverTest, AFailedStateExecutionShowsTheDirect3DErrorBoxAndDrawingGoesOn) {
    Driver d({Rgb()});
    ASSERT_EQ(d.Init(), 1);
    setenv("SHIM_DEBUG", "0", 1);
    // The fault is set after Init, so that start-up is not touched and the failure falls on the
    // execution inside BeginFrame.
    shim::d3d::inject_fault(shim::d3d::Call::Execute, DDERR_SURFACELOST, 1);
    ::testing::internal::CaptureStderr();
    d.Context()->BeginFrame(); // the first frame sends every state
    // The output is collected before EndFrame, so the message is known to come from BeginFrame. A
    // scene flag of 1 then shows that the frame was opened in spite of the failure.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Direct3D Error"), std::string::npos) << said;
    EXPECT_NE(said.find("Code: 450, facility: 2166, severity: 1"), std::string::npos) << said;
    EXPECT_EQ(d.Context()->SceneFlag(), 1);
    d.Context()->EndFrame();
}

// A child run of the fatal path: the test program starts itself with this test chosen and the case named
// in D3D_FATAL_CASE; run alone, it does nothing.
TEST(D3DDriverTest, FatalPathChild) {
    // Without the variable the test skips itself, which keeps an ordinary run of the whole program
    // from being ended by the fatal path.
    const char* name = std::getenv("D3D_FATAL_CASE");
    if (!name)
        GTEST_SKIP() << "run by AFailedDeviceCreationEndsTheProcessWithMinusTen";
    const std::string c = name;
    if (c == "device") {
        Driver d({Rgb()});
        // The fault has to be in place before Init, since the device is created there.
        shim::d3d::inject_fault(shim::d3d::Call::CreateDevice, DDERR_GENERIC, 1);
        d.Init();
    } else if (c == "nodevice") {
        Driver d({});
        d.Init();
    }
    // Exit code 0 differs from the fatal one, so the parent's check fails if Init comes back.
    std::exit(0); // not reached when the fatal path ran
}

// The fatal path ends its process, so it runs in a child: this program starts itself with a filter
// for the one test, and judges it by exit code and error output.
TEST(D3DDriverTest, AFailedDeviceCreationEndsTheProcessWithMinusTen) {
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    const char* argv[] = {self, "--gtest_filter=D3DDriverTest.FatalPathChild", nullptr};
    const std::string output = ::testing::TempDir() + "d3d_fatal_child.txt";
    struct Case {
        const char* name;
        // Looked for as a part of the output. In the first case the code 16389 is 0x4005, the low
        // word of DDERR_GENERIC, 0x80004005.
        const char* said;
    } cases[] = {
        {"device", "D3D FATAL ERROR\nD3D: 'Direct3D device creation failed'\nGeneric failure.\nCode: 16389, "
                   "facility: 0, severity: 1\nIMMEDIATE EXIT\n"},
        // Without any device to choose, the same path ends it where the chosen index would have been used
        // to read the device table.
        {"nodevice", "D3D: 'Direct3D device creation failed'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child inherits the environment, which is how it learns its case. The last argument
        // allows overwriting, so the second case replaces the first.
        setenv("D3D_FATAL_CASE", c.name, 1);
        setenv("SHIM_DEBUG", "1", 1);
        ::testing::internal::CaptureStderr();
        // The whole exit code comes back through the stand-in, not only its low byte.
        EXPECT_EQ(_spawnv(P_WAIT, self, argv), intptr_t(kD3DFatalExitCode));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // Left set, the variable would make FatalPathChild run its case inside this very process if
    // the tests were repeated.
    unsetenv("D3D_FATAL_CASE");
    setenv("SHIM_DEBUG", "0", 1);
}
