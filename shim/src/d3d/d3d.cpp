// Direct3D on the DirectDraw stand-in: the IDirect3D interface a DirectDraw object answers to, the
// devices it enumerates (the reference rasterizer as a hardware device on a driver with DDCAPS_3D, and
// software emulation devices, or the list SHIM_D3D_DEVICES names), and the interfaces surfaces answer to
// (a device for a device's GUID, a texture for IID_IDirect3DTexture). Faults and the execute trace for tests.
#include "shim/d3d.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "d3d_internal.h"
#include "gl/gl_context.h"
#include "shim/machine/d3d.h"
#include "shim/machine/scripts.h"

// Referenced by the link options of every program using the stand-in, so this file (and the QueryInterface
// hook it installs) is always linked in.
extern "C" {
[[gnu::used]] int shim_d3d_anchor = 0;
}

namespace shim::d3d {
namespace {

using Device = DeviceEntry;

struct Fault {
    HRESULT result = D3D_OK;
    int remaining = 0; // < 0: for ever
};

struct Devices {
    std::optional<std::vector<Device>> chosen; // set by tests or SHIM_D3D_DEVICES; else the machine's own
    bool unavailable = false;
    bool onCard = true;
    std::atomic<int> live{0};
    Fault faults[static_cast<int>(Call::Count)];
    int counts[static_cast<int>(Call::Count)]{};
    ExecuteTrace trace = nullptr;
    void* traceContext = nullptr;
};

void apply_device_setting(Devices& d);

Devices& devices() {
    // Never destroyed: objects released while the exit handlers run still count themselves out here.
    static Devices& d = *new Devices();
    static const bool configured = (apply_device_setting(d), true);
    (void)configured;
    return d;
}

Device from_spec(const DeviceSpec& spec) {
    return Device{spec.guid,
                  spec.description ? spec.description : "",
                  spec.name ? spec.name : "",
                  spec.hardware,
                  spec.emulation,
                  spec.palettisedTextures};
}

D3DDEVICEDESC empty_description() {
    D3DDEVICEDESC d{};
    d.dwSize = sizeof(D3DDEVICEDESC);
    return d;
}

// What the reference rasterizer draws: flat and Gouraud RGB, perspective-correct point-sampled textures
// with colour key and alpha, source-alpha blending, and a depth buffer.
D3DPRIMCAPS reference_primitive_caps() {
    D3DPRIMCAPS c{};
    c.dwSize = sizeof(D3DPRIMCAPS);
    c.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    c.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL;
    c.dwZCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                   D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
    c.dwSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    c.dwDestBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
    c.dwAlphaCmpCaps = D3DPCMPCAPS_ALWAYS;
    c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                    D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                      D3DPTEXTURECAPS_TRANSPARENCY;
    c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    c.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_COPY;
    c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    return c;
}

// A full description of an RGB device; only the memory it takes textures from and its depths differ.
D3DDEVICEDESC rgb_description(DWORD devCaps, DWORD renderDepths) {
    D3DDEVICEDESC d = empty_description();
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS |
                D3DDD_BCLIPPING | D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH |
                D3DDD_DEVICEZBUFFERBITDEPTH | D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dwDevCaps = devCaps;
    d.dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), D3DTRANSFORMCAPS_CLIP};
    d.bClipping = 1;
    d.dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS),
                         D3DLIGHTCAPS_POINT | D3DLIGHTCAPS_SPOT | D3DLIGHTCAPS_DIRECTIONAL |
                             D3DLIGHTCAPS_PARALLELPOINT,
                         D3DLIGHTINGMODEL_RGB, 0};
    d.dpcLineCaps = reference_primitive_caps();
    d.dpcTriCaps = reference_primitive_caps();
    d.dwDeviceRenderBitDepth = renderDepths;
    d.dwDeviceZBufferBitDepth = DDBD_16;
    return d;
}

std::vector<Device> machine_devices(bool driverHas3d) {
    std::vector<Device> list;
    if (driverHas3d)
        list.push_back(from_spec(reference_hardware_device()));
    list.push_back(from_spec(rgb_emulation_device()));
    return list;
}

