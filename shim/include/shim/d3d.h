// Direct3D immediate mode (execute buffers) as the game and its drivers call it: IDirect3D, obtained from a
// DirectDraw object through QueryInterface, with its device enumeration, viewports and materials; the
// device, obtained from a render-target surface through QueryInterface with the device's GUID, with its
// execute buffers and matrices; and textures, obtained from texture surfaces. The stand-in draws the
// execute buffers with a plain reference rasterizer of its own into the DirectDraw surfaces. Only what the
// game calls is declared; constants and interface identifiers carry their public values.
#pragma once

#include <cstddef>

#include "shim/ddraw.h"

// ---------------------------------------------------------------------------------------------------------
// Result codes.
constexpr HRESULT D3D_OK = DD_OK;

// Enumeration callbacks answer whether to go on.
constexpr HRESULT D3DENUMRET_CANCEL = DDENUMRET_CANCEL;
constexpr HRESULT D3DENUMRET_OK = DDENUMRET_OK;

// Direct3D's own results.
constexpr HRESULT D3DERR_BADMAJORVERSION = MAKE_DDHRESULT(700);
constexpr HRESULT D3DERR_BADMINORVERSION = MAKE_DDHRESULT(701);
constexpr HRESULT D3DERR_EXECUTE_CREATE_FAILED = MAKE_DDHRESULT(710);
constexpr HRESULT D3DERR_EXECUTE_DESTROY_FAILED = MAKE_DDHRESULT(711);
constexpr HRESULT D3DERR_EXECUTE_LOCK_FAILED = MAKE_DDHRESULT(712);
constexpr HRESULT D3DERR_EXECUTE_UNLOCK_FAILED = MAKE_DDHRESULT(713);
constexpr HRESULT D3DERR_EXECUTE_LOCKED = MAKE_DDHRESULT(714);
constexpr HRESULT D3DERR_EXECUTE_NOT_LOCKED = MAKE_DDHRESULT(715);
constexpr HRESULT D3DERR_EXECUTE_FAILED = MAKE_DDHRESULT(716);
constexpr HRESULT D3DERR_EXECUTE_CLIPPED_FAILED = MAKE_DDHRESULT(717);
constexpr HRESULT D3DERR_TEXTURE_NO_SUPPORT = MAKE_DDHRESULT(720);
constexpr HRESULT D3DERR_TEXTURE_CREATE_FAILED = MAKE_DDHRESULT(721);
constexpr HRESULT D3DERR_TEXTURE_DESTROY_FAILED = MAKE_DDHRESULT(722);
constexpr HRESULT D3DERR_TEXTURE_LOCK_FAILED = MAKE_DDHRESULT(723);
constexpr HRESULT D3DERR_TEXTURE_UNLOCK_FAILED = MAKE_DDHRESULT(724);
constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MAKE_DDHRESULT(725);
constexpr HRESULT D3DERR_TEXTURE_SWAP_FAILED = MAKE_DDHRESULT(726);
constexpr HRESULT D3DERR_TEXTURELOCKED = MAKE_DDHRESULT(727);
constexpr HRESULT D3DERR_TEXTURE_NOT_LOCKED = MAKE_DDHRESULT(728);
constexpr HRESULT D3DERR_MATRIX_CREATE_FAILED = MAKE_DDHRESULT(730);
constexpr HRESULT D3DERR_MATRIX_DESTROY_FAILED = MAKE_DDHRESULT(731);
constexpr HRESULT D3DERR_MATRIX_SETDATA_FAILED = MAKE_DDHRESULT(732);
constexpr HRESULT D3DERR_MATRIX_GETDATA_FAILED = MAKE_DDHRESULT(733);
constexpr HRESULT D3DERR_SETVIEWPORTDATA_FAILED = MAKE_DDHRESULT(734);
constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MAKE_DDHRESULT(740);
constexpr HRESULT D3DERR_MATERIAL_DESTROY_FAILED = MAKE_DDHRESULT(741);
constexpr HRESULT D3DERR_MATERIAL_SETDATA_FAILED = MAKE_DDHRESULT(742);
constexpr HRESULT D3DERR_MATERIAL_GETDATA_FAILED = MAKE_DDHRESULT(743);
constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MAKE_DDHRESULT(750);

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
// Execute buffers: instructions, their records and the flags they carry.

