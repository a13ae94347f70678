/*
 * Opens a render driver on a simulated display, draws a fixed scene with it and reads the result
 * back as plain RGB. A Host is made first and its opened flag checked; a Scene then builds its
 * objects on that host's device, Draw renders one frame and Host::Read fetches the back surface.
 * The Host releases the driver objects, while the Scene frees only its mesh data. The render port,
 * the error hooks and the box list are shared by the whole process, so one Host may live at a
 * time.
 */
#include "engine/testing/driver_scene.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "display/testing/ddraw_test_window.h"
#include "engine/fatal_check.h"
#include "shim/d3d.h"
#include "shim/machine/d3d.h"
#include "shim/machine/ddraw.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace drivertest {
namespace {

// The hooks below are lambdas without captures, so this pointer is their only way to the live
// Host's list. It is null when no Host exists.
std::vector<std::string>* s_boxes = nullptr;

// The host keeps the material and releases it, so callers never do.
gfxiMat* Material(Host& h, uint32_t flags, gfxiTexture* texture = nullptr, uint8_t alpha = 255) {
    gfxiMat* m = h.Keep(h.device->NewMaterial());
    m->SetColour(255, 255, 255, alpha);
    m->SetTexture(texture);
    if (flags)
        m->SetFlags(flags, 1);
    return m;
}

// Colours go clockwise from the top left corner: top left, top right, bottom right, bottom left.
// Texture coordinates run from 0 to 4 on both axes.
void Quad(gfxiRenderContext* rc, gfxiMat* m, float x0, float y0, float x1, float y1,
          const uint32_t colour[4]) {
    gfxiVertex q[4] = {{x0, y0, 0.5f, 1, colour[0], 0, 0, 0},
                       {x1, y0, 0.5f, 1, colour[1], 0, 4, 0},
                       {x1, y1, 0.5f, 1, colour[2], 0, 4, 4},
                       {x0, y1, 0.5f, 1, colour[3], 0, 0, 4}};
    rc->DrawScreenQuad(m, q);
}

// Corners clockwise as seen on the screen (view y grows down it), tilted away so that perspective shows.
void SquareAt(float* v, float x) {
    const float s = 0.3f;
    // The left edge lies at depth 4 and the right edge at 6. With x at -0.3 the square spans -0.6
    // to 0, and with 0.3 it spans 0 to 0.6, so the two poses sit side by side.
    const float corners[12] = {x - s, -s, 4, x + s, -s, 6, x + s, s, 6, x - s, s, 4};
    std::memcpy(v, corners, sizeof corners);
}

} // namespace

// A textured square of the mesh drawn by the geometry path.
struct Scene::Mesh {
    float vertices[12];
    float otherPose[12];
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    gfxiPolygon polygon{};
    gfxiMat* materials[1];
    // Points into the arrays of this same object, so a Mesh must not be copied or moved once the
    // description is filled in.
    gfxiMeshDesc desc{};
};

// The order matters: the machine is reset first, then given its board, and the hooks are in place
// before the port opens, so that errors while opening land in boxes.
Host::Host(const char* driverPath, bool hardware, uint32_t textureMemory) {
    shim::ddraw::reset_machine();
    shim::d3d::reset_devices();
    if (hardware) {
        shim::ddraw::DriverSpec board;
        board.has3d = true;
        if (textureMemory)
            board.textureMemory = textureMemory;
        shim::ddraw::set_drivers(&board, 1);
    }
    s_boxes = &boxes;
    SetFatalBox([](const char* text) {
        s_boxes->push_back(text);
        return true;
    });
    SetDebugOutput([](const char*) {});
    // Does nothing, so a fatal error is recorded in boxes and the test process keeps running.
    SetFatalExit([](int) {});
    tPort::ResetForTests();
    tPort::display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { s_boxes->push_back(text); });
    tPortSettings settings{};
    settings.window = ddtest::Window();
    settings.mode = 0;
    settings.width = 640;
    settings.height = 480;
    settings.depth = 16;
    settings.hardware = hardware ? 1 : 0;
    std::snprintf(settings.driverPath, sizeof settings.driverPath, "%s", driverPath);
    // The context and device are copied whether or not the port opened, so a caller must look at
    // opened before building a Scene.
    opened = tPort::Open(&settings) == 1;
    rc = tPort::renderContext;
    device = tPort::device;
}

// Objects go in reverse order of creation, so a material is released before the texture it uses,
// and all of them before the port is reset. The hooks stay until after that reset because they
// write through s_boxes, which is cleared last.
Host::~Host() {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        (*it)->Release();
    tPort::ResetForTests();
    SetFatalBox(nullptr);
    SetDebugOutput(nullptr);
    SetFatalExit(nullptr);
    s_boxes = nullptr;
}