// SHIM_D3D_DEVICES: the devices every driver enumerates, by kind, in order; `off` set when a word asks for
// no Direct3D at all.
std::vector<Device> devices_of_setting(std::string_view setting, bool* off) {
    std::vector<Device> list;
    *off = false;
    for (size_t at = 0; at <= setting.size();) {
        const size_t comma = std::min(setting.find(',', at), setting.size());
        const std::string_view kind = setting.substr(at, comma - at);
        at = comma + 1;
        if (kind == "hal") {
            list.push_back(from_spec(reference_hardware_device()));
        } else if (kind == "hal-notex") {
            Device hal = from_spec(reference_hardware_device());
            hal.hardware.dwDevCaps &= ~(D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY);
            hal.guid.Data1 ^= 1; // a second hardware device beside the reference one
            hal.name = "Reference HAL without texture memory";
            list.push_back(hal);
        } else if (kind == "rgb") {
            list.push_back(from_spec(rgb_emulation_device()));
        } else if (kind == "ramp") {
            list.push_back(from_spec(ramp_emulation_device()));
        } else if (kind == "off") {
            *off = true;
        }
        // "none" (and any unknown word) adds nothing
    }
    return list;
}

void apply_device_setting(Devices& d) {
    const char* setting = std::getenv("SHIM_D3D_DEVICES");
    if (!setting || !*setting)
        return;
    bool off = false;
    d.chosen = devices_of_setting(setting, &off);
    if (off)
        d.unavailable = true;
}

// The Direct3D interface of one DirectDraw object; it keeps that object alive while it lives.
class Direct3D final : public IDirect3D {
public:
    explicit Direct3D(dd::DirectDraw* owner) : owner(owner) {
        owner->AddRef();
        object_made();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return DDERR_INVALIDPARAMS;
        *object = nullptr;
        if (riid == IID_IDirect3D || riid == IID_IUnknown) {
            *object = static_cast<IDirect3D*>(this);
            AddRef();
            return D3D_OK;
        }
        return owner->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        ULONG left = --references;
        if (left == 0) {
            owner->Release();
            delete this;
            object_gone();
        }
        return left;
    }

    HRESULT Initialize(REFIID) override { return DDERR_ALREADYINITIALIZED; }

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        // The callback gets copies: what it writes does not reach the next enumeration.
        std::vector<Device> list = devices_for(owner);
        for (Device& device : list) {
            std::vector<char> description(device.description.begin(), device.description.end());
            description.push_back('\0');
            std::vector<char> name(device.name.begin(), device.name.end());
            name.push_back('\0');
            if (callback(&device.guid, description.data(), name.data(), &device.hardware, &device.emulation,
                         context) == D3DENUMRET_CANCEL)
                break;
        }
        return D3D_OK;
    }

    HRESULT CreateMaterial(LPDIRECT3DMATERIAL* material, IUnknown* outer) override {
        if (HRESULT f = fault(Call::CreateMaterial); f != D3D_OK)
            return f;
        if (!material || outer)
            return DDERR_INVALIDPARAMS;
        *material = new_material();
        return D3D_OK;
    }

    HRESULT CreateViewport(LPDIRECT3DVIEWPORT* viewport, IUnknown* outer) override {
        if (HRESULT f = fault(Call::CreateViewport); f != D3D_OK)
            return f;
        if (!viewport || outer)
            return DDERR_INVALIDPARAMS;
        *viewport = new_viewport();
        return D3D_OK;
    }

private:
    ~Direct3D() = default;

    dd::DirectDraw* owner;
    std::atomic<ULONG> references{1};
};

HRESULT answer_query(IUnknown* object, bool isSurface, REFIID riid, void** out) {
    if (isSurface) {
        auto* surface = static_cast<dd::Surface*>(static_cast<IDirectDrawSurface*>(object));
        if (riid == IID_IDirect3DTexture)
            return create_texture(surface, out);
        return create_device(surface, riid, out);
    }
    if (!(riid == IID_IDirect3D))
        return E_NOINTERFACE;
    if (devices().unavailable)
        return E_NOINTERFACE;
    auto* owner = static_cast<dd::DirectDraw*>(static_cast<IDirectDraw*>(object));
    *out = static_cast<IDirect3D*>(new Direct3D(owner));
    return D3D_OK;
}

