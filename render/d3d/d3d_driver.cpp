// d3draster's static main object and device, the library's one export, and the choice of the Direct3D
// device among those the host's DirectDraw object enumerates.
#include <algorithm>
#include <cstring>
#include <new>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_context.h"
#include "render/d3d/d3d_errors.h"
#include "render/d3d/d3d_library.h"
#include "render/d3d/d3d_texture.h"
#include "render/geometry.h"
#include "render/light.h"

// Starts the Direct3D renderer and hands out its objects. gfxiCreate empties the context cache and
// returns the static main object, whose Init checks the version, makes or reuses the cached render
// context and gives it the display before InitD3D runs. The static device then shares that context
// by reference and makes geometry, textures, materials, lights and palettes anew.
// EnumerateD3DDevices fills the device table through RecordDevice and lets ChooseD3DDevice pick an
// index; SummariseCaps reduces a device's description to simple answers. The context cache, the
// device table and the chosen index are all kept in g_D3D.
tD3DLibrary g_D3D;

namespace {

// A new render context, cached as the library's one; null when it cannot be made.
tD3DRenderContext* MakeContext() {
    auto* context = new (std::nothrow) tD3DRenderContext();
    if (!context)
        return nullptr;
    // The constructor reports failure through the status, so a context that was allocated can
    // still be unusable. It is destroyed before the cache has seen it, and a later call can try
    // again.
    if (context->GetStatus() != GFXI_STATUS_OK) {
        delete context;
        return nullptr;
    }
    g_D3D.cachedContext = context;
    // The new context's first reference has no owner yet; the cleared flag lets the next
    // NewRenderContext pass it on without AddRef.
    g_D3D.contextHandedOut = false;
    return context;
}

// Passes a fresh object through, and drops the status to 0 when the allocation gave null. Success
// leaves the status as it was.
template <typename T> T* Made(T* object, int32_t& status) {
    if (!object)
        status = 0;
    return object;
}

class tD3DDevice final : public gfxiDevice {
public:
    // The device is a static object, so Release answers the count without lowering it and destroys
    // nothing.
    int32_t Release() override { return m_refCount; }

    // The library keeps one context. Its first reference goes to the first caller; every later caller takes
    // a reference of its own, so that one holder's Release cannot destroy it under another.
    gfxiRenderContext* NewRenderContext() override {
        tD3DRenderContext* context = g_D3D.cachedContext;
        if (!context) {
            context = MakeContext();
            if (!context) {
                m_status = 0;
                return nullptr;
            }
        }
        // From a count of 1, the first call leaves it at 1 and the second raises it to 2, so it
        // takes two Releases to reach 0.
        if (g_D3D.contextHandedOut)
            context->AddRef();
        g_D3D.contextHandedOut = true;
        return context;
    }
    gfxiGeometry* NewGeometry() override { return Made(new (std::nothrow) tGeometry(true), m_status); }
    gfxiTexture* NewTexture() override { return Made(new (std::nothrow) tD3DTexture(), m_status); }
    gfxiMat* NewMaterial() override { return Made(new (std::nothrow) tD3DMaterial(), m_status); }
    gfxiLight* NewLight() override { return Made(new (std::nothrow) tFrameLight(), m_status); }
    gfxiPalette* NewPalette() override { return Made(new (std::nothrow) tD3DPalette(), m_status); }
};

class tD3DMain final : public gfxiMain {
public:
    int32_t Release() override { return m_refCount; }

    int32_t Init(int32_t version, tDDraw* display, gfxiDevice** device) override {
        // The version is checked before anything is made, so a refused caller leaves no new
        // context behind and finds its device pointer untouched.
        if (version != GFXI_INTERFACE_VERSION) {
            m_status = GFXI_STATUS_WRONG_VERSION;
            return 0;
        }
        // A repeated Init runs InitD3D again on the cached context instead of making a second one.
        tD3DRenderContext* context = g_D3D.cachedContext ? g_D3D.cachedContext : MakeContext();
        if (!context)
            return 0;
        context->SetDisplay(display);
        const int32_t result = context->InitD3D(display);
        // The device is handed out whatever InitD3D answered; the return value, not the pointer,
        // tells whether start-up worked.
        if (device)
            *device = D3DDevice();
        return result;
    }

