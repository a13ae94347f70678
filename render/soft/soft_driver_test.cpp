/*
 * Exercises the software driver from gfxiCreate down to drawn pixels: the main object gives a
 * device, and the device makes the contexts, textures and materials under test. No display is
 * needed, because MemoryFrame puts a plain memory buffer into g_RasterState where a view's lock
 * would put the back surface. That state is global, so tests that draw clear its frame buffer and
 * scanline table pointers before the context goes, whose destructor would otherwise delete the
 * frame's table. The last test repeats the chain on the built module loaded with dlopen.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "render/soft/raster_tables.h"
#include "render/soft/soft_context.h"
#include "render/soft/soft_texture.h"
#include "render/soft/testing/raster_test_util.h"

namespace {

// Main object and device for one test. The member initialisers run before the constructor body, so
// main exists when Init is called. With a null display, a context made from the device builds its
// colour tables as RGB565.
struct Driver {
    gfxiMain* main = gfxiCreate();
    gfxiDevice* device = nullptr;
    Driver() { EXPECT_EQ(main->Init(GFXI_INTERFACE_VERSION, nullptr, &device), 1); }
    ~Driver() {
        device->Release();
        main->Release();
    }
};

// Adds a render context to a Driver. The order of the members matters: driver is built first and
// destroyed last, so the context is released while its device still exists.
struct Context {
    Driver driver;
    tSoftRenderContext* context = static_cast<tSoftRenderContext*>(driver.device->NewRenderContext());
    ~Context() { context->Release(); }
};

} // namespace

// RasterModeOfFlags compares the masked flags with whole patterns and not bit by bit, so a
// combination it does not list, such as 0x0002 or 0x0011, ends in mode 0.
TEST(SoftMaterial, RasterModeFollowsTheFlags) {
    // 0x1010 reaches mode 1 only because ComputeModes drops 0x10 first and leaves 0x1000; the
    // unreduced pattern is not in the switch and would give mode 0.
    const struct {
        uint32_t flags;
        int32_t mode;
    } cases[] = {{0x0000, 0}, {0x0001, 2}, {0x0005, 2}, {0x0003, 3}, {0x0007, 3}, {0x0004, 5},
                 {0x0010, 1}, {0x1000, 1}, {0x1010, 1}, {0x2000, 4}, {0x2004, 4}, {0x2005, 6},
                 {0x2003, 6}, {0x0002, 0}, {0x0006, 0}, {0x2002, 0}, {0x0011, 0}};
    for (const auto& c : cases) {
        // A new material for each case, so no flags carry over from the one before.
        tSoftMaterial m;
        m.SetFlags(c.flags, 1);
        EXPECT_EQ(m.RasterMode(), c.mode) << std::hex << c.flags;
    }
    tSoftMaterial both;
    both.SetFlags(0x1010, 1);
    EXPECT_EQ(both.Flags() & 0x10, 0u); // lighting per vertex gives way to vertex colours
}

// The handler table is rebuilt from the state and the options at each change, in a fixed order:
// base table, wireframe, MMX overlay, then the remaps. The steps below check that no earlier
// choice is lost or left behind.
TEST(SoftRenderContext, HandlersFollowStateAndOptions) {
    Context c;
    tSoftRenderContext& ctx = *c.context;
    ASSERT_EQ(ctx.GetStatus(), GFXI_STATUS_OK);
    EXPECT_EQ(ctx.GetState(), 0x81190u);
    // The constructor copies the base table itself; SelectRasterHandlers first runs at the option
    // change below.
    EXPECT_EQ(ctx.HandlerOf(0), &FillFlat);
    EXPECT_EQ(ctx.HandlerOf(1), &FillGouraud);
    EXPECT_EQ(ctx.HandlerOf(3), &FillPerspectiveTextured);

    // Bit 0 is kSoftOptionMmx. Its overlay has entries for modes 2 and 3 only, and the others keep
    // their base handlers.
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_SET_SOFT, 1), 0);
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_GET_SOFT, 0), 1);
    EXPECT_EQ(ctx.HandlerOf(2), &FillAffineTexturedMmx);
    EXPECT_EQ(ctx.HandlerOf(3), &FillPerspectiveTexturedMmx);

    // Wireframe takes all modes and ends the selection early, but the option bit stays set, so the
    // MMX handlers are back once wireframe is off.
    ctx.SetState(GFXI_STATE_WIREFRAME, 1);
    for (int mode = 0; mode < kRasterModes; ++mode)
        EXPECT_EQ(ctx.HandlerOf(mode), &DrawWireframe);
    ctx.SetState(GFXI_STATE_WIREFRAME, 0);
    EXPECT_EQ(ctx.HandlerOf(2), &FillAffineTexturedMmx);

    // Without perspective, mode 3 takes what mode 2 holds at that moment. The overlay must
    // therefore be applied before the remap, or mode 3 would get the plain affine handler here.
    ctx.SetState(GFXI_STATE_PERSPECTIVE, 0);
    EXPECT_EQ(ctx.HandlerOf(3), &FillAffineTexturedMmx);
    ctx.SetState(GFXI_STATE_GOURAUD, 0);
    EXPECT_EQ(ctx.HandlerOf(1), &FillFlat);

    // The XOR turns the option from 1 to 0 while perspective stays off, so mode 3 falls back to
    // the plain affine handler. The second XOR restores it.
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_XOR_SOFT, 1), 0);
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_GET_SOFT, 0), 0);
    EXPECT_EQ(ctx.HandlerOf(3), &FillAffineTextured);
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_XOR_SOFT, 1), 0);
    EXPECT_EQ(ctx.HandlerOf(3), &FillAffineTexturedMmx);
    // Any other option goes to the frame and changes no handler.
    EXPECT_EQ(ctx.DriverOption(GFXI_OPTION_LIT_CAPACITY, 5000), 0);
    EXPECT_EQ(ctx.HandlerOf(3), &FillAffineTexturedMmx);
    EXPECT_EQ(ctx.GetDevice(), c.driver.device);
}

TEST(SoftTexture, CreateAcceptsEveryPowerOfTwo) {
    // A bad size fails with status 2, an unsupported depth with result 0 but status 1. A request
    // for 4 bits is stored as 8, and the pitch counts bytes: 64 texels of 16 bits make 128.
    const struct {
        int32_t w, h, bpp, result, status;
        uint32_t bits, pitch, format, flags;
    } cases[] = {
        {64, 32, 16, 1, 1, 16, 128, GFXI_TEXFORMAT_NONE, 0}, // no back surface to take a format from
        {64, 64, 4, 1, 1, 8, 64, GFXI_TEXFORMAT_PAL8, GFXI_TEXDESC_PALETTISED},
        {2, 256, 8, 1, 1, 8, 2, GFXI_TEXFORMAT_PAL8, GFXI_TEXDESC_PALETTISED},
        {48, 64, 16, 0, 2, 0, 0, 0, 0},
        {64, 64, 24, 0, 1, 0, 0, 0, 0},
        {1, 64, 16, 1, 1, 16, 2, GFXI_TEXFORMAT_NONE, 0}, // drawn by no span loop, but a texture
        {512, 8, 16, 1, 1, 16, 1024, GFXI_TEXFORMAT_NONE, 0},
        {64, -64, 16, 0, 2, 0, 0, 0, 0},
        {0, 64, 16, 0, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        tSoftTexture t;
        EXPECT_EQ(t.Create(c.w, c.h, c.bpp), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(t.GetStatus(), c.status) << c.w << "x" << c.h;
        if (c.result == 1) {
            gfxiTextureDesc* d = nullptr;
            t.GetDesc(&d);
            EXPECT_EQ(d->bitsPerPixel, c.bits);
            EXPECT_EQ(d->pitch, c.pitch);
            EXPECT_EQ(d->format, c.format);
            EXPECT_EQ(d->flags, c.flags);
            EXPECT_NE(t.Lock(), nullptr);
        }
    }
    // Zero and negative values give 0, the same as 1 does, so a result of -1 alone does not reveal
    // every bad size.
    EXPECT_EQ(Log2PowerOfTwo(256), 8);
    EXPECT_EQ(Log2PowerOfTwo(1), 0);
    EXPECT_EQ(Log2PowerOfTwo(0), 0);
    EXPECT_EQ(Log2PowerOfTwo(-4), 0);
    EXPECT_EQ(Log2PowerOfTwo(96), -1);
}

TEST(SoftPalette, BuildsShadeAndFogRows) {
    InitRasterTables(nullptr); // RGB565 without a display
    // Made with new because the palette is counted: it goes through Release, and the texture
    // further down holds a reference of its own.
    auto* p = new tSoftPalette;
    ASSERT_EQ(p->SetSize(4), 1);
    p->SetEntry(0, 255, 0, 0);
    p->SetEntry(1, 0, 255, 0);
    p->SetEntry(2, 0, 0, 255);
    p->SetEntry(3, 10, 20, 30);
    p->SetEntry(4, 1, 1, 1); // beyond the entries: ignored
    p->SetEntry(-1, 1, 1, 1);
    uint8_t r = 0, g = 0, b = 0;
    p->GetEntry(3, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    // Two shade levels of 4 entries make 8 values: row 0 is black and row 1, from index 4, has
    // full intensity. A shade of 0.5 still falls into row 0.
    p->SetShadeLevels(2);
    p->Build();
    const uint16_t* table = p->GetTable();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[4], 0xF800);
    EXPECT_EQ(table[5], 0x07E0);
    EXPECT_EQ(table[6], 0x001F);
    EXPECT_EQ(p->GetShadeRow(1.0f), table + 4);
    EXPECT_EQ(p->GetShadeRow(0.5f), table);
    // Two fog levels towards white: fog level 1 of every entry is white.
    p->SetShadeLevels(1);
    // With a single shade level the second row of 4 now belongs to fog level 1, so indices 4 to 7
    // hold the fog colour.
    p->SetFog(2, 255, 255, 255);
    p->Build();
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(p->GetTable()[i], 0xFFFF) << i;
    // A texture keeps its palette alive; 8-bit texels beyond the entries read black, not past the table.
    tSoftTexture t;
    ASSERT_EQ(t.Create(4, 4, 8), 1);
    EXPECT_EQ(t.SetPalette(p), 1);
    // Gives up the test's own reference, so the reads below depend on the one the texture took.
    p->Release();
    RasterTexture view;
    ASSERT_TRUE(t.DescribeForRaster(view));
    ASSERT_NE(view.paletteRow, nullptr);
    EXPECT_EQ(view.paletteRow[0], 0xF800);
    EXPECT_EQ(view.paletteRow[255], 0);
}

TEST(SoftPalette, ANewSizeReachesTheRowsOnlyThroughTheNextBuild) {
    InitRasterTables(nullptr);
    auto* p = new tSoftPalette;
    ASSERT_EQ(p->SetSize(4), 1);
    p->SetEntry(0, 255, 0, 0);
    p->SetShadeLevels(2);
    p->Build();
    // The table was laid out for 4 entries: its full-intensity row stays where that layout put it, so an
    // 8-bit texel read through it stays inside the table; a new size reaches the rows with the next Build.
    ASSERT_EQ(p->SetSize(1000), 1);
    // Still 4 entries per row, although the palette's size is already 1000: the offset follows the
    // table as it was built.
    EXPECT_EQ(p->GetShadeRow(1.0f), p->GetTable() + 4);
    EXPECT_EQ(p->GetShadeRow(1.0f)[0], 0xF800);
    // The new size admits entry 999 at once, but the table has no room for it until Build lays it
    // out again.
    p->SetEntry(999, 0, 0, 255);
    p->Build();
    // Rows are now 1000 entries apart, so the second and brightest one starts at index 1000.
    EXPECT_EQ(p->GetShadeRow(1.0f), p->GetTable() + 1000);
    EXPECT_EQ(p->GetShadeRow(1.0f)[999], 0x001F);
    p->Release();
}

TEST(SoftMain, InitInfoAndRelease) {
    gfxiMain* a = gfxiCreate();
    gfxiMain* b = gfxiCreate();
    EXPECT_NE(a, b);
    gfxiInfo* info = nullptr;
    EXPECT_EQ(a->GetInfo(&info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->majorVersion, 6u);
    EXPECT_EQ(info->minorVersion, 2u);
    EXPECT_EQ(info->kind, GFXI_KIND_SOFTWARE);
    EXPECT_EQ(info->caps, 0u);
    EXPECT_EQ(info->stateFlags, 0x100102u);
    // A marker value that is never dereferenced. It shows that Init with a wrong version does not
    // write to *device, not even a null.
    gfxiDevice* device = reinterpret_cast<gfxiDevice*>(uintptr_t(0x1234));
    EXPECT_EQ(a->Init(5, nullptr, &device), 0);
    EXPECT_EQ(device, reinterpret_cast<gfxiDevice*>(uintptr_t(0x1234)));
    EXPECT_EQ(a->GetStatus(), GFXI_STATUS_WRONG_VERSION);
    // Raises the count so that an ordinary Release would keep the object. It is deleted all the
    // same, and b must not be used after the next line.
    b->AddRef();
    EXPECT_EQ(b->Release(), 0); // the main object goes at once, whatever its count
    a->Release();
}

TEST(SoftRenderContext, ScreenQuadsDrawThroughTheFrameIntoTheLockedBuffer) {
    Context c;
    tSoftRenderContext& ctx = *c.context;
    gfxiDevice& dev = *c.driver.device;
    // Made after the context, whose constructor deletes the scanline table it finds in
    // g_RasterState and clears the frame buffer pointer.
    MemoryFrame frame(64, 48);
    gfxiMat* flat = dev.NewMaterial();
    flat->SetColour(255, 255, 255, 255);
    gfxiVertex quad[4] = {{10, 10, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                          {20, 10, 0.5f, 1, 0xFF00FF00, 0, 1, 0},
                          {20, 20, 0.5f, 1, 0xFF00FF00, 0, 1, 1},
                          {10, 20, 0.5f, 1, 0xFF00FF00, 0, 0, 1}};
    // Outside a view (no lock) nothing is drawn.
    frame.Fill(0);
    // A null frame buffer is how DrawPrimitive recognises that no view is open; it returns before
    // any handler runs.
    g_RasterState.frameBuffer = nullptr;
    ctx.DrawScreenQuad(flat, quad);
    EXPECT_EQ(frame.At(15, 15), 0);
    // With the buffer bound as a view's lock would: a green square of 10 x 10.
    frame.Bind();
    ctx.DrawScreenQuad(flat, quad);
    // The quad spans 10 to 20 both ways, and its right and bottom edges are not drawn: pixels 10
    // to 19 in each direction make 100.
    int drawn = 0;
    for (uint16_t p : frame.Pixels())
        drawn += p == 0x07E0;
    EXPECT_EQ(drawn, 100);

    // A keyed 16-bit texture through a textured material.
    gfxiTexture* tex = dev.NewTexture();
    ASSERT_EQ(tex->Create(2, 2, 16), 1);
    auto* texels = static_cast<uint16_t*>(tex->Lock());
    texels[0] = 0x1111;
    // Texel value 0 is the key colour here, so this quarter of the quad must leave the frame as it
    // is.
    texels[1] = 0;
    texels[2] = 0x3333;
    texels[3] = 0x4444;
    gfxiMat* textured = dev.NewMaterial();
    textured->SetTexture(tex);
    textured->SetFlags(GFXI_MAT_TEXTURED | GFXI_MAT_KEYED, 1);
    // A background other than 0 tells a skipped texel from one drawn as black.
    frame.Fill(0x0505);
    frame.Bind();
    ctx.DrawScreenQuad(textured, quad);
    // Two texels over 10 pixels make 5 pixels each, so 12 lies in the first texel of a row or
    // column and 17 in the second.
    EXPECT_EQ(frame.At(12, 12), 0x1111);
    EXPECT_EQ(frame.At(17, 12), 0x0505);
    EXPECT_EQ(frame.At(12, 17), 0x3333);
    EXPECT_EQ(frame.At(17, 17), 0x4444);
    // The memory frame's scanline table is not the context's to free.
    g_RasterState.frameBuffer = nullptr;
    g_RasterState.scanlineTable = nullptr;
    textured->Release();
    tex->Release();
    flat->Release();
}

TEST(SoftRenderContext, PendingPiecesAreDrawnBeforeTheirFrameOrTexelsGo) {
    // A perspective quad's pieces may be left pending after DrawPrimitive: they must be drawn, with the
    // texels they were set up with, before the view lets go of the frame, the display changes, the context
    // goes, or the texels or palette rows they read change or go.
    struct Case {
        const char* name;
        int32_t bits;
        // The context and the texture come by reference so that a step which releases one can also
        // set it to null, and the clean-up then leaves it alone.
        void (*step)(tSoftRenderContext*& ctx, gfxiTexture*& tex, gfxiPalette* palette);
        bool thenDrawn; // the frame is let go of as the view's end would after the step
    };
    // The first three steps must draw the pending pieces themselves, because the frame is let go
    // of within them. The others change what the pieces read, and the frame is finished only
    // afterwards.
    const Case cases[] = {
        {"end of the view", 16, [](tSoftRenderContext*& ctx, gfxiTexture*&, gfxiPalette*) { ctx->EndView(); },
         false},
        {"display change", 16,
         [](tSoftRenderContext*& ctx, gfxiTexture*&, gfxiPalette*) {
             g_RasterState.scanlineTable = nullptr; // the memory frame's, not the context's to free
             ctx->DisplayChange(GFXI_DISPLAY_RESTORED);
         },
         false},
        {"context released", 16,
         [](tSoftRenderContext*& ctx, gfxiTexture*&, gfxiPalette*) {
             g_RasterState.scanlineTable = nullptr;
             ctx->Release();
             ctx = nullptr;
         },
         false},
        {"texels written", 16,
         [](tSoftRenderContext*&, gfxiTexture*& tex, gfxiPalette*) {
             // The writes come after Lock returns, so the picture stays right only if the pieces
             // are drawn before the pointer is handed out.
             std::fill_n(static_cast<uint16_t*>(tex->Lock()), 4 * 4, uint16_t(0x1234));
         },
         true},
        {"texture made anew", 16,
         [](tSoftRenderContext*&, gfxiTexture*& tex, gfxiPalette*) { tex->Create(4, 4, 16); }, true},
        {"texture released", 16,
         [](tSoftRenderContext*&, gfxiTexture*& tex, gfxiPalette*) {
             tex->Release();
             tex = nullptr;
         },
         true},
        {"palette replaced", 8,
         [](tSoftRenderContext*&, gfxiTexture*& tex, gfxiPalette*) {
             auto* black = new tSoftPalette;
             black->SetSize(16);
             // The texture held the last reference to the old palette, so its rows may go here
             // while pieces still point to them.
             tex->SetPalette(black);
             black->Release();
         },
         true},
        {"palette rebuilt", 8,
         [](tSoftRenderContext*&, gfxiTexture*& tex, gfxiPalette* palette) {
             for (int32_t i = 0; i < 16; ++i)
                 palette->SetEntry(i, 0, 0, 0);
             tex->SetPalette(palette);
         },
         true},
    };
    InitRasterTables(nullptr);
    // The fourth value differs between the left and right edges, 1 and 0.5, which gives the
    // perspective handler unequal depths to correct.
    gfxiVertex quad[4] = {{8, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                          {20, 4, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 0},
                          {20, 16, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 1},
                          {8, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
    for (const Case& c : cases) {
        Driver driver;
        gfxiDevice& dev = *driver.device;
        // A plain pointer instead of the Context struct, since one of the steps releases the
        // context itself.
        auto* ctx = static_cast<tSoftRenderContext*>(dev.NewRenderContext());
        MemoryFrame frame(32, 24);
        gfxiTexture* tex = dev.NewTexture();
        ASSERT_EQ(tex->Create(4, 4, c.bits), 1);
        auto* texels = static_cast<uint8_t*>(tex->Lock());
        // Fills 32 bytes for 16-bit texels and 16 for 8-bit ones. The mask of 15 keeps palette
        // indices within the 16 entries: byte 1 is 48, which becomes index 0.
        for (int32_t i = 0; i < 4 * 4 * c.bits / 8; ++i)
            texels[i] = uint8_t(i * 37 + 11) & (c.bits == 8 ? 15 : 0xFF);
        auto* palette = new tSoftPalette;
        ASSERT_EQ(palette->SetSize(16), 1);
        for (int32_t i = 0; i < 16; ++i)
            palette->SetEntry(i, uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(8 * i));
        if (c.bits == 8)
            tex->SetPalette(palette); // the texture's reference is then the last
        // In the 16-bit cases no texture holds the palette and it goes here, which is why the step
        // below gets null instead of the pointer.
        palette->Release();
        gfxiMat* material = dev.NewMaterial();
        material->SetTexture(tex);
        material->SetFlags(GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, 1);
        frame.Bind();
        ctx->DrawScreenQuad(material, quad);
        // Finishes the reference picture while the texels, palette and frame are all still
        // unchanged.
        DrawPendingPieces();
        const std::vector<uint16_t> expected = frame.Pixels();
        // An empty reference would let the comparison below pass with nothing drawn at all.
        ASSERT_NE(expected, std::vector<uint16_t>(expected.size(), 0)) << c.name;

        frame.Fill(0);
        // The same quad again, this time with the step coming before anything else has finished
        // its pieces.
        ctx->DrawScreenQuad(material, quad);
        // Released before the step, so that no reference the material may hold keeps the texture
        // alive through it.
        material->Release();
        c.step(ctx, tex, c.bits == 8 ? palette : nullptr);
        // Pieces wrongly left pending by a texture or palette step would be drawn here from the
        // changed data and show up as a difference.
        if (c.thenDrawn)
            DrawPendingPieces();
        EXPECT_EQ(frame.Pixels(), expected) << c.name;
        // The frame's pointers must be gone before the context is released below, because its
        // destructor deletes whatever scanline table it finds.
        g_RasterState.frameBuffer = nullptr;
        g_RasterState.scanlineTable = nullptr;
        if (tex != nullptr)
            tex->Release();
        if (ctx != nullptr)
            ctx->Release();
    }
}

TEST(SoftrasterModule, LoadsByPathAndAnswersTheInterface) {
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
    // the module's symbols out of the lookups of libraries loaded later.
    void* library = dlopen(SOFTRASTER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<gfxiCreateFn>(dlsym(library, GFXI_CREATE_EXPORT));
    ASSERT_NE(create, nullptr);
    gfxiMain* main = create();
    ASSERT_NE(main, nullptr);
    gfxiInfo* info = nullptr;
    EXPECT_EQ(main->GetInfo(&info), 1);
    EXPECT_EQ(info->kind, GFXI_KIND_SOFTWARE);
    gfxiDevice* device = nullptr;
    ASSERT_EQ(main->Init(GFXI_INTERFACE_VERSION, nullptr, &device), 1);
    gfxiRenderContext* context = device->NewRenderContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetState(), 0x81190u);
    EXPECT_EQ(context->DriverOption(GFXI_OPTION_SET_SOFT, 1), 0);
    EXPECT_EQ(context->DriverOption(GFXI_OPTION_GET_SOFT, 0), 1);
    gfxiTexture* texture = device->NewTexture();
    EXPECT_EQ(texture->Create(32, 32, 16), 1);
    // 300 is not a power of two, so the size is refused.
    EXPECT_EQ(texture->Create(300, 32, 16), 0);
    gfxiMat* material = device->NewMaterial();
    gfxiLight* light = device->NewLight();
    gfxiPalette* palette = device->NewPalette();
    gfxiGeometry* geometry = device->NewGeometry();
    EXPECT_TRUE(material && light && palette && geometry);
    // A view without a display object to lock draws nothing and does not fail.
    context->SetViewport(0, 0, 1, 1);
    // With no surface to lock, the frame buffer stays null, and DrawPrimitive returns before it
    // looks at the quad.
    context->BeginView();
    gfxiVertex quad[4] = {};
    context->DrawScreenQuad(material, quad);
    context->EndView();
    geometry->Release();
    palette->Release();
    light->Release();
    material->Release();
    texture->Release();
    context->Release();
    device->Release();
    main->Release();
    // Must come last: the code and virtual tables of these objects live in the module, so a
    // Release after this would call into unloaded memory.
    dlclose(library);
}
