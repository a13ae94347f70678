// What d3draster's tests share: a display on the stand-in's DirectDraw, the driver started on it with a
// chosen list of Direct3D devices, and a record of every execute buffer the device runs.
#pragma once

#include <cstdint>
#include <vector>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_context.h"
#include "render/gfxi.h"
#include "shim/d3d.h"
#include "shim/machine/d3d.h"
#include "shim/machine/ddraw.h"

namespace d3dtest {

// The reference hardware device with every capability the driver consults, the palettised texture format
// among them.
shim::d3d::DeviceSpec FullHardwareDevice();

// One instruction of an executed buffer, with its records.
struct Instruction {
    uint8_t opcode;
    uint8_t size;
    uint16_t count;
    std::vector<uint8_t> records;
};
struct Executed {
    D3DEXECUTEDATA data;
    std::vector<D3DTLVERTEX> vertices;
    std::vector<Instruction> instructions;
    // The render states of its STATERENDER instructions, in order.
    std::vector<D3DSTATE> States() const;
    std::vector<D3DTRIANGLE> Triangles() const;
};

class Driver {
public:
    // hardware: the display asks for hardware (a full-screen flip chain in video memory).
    explicit Driver(const std::vector<shim::d3d::DeviceSpec>& devices, bool hardware = false,
                    bool driverHas3d = true);
    ~Driver();

    int32_t Init(int32_t version = GFXI_INTERFACE_VERSION);
    tD3DRenderContext* Context() { return g_D3D.cachedContext; }

    tDDraw* display = nullptr;
    gfxiMain* main = nullptr;
    gfxiDevice* device = nullptr;
    std::vector<Executed> executed;
};

// A screen polygon of n vertices around (x, y).
std::vector<gfxiVertex> Polygon(int n, float x, float y, uint32_t colour = 0xFFFFFFFF);
int32_t Draw(gfxiRenderContext* rc, gfxiMat* material, std::vector<gfxiVertex>& polygon);

} // namespace d3dtest