    int32_t GetInfo(gfxiInfo** out) override {
        // The caller gets a pointer to the library's one record, not a copy, so a later GetInfo
        // changes what an earlier caller sees.
        gfxiInfo& info = g_D3D.info;
        tD3DRenderContext* context = g_D3D.cachedContext;
        if (!context) {
            info.majorVersion = GFXI_INTERFACE_VERSION;
            info.minorVersion = 2;
            info.kind = GFXI_KIND_DIRECT3D;
            info.stateFlags = 0x100102;
            info.reserved5 = info.reserved6 = info.reserved7 = 0;
        } else {
            uint32_t flags = 0x100102;
            // Until the context is ready its capabilities are not consulted, and the flags keep
            // the same base value as without a context.
            if (context->Ready()) {
                const D3DCapsSummary& c = context->Caps();
                if (c.mipLinear || c.mipNearest)
                    flags |= GFXI_STATE_MIPMAP;
                if (c.bilinear)
                    flags |= GFXI_STATE_FILTER;
                if (c.gouraud)
                    flags |= GFXI_STATE_GOURAUD;
                if (c.alphaBlend)
                    flags |= GFXI_STATE_ALPHA_BLEND;
                if (c.depthTest)
                    flags |= GFXI_STATE_ZBUFFER;
                if (c.modulate)
                    flags |= 0x400;
                if (c.hardware)
                    info.caps |= GFXI_CAP_HARDWARE;
            }
            info.stateFlags = flags;
            info.reserved5 = 0;
            info.reserved6 = info.reserved7 = 0xFFFFFFFFu;
        }
        if (out)
            *out = &info;
        return 1;
    }
};

tD3DMain s_main;
tD3DDevice s_device;

// EnumDevices passes the choice record back as context. The descriptions are copied by value into
// the table, so the choice can wait until the enumeration is over.
HRESULT RecordDevice(LPGUID guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                     LPD3DDEVICEDESC software, LPVOID context) {
    auto* choice = static_cast<D3DChoiceRecord*>(context);
    if (choice->count >= kMaxD3DDevices)
        return D3DENUMRET_CANCEL;
    D3DDeviceRecord& r = choice->table[choice->count];
    // Zeroing first gives both strings their terminator, since strncpy stops one short of the
    // field, and leaves zeros wherever a pointer is null.
    r = D3DDeviceRecord{};
    // Strings longer than the record's field are cut to fit.
    if (description)
        std::strncpy(r.description, description, sizeof r.description - 1);
    if (name)
        std::strncpy(r.name, name, sizeof r.name - 1);
    if (hardware)
        r.hardware = *hardware;
    if (software)
        r.software = *software;
    if (guid)
        r.guid = *guid;
    // A zero hardware colour model marks a software device. One that came without a hardware
    // description counts as software too, because its record stayed zero.
    if (r.hardware.dcmColorModel != 0)
        choice->hardwareFound = 1;
    else
        choice->softwareFound = 1;
    ++choice->count;
    return choice->count != kMaxD3DDevices ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

} // namespace

gfxiDevice* D3DDevice() {
    return &s_device;
}

// Tries the rules in order of preference, going on while i is still -1. Answers an index into
// c.table, or -1 when no rule fits; within a rule the lowest index wins.
int32_t ChooseD3DDevice(const D3DChoiceRecord& c) {
    const int32_t n = std::min(c.count, kMaxD3DDevices);
    auto first = [&](auto rule) {
        for (int32_t i = 0; i < n; ++i)
            if (rule(c.table[i]))
                return i;
        return int32_t(-1);
    };
    int32_t i = -1;
    if (c.requestFlag)
        i = first([&](const D3DDeviceRecord& r) { return r.guid == c.requested; });
    if (i < 0 && c.hardwareWanted && c.hardwareFound)
        i = first([](const D3DDeviceRecord& r) {
            // Either texture memory bit is enough. A hardware device with neither cannot come back
            // further down, since the remaining rules require a zero hardware colour model.
            return r.hardware.dcmColorModel != 0 &&
                   (r.hardware.dwDevCaps & (D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY));
        });
    if (i < 0 && c.rgbAllowed)
        i = first([](const D3DDeviceRecord& r) {
            return r.hardware.dcmColorModel == 0 && (r.software.dcmColorModel & D3DCOLOR_RGB);
        });
    if (i < 0)
        i = first([](const D3DDeviceRecord& r) {
            return r.hardware.dcmColorModel == 0 && (r.software.dcmColorModel & D3DCOLOR_MONO);
        });
    // The last rule ignores the software colour model, so with rgbAllowed at 0 an RGB device can
    // still be chosen when there is no mono one.
    if (i < 0)
        i = first([](const D3DDeviceRecord& r) { return r.hardware.dcmColorModel == 0; });
    return i;
}

D3DCapsSummary SummariseCaps(const D3DDeviceRecord& record) {
    const bool hardware = record.hardware.dcmColorModel != 0;
    const D3DDEVICEDESC& d = hardware ? record.hardware : record.software;
    const D3DPRIMCAPS& t = d.dpcTriCaps;
    // Answers exactly 0 or 1, so that results taken from different masks can be joined with &
    // below.
    auto bit = [](uint32_t word, uint32_t mask) { return (word & mask) ? 1u : 0u; };
    D3DCapsSummary s{};
    s.mipLinear = bit(t.dwTextureFilterCaps, D3DPTFILTERCAPS_MIPLINEAR);
    s.mipNearest = bit(t.dwTextureFilterCaps, D3DPTFILTERCAPS_MIPNEAREST);
    s.alphaBlend =
        bit(t.dwSrcBlendCaps, D3DPBLENDCAPS_SRCALPHA) & bit(t.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA);
    // The combined blend mode is a fallback, reported where the separate source and destination
    // factors are not both offered.
    s.bothSourceAlpha = s.alphaBlend ? 0u : bit(t.dwSrcBlendCaps, D3DPBLENDCAPS_BOTHSRCALPHA);
    s.stippledAlphaOnly =
        (!(t.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATBLEND) && (t.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATSTIPPLED))
            ? 1u
            : 0u;
    s.bilinear = bit(t.dwTextureFilterCaps, D3DPTFILTERCAPS_LINEAR);
    s.tableFog = bit(t.dwRasterCaps, D3DPRASTERCAPS_FOGTABLE);
    s.gouraud = bit(t.dwShadeCaps, D3DPSHADECAPS_COLORGOURAUDRGB);
    s.depthTest = t.dwZCmpCaps != 0 ? 1u : 0u;
    if (s.depthTest) {
        // The switch compares the whole mask, so a device that offers 16 and 24 bits together
        // matches no case and gets 0.
        switch (d.dwDeviceZBufferBitDepth) {
        case DDBD_32:
            s.zBufferDepth = 32;
            break;
        case DDBD_24:
            s.zBufferDepth = 24;
            break;
        case DDBD_16:
            s.zBufferDepth = 16;
            break;
        default:
            s.zBufferDepth = 0;
            break;
        }
    }
    s.colourKey = bit(t.dwTextureCaps, D3DPTEXTURECAPS_TRANSPARENCY);
    s.squareOnly = bit(t.dwTextureCaps, D3DPTEXTURECAPS_SQUAREONLY);
    s.modulate = bit(t.dwTextureBlendCaps, D3DPTBLENDCAPS_MODULATE);
    s.hardware = hardware ? 1u : 0u;
    return s;
}

// Answers 1 with g_D3D.chosen a valid index, or 0 with it at -1. After a failure past
// QueryInterface, g_D3D.direct3d still holds its reference.
int32_t EnumerateD3DDevices(tDDraw* display) {
    g_D3D.display = display;
    g_D3D.directDraw = display ? display->GetDirectDraw() : nullptr;
    g_D3D.deviceCount = 0;
    g_D3D.chosen = -1;
    // QueryInterface below overwrites the pointer with a new reference, so the one from an earlier
    // run is released first.
    if (g_D3D.direct3d) {
        g_D3D.direct3d->Release();
        g_D3D.direct3d = nullptr;
    }
    if (!g_D3D.directDraw)
        return 0;
    g_D3D.lastResult =
        g_D3D.directDraw->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&g_D3D.direct3d));
    if (g_D3D.lastResult != D3D_OK) {
        g_D3D.direct3d = nullptr;
        return 0;
    }
    D3DChoiceRecord choice{};
    // The request flag is raised without a requested device: its rule compares with an empty GUID, which
    // no device has.
    choice.requestFlag = 1;
    choice.count = 0;
    // The records go straight into the library's table and outlive this local choice, which is why
    // an index is enough to remember the device.
    choice.table = g_D3D.devices;
    choice.hardwareWanted = g_D3D.hardwareWanted;
    choice.rgbAllowed = g_D3D.rgbAllowed;
    g_D3D.lastResult = g_D3D.direct3d->EnumDevices(RecordDevice, &choice);
    if (g_D3D.lastResult != D3D_OK)
        return 0;
    g_D3D.deviceCount = choice.count;
    if (choice.count == 0)
        return 0;
    g_D3D.chosen = ChooseD3DDevice(choice);
    if (g_D3D.chosen < 0)
        return 0;
    g_D3D.fatalHandler = D3DFatalError;
    g_D3D.chosenHardware = g_D3D.devices[g_D3D.chosen].hardware;
    return 1;
}

extern "C" __attribute__((visibility("default"))) gfxiMain* gfxiCreate() {
    g_D3D.cachedContext = nullptr;
    g_D3D.contextHandedOut = false;
    return &s_main;
}