using D3DVALUE = float;
using D3DCOLOR = DWORD; // 0xAARRGGBB
using D3DMATRIXHANDLE = DWORD;
using D3DMATERIALHANDLE = DWORD;
using D3DTEXTUREHANDLE = DWORD;
using LPD3DMATRIXHANDLE = D3DMATRIXHANDLE*;
using LPD3DMATERIALHANDLE = D3DMATERIALHANDLE*;
using LPD3DTEXTUREHANDLE = D3DTEXTUREHANDLE*;

enum D3DOPCODE : BYTE {
    D3DOP_POINT = 1,
    D3DOP_LINE = 2,
    D3DOP_TRIANGLE = 3,
    D3DOP_MATRIXLOAD = 4,
    D3DOP_MATRIXMULTIPLY = 5,
    D3DOP_STATETRANSFORM = 6,
    D3DOP_STATELIGHT = 7,
    D3DOP_STATERENDER = 8,
    D3DOP_PROCESSVERTICES = 9,
    D3DOP_TEXTURELOAD = 10,
    D3DOP_EXIT = 11,
    D3DOP_BRANCHFORWARD = 12,
    D3DOP_SPAN = 13,
    D3DOP_SETSTATUS = 14,
};

// An instruction's header; wCount records of bSize bytes each follow it.
struct D3DINSTRUCTION {
    BYTE bOpcode;
    BYTE bSize;
    WORD wCount;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);

// D3DPROCESSVERTICES::dwFlags: what happens to the vertices on their way to the device.
constexpr DWORD D3DPROCESSVERTICES_TRANSFORMLIGHT = 0x0;
constexpr DWORD D3DPROCESSVERTICES_TRANSFORM = 0x1;
constexpr DWORD D3DPROCESSVERTICES_COPY = 0x2; // already transformed and lit: copied as they are
constexpr DWORD D3DPROCESSVERTICES_OPMASK = 0x7;
constexpr DWORD D3DPROCESSVERTICES_UPDATEEXTENTS = 0x8;
constexpr DWORD D3DPROCESSVERTICES_NOCOLOR = 0x10;

struct D3DPROCESSVERTICES {
    DWORD dwFlags;
    WORD wStart; // first vertex of the buffer's vertex area
    WORD wDest;  // where it lands among the device's vertices
    DWORD dwCount;
    DWORD dwReserved;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);

// D3DTRIANGLE::wFlags: the edges to draw in wire frame, and how a triangle continues a strip or fan.
constexpr WORD D3DTRIFLAG_START = 0x0000;
constexpr WORD D3DTRIFLAG_ODD = 0x001E;
constexpr WORD D3DTRIFLAG_EVEN = 0x001F;
constexpr WORD D3DTRIFLAG_EDGEENABLE1 = 0x0100; // v1 to v2
constexpr WORD D3DTRIFLAG_EDGEENABLE2 = 0x0200; // v2 to v3
constexpr WORD D3DTRIFLAG_EDGEENABLE3 = 0x0400; // v3 to v1
constexpr WORD D3DTRIFLAG_EDGEENABLETRIANGLE = 0x0700;
constexpr WORD D3DTRIFLAG_STARTFLAT(int count) {
    return static_cast<WORD>(count);
}

