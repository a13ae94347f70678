// The Direct3D stand-in's parts as they see one another: the device list, faults and counts, the trace of
// executed buffers, and the makers of the objects that DirectDraw objects and surfaces answer to.
#pragma once

#include <string>
#include <vector>

#include "ddraw/ddraw_machine.h"
#include "shim/d3d.h"
#include "shim/machine/d3d.h"

namespace shim::d3d {

struct DeviceEntry {
    GUID guid;
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC emulation;
    bool palettisedTextures;

    bool is_hardware() const { return hardware.dcmColorModel != 0; }
};

// The devices a DirectDraw object's driver enumerates, in order.
std::vector<DeviceEntry> devices_for(dd::DirectDraw* owner);

// Counts a call and answers its injected fault, or D3D_OK when there is none.
HRESULT fault(Call call);
// Every Direct3D object counts itself in and out.
void object_made();
void object_gone();

ExecuteTrace execute_trace(void** context);

IDirect3D* new_direct3d(dd::DirectDraw* owner);
IDirect3DMaterial* new_material();
IDirect3DViewport* new_viewport();
// The device of `riid` drawing into `target`; E_NOINTERFACE when `riid` names no device of the driver.
HRESULT create_device(dd::Surface* target, REFIID riid, void** out);
HRESULT create_texture(dd::Surface* surface, void** out);

} // namespace shim::d3d
