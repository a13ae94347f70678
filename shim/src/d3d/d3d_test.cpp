#include "shim/d3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d3d_raster.h"
#include "shim/machine/d3d.h"
#include "shim/machine/ddraw.h"

namespace {

// Holds copies, strings included, because the callback may overwrite the originals as soon as it
// has recorded them.
struct Seen {
    GUID guid;
    std::string description, name;
    D3DDEVICEDESC hardware, emulation;
};

// Travels through EnumDevices as the callback's context: the two settings go in, the recorded
// devices come out.
struct Enumeration {
    std::vector<Seen> devices;
    // The default of -1 equals no count of devices, so the enumeration runs to its end.
    int stopAfter = -1;    // answer D3DENUMRET_CANCEL after this many devices
    bool scribble = false; // write over everything the enumeration hands out
};

// Copies first and scribbles second; in the other order the record would hold the 0xEE bytes. The
// count compared with stopAfter already includes this device, so stopAfter = 1 cancels on the
// first call.
HRESULT record_device(LPGUID guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                      LPD3DDEVICEDESC emulation, LPVOID context) {
    auto* e = static_cast<Enumeration*>(context);
    e->devices.push_back({*guid, description, name, *hardware, *emulation});
    if (e->scribble) {
        std::memset(guid, 0xEE, sizeof *guid);
        std::memset(hardware, 0xEE, sizeof *hardware);
        std::memset(emulation, 0xEE, sizeof *emulation);
        // One character is enough to spoil a string, and writing just that one stays within the
        // storage of even the shortest.
        description[0] = name[0] = 'X';
    }
    return static_cast<int>(e->devices.size()) == e->stopAfter ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

// Tests change the drivers, the device list and Direct3D's availability without putting them back;
// they count on the resets on both sides of each test.
struct D3DTest : ::testing::Test {
    void SetUp() override {
        shim::ddraw::reset_machine();
        shim::d3d::reset_devices();
    }
    void TearDown() override {
        // Checked ahead of the resets, so that it sees the interfaces the test itself left
        // unreleased.
        EXPECT_EQ(shim::d3d::live_interfaces(), 0);
        shim::d3d::reset_devices();
        shim::ddraw::reset_machine();
    }
    // The devices the first driver enumerates; `has3d` gives that driver DDCAPS_3D.
    Enumeration enumerate(bool has3d, Enumeration e = {}) {
        // The driver is installed before DirectDrawCreate, so the object is created with it in
        // place. `e` is the caller's settings by value: the callback fills this copy, which is
        // then returned, and the caller's own stays as it was.
        shim::ddraw::DriverSpec driver;
        driver.has3d = has3d;
        shim::ddraw::set_drivers(&driver, 1);
        IDirectDraw* dd = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        IDirect3D* d3d = nullptr;
        EXPECT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
        // Googletest's ASSERT macros need a function returning void, and this one returns the
        // enumeration; a failed query is therefore recorded above and the null pointer stepped
        // around here.
        if (d3d) {
            EXPECT_EQ(d3d->EnumDevices(record_device, &e), D3D_OK);
            d3d->Release();
        }
        dd->Release();
        return e;
    }
};

TEST_F(D3DTest, DevicesFollowTheDriversThreeDCaps) {
    // A colour model of 0 marks the description that does not apply: `hardware` for the RGB
    // software device, `emulation` for the HAL device below.
    Enumeration plain = enumerate(false);
    ASSERT_EQ(plain.devices.size(), 1u);
    const Seen& rgb = plain.devices[0];
    EXPECT_EQ(rgb.guid, IID_IDirect3DRGBDevice);
    EXPECT_EQ(rgb.hardware.dcmColorModel, 0u); // a software device
    EXPECT_EQ(rgb.hardware.dwSize, sizeof(D3DDEVICEDESC));
    EXPECT_EQ(rgb.emulation.dcmColorModel, D3DCOLOR_RGB);
    EXPECT_TRUE(rgb.emulation.dwDevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY);
    EXPECT_FALSE(rgb.emulation.dwDevCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY);

    Enumeration card = enumerate(true);
    ASSERT_EQ(card.devices.size(), 2u);
    const Seen& hal = card.devices[0];
    EXPECT_EQ(hal.guid, IID_IDirect3DHALDevice);
    // The literal pins the structure's size: a comparison with sizeof, as above, would follow a
    // changed layout without failing.
    EXPECT_EQ(hal.hardware.dwSize, 172u);
    EXPECT_EQ(hal.hardware.dcmColorModel, D3DCOLOR_RGB);
    // Compared with the whole mask, since a mere test for non-zero would pass with one of the two
    // bits.
    EXPECT_EQ(hal.hardware.dwDevCaps & 0x300u, 0x300u); // textures from system and video memory
    EXPECT_EQ(hal.hardware.dwDeviceRenderBitDepth, DDBD_16);
    EXPECT_EQ(hal.hardware.dwDeviceZBufferBitDepth, DDBD_16);
    EXPECT_NE(hal.hardware.dpcTriCaps.dwZCmpCaps, 0u);
    EXPECT_TRUE(hal.hardware.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB);
    EXPECT_EQ(hal.emulation.dcmColorModel, 0u);
    // size() leaves out the terminator, so below 64 means the name with its null fits in 64 bytes.
    EXPECT_LT(hal.name.size(), 64u);
    EXPECT_LT(hal.description.size(), 64u);
    EXPECT_EQ(card.devices[1].guid, IID_IDirect3DRGBDevice);
}

TEST_F(D3DTest, CallbackStopsTheEnumerationAndCannotChangeIt) {
    // There is no reset between the two enumerations, so if the callback had been given the device
    // list's own memory, the 0xEE bytes and the 'X' would turn up in the second one.
    Enumeration first;
    first.stopAfter = 1;
    first.scribble = true;
    EXPECT_EQ(enumerate(true, first).devices.size(), 1u);
    Enumeration again = enumerate(true);
    ASSERT_EQ(again.devices.size(), 2u);
    EXPECT_EQ(again.devices[0].guid, IID_IDirect3DHALDevice);
    EXPECT_EQ(again.devices[0].name, shim::d3d::reference_hardware_device().name);
    EXPECT_EQ(again.devices[0].hardware.dcmColorModel, D3DCOLOR_RGB);
}

TEST_F(D3DTest, TestsChooseTheDevices) {
    // Starts from a complete device and changes two fields, so the remaining capabilities stay
    // those of the RGB device.
    shim::d3d::DeviceSpec mono = shim::d3d::rgb_emulation_device();
    mono.name = "Ramp";
    mono.emulation.dcmColorModel = D3DCOLOR_MONO;
    shim::d3d::DeviceSpec list[] = {mono, shim::d3d::reference_hardware_device()};
    shim::d3d::set_devices(list, 2);
    Enumeration e = enumerate(false); // chosen devices whatever the driver's caps
    ASSERT_EQ(e.devices.size(), 2u);
    EXPECT_EQ(e.devices[0].name, "Ramp");
    EXPECT_EQ(e.devices[0].emulation.dcmColorModel, D3DCOLOR_MONO);
    EXPECT_EQ(e.devices[1].guid, IID_IDirect3DHALDevice);

    // An empty list means no devices at all; it does not bring back the choice made from the
    // driver's caps, even with a 3D driver.
    shim::d3d::set_devices(nullptr, 0);
    EXPECT_TRUE(enumerate(true).devices.empty());
}

TEST_F(D3DTest, QueryInterfaceAndLifetime) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    IDirect3D* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->EnumDevices(nullptr, nullptr), DDERR_INVALIDPARAMS);

