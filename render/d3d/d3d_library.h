// d3draster's library-wide state and records: the display and the Direct3D interfaces taken from it, the
// device table and the chosen device, the last fatal-checked result and the fatal handler. One set per
// loaded library, as the driver keeps one render context.
#pragma once

#include <cstdint>

#include "render/gfxi.h"
#include "shim/d3d.h"

class tD3DRenderContext;

constexpr int kMaxD3DDevices = 20;
constexpr int kMaxTextureFormats = 20;
constexpr int32_t kD3DFatalExitCode = -10;

// One enumerated Direct3D device, as the enumeration handed it over.
struct D3DDeviceRecord {
    char description[80];
    char name[80];
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC software;
    GUID guid;
};
static_assert(sizeof(D3DDeviceRecord) == 520);

// What the enumeration callback fills and the chooser reads.
struct D3DChoiceRecord {
    int32_t requestFlag;
    GUID requested;
    int32_t count;
    D3DDeviceRecord* table;
    int32_t hardwareWanted;
    int32_t rgbAllowed;
    int32_t hardwareFound;
    int32_t softwareFound;
};

// The capabilities of the chosen device that the context consults, each 0 or 1 (the depth a number).
struct D3DCapsSummary {
    uint32_t mipLinear;
    uint32_t mipNearest;
    uint32_t alphaBlend;
    uint32_t bothSourceAlpha;
    uint32_t stippledAlphaOnly;
    uint32_t bilinear;
    uint32_t tableFog; // kept, not consulted
    uint32_t gouraud;
    uint32_t depthTest;
    uint32_t zBufferDepth; // 32, 24, 16 or 0
    uint32_t colourKey;    // kept, not consulted
    uint32_t squareOnly;   // kept, not consulted
    uint32_t modulate;
    uint32_t hardware;
};

// Ends the process after a failed Direct3D call; does not return.
using D3DFatalHandler = void (*)(tDDraw* display, const char* message, HRESULT result);

struct tD3DLibrary {
    tD3DRenderContext* cachedContext = nullptr;
    // The context's first reference, made by Init, goes to the first NewRenderContext that asks; every
    // later one takes a reference of its own.
    bool contextHandedOut = false;
    gfxiInfo info{};
    tDDraw* display = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirect3D* direct3d = nullptr;
    HRESULT lastResult = 0;
    D3DFatalHandler fatalHandler = nullptr;
    int32_t hardwareWanted = 0;
    int32_t rgbAllowed = 1;
    D3DDeviceRecord devices[kMaxD3DDevices]{};
    int32_t deviceCount = 0;
    int32_t chosen = -1;
    D3DDEVICEDESC chosenHardware{};
    // Set when a batch buffer is opened, cleared by its first texture or blend switch.
    int32_t noInstruction = 0;
};

extern tD3DLibrary g_D3D;

// Device enumeration and choice on a display: fills the device table and the chosen index; 1 when a
// device was chosen.
int32_t EnumerateD3DDevices(tDDraw* display);
// The index of the device the chooser's first rule that any record meets picks, or -1.
int32_t ChooseD3DDevice(const D3DChoiceRecord& choice);
// The capability summary of a device record.
D3DCapsSummary SummariseCaps(const D3DDeviceRecord& record);
