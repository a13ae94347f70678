// softraster in a host: the engine's render port loads softraster.so by path, on the stand-in DirectDraw
// display in memory, and a view of screen quads is drawn in every raster mode and read back from the back
// surface. Run once per pixel format of the stand-in (SHIM_PIXELS).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/display_devices.h"
#include "engine/render_port.h"
#include "engine/testing/driver_scene.h"
#include "shim/machine/ddraw.h"

namespace {

// softraster opened by the port on the display's test window, with what its error boxes said.
struct HostTest : ::testing::Test {
    std::unique_ptr<drivertest::Host> host;
    gfxiRenderContext* rc = nullptr;
    gfxiDevice* device = nullptr;
    tDDSurface* back = nullptr;
    const std::vector<std::string>* boxes = nullptr;

    void SetUp() override {
        host = std::make_unique<drivertest::Host>(SOFTRASTER_PATH);
        boxes = &host->boxes;
        ASSERT_TRUE(host->opened);
        rc = host->rc;
        device = host->device;
        back = tPort::display->GetBackSurface();
        ASSERT_NE(rc, nullptr);
        ASSERT_NE(back, nullptr);
        rc->SetViewport(0, 0, 1, 1);
        rc->SetClearColour(0x000080);
        rc->SetState(GFXI_STATE_CLEAR, 1);
    }
    void TearDown() override { host.reset(); }
    template <typename T> T* Keep(T* object) {
        EXPECT_NE(object, nullptr);
        return host->Keep(object);
    }
    gfxiMat* Material(uint32_t flags, gfxiTexture* texture = nullptr) {
        gfxiMat* m = Keep(device->NewMaterial());
        m->SetTexture(texture);
        m->SetFlags(flags, 1);
        return m;
    }
    // A screen quad over [x0, x1) x [y0, y1), the whole texture on it.
    void Quad(gfxiMat* material, float x0, float y0, float x1, float y1, uint32_t colour) {
        gfxiVertex q[4] = {{x0, y0, 0.5f, 1, colour, 0, 0, 0},
                           {x1, y0, 0.5f, 1, colour, 0, 1, 0},
                           {x1, y1, 0.5f, 1, colour, 0, 1, 1},
                           {x0, y1, 0.5f, 1, colour, 0, 0, 1}};
        rc->DrawScreenQuad(material, q);
    }
    uint16_t Pixel(int x, int y) {
        auto* p = static_cast<uint8_t*>(back->Lock(0));
        EXPECT_NE(p, nullptr);
        uint16_t v = 0;
        if (p != nullptr)
            std::memcpy(&v, p + y * back->GetPitch() + x * 2, 2);
        back->Unlock();
        return v;
    }
    uint16_t Pack(int r, int g, int b) { return uint16_t(back->PackRGB(r, g, b)); }
};

TEST_F(HostTest, AViewDrawsEveryModeIntoTheBackSurface) {
    const bool is555 = Pack(0, 255, 0) == 0x3E0;
    const char* pixels = std::getenv("SHIM_PIXELS");
    EXPECT_EQ(is555, pixels != nullptr && std::strcmp(pixels, "555") == 0);
    gfxiTexture* tex = Keep(device->NewTexture());
    ASSERT_EQ(tex->Create(2, 2, 16), 1);
    gfxiTextureDesc* desc = nullptr;
    tex->GetDesc(&desc);
    EXPECT_EQ(desc->format, is555 ? GFXI_TEXFORMAT_RGB555 : GFXI_TEXFORMAT_RGB565);
    EXPECT_EQ(tex->PackColour(255, 255, 255, 0), is555 ? 0x7FFFu : 0xFFFFu);
    auto* texels = static_cast<uint16_t*>(tex->Lock());
    texels[0] = uint16_t(tex->PackColour(255, 0, 0, 0));
    texels[1] = 0; // transparent with the key
    texels[2] = uint16_t(tex->PackColour(0, 255, 0, 0));
    texels[3] = uint16_t(tex->PackColour(255, 255, 255, 0));

    gfxiMat* flat = Material(0);
    gfxiMat* gouraud = Material(GFXI_MAT_VERTEX_COLOURS);
    gfxiMat* keyed = Material(GFXI_MAT_TEXTURED | GFXI_MAT_KEYED, tex);
    gfxiMat* perspective = Material(GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, tex);
    gfxiMat* translucent = Material(GFXI_MAT_KEYED);
    gfxiMat* screenDoor = Material(GFXI_MAT_SCREEN_DOOR);

    for (int mmx = 0; mmx < 2; ++mmx) {
        rc->DriverOption(GFXI_OPTION_SET_SOFT, mmx);
        tPort::BeginFrame();
        rc->BeginView();
        Quad(flat, 10, 10, 30, 30, 0xFF00FF00);
        Quad(gouraud, 40, 10, 60, 30, 0xFFFFFF00);
        Quad(keyed, 70, 10, 90, 30, 0xFFFFFFFF);
        Quad(perspective, 100, 10, 120, 30, 0xFFFFFFFF);
        Quad(translucent, 130, 10, 150, 30, 0xFFFFFFFF);
        Quad(screenDoor, 160, 10, 180, 30, 0xFFFF0000);
        rc->EndView();
        tPort::EndFrame();

        const uint16_t clear = Pack(0, 0, 0x80);
        const uint16_t mask = is555 ? 0x3DEF : 0x7BEF;
        EXPECT_EQ(Pixel(0, 0), clear);
        EXPECT_EQ(Pixel(639, 479), clear);
        EXPECT_EQ(Pixel(15, 15), Pack(0, 255, 0));
        EXPECT_EQ(Pixel(30, 15), clear); // right bounds are not drawn
        EXPECT_EQ(Pixel(50, 20), Pack(255, 255, 0));
        EXPECT_EQ(Pixel(72, 12), texels[0]);
        EXPECT_EQ(Pixel(88, 12), clear); // keyed texel
        EXPECT_EQ(Pixel(72, 28), texels[2]);
        EXPECT_EQ(Pixel(88, 28), texels[3]);
        EXPECT_EQ(Pixel(118, 12), 0); // unkeyed texel 0 is black
        EXPECT_EQ(Pixel(102, 28), texels[2]);
        EXPECT_EQ(Pixel(140, 20), uint16_t(((clear >> 1) & mask) + ((Pack(255, 255, 255) >> 1) & mask)));
        EXPECT_EQ(Pixel(161, 20), Pack(255, 0, 0)); // x + y odd
        EXPECT_EQ(Pixel(162, 20), clear);
    }
    EXPECT_TRUE(boxes->empty());
}

TEST_F(HostTest, WireframeDrawsEdgesOnly) {
    gfxiMat* flat = Material(0);
    rc->SetState(GFXI_STATE_WIREFRAME, 1);
    rc->BeginView();
    Quad(flat, 10, 10, 30, 30, 0xFFFFFFFF);
    rc->EndView();
    EXPECT_EQ(Pixel(9, 20), Pack(255, 255, 255));
    EXPECT_EQ(Pixel(20, 20), Pack(0, 0, 0x80));
}

TEST_F(HostTest, ALostSurfaceSkipsTheViewsDrawing) {
    gfxiMat* flat = Material(0);
    rc->BeginView();
    Quad(flat, 10, 10, 30, 30, 0xFFFFFFFF);
    rc->EndView();
    ASSERT_EQ(Pixel(20, 20), Pack(255, 255, 255));
    // The next lock gives no pointer: the view clears but draws nothing, and writes nowhere.
    shim::ddraw::inject_fault(shim::ddraw::Call::Lock, DDERR_GENERIC, 1);
    rc->BeginView();
    Quad(flat, 10, 10, 30, 30, 0xFF00FF00);
    rc->EndView();
    EXPECT_EQ(Pixel(20, 20), Pack(0, 0, 0x80));
    // Drawing works again once the surface locks.
    rc->BeginView();
    Quad(flat, 10, 10, 30, 30, 0xFF00FF00);
    rc->EndView();
    EXPECT_EQ(Pixel(20, 20), Pack(0, 255, 0));
}

TEST_F(HostTest, AfterAModeChangeTheWholeNewSurfaceIsDrawn) {
    gfxiMat* flat = Material(0);
    tPort::SetVideoMode(800, 600);
    ASSERT_EQ(tPort::display->GetHeight(), 600);
    back = tPort::display->GetBackSurface();
    rc->SetViewport(0, 0, 1, 1);
    rc->BeginView();
    // Below the old height and right of the old width: the scanline table follows the new size.
    Quad(flat, 700, 550, 720, 590, 0xFFFFFFFF);
    rc->EndView();
    EXPECT_EQ(Pixel(710, 585), Pack(255, 255, 255));
    EXPECT_EQ(Pixel(799, 599), Pack(0, 0, 0x80));
    EXPECT_TRUE(boxes->empty());
}

TEST_F(HostTest, AWindowTakesANewSizeWhileThe2DCallsHoldItsSurfaces) {
    DisplayReadPixelFormat();
    ASSERT_NE(g_BackSurface2D, nullptr);
    EXPECT_EQ(DisplaySetMode(800, 600, 16), 1);
    EXPECT_TRUE(boxes->empty()) << boxes->front();
    tDDSurface* resized = tPort::display->GetBackSurface();
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(tPort::GetBackSurface(), resized);
    EXPECT_EQ(g_BackSurface2D, resized->GetSurface());
    EXPECT_EQ(g_PrimarySurface2D, tPort::display->GetPrimarySurface()->GetSurface());
    DDSURFACEDESC desc{};
    resized->GetSurfaceDesc(&desc);
    // The back surface is the mode's size: the window's client area is exactly the mode.
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
}

} // namespace