    // The Direct3D interface leads back to its DirectDraw object and keeps it alive.
    IDirectDraw* back = nullptr;
    ASSERT_EQ(d3d->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&back)), DD_OK);
    EXPECT_EQ(back, dd);
    back->Release();
    // The one reference left is the Direct3D interface's hold on the DirectDraw object. Releasing
    // that interface next must end both, which the count of live interfaces confirms.
    EXPECT_EQ(dd->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(shim::d3d::live_interfaces(), 0);

    // Direct3D missing: the query fails and hands out nothing.
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    shim::d3d::set_unavailable(true);
    // Preset to a non-null pointer, so that the null found afterwards can only have been written
    // by the failing query.
    d3d = reinterpret_cast<IDirect3D*>(dd);
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), E_NOINTERFACE);
    EXPECT_EQ(d3d, nullptr);
    EXPECT_EQ(dd->Release(), 0u);
}

} // namespace

namespace {

// An execute buffer of one PROCESSVERTICES instruction and EXIT, over `vertices` vertices in the buffer.
std::vector<BYTE> process_vertices(WORD start, WORD dest, DWORD count, int vertices) {
    // Lays out zeroed vertices first and the instructions right behind them: with 3 vertices of 32
    // bytes the first instruction starts at byte 96. An instruction's header gives its opcode, the
    // size of one record and the number of records, so PROCESSVERTICES is followed by a single
    // record and EXIT by none.
    std::vector<BYTE> buffer(size_t(vertices) * sizeof(D3DTLVERTEX));
    const D3DINSTRUCTION process{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1};
    const D3DPROCESSVERTICES record{D3DPROCESSVERTICES_COPY, start, dest, count, 0};
    const D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
    auto append = [&](const void* p, size_t n) {
        buffer.insert(buffer.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    };
    append(&process, sizeof process);
    append(&record, sizeof record);
    append(&exit, sizeof exit);
    return buffer;
}

} // namespace

// Bounds the copy on both sides. With 3 vertices, start 1 and count 3 would read a fourth vertex
// from the buffer, dest 1 and count 3 would write a fourth on the device, and a count of
// 0xFFFFFFFF exceeds both by far. An empty copy with no vertices at all still succeeds.
TEST(D3DExecute, VertexCopiesStayInsideTheBufferAndTheDevice) {
    const struct {
        WORD start, dest;
        DWORD count;
        int vertices; // in the buffer, and so on the device
        HRESULT result;
    } cases[] = {
        {0, 0, 3, 3, D3D_OK},
        {0, 0, 0, 0, D3D_OK}, // nothing to copy, onto no vertices
        {1, 0, 3, 3, D3DERR_EXECUTE_FAILED},
        {0, 1, 3, 3, D3DERR_EXECUTE_FAILED},
        {0, 0, 0xFFFFFFFF, 3, D3DERR_EXECUTE_FAILED},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> buffer = process_vertices(c.start, c.dest, c.count, c.vertices);
        D3DEXECUTEDATA execute{};
        execute.dwSize = sizeof execute;
        execute.dwVertexCount = DWORD(c.vertices);
        // The instructions begin where the vertices end, and their length is the rest of the
        // buffer; the fields not set here stay zero.
        execute.dwInstructionOffset = DWORD(c.vertices * sizeof(D3DTLVERTEX));
        execute.dwInstructionLength = DWORD(buffer.size()) - execute.dwInstructionOffset;
        EXPECT_EQ(shim::d3d::run_scratch_execute(buffer.data(), DWORD(buffer.size()), execute), c.result)
            << c.start << " " << c.dest << " " << c.count;
    }
}

namespace {

// A 5-6-5 target without a depth buffer over `pixels`, `width` x `height`.
shim::d3d::TargetView Target565(std::vector<uint16_t>& pixels, int width, int height) {
    // The view borrows the vector's memory: the vector must hold width x height elements and must
    // not be resized while the view is in use. The pitch counts bytes, two per pixel.
    shim::d3d::TargetView target;
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    target.pitch = width * 2;
    target.width = width;
    target.height = height;
    target.layout = shim::d3d::PixelLayout{16, 0xF800, 0x07E0, 0x001F, 0, nullptr};
    return target;
}

} // namespace

// The rasterizer finds each row's run of pixels from where the row crosses the edges; it must cover exactly
// the pixels whose centres the edge functions put inside (top-left rule on edges), the vertices on the grid
// of 1/256 pixel, on slivers, edges through pixel centres, edges a hair beside them and vertices far off the
// target too, and Gouraud colours stepped along a run must stay those of the barycentric weights at each
// pixel.
TEST(D3DRaster, RowRunsCoverWhatThePixelTestCovers) {
    constexpr int kWidth = 64, kHeight = 48;
    using shim::d3d::ClipRect;
    std::vector<uint16_t> pixels(kWidth * kHeight);
    const shim::d3d::TargetView target = Target565(pixels, kWidth, kHeight);
    shim::d3d::ExecuteState state;
    // Each triangle is drawn in both windings, and a cull mode would drop one of them.
    state.render[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
    // Smaller than the target on all four sides, so pixels drawn outside the clip would show in
    // the comparison.
    const ClipRect clip{3, 2, 60, 45};

    std::vector<std::array<float, 6>> triangles = {
        {10, 10, 40, 10, 10, 30},           // edges through pixel centres: top and left edges kept
        {40, 10, 40, 30, 10, 30},           // its other half: bottom and right edges left to the neighbour
        {0.5f, 5, 63.5f, 5.2f, 0.5f, 5.9f}, // a sliver a row or less high
        {20.01f, 0, 20.02f, 47, 20.5f, 24}, // a sliver under a pixel wide
        {-1e6f, -2e6f, 3e6f, 40, 30, 1e6f}, // vertices far off the target
        {30, 30, 30, 30, 50, 40},           // no area
        // A clipper's edges on the clip's first column and row, 1/32768 and 1/65536 of a pixel inside them:
        // the column and row are covered, as on a card.
        {3 + 1.0f / 32768, 2 + 1.0f / 65536, 50, 2 + 1.0f / 65536, 3 + 1.0f / 32768, 40},
    };
    // A fixed seed and a generator written out here give the same triangles on every run, so a
    // failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        // Spreads the top 24 bits over range and shifts them down by an eighth of it: a range of
        // 80 (64 x 1.25) gives -10 up to 70, so some vertices fall off either side of the target.
        return float(seed >> 8) / float(1u << 24) * range - range / 8;
    };
    for (int i = 0; i < 60; ++i)
        triangles.push_back({next(kWidth * 1.25f), next(kHeight * 1.25f), next(kWidth * 1.25f),
                             next(kHeight * 1.25f), next(kWidth * 1.25f), next(kHeight * 1.25f)});
    const DWORD colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (const auto& t : triangles) {
        for (int winding = 0; winding < 2; ++winding) {
            D3DTLVERTEX v[3]{};
            for (int k = 0; k < 3; ++k) {
                // The second pass reverses the vertices, and the colour moves with its position:
                // red then belongs to v[2], which is why the weights are picked by winding further
                // down.
                const int from = winding ? 2 - k : k;
                v[k].sx = t[2 * from];
                v[k].sy = t[2 * from + 1];
                v[k].sz = 0.5f;
                v[k].rhw = 1;
                v[k].color = colours[from];
            }
            // Zero serves as "not drawn". No covered pixel comes out as 0, because the largest of
            // three weights adding up to 1 is at least 1/3, about 85 of 255, which is still 10 in
            // five bits.
            std::fill(pixels.begin(), pixels.end(), 0);
            shim::d3d::Rasterizer raster(target, clip, state.render, nullptr, nullptr);
            raster.Fill(v[0], v[1], v[2]);

            using shim::d3d::SnapPosition;
            // The reference works on the same 1/256 grid as the rasterizer. For example 3 +
            // 1/32768 times 256 is 768.008, rounds to 768 and becomes exactly 3, which puts column
            // 3 on the left edge instead of just outside it.
            const double x0 = SnapPosition(v[0].sx), y0 = SnapPosition(v[0].sy), x1 = SnapPosition(v[1].sx),
                         y1 = SnapPosition(v[1].sy), x2 = SnapPosition(v[2].sx), y2 = SnapPosition(v[2].sy);
            // Twice the signed area. Multiplying by its sign makes the inside positive for both
            // windings; a zero area is ruled out separately by `in`.
            const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
            const double sign = area > 0 ? 1 : -1;
            // Edge e is the one opposite vertex e, so its edge function divided by the area is
            // that vertex's barycentric weight.
            const double ex[3][4] = {{x1, y1, x2, y2}, {x2, y2, x0, y0}, {x0, y0, x1, y1}};
            for (int py = 0; py < kHeight; ++py)
                for (int px = 0; px < kWidth; ++px) {
                    bool in = area != 0 && px >= clip.x0 && px < clip.x1 && py >= clip.y0 && py < clip.y1;
                    double w[3];
                    for (int e = 0; e < 3 && in; ++e) {
                        const double ax = ex[e][0], ay = ex[e][1], bx = ex[e][2], by = ex[e][3];
                        const double f = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * sign;
                        // On an edge (f of 0) the direction decides: dy < 0 is a left edge, dy = 0
                        // with dx > 0 a top one. Pixel 25,20 lies on the diagonal shared by the
                        // first two triangles. The first runs down it (dy = 20) and leaves the
                        // pixel out, the second runs up it (dy = -20) and draws it, so it is drawn
                        // by exactly one.
                        const double dx = (bx - ax) * sign, dy = (by - ay) * sign;
                        in = f > 0 || (f == 0 && (dy < 0 || (dy == 0 && dx > 0)));
                        w[e] = f * sign / area;
                    }
                    const uint16_t got = pixels[py * kWidth + px];
                    // Picks out the clipper's triangle from the table and demands its first column
                    // and row outright. The comparison below could not notice a wrong grid, since
                    // it snaps with the same function as the rasterizer.
                    const bool border = t[0] > 3 && t[0] < 3.001f &&
                                        ((px == 3 && py >= 2 && py < 20) || (py == 2 && px >= 3 && px < 20));
                    ASSERT_TRUE(!border || got != 0) << "the clip's border at " << px << "," << py;
                    ASSERT_EQ(got != 0, in) << "pixel " << px << "," << py << " of " << t[0] << "," << t[1]
                                            << " " << t[2] << "," << t[3] << " " << t[4] << "," << t[5];
                    // The edge loop stops at the first edge that fails, so all three weights are
                    // set only for a pixel that is inside.
                    if (!in)
                        continue;
                    // Red from vertex 0, green from 1, blue from 2: each channel is its vertex's weight.
                    const int wanted[3] = {
                        int(std::lround(std::clamp(w[winding ? 2 : 0], 0.0, 1.0) * 255)) >> 3,
                        int(std::lround(std::clamp(w[1], 0.0, 1.0) * 255)) >> 2,
                        int(std::lround(std::clamp(w[winding ? 0 : 2], 0.0, 1.0) * 255)) >> 3};
                    const int have[3] = {got >> 11, (got >> 5) & 0x3F, got & 0x1F};
                    // One step of difference is allowed, because a tiny rounding difference can
                    // cross a boundary: 127 >> 3 is 15 while 128 >> 3 is 16.
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_LE(std::abs(have[ch] - wanted[ch]), 1)
                            << "channel " << ch << " at " << px << "," << py;
                }
        }
    }
}

// A line is drawn where it crosses the clip rectangle, however far off the target one of its ends lies (a
// wire frame's edge of a triangle that reaches far past the screen), and the rest of the target is left
// alone.
TEST(D3DRaster, LinesFromFarOffDrawTheirPartInsideTheClip) {
    constexpr int kWidth = 64, kHeight = 48;
    std::vector<uint16_t> pixels(kWidth * kHeight);
    const shim::d3d::TargetView target = Target565(pixels, kWidth, kHeight);
    shim::d3d::ExecuteState state;
    const shim::d3d::ClipRect clip{2, 1, 60, 47};
    struct Case {
        float ax, ay, bx, by;
        std::vector<std::pair<int, int>> ends; // the first and last pixel drawn, or none
    };
    // On the diagonal the clip's left side decides the start (x = 2, although y could be 1) and
    // its exclusive bottom of 47 decides the end, 46,46. A line of no length still draws its one
    // pixel.
    const Case cases[] = {
        {-5000, 10, 20, 10, {{2, 10}, {20, 10}}},
        {30, 20, 30, 9e6f, {{30, 20}, {30, 46}}},
        {-4000, -4000, 4000, 4000, {{2, 2}, {46, 46}}},
        {-9e6f, 30, 9e6f, 30, {{2, 30}, {59, 30}}},
        {-5000, 100, 5000, 100, {}},
        {10, 12, 10, 12, {{10, 12}, {10, 12}}},
    };
    for (const Case& c : cases) {
        // Swapping the ends must not change which pixels are drawn, whichever of them is the far
        // one.
        for (int reversed = 0; reversed < 2; ++reversed) {
            SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " " << c.bx << "," << c.by
                                            << (reversed ? " reversed" : ""));
            D3DTLVERTEX a{}, b{};
            a.sx = c.ax, a.sy = c.ay, b.sx = c.bx, b.sy = c.by;
            a.color = b.color = 0xFFFFFFFFu;
            if (reversed)
                std::swap(a, b);
            std::fill(pixels.begin(), pixels.end(), 0);
            shim::d3d::Rasterizer raster(target, clip, state.render, nullptr, nullptr);
            raster.Line(a, b);
            // Collected row by row, left to right, so the order does not depend on the direction
            // of drawing; the table lists its ends in that same order.
            std::vector<std::pair<int, int>> drawn;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (pixels[y * kWidth + x] != 0) {
                        ASSERT_TRUE(x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1)
                            << x << "," << y;
                        drawn.emplace_back(x, y);
                    }
            if (c.ends.empty()) {
                EXPECT_TRUE(drawn.empty());
                continue;
            }
            ASSERT_FALSE(drawn.empty());
            EXPECT_EQ(drawn.front(), c.ends.front());
            EXPECT_EQ(drawn.back(), c.ends.back());
            // A line has one pixel per step along its longer axis: from 30,20 to 30,46 that is 26
            // steps and 27 pixels.
            const int span = std::max(c.ends.back().first - c.ends.front().first,
                                      c.ends.back().second - c.ends.front().second);
            EXPECT_EQ(static_cast<int>(drawn.size()), span + 1) << "a gap or a pixel twice";
        }
    }
}

