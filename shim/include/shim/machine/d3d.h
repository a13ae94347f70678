// The Direct3D devices behind the stand-in, for tests. Nothing in the game calls these.
#pragma once

#include "shim/d3d.h"

namespace shim::d3d {

// One Direct3D device as the enumeration reports it.
struct DeviceSpec {
    GUID guid;
    const char* description;
    const char* name;
    D3DDEVICEDESC hardware; // dcmColorModel 0: a software device
    D3DDEVICEDESC emulation;
    // Whether the device lists the 8-bit palettised texture format beside the 16-bit ones.
    bool palettisedTextures = true;
};

// The reference rasterizer as a hardware device: RGB, 16-bit textures in system and video memory, 16-bit
// rendering and Z-buffer.
DeviceSpec reference_hardware_device();
// The software RGB emulation device every driver offers.
DeviceSpec rgb_emulation_device();
// The software ramp (mono) emulation device.
DeviceSpec ramp_emulation_device();

// Back to the machine's own devices and no faults: the devices SHIM_D3D_DEVICES names, or else the
// hardware device on a driver with DDCAPS_3D, then the RGB emulation device; QueryInterface for IDirect3D
// succeeds. SHIM_D3D_DEVICES is a comma-separated list of `hal` (the reference hardware device),
// `hal-notex` (the same taking textures from no memory), `rgb`, `ramp`, or one of `none` (no device) and
// `off` (no Direct3D at all).
void reset_devices();
// Every driver enumerates exactly these devices, in this order (count 0: none). The strings are copied.
void set_devices(const DeviceSpec* devices, int count);
// Whether a hardware device made from now on draws on the graphics card (through OpenGL ES 3, when a
// context can be made) or with the reference rasterizer, which the software devices always use.
// reset_devices() makes it the card again.
void set_hardware_on_card(bool onCard);
// Whether a hardware device made now draws on the card.
bool hardware_on_card();
// Direct3D missing altogether: QueryInterface for IDirect3D answers E_NOINTERFACE.
void set_unavailable(bool unavailable);
// Direct3D interfaces alive now, so tests can see every one was released.
int live_interfaces();

// Calls whose results tests can replace, so that the game's failure paths run.
enum class Call {
    CreateDevice, // QueryInterface on a surface for a device GUID
    EnumTextureFormats,
    CreateViewport,
    CreateMaterial,
    CreateExecuteBuffer,
    BeginScene,
    Execute,
    TextureGetHandle,
    TextureLoad,
    Count
};
// The next `count` calls (< 0: every call) answer `result` without doing anything.
void inject_fault(Call call, HRESULT result, int count);
int call_count(Call call);

// Called at every Execute with the buffer's bytes and execute data, before they are drawn.
using ExecuteTrace = void (*)(const BYTE* data, DWORD size, const D3DEXECUTEDATA& execute, void* context);
void set_execute_trace(ExecuteTrace trace, void* context);

// Runs the bytes of an execute buffer as Execute would, on a small target of the stand-in's own (64x48,
// 16-bit, with a depth buffer; texture handle 1 names a colour-keyed 16-bit texture, 2 a palettised one).
// For the fuzzer: whatever the bytes, it reads and writes only inside them and its own target.
HRESULT run_scratch_execute(const BYTE* data, DWORD size, const D3DEXECUTEDATA& execute);

} // namespace shim::d3d