struct D3DTRIANGLE {
    WORD v1, v2, v3;
    WORD wFlags;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

struct D3DLINE {
    WORD v1, v2;
};
static_assert(sizeof(D3DLINE) == 4);

struct D3DPOINT {
    WORD wCount;
    WORD wFirst;
};
static_assert(sizeof(D3DPOINT) == 4);

// One state of a D3DOP_STATERENDER (and the transform and light state instructions).
struct D3DSTATE {
    DWORD dwState; // a D3DRENDERSTATETYPE
    DWORD dwArg;
};
static_assert(sizeof(D3DSTATE) == 8);

// A transformed and lit vertex: screen position, 1/w, colours and texture coordinates.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz;
    D3DVALUE rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

struct D3DRECT {
    LONG x1, y1, x2, y2;
};
using LPD3DRECT = D3DRECT*;

struct D3DSTATUS {
    DWORD dwFlags;
    DWORD dwStatus;
    D3DRECT drExtent;
};

// What part of an execute buffer runs: the vertices and the instructions, as offsets into its data.
struct D3DEXECUTEDATA {
    DWORD dwSize;
    DWORD dwVertexOffset;
    DWORD dwVertexCount;
    DWORD dwInstructionOffset;
    DWORD dwInstructionLength;
    DWORD dwHVertexOffset;
    D3DSTATUS dsStatus;
};
using LPD3DEXECUTEDATA = D3DEXECUTEDATA*;
static_assert(sizeof(D3DEXECUTEDATA) == 48);

// D3DEXECUTEBUFFERDESC::dwFlags and dwCaps.
constexpr DWORD D3DDEB_BUFSIZE = 0x1;
constexpr DWORD D3DDEB_CAPS = 0x2;
constexpr DWORD D3DDEB_LPDATA = 0x4;
constexpr DWORD D3DDEBCAPS_SYSTEMMEMORY = 0x1;
constexpr DWORD D3DDEBCAPS_VIDEOMEMORY = 0x2;

struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwBufferSize;
    LPVOID lpData; // set by Lock
};
using LPD3DEXECUTEBUFFERDESC = D3DEXECUTEBUFFERDESC*;

// IDirect3DDevice::Execute.
constexpr DWORD D3DEXECUTE_CLIPPED = 0x1;
constexpr DWORD D3DEXECUTE_UNCLIPPED = 0x2;

// IDirect3DViewport::Clear.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

struct D3DVIEWPORT {
    DWORD dwSize;
    DWORD dwX, dwY; // the viewport's rectangle on the render target
    DWORD dwWidth, dwHeight;
    D3DVALUE dvScaleX, dvScaleY; // projection to pixels (used only for transformed vertices)
    D3DVALUE dvMaxX, dvMaxY;
    D3DVALUE dvMinZ, dvMaxZ;
};
using LPD3DVIEWPORT = D3DVIEWPORT*;
static_assert(sizeof(D3DVIEWPORT) == 44);

struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
using LPD3DMATERIAL = D3DMATERIAL*;
static_assert(sizeof(D3DMATERIAL) == 80);

struct D3DMATRIX {
    D3DVALUE m[4][4];
};
using LPD3DMATRIX = D3DMATRIX*;

// Render states (D3DOP_STATERENDER) and their values.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_LINEPATTERN = 10,
    D3DRENDERSTATE_MONOENABLE = 11,
    D3DRENDERSTATE_ROP2 = 12,
    D3DRENDERSTATE_PLANEMASK = 13,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_BLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_ZVISIBLE = 30,
    D3DRENDERSTATE_SUBPIXEL = 31,
    D3DRENDERSTATE_SUBPIXELX = 32,
    D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35,
    D3DRENDERSTATE_FOGTABLESTART = 36,
    D3DRENDERSTATE_FOGTABLEEND = 37,
    D3DRENDERSTATE_FOGTABLEDENSITY = 38,
    D3DRENDERSTATE_STIPPLEENABLE = 39,
};
constexpr DWORD D3DRENDERSTATE_COUNT = 40; // one past the last state the stand-in keeps

enum D3DTEXTUREADDRESS : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DTEXTUREFILTER : DWORD {
    D3DFILTER_NEAREST = 1,
    D3DFILTER_LINEAR = 2,
    D3DFILTER_MIPNEAREST = 3,
    D3DFILTER_MIPLINEAR = 4,
    D3DFILTER_LINEARMIPNEAREST = 5,
    D3DFILTER_LINEARMIPLINEAR = 6,
};
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum D3DTEXTUREBLEND : DWORD {
    D3DTBLEND_DECAL = 1,
    D3DTBLEND_MODULATE = 2,
    D3DTBLEND_DECALALPHA = 3,
    D3DTBLEND_MODULATEALPHA = 4,
    D3DTBLEND_DECALMASK = 5,
    D3DTBLEND_MODULATEMASK = 6,
    D3DTBLEND_COPY = 7,
};
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// ---------------------------------------------------------------------------------------------------------
// Interfaces.