// Opaque runs on 16-bit targets are drawn four or eight pixels at a time where the processor can: every
// pixel and depth must be the one the pixel-by-pixel loop writes, whatever the texture, shading, depth test,
// and coordinates far out (where the texel wrap's floor must still agree) or perspective gone bad (w of 0 or
// too small to invert).
TEST(D3DRaster, WideRunsDrawWhatThePixelLoopDraws) {
    using shim::d3d::RunWidth;
    using shim::d3d::UseRunWidth;
    // UseRunWidth answers with the width really in use, so a width counts as available only when
    // it comes back unchanged; otherwise a narrower loop would be tested under the wider one's
    // name.
    std::vector<RunWidth> wide;
    for (RunWidth width : {RunWidth::Four, RunWidth::Eight})
        if (UseRunWidth(width) == width)
            wide.push_back(width);
    if (wide.empty())
        GTEST_SKIP() << "the processor has neither AVX2 nor AVX-512";
    constexpr int kWidth = 72, kHeight = 40;
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto uniform = [&next](double lo, double hi) {
        return lo + (hi - lo) * double(next()) / double(1u << 24);
    };

    // Textures: 16-bit 565 with a range of keyed values, 16-bit with alpha, 8-bit palettised and keyed.
    PALETTEENTRY palette[256];
    for (auto& e : palette)
        e = {BYTE(next()), BYTE(next()), BYTE(next()), 0};
    // The first texture's rows are 70 bytes apart but hold 64 bytes of texels, so a loop that took
    // the width for the pitch would read the wrong ones.
    std::vector<uint8_t> texels565((32 * 2 + 6) * 16), texels4444(8 * 64 * 2), texels8(16 * 16 + 3);
    for (auto* texels : {&texels565, &texels4444, &texels8})
        for (auto& b : *texels)
            b = BYTE(next());
    // The key ranges include both ends and compare raw values: 0x4000 to 0x9000 makes roughly 31%
    // of the random 16-bit texels transparent, 40 to 90 about 20% of the palette indices. Runs
    // therefore mix drawn and skipped pixels.
    shim::d3d::TextureView textures[3];
    textures[0] = {texels565.data(), 32 * 2 + 6, 32, 16, {16, 0xF800, 0x07E0, 0x001F, 0, nullptr}, true,
                   0x4000,           0x9000};
    textures[1] = {
        texels4444.data(), 8 * 2, 8, 64, {16, 0x0F00, 0x00F0, 0x000F, 0xF000, nullptr}, false, 0, 0};
    textures[2] = {texels8.data(), 16, 16, 16, {8, 0, 0, 0, 0, palette}, true, 40, 90};
    // Handles 1 to 3 map to elements 0 to 2, and 0 gives null for the untextured case. The lambda
    // captures nothing, as it must to convert to a plain function pointer, so the array arrives
    // through the context.
    auto lookup = [](DWORD handle, void* context) -> const shim::d3d::TextureView* {
        return handle >= 1 && handle <= 3 ? &static_cast<shim::d3d::TextureView*>(context)[handle - 1]
                                          : nullptr;
    };

    enum Reach { Near, Far, Huge, BadW };
    struct Case {
        DWORD texture, perspective, shade, mapBlend, zFunc, zWrite;
        Reach reach;
    };
    const Case cases[] = {
        {0, 0, D3DSHADE_GOURAUD, D3DTBLEND_MODULATE, D3DCMP_LESSEQUAL, 1, Near},
        {1, 1, D3DSHADE_GOURAUD, D3DTBLEND_MODULATE, D3DCMP_LESS, 1, Near},
        {1, 1, D3DSHADE_FLAT, D3DTBLEND_MODULATE, D3DCMP_GREATER, 1, Far},
        {1, 1, D3DSHADE_FLAT, D3DTBLEND_DECAL, D3DCMP_LESSEQUAL, 0, Far},
        {2, 1, D3DSHADE_GOURAUD, D3DTBLEND_MODULATEALPHA, D3DCMP_NOTEQUAL, 1, Huge},
        {3, 1, D3DSHADE_GOURAUD, D3DTBLEND_MODULATE, D3DCMP_GREATEREQUAL, 1, BadW},
        {3, 0, D3DSHADE_GOURAUD, D3DTBLEND_COPY, D3DCMP_EQUAL, 1, Far},
        {2, 0, D3DSHADE_FLAT, D3DTBLEND_MODULATE, D3DCMP_ALWAYS, 1, Near},
        {1, 1, D3DSHADE_GOURAUD, D3DTBLEND_MODULATE, D3DCMP_NEVER, 1, BadW},
    };
    for (const Case& c : cases) {
        shim::d3d::ExecuteState state;
        state.render[D3DRENDERSTATE_TEXTUREHANDLE] = c.texture;
        state.render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = c.perspective;
        state.render[D3DRENDERSTATE_SHADEMODE] = c.shade;
        state.render[D3DRENDERSTATE_TEXTUREMAPBLEND] = c.mapBlend;
        state.render[D3DRENDERSTATE_ZENABLE] = 1;
        state.render[D3DRENDERSTATE_ZFUNC] = c.zFunc;
        state.render[D3DRENDERSTATE_ZWRITEENABLE] = c.zWrite;
        std::vector<D3DTLVERTEX> vertices(3 * 24);
        for (D3DTLVERTEX& v : vertices) {
            // Huge reaches past 2^51 (about 2.25e15), where neighbouring doubles are half a unit
            // apart. BadW keeps the small range of 4, leaving w as the thing that goes wrong.
            const double reach = c.reach == Far ? 1e6 : c.reach == Huge ? 3e15 : 4.0;
            v.sx = D3DVALUE(uniform(-8, kWidth + 8));
            v.sy = D3DVALUE(uniform(-8, kHeight + 8));
            // Goes beyond 0 to 1 on both sides, so the loops must also agree on depths out of
            // range.
            v.sz = D3DVALUE(uniform(-0.2, 1.2));
            // 1e-39 is below the smallest normal float, and its reciprocal exceeds the largest
            // float (about 3.4e38). The -0.5 lets 1/w change sign within a triangle.
            v.rhw = c.reach == BadW ? (next() % 3 == 0 ? 0.0f
                                       : next() % 2    ? 1e-39f
                                                       : -0.5f)
                                    : D3DVALUE(uniform(0.05, 2));
            v.tu = D3DVALUE(uniform(-reach, reach));
            v.tv = D3DVALUE(uniform(-reach, reach));
            v.color = next() | (next() << 24);
        }
        // The pixel loop comes first, so index 0 is the reference for the other widths.
        std::vector<RunWidth> widths{RunWidth::One};
        widths.insert(widths.end(), wide.begin(), wide.end());
        std::vector<std::vector<uint16_t>> drawn(widths.size()), depths(widths.size());
        for (size_t way = 0; way < widths.size(); ++way) {
            ASSERT_EQ(UseRunWidth(widths[way]), widths[way]);
            // Restarted for each width, so that all of them begin with the same pixels and depths.
            // The depths vary from pixel to pixel, which makes a depth test both pass and fail
            // within a run.
            uint32_t fill = 77;
            drawn[way].resize(kWidth * kHeight);
            depths[way].resize(kWidth * kHeight);
            for (size_t i = 0; i < drawn[way].size(); ++i) {
                fill = fill * 1103515245u + 12345u;
                drawn[way][i] = uint16_t(fill >> 8);
                depths[way][i] = uint16_t(fill >> 12);
            }
            shim::d3d::TargetView target;
            target.pixels = reinterpret_cast<uint8_t*>(drawn[way].data());
            target.pitch = kWidth * 2;
            target.width = kWidth;
            target.height = kHeight;
            target.layout = shim::d3d::PixelLayout{16, 0x7C00, 0x03E0, 0x001F, 0, nullptr};
            target.depth = reinterpret_cast<uint8_t*>(depths[way].data());
            target.depthPitch = kWidth * 2;
            // The rasterizer keeps a reference to `target` and a pointer to the render states, so
            // both must outlive it.
            shim::d3d::Rasterizer raster(target, {1, 2, kWidth - 1, kHeight}, state.render, lookup, textures);
            // Twice, the second time in other colours: depths meet the ones they wrote, where the tests'
            // equal cases differ.
            for (int pass = 0; pass < 2; ++pass) {
                for (size_t i = 0; i + 3 <= vertices.size(); i += 3)
                    raster.Fill(vertices[i], vertices[i + 1], vertices[i + 2]);
                // Flips the colour bits after each pass; the second flip restores them, so the
                // next width starts from the same vertices.
                for (D3DTLVERTEX& v : vertices)
                    v.color ^= 0x00FFFFFF;
            }
        }
        UseRunWidth(RunWidth::Eight);
        for (size_t way = 1; way < widths.size(); ++way) {
            EXPECT_EQ(drawn[0], drawn[way])
                << int(widths[way]) << " wide, texture " << c.texture << ", reach " << c.reach;
            EXPECT_EQ(depths[0], depths[way])
                << int(widths[way]) << " wide, texture " << c.texture << ", reach " << c.reach;
        }
    }
}