// Reads two bytes per pixel, which fits the 16-bit mode the constructor asks for. If the lock
// fails the picture has its size but no pixels, so check rgb before calling At.
Picture Host::Read() {
    Picture p;
    tDDSurface* back = tPort::display->GetBackSurface();
    p.width = tPort::display->GetWidth();
    p.height = tPort::display->GetHeight();
    auto* bytes = static_cast<uint8_t*>(back->Lock(0));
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
                // The top bits of the field are repeated in the low bits it lost, so full
                // intensity stays full. A 5-bit 31 gives 248 | 7 = 255, and 16 gives 128 | 4 =
                // 132.
                return (field << lost) | (field >> (bits - lost));
            };
            p.rgb.push_back((channel(lr, sr) << 16) | (channel(lg, sg) << 8) | channel(lb, sb));
        }
    back->Unlock();
    return p;
}

Scene::Scene(Host& host, int extraTriangles) : h(host) {
    gfxiRenderContext* rc = h.rc;
    rc->SetViewport(0, 0, 1, 1);
    rc->SetClearColour(0x203060);
    for (gfxiStateFlags s :
         {GFXI_STATE_CLEAR, GFXI_STATE_GOURAUD, GFXI_STATE_PERSPECTIVE, GFXI_STATE_ALPHA_BLEND})
        rc->SetState(s, 1);

    texture = h.Keep(h.device->NewTexture());
    if (texture && texture->Create(64, 64, 16) == 1) {
        if (auto* texels = static_cast<uint8_t*>(texture->Lock())) {
            const int pitch = texture->GetPitch();
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Squares of 8 texels: at x 8, y 0 the sum is 1, which is odd, so the texel is
                    // red.
                    const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                    const auto v = uint16_t(light ? texture->PackColour(240, 240, 255, 0)
                                                  : texture->PackColour(200, 30, 30, 0));
                    std::memcpy(texels + y * pitch + x * 2, &v, 2);
                }
            texture->Unlock();
        }
        // Comes after the unlock, when the texels are complete.
        texture->Load();
    }
    flat = Material(h, 0);
    gouraud = Material(h, GFXI_MAT_VERTEX_COLOURS);
    textured = Material(h, GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, texture);
    translucent = Material(h, GFXI_MAT_KEYED, nullptr, 128);
    squareMaterial = Material(h, GFXI_MAT_TEXTURED | GFXI_MAT_PERSPECTIVE, texture);

    mesh = new Mesh();
    SquareAt(mesh->vertices, -0.3f);
    SquareAt(mesh->otherPose, 0.3f);
    mesh->polygon.vertexCount = 4;
    // Corner i uses position i and texture coordinate pair i, so corner 1 gets (1, 0).
    for (uint32_t i = 0; i < 4; ++i)
        mesh->polygon.vertex[i] = mesh->polygon.uv[i] = i;
    mesh->materials[0] = squareMaterial;
    mesh->desc.vertexCount = 4;
    mesh->desc.vertices = mesh->vertices;
    mesh->desc.polygonCount = 1;
    mesh->desc.polygons = &mesh->polygon;
    mesh->desc.uvCount = 4;
    mesh->desc.uvs = mesh->uvs;
    mesh->desc.materialCount = 1;
    mesh->desc.materials = mesh->materials;
    geometry = h.Keep(h.device->NewGeometry());
    if (geometry) {
        geometry->Build(&mesh->desc);
        geometry->SetFlag(GFXI_GEOM_CLIP, 1);
        // Has to enclose both poses, since Draw swaps the vertices without setting a new sphere.
        // The farthest corner is about 1.2 from the centre, well inside the radius of 10.
        geometry->SetBoundingSphere(0, 0, 5, 10);
    }

    // Small textured triangles over the lower part of the screen, clockwise on it.
    std::mt19937 random(7);
    // The generator has a fixed seed, so repeated runs get the same field. The ranges keep it on
    // the 640 by 480 screen: at most 600 + 40 across and 440 + 40 down.
    std::uniform_real_distribution<float> x(0, 600), y(200, 440), size(8, 40);
    for (int i = 0; i < extraTriangles; ++i) {
        // Separate declarators are evaluated from left to right, which fixes the order of the
        // draws; as arguments of one function call their order would be unspecified.
        const float x0 = x(random), y0 = y(random), s = size(random);
        field.push_back({x0, y0, 0.6f, 1, 0xFFFFFFFF, 0, 0, 0});
        field.push_back({x0 + s, y0, 0.6f, 1, 0xFFC0C0C0, 0, 1, 0});
        field.push_back({x0, y0 + s, 0.6f, 1, 0xFF808080, 0, 0, 1});
    }
}

Scene::~Scene() {
    delete mesh;
}

void Scene::Draw() {
    gfxiRenderContext* rc = h.rc;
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
    // Drawn after the green and ramp quads because it overlaps both and has to blend with their
    // pixels.
    Quad(rc, translucent, 100, 80, 300, 180, half);
    for (size_t i = 0; i + 3 <= field.size(); i += 3)
        rc->DrawScreenTriangle(textured, &field[i]);
    // The same geometry in two poses: the second draw must not change what the first one drew.
    if (geometry) {
        rc->DrawGeometry(geometry);
        // The built vertices are put back after the second draw, so the next frame starts from the
        // first pose again.
        float* own = geometry->GetVertices();
        geometry->SetVertices(mesh->otherPose);
        rc->DrawGeometry(geometry);
        geometry->SetVertices(own);
    }
    rc->EndView();
    tPort::EndFrame();
}

} // namespace drivertest
