// softraster's views on the stand-in's DirectDraw display, whose surfaces the host may make anew between
// views.
#include <gtest/gtest.h>

#include <cstring>

#include "display/ddraw_display.h"
#include "display/testing/ddraw_test_window.h"
#include "render/soft/soft_context.h"
#include "render/soft/soft_texture.h"
#include "shim/machine/ddraw.h"

namespace {

struct ViewTest : ::testing::Test {
    tDDraw* display = nullptr;
    gfxiMain* main = nullptr;
    gfxiDevice* device = nullptr;
    gfxiRenderContext* rc = nullptr;
    gfxiMat* flat = nullptr;

    void SetUp() override {
        ddtest::ResetDesk();
        display = new tDDraw();
        display->SetErrorHandler([](tDDraw*, const char*, HRESULT) {});
        display->SetUseHardware(0);
        display->SetVideoMemory(0);
        display->Init(ddtest::Window());
        ASSERT_EQ(display->SetWindowedMode(), 1);
        main = gfxiCreate();
        ASSERT_EQ(main->Init(GFXI_INTERFACE_VERSION, display, &device), 1);
        rc = device->NewRenderContext();
        ASSERT_NE(rc, nullptr);
        rc->SetViewport(0, 0, 1, 1);
        flat = device->NewMaterial();
    }
    void TearDown() override {
        if (flat != nullptr)
            flat->Release();
        if (rc != nullptr)
            rc->Release();
        if (device != nullptr)
            device->Release();
        if (main != nullptr)
            main->Release();
        // The library keeps the display it was started with; the tests that follow start it without one.
        g_SoftDisplay = nullptr;
        delete display;
        ddtest::ResetDesk();
    }
    // A flat quad of the colour over the display as the test made it, 640 x 480, in a view of its own.
    void DrawOverTheFirstDisplay(uint32_t colour) {
        static constexpr float kCorners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
        gfxiVertex quad[4];
        for (int i = 0; i < 4; ++i)
            quad[i] = {kCorners[i][0], kCorners[i][1], 0.5f, 1, colour, 0, 0, 0};
        rc->BeginView();
        rc->DrawScreenQuad(flat, quad);
        rc->EndView();
    }
    // The back surface's pixels that hold the value.
    int PixelsOf(uint16_t value) {
        tDDSurface* back = display->GetBackSurface();
        DDSURFACEDESC desc{};
        back->GetSurfaceDesc(&desc);
        const auto* bytes = static_cast<const uint8_t*>(back->Lock(0));
        if (bytes == nullptr)
            return -1;
        int found = 0;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                uint16_t pixel;
                std::memcpy(&pixel, bytes + y * DWORD(back->GetPitch()) + 2 * x, 2);
                found += pixel == value;
            }
        back->Unlock();
        return found;
    }
};

TEST_F(ViewTest, ASurfaceMadeSmallerBetweenViewsIsDrawnWithinItself) {
    DrawOverTheFirstDisplay(0xFFFFFFFF);
    EXPECT_EQ(PixelsOf(0xFFFF), 640 * 480);
    // Made anew at 320 x 200 without a word to the driver: the next view fills it and writes nowhere else.
    ddtest::SetClientSize(320, 200);
    display->Resize();
    DrawOverTheFirstDisplay(0xFF00FF00);
    EXPECT_EQ(PixelsOf(0x07E0), 320 * 200);
}

// The host's way out deletes its display before it releases the device; a texture or palette it still
// holds and builds afterwards must not reach the deleted display.
TEST_F(ViewTest, TexturesBuiltAfterTheWayOutLeaveTheDeletedDisplayAlone) {
    gfxiTexture* texture = device->NewTexture();
    gfxiPalette* palette = device->NewPalette();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(palette, nullptr);
    flat->Release();
    rc->Release();
    flat = nullptr;
    rc = nullptr;
    delete display;
    display = nullptr;
    device->Release();
    main->Release();
    device = nullptr;
    main = nullptr;
    EXPECT_EQ(g_SoftDisplay, nullptr);
    EXPECT_EQ(texture->Create(4, 4, 16), 1);
    ASSERT_EQ(palette->SetSize(2), 1);
    palette->Build();
    palette->Release();
    texture->Release();
}

} // namespace