// A texture 4096 texels wide, its coordinates near 2^51 where they still have halves: each pixel takes the
// first texel or the middle one, as the wrap of any other texture would, in either loop of a 16-bit target
// and on a 32-bit one.
TEST(D3DRaster, TheWidestTexturesWrapCoordinatesFarOutAsAnyOther) {
    constexpr int kWidth = 64, kHeight = 4, kSide = 4096;
    PALETTEENTRY palette[256] = {};
    palette[0] = {255, 0, 0, 0};
    palette[1] = {0, 255, 0, 0};
    palette[2] = {0, 0, 255, 0};
    // Palette index 1, green, fills the row, and just texels 0 and 2048 differ. A wrong wrap
    // therefore shows up as green.
    std::vector<uint8_t> texels(kSide, 1);
    texels[0] = 0;
    texels[kSide / 2] = 2;
    shim::d3d::TextureView texture{texels.data(), kSide, kSide, 1, {8, 0, 0, 0, 0, palette}, false, 0, 0};
    auto lookup = [](DWORD handle, void* context) -> const shim::d3d::TextureView* {
        return handle == 1 ? static_cast<shim::d3d::TextureView*>(context) : nullptr;
    };
    shim::d3d::ExecuteState state;
    state.render[D3DRENDERSTATE_TEXTUREHANDLE] = 1;
    state.render[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_DECAL;
    state.render[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
    // Two triangles sharing the edge from v[1] to v[2] make a rectangle 61 wide and 4 high.
    D3DTLVERTEX v[4]{};
    const float x[4] = {0, 61, 0, 61}, y[4] = {0, 0, 4, 4};
    for (int k = 0; k < 4; ++k) {
        v[k].sx = x[k];
        v[k].sy = y[k];
        v[k].sz = 0.5f;
        v[k].rhw = 1;
        v[k].color = 0xFFFFFFFFu;
        // Times 4096 texels, 2^51 becomes 2^63, one more than a signed 64-bit integer can hold. A
        // step of a half in the coordinate is 2048 texels, hence the first texel or the middle
        // one.
        v[k].tu = k % 2 ? 0x1.000002p51f : 0x1p51f; // 2^51 and the next float: 2^28 apart
    }
    using shim::d3d::RunWidth;
    struct Way {
        int bits;
        RunWidth runs;
    };
    for (const Way way : {Way{16, RunWidth::One}, Way{16, RunWidth::Four}, Way{16, RunWidth::Eight},
                          Way{32, RunWidth::One}}) {
        // Passes over a width the processor does not offer, since UseRunWidth would have chosen a
        // narrower one already covered.
        if (shim::d3d::UseRunWidth(way.runs) != way.runs)
            continue;
        SCOPED_TRACE(testing::Message() << way.bits << " bits, runs " << int(way.runs));
        // Sized for 32 bits a pixel; the 16-bit target has a pitch of 128 bytes and uses the first
        // half.
        std::vector<uint32_t> pixels(kWidth * kHeight);
        shim::d3d::TargetView target;
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.pitch = kWidth * way.bits / 8;
        target.width = kWidth;
        target.height = kHeight;
        target.layout = way.bits == 16 ? shim::d3d::PixelLayout{16, 0xF800, 0x07E0, 0x001F, 0, nullptr}
                                       : shim::d3d::PixelLayout{32, 0xFF0000, 0x00FF00, 0x0000FF, 0, nullptr};
        shim::d3d::Rasterizer raster(target, {0, 0, kWidth, kHeight}, state.render, lookup, &texture);
        raster.Fill(v[0], v[1], v[2]);
        raster.Fill(v[1], v[3], v[2]);
        const uint32_t red = way.bits == 16 ? 0xF800 : 0xFF0000, blue = way.bits == 16 ? 0x001F : 0x0000FF;
        int first = 0, middle = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < 60; ++px) {
                const uint32_t got = way.bits == 16
                                         ? reinterpret_cast<const uint16_t*>(pixels.data())[py * kWidth + px]
                                         : pixels[py * kWidth + px];
                first += got == red;
                middle += got == blue;
            }
        // The sum of 240 rules out both green pixels and undrawn ones. Requiring some of each
        // colour shows that the coordinates really did land on halves as well as whole numbers.
        EXPECT_EQ(first + middle, 60 * kHeight) << "only the first and the middle texel";
        EXPECT_GT(first, 0);
        EXPECT_GT(middle, 0);
    }
    // The width stays in force after the test, so the widest is chosen again for whatever draws
    // next.
    shim::d3d::UseRunWidth(RunWidth::Eight);
}
