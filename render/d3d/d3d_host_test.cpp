// One test scene drawn by both render drivers, each loaded by the engine's render port on the stand-in
// display: softraster rasterizes it itself, d3draster through the stand-in's Direct3D and its reference
// rasterizer. The rasterizers differ in detail (rounding of edges, of colours and texture coordinates), not
// in what they draw: the pictures agree within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "engine/render_port.h"
#include "shim/d3d.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

std::vector<std::string> gBoxes;

HWND TestWindow() {
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "d3draster host test";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "d3draster", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
    }();
    return window;
}

// A picture as 0x00RRGGBB pixels, read back from the back surface.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

// A driver opened by the render port, and the objects a scene makes on it.
class Host {
public:
    explicit Host(const char* driverPath) {
        shim::ddraw::reset_machine();
        shim::d3d::reset_devices();
        tPort::ResetForTests();
        tPort::display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { gBoxes.push_back(text); });
        tPortSettings settings{};
        settings.window = TestWindow();
        settings.mode = 0;
        settings.width = 640;
        settings.height = 480;
        settings.depth = 16;
        std::snprintf(settings.driverPath, sizeof settings.driverPath, "%s", driverPath);
        opened = tPort::Open(&settings) == 1;
        rc = tPort::renderContext;
        device = tPort::device;
    }
    ~Host() {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            (*it)->Release();
        tPort::ResetForTests();
    }
    template <typename T> T* Keep(T* object) {
        EXPECT_NE(object, nullptr);
        if (object)
            objects.push_back(object);
        return object;
    }
    Picture Read() {
        Picture p;
        tDDSurface* back = tPort::display->GetBackSurface();
        p.width = tPort::display->GetWidth();
        p.height = tPort::display->GetHeight();
        auto* bytes = static_cast<uint8_t*>(back->Lock(0));
        EXPECT_NE(bytes, nullptr);
        if (!bytes)
            return p;
        const int pitch = back->GetPitch();
        int lr, lg, lb;
        uint8_t sr, sg, sb;
        back->GetChannelInfo(&lr, &lg, &lb, &sr, &sg, &sb);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                uint16_t v;
                std::memcpy(&v, bytes + y * pitch + x * 2, 2);
                auto channel = [&](int lost, uint8_t shift) {
                    const uint32_t bits = 8 - lost;
                    const uint32_t field = (v >> shift) & ((1u << bits) - 1);
                    return (field << lost) | (field >> (bits - lost));
                };
                p.rgb.push_back((channel(lr, sr) << 16) | (channel(lg, sg) << 8) | channel(lb, sb));
            }
        back->Unlock();
        return p;
    }

    bool opened = false;
    gfxiRenderContext* rc = nullptr;
    gfxiDevice* device = nullptr;
    std::vector<gfxiObject*> objects;
};

gfxiMat* Material(Host& h, uint32_t flags, gfxiTexture* texture = nullptr, uint8_t alpha = 255) {
    gfxiMat* m = h.Keep(h.device->NewMaterial());
    m->SetColour(255, 255, 255, alpha);
    m->SetTexture(texture);
    if (flags)
        m->SetFlags(flags, 1);
    return m;
}

void Quad(gfxiRenderContext* rc, gfxiMat* m, float x0, float y0, float x1, float y1, const uint32_t colour[4],
          float z = 0.5f, float far = 1.0f) {
    // The right side is farther than the left, so perspective correction shows.
    gfxiVertex q[4] = {{x0, y0, z, 1, colour[0], 0, 0, 0},
                       {x1, y0, z, far, colour[1], 0, 4, 0},
                       {x1, y1, z, far, colour[2], 0, 4, 4},
                       {x0, y1, z, 1, colour[3], 0, 0, 4}};
    rc->DrawScreenQuad(m, q);
}

// A textured square of the mesh drawn by the geometry path, at `x` across the view.
struct Square {
    float vertices[12];
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    gfxiPolygon polygon{};
    gfxiMat* materials[1];
    gfxiMeshDesc desc{};

    Square(gfxiMat* material, float x) {
        SetAt(vertices, x);
        polygon.vertexCount = 4;
        for (uint32_t i = 0; i < 4; ++i)
            polygon.vertex[i] = polygon.uv[i] = i;
        materials[0] = material;
        desc.vertexCount = 4;
        desc.vertices = vertices;
        desc.polygonCount = 1;
        desc.polygons = &polygon;
        desc.uvCount = 4;
        desc.uvs = uvs;
        desc.materialCount = 1;
        desc.materials = materials;
    }
    // Corners clockwise as seen on the screen (view y grows down it), tilted away so that perspective
    // shows.
    static void SetAt(float* v, float x) {
        const float s = 0.3f;
        const float corners[12] = {x - s, -s, 4, x + s, -s, 6, x + s, s, 6, x - s, s, 4};
        std::memcpy(v, corners, sizeof corners);
    }
};