// One device: its GUID, description and name, its hardware description (no colour model: not a hardware
// device) and its emulation description. The descriptions are the enumeration's own, valid for the call.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(LPGUID guid, LPSTR description, LPSTR name,
                                             LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC emulation,
                                             LPVOID context);

struct IDirect3DDevice;
struct IDirect3DViewport;
struct IDirect3DMaterial;
struct IDirect3DExecuteBuffer;
struct IDirect3DTexture;
using LPDIRECT3DDEVICE = IDirect3DDevice*;
using LPDIRECT3DVIEWPORT = IDirect3DViewport*;
using LPDIRECT3DMATERIAL = IDirect3DMaterial*;
using LPDIRECT3DEXECUTEBUFFER = IDirect3DExecuteBuffer*;
using LPDIRECT3DTEXTURE = IDirect3DTexture*;

// A texture format the device draws from, as a surface description with its pixel format.
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(LPDDSURFACEDESC format, LPVOID context);

struct IDirect3D : IUnknown {
    virtual HRESULT Initialize(REFIID riid) = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL* material, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT* viewport, IUnknown* outer) = 0;
};

// A device draws into the surface it was obtained from (made with DDSCAPS_3DDEVICE), depth-tested against
// the Z-buffer attached to that surface, when there is one.
struct IDirect3DDevice : IUnknown {
    virtual HRESULT CreateExecuteBuffer(LPD3DEXECUTEBUFFERDESC desc, LPDIRECT3DEXECUTEBUFFER* buffer,
                                        IUnknown* outer) = 0;
    virtual HRESULT Execute(LPDIRECT3DEXECUTEBUFFER buffer, LPDIRECT3DVIEWPORT viewport, DWORD flags) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT viewport) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateMatrix(LPD3DMATRIXHANDLE handle) = 0;
    virtual HRESULT SetMatrix(D3DMATRIXHANDLE handle, const LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetMatrix(D3DMATRIXHANDLE handle, LPD3DMATRIX matrix) = 0;
    virtual HRESULT DeleteMatrix(D3DMATRIXHANDLE handle) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(IDirect3D** direct3d) = 0;
};

struct IDirect3DViewport : IUnknown {
    virtual HRESULT GetViewport(LPD3DVIEWPORT data) = 0;
    virtual HRESULT SetViewport(LPD3DVIEWPORT data) = 0;
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    virtual HRESULT GetBackground(LPD3DMATERIALHANDLE material, BOOL* valid) = 0;
    // Rectangles in render-target pixels; the colour is the background material's diffuse colour, the
    // depth the farthest.
    virtual HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) = 0;
};

struct IDirect3DMaterial : IUnknown {
    virtual HRESULT SetMaterial(LPD3DMATERIAL data) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL data) = 0;
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DMATERIALHANDLE handle) = 0;
};

// Written between Lock and Unlock; SetExecuteData says which part Execute runs.
struct IDirect3DExecuteBuffer : IUnknown {
    virtual HRESULT Lock(LPD3DEXECUTEBUFFERDESC desc) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT SetExecuteData(LPD3DEXECUTEDATA data) = 0;
    virtual HRESULT GetExecuteData(LPD3DEXECUTEDATA data) = 0;
};

// The texture interface of a texture surface. Load copies another texture's surfaces (every mip level)
// into this one's.
struct IDirect3DTexture : IUnknown {
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DTEXTUREHANDLE handle) = 0;
    virtual HRESULT Load(LPDIRECT3DTEXTURE source) = 0;
    virtual HRESULT Unload() = 0;
};
using LPDIRECT3D = IDirect3D*;

inline constexpr GUID IID_IDirect3D = {
    0x3BBA0080, 0x2421, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr GUID IID_IDirect3DTexture = {
    0x2CDCD9E0, 0x25A0, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// The devices the stand-in enumerates.
inline constexpr GUID IID_IDirect3DRGBDevice = {
    0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr GUID IID_IDirect3DHALDevice = {
    0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr GUID IID_IDirect3DRampDevice = {
    0xF2086B20, 0x259F, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