[[maybe_unused]] const bool hookInstalled = [] {
    dd::set_query_hook(answer_query);
    return true;
}();

} // namespace

std::vector<DeviceEntry> devices_for(dd::DirectDraw* owner) {
    Devices& d = devices();
    return d.chosen ? *d.chosen : machine_devices(ddraw::driver_has3d(owner->driver().spec));
}

IDirect3D* new_direct3d(dd::DirectDraw* owner) {
    return new Direct3D(owner);
}

HRESULT fault(Call call) {
    Devices& d = devices();
    const int i = static_cast<int>(call);
    ++d.counts[i];
    Fault& f = d.faults[i];
    if (f.remaining == 0)
        return D3D_OK;
    if (f.remaining > 0)
        --f.remaining;
    return f.result;
}

void object_made() {
    ++devices().live;
}

void object_gone() {
    --devices().live;
}

ExecuteTrace execute_trace(void** context) {
    *context = devices().traceContext;
    return devices().trace;
}

void inject_fault(Call call, HRESULT result, int count) {
    devices().faults[static_cast<int>(call)] = Fault{result, count};
}

int call_count(Call call) {
    return devices().counts[static_cast<int>(call)];
}

void set_execute_trace(ExecuteTrace trace, void* context) {
    devices().trace = trace;
    devices().traceContext = context;
}

DeviceSpec reference_hardware_device() {
    DeviceSpec s{};
    s.guid = IID_IDirect3DHALDevice;
    s.description = "Direct3D hardware acceleration by the reference rasterizer";
    s.name = "Reference HAL";
    s.hardware = rgb_description(D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                                     D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                                     D3DDEVCAPS_TEXTUREVIDEOMEMORY,
                                 DDBD_16);
    s.emulation = empty_description();
    // A 3D board holds its textures in 16 bits: a game sizes its art for the board's texture memory at 16
    // bits, and may colour 8-bit art as it packs it for the board (lighter, where it is not blended).
    s.palettisedTextures = false;
    return s;
}

DeviceSpec rgb_emulation_device() {
    DeviceSpec s{};
    s.guid = IID_IDirect3DRGBDevice;
    s.description = "Direct3D RGB software emulation";
    s.name = "RGB Emulation";
    s.hardware = empty_description();
    s.emulation = rgb_description(D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                                      D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY,
                                  DDBD_8 | DDBD_16 | DDBD_24 | DDBD_32);
    return s;
}

DeviceSpec ramp_emulation_device() {
    DeviceSpec s = rgb_emulation_device();
    s.guid = IID_IDirect3DRampDevice;
    s.description = "Direct3D ramp software emulation";
    s.name = "Ramp Emulation";
    s.emulation.dcmColorModel = D3DCOLOR_MONO;
    s.emulation.dlcLightingCaps.dwLightingModel = D3DLIGHTINGMODEL_MONO;
    return s;
}

void reset_devices() {
    Devices& d = devices();
    d.chosen.reset();
    d.unavailable = false;
    d.onCard = true;
    for (Fault& f : d.faults)
        f = Fault{};
    for (int& c : d.counts)
        c = 0;
    d.trace = nullptr;
    d.traceContext = nullptr;
    apply_device_setting(d);
}

void set_devices(const DeviceSpec* list, int count) {
    std::vector<Device> chosen;
    for (int i = 0; list && i < count; ++i)
        chosen.push_back(from_spec(list[i]));
    devices().chosen = std::move(chosen);
}

void set_hardware_on_card(bool onCard) {
    devices().onCard = onCard;
}

bool hardware_on_card() {
    return devices().onCard && gl::available();
}

void set_unavailable(bool unavailable) {
    devices().unavailable = unavailable;
}

int live_interfaces() {
    return devices().live;
}

} // namespace shim::d3d

namespace shim {

size_t d3d_device_entries(std::string_view text, bool* off) {
    return d3d::devices_of_setting(text, off).size();
}

} // namespace shim
