// A test scene for the two render drivers, each opened by the engine's render port on the stand-in
// display: flat, Gouraud, textured and translucent screen quads and a geometry drawn in two poses in one
// view, with as many small textured triangles beside them as asked for. Used by the test that compares the
// drivers' pictures and by the benchmark that times them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render_port.h"

namespace drivertest {

// A picture as 0x00RRGGBB pixels, read back from the back surface.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

// A driver opened by the render port, and the objects a scene makes on it.
class Host {
public:
    // `hardware`: the display has a 3D board and the port asks for hardware, so that d3draster draws with the
    // Direct3D hardware device (on the graphics card where the machine has one). `textureMemory`: the
    // board's memory for textures in bytes (0: the stand-in board's own).
    explicit Host(const char* driverPath, bool hardware = false, uint32_t textureMemory = 0);
    ~Host();
    template <typename T> T* Keep(T* object) {
        if (object)
            objects.push_back(object);
        return object;
    }
    Picture Read();

    bool opened = false;
    gfxiRenderContext* rc = nullptr;
    gfxiDevice* device = nullptr;
    std::vector<gfxiObject*> objects;
    std::vector<std::string> boxes; // what error boxes said
};

// The scene's objects, made once per host.
struct Scene {
    explicit Scene(Host& host, int extraTriangles = 0);
    ~Scene();
    // One frame of the scene into the back surface.
    void Draw();

    Host& h;
    gfxiTexture* texture = nullptr;
    gfxiMat *flat = nullptr, *gouraud = nullptr, *textured = nullptr, *translucent = nullptr,
            *squareMaterial = nullptr;
    gfxiGeometry* geometry = nullptr;
    struct Mesh;
    Mesh* mesh = nullptr;
    std::vector<gfxiVertex> field; // the extra triangles, three vertices each
};

} // namespace drivertest
