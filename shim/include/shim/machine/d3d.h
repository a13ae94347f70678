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
};

// The reference rasterizer as a hardware device: RGB, textures in system and video memory, 16-bit
// rendering and Z-buffer.
DeviceSpec reference_hardware_device();
// The software RGB emulation device every driver offers.
DeviceSpec rgb_emulation_device();

// Back to the machine's own devices: the hardware device on a driver with DDCAPS_3D, then the emulation
// device; QueryInterface for IDirect3D succeeds.
void reset_devices();
// Every driver enumerates exactly these devices, in this order (count 0: none). The strings are copied.
void set_devices(const DeviceSpec* devices, int count);
// Direct3D missing altogether: QueryInterface for IDirect3D answers E_NOINTERFACE.
void set_unavailable(bool unavailable);
// Direct3D interfaces alive now, so tests can see every one was released.
int live_interfaces();

} // namespace shim::d3d
