// Direct3D immediate mode as the game and its drivers call it: the IDirect3D interface, obtained from a
// DirectDraw object through QueryInterface, and its device enumeration. Only what the game calls is
// declared; constants and interface identifiers carry their public values.
#pragma once

#include <cstddef>

#include "shim/ddraw.h"

// ---------------------------------------------------------------------------------------------------------
// Result codes.
constexpr HRESULT D3D_OK = DD_OK;

// Enumeration callbacks answer whether to go on.
constexpr HRESULT D3DENUMRET_CANCEL = DDENUMRET_CANCEL;
constexpr HRESULT D3DENUMRET_OK = DDENUMRET_OK;

// ---------------------------------------------------------------------------------------------------------
// Flags.

// Colour models, tested as bits of D3DDEVICEDESC::dcmColorModel. A hardware description with no colour
// model at all is how a software (emulation) device shows itself.
using D3DCOLORMODEL = DWORD;
constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1; // the ramp model
constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

// D3DDEVICEDESC::dwFlags: which fields are valid.
constexpr DWORD D3DDD_COLORMODEL = 0x00000001;
constexpr DWORD D3DDD_DEVCAPS = 0x00000002;
constexpr DWORD D3DDD_TRANSFORMCAPS = 0x00000004;
constexpr DWORD D3DDD_LIGHTINGCAPS = 0x00000008;
constexpr DWORD D3DDD_BCLIPPING = 0x00000010;
constexpr DWORD D3DDD_LINECAPS = 0x00000020;
constexpr DWORD D3DDD_TRICAPS = 0x00000040;
constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x00000080;
constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x00000100;
constexpr DWORD D3DDD_MAXBUFFERSIZE = 0x00000200;
constexpr DWORD D3DDD_MAXVERTEXCOUNT = 0x00000400;

// D3DDEVICEDESC::dwDevCaps.
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x00000001;
constexpr DWORD D3DDEVCAPS_SORTINCREASINGZ = 0x00000002;
constexpr DWORD D3DDEVCAPS_SORTDECREASINGZ = 0x00000004;
constexpr DWORD D3DDEVCAPS_SORTEXACT = 0x00000008;
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x00000010;
constexpr DWORD D3DDEVCAPS_EXECUTEVIDEOMEMORY = 0x00000020;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
constexpr DWORD D3DDEVCAPS_TLVERTEXVIDEOMEMORY = 0x00000080;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x00000100;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x00000200;

// D3DTRANSFORMCAPS::dwCaps and D3DLIGHTINGCAPS.
constexpr DWORD D3DTRANSFORMCAPS_CLIP = 0x00000001;
constexpr DWORD D3DLIGHTCAPS_POINT = 0x00000001;
constexpr DWORD D3DLIGHTCAPS_SPOT = 0x00000002;
constexpr DWORD D3DLIGHTCAPS_DIRECTIONAL = 0x00000004;
constexpr DWORD D3DLIGHTCAPS_PARALLELPOINT = 0x00000008;
constexpr DWORD D3DLIGHTINGMODEL_RGB = 0x00000001;
constexpr DWORD D3DLIGHTINGMODEL_MONO = 0x00000002;

// D3DPRIMCAPS::dwMiscCaps.
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x00000002;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;

// D3DPRIMCAPS::dwRasterCaps.
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x00000020;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x00000100;

// D3DPRIMCAPS::dwZCmpCaps and dwAlphaCmpCaps.
constexpr DWORD D3DPCMPCAPS_NEVER = 0x00000001;
constexpr DWORD D3DPCMPCAPS_LESS = 0x00000002;
constexpr DWORD D3DPCMPCAPS_EQUAL = 0x00000004;
constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x00000008;
constexpr DWORD D3DPCMPCAPS_GREATER = 0x00000010;
constexpr DWORD D3DPCMPCAPS_NOTEQUAL = 0x00000020;
constexpr DWORD D3DPCMPCAPS_GREATEREQUAL = 0x00000040;
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x00000080;

// D3DPRIMCAPS::dwSrcBlendCaps and dwDestBlendCaps.
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x00000001;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x00000002;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x00000004;
constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x00000008;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x00000010;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x00000020;
constexpr DWORD D3DPBLENDCAPS_BOTHSRCALPHA = 0x00000800;

// D3DPRIMCAPS::dwShadeCaps.
constexpr DWORD D3DPSHADECAPS_COLORFLATMONO = 0x00000001;
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x00000002;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDMONO = 0x00000004;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x00001000;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATSTIPPLED = 0x00002000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;

// D3DPRIMCAPS::dwTextureCaps.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x00000008;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;

// D3DPRIMCAPS::dwTextureFilterCaps.
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x00000002;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x00000004;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x00000008;

// D3DPRIMCAPS::dwTextureBlendCaps and dwTextureAddressCaps.
constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x00000001;
constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x00000002;
constexpr DWORD D3DPTBLENDCAPS_COPY = 0x00000040;
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;

// Bit depths, as masks (render and Z-buffer depths of a device description, DDCAPS Z-buffer depths).
constexpr DWORD DDBD_8 = 0x00000800;
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

// ---------------------------------------------------------------------------------------------------------
// Records. A device description is copied about as a block of its 172 bytes, so every offset is fixed.

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};

// What a device can do for one kind of primitive (lines or triangles).
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    D3DCOLORMODEL dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;  // DDBD_ mask
    DWORD dwDeviceZBufferBitDepth; // DDBD_ mask
    DWORD dwMaxBufferSize;         // execute-buffer bytes; 0: no limit of its own
    DWORD dwMaxVertexCount;        // vertices per execute buffer; 0: no limit of its own
};
using LPD3DDEVICEDESC = D3DDEVICEDESC*;
static_assert(sizeof(D3DDEVICEDESC) == 172);
static_assert(offsetof(D3DDEVICEDESC, dcmColorModel) == 8);
static_assert(offsetof(D3DDEVICEDESC, dwDevCaps) == 12);
static_assert(offsetof(D3DDEVICEDESC, bClipping) == 24);
static_assert(offsetof(D3DDEVICEDESC, dlcLightingCaps) == 28);
static_assert(offsetof(D3DDEVICEDESC, dpcLineCaps) == 44);
static_assert(offsetof(D3DDEVICEDESC, dpcTriCaps) == 100);
static_assert(offsetof(D3DDEVICEDESC, dwDeviceRenderBitDepth) == 156);
static_assert(offsetof(D3DDEVICEDESC, dwDeviceZBufferBitDepth) == 160);
static_assert(offsetof(D3DDEVICEDESC, dwMaxBufferSize) == 164);
static_assert(offsetof(D3DDEVICEDESC, dwMaxVertexCount) == 168);

// ---------------------------------------------------------------------------------------------------------
// Interfaces.

// One device: its GUID, description and name, its hardware description (no colour model: not a hardware
// device) and its emulation description. The descriptions are the enumeration's own, valid for the call.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(LPGUID guid, LPSTR description, LPSTR name,
                                             LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC emulation,
                                             LPVOID context);

struct IDirect3D : IUnknown {
    virtual HRESULT Initialize(REFIID riid) = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
};
using LPDIRECT3D = IDirect3D*;

inline constexpr GUID IID_IDirect3D = {
    0x3BBA0080, 0x2421, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// The devices the stand-in enumerates.
inline constexpr GUID IID_IDirect3DRGBDevice = {
    0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr GUID IID_IDirect3DHALDevice = {
    0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