// The test scene: a clear, flat, Gouraud and textured screen quads with perspective, a translucent quad,
// and one geometry drawn twice in a view with a different pose each time.
Picture DrawScene(Host& h) {
    gfxiRenderContext* rc = h.rc;
    rc->SetViewport(0, 0, 1, 1);
    rc->SetClearColour(0x203060);
    for (gfxiStateFlags s : {GFXI_STATE_CLEAR, GFXI_STATE_GOURAUD, GFXI_STATE_PERSPECTIVE, GFXI_STATE_ALPHA_BLEND})
        rc->SetState(s, 1);

    gfxiTexture* tex = h.Keep(h.device->NewTexture());
    EXPECT_EQ(tex->Create(64, 64, 16), 1);
    auto* texels = static_cast<uint8_t*>(tex->Lock());
    EXPECT_NE(texels, nullptr);
    const int pitch = tex->GetPitch();
    for (int y = 0; y < 64 && texels; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            const auto v = uint16_t(light ? tex->PackColour(240, 240, 255, 0) : tex->PackColour(200, 30, 30, 0));
            std::memcpy(texels + y * pitch + x * 2, &v, 2);
        }
    tex->Unlock();
    tex->Load();

    gfxiMat* flat = Material(h, 0);
    gfxiMat* gouraud = Material(h, GFXI_MAT_VERTEX_COLOURS);
    gfxiMat* textured = Material(h, GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, tex);
    gfxiMat* translucent = Material(h, GFXI_MAT_KEYED, nullptr, 128);
    gfxiMat* squareMaterial = Material(h, GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, tex);

    gfxiGeometry* g = h.Keep(h.device->NewGeometry());
    Square square(squareMaterial, -0.3f);
    EXPECT_EQ(g->Build(&square.desc), 1);
    g->SetFlag(GFXI_GEOM_CLIP, 1);
    g->SetBoundingSphere(0, 0, 5, 10);
    float otherPose[12];
    Square::SetAt(otherPose, 0.3f);

    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    tPort::BeginFrame();
    rc->BeginView();
    rc->LoadMatrix(identity);
    const uint32_t green[4] = {0xFF20C040, 0xFF20C040, 0xFF20C040, 0xFF20C040};
    // A ramp that is linear across the quad: both drivers' Gouraud agree on it, whether they interpolate
    // the polygon or its triangles.
    const uint32_t ramp[4] = {0xFFFF2000, 0xFF20FF00, 0xFF20FF00, 0xFFFF2000};
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint32_t half[4] = {0x80FFFF00, 0x80FFFF00, 0x80FFFF00, 0x80FFFF00};
    Quad(rc, flat, 20, 20, 200, 140, green);
    Quad(rc, gouraud, 220, 20, 420, 140, ramp);
    Quad(rc, textured, 440, 20, 620, 200, white);
    Quad(rc, translucent, 100, 80, 300, 180, half);
    // The same geometry in two poses: the second draw must not change what the first one drew.
    rc->DrawGeometry(g);
    float* own = g->GetVertices();
    g->SetVertices(otherPose);
    rc->DrawGeometry(g);
    g->SetVertices(own);
    rc->EndView();
    tPort::EndFrame();
    return h.Read();
}

// With D3D_HOST_TEST_PICTURES set to a folder, the pictures are written there to be looked at.
void Keep(const Picture& p, const char* name) {
    const char* folder = std::getenv("D3D_HOST_TEST_PICTURES");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (uint32_t v : p.rgb) {
        const unsigned char bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        std::fwrite(bytes, 1, 3, f);
    }
    std::fclose(f);
}

double Difference(uint32_t a, uint32_t b) {
    double most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::fabs(double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF)));
    return most;
}

TEST(D3DHostTest, TheSceneLooksTheSameThroughBothDrivers) {
    gBoxes.clear();
    SetFatalBox([](const char* text) {
        gBoxes.push_back(text);
        return true;
    });
    SetDebugOutput([](const char*) {});
    SetFatalExit([](int) {});

    Picture soft, d3d;
    {
        Host h(SOFTRASTER_PATH);
        ASSERT_TRUE(h.opened);
        soft = DrawScene(h);
    }
    {
        Host h(D3DRASTER_PATH);
        ASSERT_TRUE(h.opened);
        gfxiInfo* info = nullptr;
        tPort::mainObject->GetInfo(&info);
        EXPECT_EQ(info->reserved6, 0xFFFFFFFFu); // a context of d3draster answers
        d3d = DrawScene(h);
    }
    Keep(soft, "softraster");
    Keep(d3d, "d3draster");
    EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
    ASSERT_EQ(soft.rgb.size(), d3d.rgb.size());

    // Both drew what the scene holds: the clear, each quad's inside, both poses of the geometry.
    for (const Picture* p : {&soft, &d3d}) {
        EXPECT_LT(Difference(p->At(5, 470), 0x203060), 9);
        EXPECT_LT(Difference(p->At(60, 40), 0x20C040), 9);
        EXPECT_GT((p->At(224, 30) >> 16) & 0xFF, 200u); // red side of the ramp
        EXPECT_GT((p->At(415, 30) >> 8) & 0xFF, 200u);  // green side
    }
    int drawnLeft = 0, drawnRight = 0;
    for (int y = 200; y < 300; ++y)
        for (int x = 0; x < 640; ++x)
            if (Difference(d3d.At(x, y), 0x203060) > 40)
                ++(x < 320 ? drawnLeft : drawnRight);
    EXPECT_GT(drawnLeft, 500);
    EXPECT_GT(drawnRight, 500);

    // And they agree: where the rasterizers round an edge or a texel boundary differently, the other's
    // colour lies a pixel away. Few pixels differ at all; hardly any has no match in its neighbourhood.
    int differ = 0, unmatched = 0;
    for (int y = 0; y < soft.height; ++y)
        for (int x = 0; x < soft.width; ++x) {
            const uint32_t mine = soft.At(x, y);
            if (Difference(mine, d3d.At(x, y)) <= 16)
                continue;
            ++differ;
            double nearest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < d3d.width && ny < d3d.height)
                        nearest = std::min(nearest, Difference(mine, d3d.At(nx, ny)));
                }
            unmatched += nearest > 24;
        }
    const double total = double(soft.rgb.size());
    EXPECT_LT(differ / total, 0.03) << differ << " pixels differ";
    EXPECT_LT(unmatched / total, 0.001) << unmatched << " pixels have no match nearby";

    SetFatalBox(nullptr);
    SetDebugOutput(nullptr);
    SetFatalExit(nullptr);
}

} // namespace
