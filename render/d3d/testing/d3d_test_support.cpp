/*
 * Starts the driver on a simulated DirectDraw and Direct3D machine and decodes the execute buffers
 * it runs, so that tests can look at their contents. Driver's constructor resets the machine,
 * registers the devices and installs Record with its executed list, then brings up the display;
 * Init starts the device on that display. Record turns each run into an Executed, from which
 * States and Triangles pick out typed records. The destructor takes everything down and checks
 * that no interface is left.
 */
#include "render/d3d/testing/d3d_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "display/testing/ddraw_test_window.h"
#include "shim/winuser.h"

namespace d3dtest {
namespace {

// Decoding stops at the first vertex or instruction that would run past the data; what came before
// it is kept.
void Record(const BYTE* data, DWORD size, const D3DEXECUTEDATA& execute, void* context) {
    auto* list = static_cast<std::vector<Executed>*>(context);
    Executed e;
    e.data = execute;
    for (DWORD i = 0; i < execute.dwVertexCount; ++i) {
        D3DTLVERTEX v;
        const size_t at = execute.dwVertexOffset + size_t(i) * sizeof v;
        if (at + sizeof v > size)
            break;
        std::memcpy(&v, data + at, sizeof v);
        e.vertices.push_back(v);
    }
    size_t at = execute.dwInstructionOffset;
    const size_t end = std::min<size_t>(size, at + execute.dwInstructionLength);
    // A header is 4 bytes: opcode, record size, then a two-byte count. Size 8 and count 2 mean 16
    // bytes of records, so at moves on by 20 in all.
    while (at + 4 <= end) {
        Instruction in;
        std::memcpy(&in.opcode, data + at, 1);
        std::memcpy(&in.size, data + at + 1, 1);
        std::memcpy(&in.count, data + at + 2, 2);
        at += 4;
        const size_t bytes = size_t(in.size) * in.count;
        if (at + bytes > end)
            break;
        in.records.assign(data + at, data + at + bytes);
        at += bytes;
        e.instructions.push_back(in);
        // The exit is recorded too, and bytes behind it are not read as instructions.
        if (in.opcode == D3DOP_EXIT)
            break;
    }
    list->push_back(e);
}

} // namespace

// Steps by the header's record size: 16 bytes of size 8 give states at 0 and 8. A size of 0 leaves
// records empty, so the loop cannot hang.
std::vector<D3DSTATE> Executed::States() const {
    std::vector<D3DSTATE> out;
    for (const Instruction& in : instructions)
        if (in.opcode == D3DOP_STATERENDER)
            for (size_t i = 0; i + sizeof(D3DSTATE) <= in.records.size(); i += in.size) {
                D3DSTATE s;
                std::memcpy(&s, in.records.data() + i, sizeof s);
                out.push_back(s);
            }
    return out;
}

std::vector<D3DTRIANGLE> Executed::Triangles() const {
    std::vector<D3DTRIANGLE> out;
    for (const Instruction& in : instructions)
        if (in.opcode == D3DOP_TRIANGLE)
            for (size_t i = 0; i + sizeof(D3DTRIANGLE) <= in.records.size(); i += in.size) {
                D3DTRIANGLE t;
                std::memcpy(&t, in.records.data() + i, sizeof t);
                out.push_back(t);
            }
    return out;
}

shim::d3d::DeviceSpec FullHardwareDevice() {
    shim::d3d::DeviceSpec s = shim::d3d::reference_hardware_device();
    D3DPRIMCAPS& t = s.hardware.dpcTriCaps;
    t.dwTextureFilterCaps |= D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR;
    t.dwSrcBlendCaps |= D3DPBLENDCAPS_SRCALPHA;
    t.dwDestBlendCaps |= D3DPBLENDCAPS_INVSRCALPHA;
    t.dwTextureBlendCaps |= D3DPTBLENDCAPS_MODULATE;
    s.palettisedTextures = true;
    return s;
}

Driver::Driver(const std::vector<shim::d3d::DeviceSpec>& devices, bool hardware, bool driverHas3d) {
    shim::ddraw::reset_machine();
    shim::d3d::reset_devices();
    shim::ddraw::DriverSpec spec;
    spec.has3d = driverHas3d;
    shim::ddraw::set_drivers(&spec, 1);
    shim::d3d::set_devices(devices.data(), int(devices.size()));
    // The trace is given the address of executed, so this object must stay in place until the
    // destructor clears the trace.
    shim::d3d::set_execute_trace(Record, &executed);
    display = new tDDraw();
    display->SetErrorHandler([](tDDraw*, const char* text, HRESULT) { ADD_FAILURE() << text; });
    display->SetDirect3DAware(1);
    display->SetUseHardware(hardware ? 1 : 0);
    display->SetVideoMemory(hardware ? 1 : 0);
    display->Init(ddtest::Window());
    if (hardware)
        display->SetVideoMode(640, 480, 16);
    else
        display->SetWindowedMode();
    main = gfxiCreate();
}

Driver::~Driver() {
    if (tD3DRenderContext* rc = g_D3D.cachedContext) {
        // Whatever references the test left, the context goes with the display.
        while (rc->Release() > 0) {
        }
    }
    // The display goes before the live interfaces are counted, since those it holds would show up
    // as leaks.
    delete display;
    shim::d3d::set_execute_trace(nullptr, nullptr);
    EXPECT_EQ(shim::d3d::live_interfaces(), 0);
    shim::d3d::reset_devices();
    shim::ddraw::reset_machine();
}

int32_t Driver::Init(int32_t version) {
    return main->Init(version, display, &device);
}

// The radius is 10: n = 4 around (100, 100) gives (110, 100), (100, 110), (90, 100) and (100, 90),
// up to rounding.
std::vector<gfxiVertex> Polygon(int n, float x, float y, uint32_t colour) {
    std::vector<gfxiVertex> v;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        v.push_back(gfxiVertex{x + 10 * std::cos(a), y + 10 * std::sin(a), 0.5f, 1.0f, colour, 0, 0, 0});
    }
    return v;
}

int32_t Draw(gfxiRenderContext* rc, gfxiMat* material, std::vector<gfxiVertex>& polygon) {
    // The pointers lead into polygon, so the driver is handed the caller's own vertices and not
    // copies.
    std::vector<gfxiVertex*> pointers;
    for (gfxiVertex& v : polygon)
        pointers.push_back(&v);
    return static_cast<tRenderContext*>(rc)->DrawPrimitive(material, pointers.data(),
                                                           int32_t(pointers.size()));
}

} // namespace d3dtest
