// d3draster's textures on the stand-in's Direct3D: size rules, format choice, mip levels, palettes, loads
// and the copy kept across a display change; and the material's translucency flag.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "render/d3d/d3d_texture.h"
#include "render/d3d/testing/d3d_test_support.h"

using d3dtest::Driver;

namespace {

struct TextureTest : ::testing::Test {
    void SetUp() override {
        driver =
            std::make_unique<Driver>(std::vector<shim::d3d::DeviceSpec>{d3dtest::FullHardwareDevice()}, true);
        ASSERT_EQ(driver->Init(), 1);
    }
    void TearDown() override {
        for (gfxiObject* o : objects)
            o->Release();
        driver.reset();
    }
    tD3DTexture* NewTexture() {
        auto* t = static_cast<tD3DTexture*>(driver->device->NewTexture());
        objects.push_back(t);
        return t;
    }
    // Fills a 32 x 32 texture's picture with one byte value and loads it.
    static void Fill(tD3DTexture* t, uint8_t value) {
        auto* pixels = static_cast<uint8_t*>(t->Lock());
        ASSERT_NE(pixels, nullptr);
        std::memset(pixels, value, size_t(t->GetPitch()) * 32);
        t->Unlock();
        t->Load();
    }
    // The picture's first and last byte, -1 when it cannot be locked.
    static std::pair<int, int> Ends(tD3DTexture* t) {
        auto* pixels = static_cast<uint8_t*>(t->Lock());
        if (!pixels)
            return {-1, -1};
        const std::pair<int, int> ends{pixels[0], pixels[size_t(t->GetPitch()) * 31 + 63]};
        t->Unlock();
        return ends;
    }
    std::unique_ptr<Driver> driver;
    std::vector<gfxiObject*> objects;
};

TEST_F(TextureTest, SizesFormatsAndPalettes) {
    tD3DTexture* odd = NewTexture();
    EXPECT_EQ(odd->Create(100, 64, 16), 0);
    EXPECT_EQ(odd->GetStatus(), GFXI_STATUS_TEXTURE_SIZE);

    tD3DTexture* wide = NewTexture();
    EXPECT_EQ(wide->Create(512, 128, 16), 1); // beyond 256 the size is not tested

    // The stand-in lists RGB555 before RGB565: RGB565 is chosen all the same.
    tD3DTexture* rgb = NewTexture();
    ASSERT_EQ(rgb->Create(64, 32, 16), 1);
    gfxiTextureDesc* desc = nullptr;
    rgb->GetDesc(&desc);
    EXPECT_EQ(desc->format, GFXI_TEXFORMAT_RGB565);
    EXPECT_EQ(rgb->PackColour(255, 255, 255, 0), 0xFFFFu);
    EXPECT_EQ(rgb->PackColour(0x80, 0x40, 0x20, 0), (0x10u << 11) | (0x10u << 5) | 0x04u);

    tD3DTexture* four = NewTexture();
    ASSERT_EQ(four->Create(64, 64, 4), 1);
    four->GetDesc(&desc);
    EXPECT_EQ(desc->format, GFXI_TEXFORMAT_PAL8);
    EXPECT_EQ(desc->flags & GFXI_TEXDESC_PALETTISED, GFXI_TEXDESC_PALETTISED);
    gfxiPalette* palette = driver->device->NewPalette();
    objects.push_back(palette);
    ASSERT_EQ(palette->SetSize(256), 1);
    palette->SetEntry(3, 10, 20, 30);
    palette->SetEntry(256, 1, 2, 3); // outside: ignored
    uint8_t r = 0, g = 0, b = 0;
    palette->GetEntry(3, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(four->SetPalette(palette), 1);
    EXPECT_EQ(four->GetPalette(), palette);
    EXPECT_EQ(rgb->SetPalette(palette), 0); // not palettised
}

// The machine's own devices: its 3D board holds 8-bit art in 16 bits, packed through PackColour (which is
// where a game colours its art for the board), while the software device keeps it palettised.
TEST(TextureFormats, EightBitArtOnTheMachinesDevices) {
    const struct {
        const char* device;
        shim::d3d::DeviceSpec spec;
        bool hardware;
        uint32_t format;
    } cases[] = {
        {"hardware", shim::d3d::reference_hardware_device(), true, GFXI_TEXFORMAT_RGB565},
        {"RGB emulation", shim::d3d::rgb_emulation_device(), false, GFXI_TEXFORMAT_PAL8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Driver driver({c.spec}, c.hardware);
        ASSERT_EQ(driver.Init(), 1);
        for (int bits : {4, 8}) {
            gfxiTexture* t = driver.device->NewTexture();
            ASSERT_EQ(t->Create(32, 32, bits), 1);
            gfxiTextureDesc* desc = nullptr;
            t->GetDesc(&desc);
            EXPECT_EQ(desc->format, c.format) << bits << " bits";
            EXPECT_EQ((desc->flags & GFXI_TEXDESC_PALETTISED) != 0, c.format == GFXI_TEXFORMAT_PAL8);
            t->Release();
        }
    }
}

TEST_F(TextureTest, MipLevelsAverageTheLevelAbove) {
    driver->Context()->SetState(GFXI_STATE_MIPMAP, 1);
    tD3DTexture* t = NewTexture();
    ASSERT_EQ(t->Create(256, 256, 16), 1);
    EXPECT_EQ(t->MipLevels(), 9);
    auto* pixels = static_cast<uint8_t*>(t->Lock());
    ASSERT_NE(pixels, nullptr);
    const int pitch = t->GetPitch();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto v = uint16_t(t->PackColour(uint8_t(x), uint8_t(y), uint8_t((x * y) & 0xFF), 0));
            std::memcpy(pixels + y * pitch + x * 2, &v, 2);
        }
    t->Unlock();

    // Each level against the truncated average of the level above, channel by channel.
    const int shifts[3] = {11, 5, 0};
    const uint16_t masks[3] = {0xF800, 0x07E0, 0x001F};
    IDirectDrawSurface* above = t->SystemSurface();
    above->AddRef();
    for (int level = 1; level < 9; ++level) {
        SCOPED_TRACE(level);
        DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
        IDirectDrawSurface* below = nullptr;
        ASSERT_EQ(above->GetAttachedSurface(&caps, &below), DD_OK);
        DDSURFACEDESC a{}, b{};
        a.dwSize = b.dwSize = sizeof(DDSURFACEDESC);
        ASSERT_EQ(above->Lock(nullptr, &a, DDLOCK_WAIT, nullptr), DD_OK);
        ASSERT_EQ(below->Lock(nullptr, &b, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(b.dwWidth, 256u >> level);
        auto at = [](const DDSURFACEDESC& d, uint32_t x, uint32_t y) {
            uint16_t v;
            std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
            return v;
        };
        int wrong = 0;
        for (uint32_t y = 0; y < b.dwHeight; ++y)
            for (uint32_t x = 0; x < b.dwWidth; ++x) {
                uint32_t expected = 0;
                for (int c = 0; c < 3; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t dy = 0; dy < 2; ++dy)
                        for (uint32_t dx = 0; dx < 2; ++dx)
                            sum += (at(a, 2 * x + dx, 2 * y + dy) & masks[c]) >> shifts[c];
                    expected |= (sum >> 2) << shifts[c];
                }
                wrong += at(b, x, y) != expected;
            }
        EXPECT_EQ(wrong, 0);
        below->Unlock(nullptr);
        above->Unlock(nullptr);
        above->Release();
        above = below;
    }
    above->Release();
    t->Load();
    EXPECT_NE(t->Handle(), 0u);
}

TEST_F(TextureTest, LoadKeepsItsHandleAndACopyRebuildsTheTextureWithANewOne) {
    tD3DTexture* t = NewTexture();
    ASSERT_EQ(t->Create(32, 32, 16), 1);
    Fill(t, 0x5A);
    const D3DTEXTUREHANDLE handle = t->Handle();
    EXPECT_NE(handle, 0u);
    t->Load();
    EXPECT_EQ(t->Handle(), handle);

    EXPECT_EQ(driver->Context()->DriverOption(GFXI_OPTION_KEEP_SYSTEM_COPY,
                                              reinterpret_cast<intptr_t>(static_cast<gfxiTexture*>(t))),
              0);
    EXPECT_TRUE(t->HasSystemCopy());
    driver->Context()->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    driver->Context()->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    t->Restore();
    EXPECT_FALSE(t->HasSystemCopy());
    EXPECT_NE(t->Handle(), 0u); // the rebuilt device's handle
    EXPECT_EQ(Ends(t), std::make_pair(0x5A, 0x5A));
}

// A texture made again is a new picture: nothing of the one it held before may come back or stay in use.
TEST_F(TextureTest, ATextureMadeAgainForgetsItsEarlierPicture) {
    tD3DTexture* t = NewTexture();
    ASSERT_EQ(t->Create(32, 32, 8), 1);
    gfxiTextureDesc* desc = nullptr;
    t->GetDesc(&desc);
    ASSERT_EQ(desc->flags & GFXI_TEXDESC_PALETTISED, GFXI_TEXDESC_PALETTISED);
    gfxiPalette* palette = driver->device->NewPalette();
    objects.push_back(palette);
    ASSERT_EQ(palette->SetSize(256), 1);
    EXPECT_EQ(t->SetPalette(palette), 1);
    t->SetColourKey(0);
    t->Load();
    EXPECT_NE(t->Handle(), 0u);
    ASSERT_EQ(t->Create(32, 32, 16), 1);
    EXPECT_EQ(t->Handle(), 0u); // its video surface went with the old picture
    EXPECT_EQ(t->SetPalette(palette), 0);
    EXPECT_EQ(t->GetPalette(), nullptr);
    PALETTEENTRY entry{1, 2, 3, 0};
    EXPECT_EQ(t->SetPaletteEntries(&entry, 1), 0);

    // The copy kept for a display change is of the picture the texture holds then.
    Fill(t, 0x11);
    t->KeepSystemCopy();
    ASSERT_EQ(t->Create(32, 32, 16), 1);
    EXPECT_FALSE(t->HasSystemCopy());
    Fill(t, 0x22);
    t->KeepSystemCopy();
    driver->Context()->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    driver->Context()->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    t->Restore();
    EXPECT_EQ(Ends(t), std::make_pair(0x22, 0x22));
}

// Entries the host never sets read as black, not as whatever the memory held before.
TEST_F(TextureTest, APaletteStartsBlack) {
    gfxiPalette* palette = driver->device->NewPalette();
    objects.push_back(palette);
    ASSERT_EQ(palette->SetSize(256), 1);
    for (int i = 0; i < 256; ++i)
        palette->SetEntry(i, 200, 100, 50);
    ASSERT_EQ(palette->SetSize(256), 1); // the same size again: the heap may hand the old entries back
    int coloured = 0;
    for (int i = 0; i < 256; ++i) {
        uint8_t r = 9, g = 9, b = 9;
        palette->GetEntry(i, &r, &g, &b);
        coloured += (r | g | b) != 0;
    }
    EXPECT_EQ(coloured, 0);
}

// A restore that finds no device to rebuild on (the display change's build failed) keeps the copy for the
// next one rather than dropping the picture.
TEST_F(TextureTest, TheCopyOutlivesARestoreWithoutADevice) {
    tD3DTexture* t = NewTexture();
    ASSERT_EQ(t->Create(32, 32, 16), 1);
    Fill(t, 0x5A);
    t->KeepSystemCopy();
    tD3DRenderContext* rc = driver->Context();
    rc->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    t->Restore();
    EXPECT_TRUE(t->HasSystemCopy());
    rc->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    t->Restore();
    EXPECT_FALSE(t->HasSystemCopy());
    EXPECT_NE(t->Handle(), 0u);
    EXPECT_EQ(Ends(t), std::make_pair(0x5A, 0x5A));
}

TEST_F(TextureTest, TooLittleTextureMemoryMakesNothing) {
    tD3DTexture* t = NewTexture();
    EXPECT_EQ(t->Create(2048, 2048, 16), 0); // 8 MB against the card's 2 MB for textures
    EXPECT_EQ(t->GetStatus(), GFXI_STATUS_OK);
}

TEST_F(TextureTest, TheMaterialIsTranslucentBelowFullAlphaAndWithTheKeyFlag) {
    gfxiMat* m = driver->device->NewMaterial();
    objects.push_back(m);
    auto* mat = static_cast<tD3DMaterial*>(m);
    EXPECT_EQ(mat->Flags() & GFXI_MAT_TRANSLUCENT, 0u);
    m->SetColour(10, 20, 30, 128);
    EXPECT_EQ(mat->Flags() & GFXI_MAT_TRANSLUCENT, GFXI_MAT_TRANSLUCENT);
    m->SetColour(10, 20, 30, 255);
    EXPECT_EQ(mat->Flags() & GFXI_MAT_TRANSLUCENT, 0u);
    m->SetFlags(GFXI_MAT_KEYED, 1);
    EXPECT_EQ(mat->Flags() & (GFXI_MAT_KEYED | GFXI_MAT_TRANSLUCENT), GFXI_MAT_KEYED | GFXI_MAT_TRANSLUCENT);
    m->SetFlags(GFXI_MAT_KEYED, 0);
    EXPECT_EQ(mat->Flags() & (GFXI_MAT_KEYED | GFXI_MAT_TRANSLUCENT), 0u);
}

} // namespace
