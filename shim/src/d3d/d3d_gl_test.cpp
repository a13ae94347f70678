// The hardware device on the graphics card (OpenGL ES 3; Mesa's software GL on a machine without one)
// against the reference rasterizer, which defines what the device draws: the same execute buffers, drawn
// both ways into a 16-bit target with a Z-buffer, agree within the tolerances stated below.
#include "d3d_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "shim/d3d.h"
#include "shim/machine/d3d.h"
#include "shim/machine/ddraw.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// Two pixels agree when no channel differs by more than one step of a 5-bit channel and the rounding of a
// blend (the reference blends with the target's 16-bit colour, the card with its own 8-bit one).
constexpr int kChannelTolerance = 12;
// Of a whole frame, at most this share of pixels may disagree (edges and texel boundaries, which two
// rasterizers round apart), and of those hardly any may lack an agreeing pixel one step away.
constexpr double kFrameDiffering = 0.02;
constexpr double kFrameUnmatched = 0.002;

struct Picture {
    std::vector<uint32_t> rgb; // 0x00RRGGBB
    uint32_t At(int x, int y) const { return rgb[size_t(y) * kWidth + x]; }
};

int Difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// Builds an execute buffer: vertices first, then instructions.
class Buffer {
public:
    WORD Vertex(float x, float y, float z, uint32_t colour, float u = 0, float v = 0, float rhw = 1) {
        D3DTLVERTEX t{};
        t.sx = x;
        t.sy = y;
        t.sz = z;
        t.rhw = rhw;
        t.color = colour;
        t.tu = u;
        t.tv = v;
        vertices.push_back(t);
        return WORD(vertices.size() - 1);
    }
    void State(D3DRENDERSTATETYPE state, DWORD value) {
        D3DSTATE s{};
        s.dwState = state;
        s.dwArg = value;
        Op(D3DOP_STATERENDER, sizeof s, 1, &s);
    }
    void Triangle(WORD a, WORD b, WORD c, WORD edges = D3DTRIFLAG_EDGEENABLETRIANGLE) {
        D3DTRIANGLE t{};
        t.v1 = a;
        t.v2 = b;
        t.v3 = c;
        t.wFlags = edges;
        Op(D3DOP_TRIANGLE, sizeof t, 1, &t);
    }
    void Line(WORD a, WORD b) {
        const D3DLINE l{a, b};
        Op(D3DOP_LINE, sizeof l, 1, &l);
    }
    void Points(WORD first, WORD count) {
        const D3DPOINT p{count, first};
        Op(D3DOP_POINT, sizeof p, 1, &p);
    }
    void Quad(WORD a, WORD b, WORD c, WORD d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // The bytes, with the vertices copied to the device first.
    std::vector<BYTE> Bytes(D3DEXECUTEDATA* execute) const {
        std::vector<BYTE> out(vertices.size() * sizeof(D3DTLVERTEX));
        std::memcpy(out.data(), vertices.data(), out.size());
        const D3DINSTRUCTION process{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1};
        const D3DPROCESSVERTICES copy{D3DPROCESSVERTICES_COPY, 0, 0, DWORD(vertices.size()), 0};
        Append(out, &process, sizeof process);
        Append(out, &copy, sizeof copy);
        out.insert(out.end(), ops.begin(), ops.end());
        const D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
        Append(out, &exit, sizeof exit);
        *execute = D3DEXECUTEDATA{};
        execute->dwSize = sizeof(D3DEXECUTEDATA);
        execute->dwVertexCount = DWORD(vertices.size());
        execute->dwInstructionOffset = DWORD(vertices.size() * sizeof(D3DTLVERTEX));
        execute->dwInstructionLength = DWORD(out.size()) - execute->dwInstructionOffset;
        return out;
    }

private:
    static void Append(std::vector<BYTE>& out, const void* p, size_t n) {
        out.insert(out.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    }
    void Op(BYTE opcode, BYTE size, WORD count, const void* record) {
        const D3DINSTRUCTION header{opcode, size, count};
        Append(ops, &header, sizeof header);
        Append(ops, record, size_t(size) * count);
    }
    std::vector<D3DTLVERTEX> vertices;
    std::vector<BYTE> ops;
};

template <class T> void Release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// A machine with a 3D board, a 16-bit render target in video memory with a Z-buffer, the hardware device
// on it, a viewport with a background material, and two textures: a colour-keyed 16-bit one and a
// palettised one.
class Stage {
public:
    explicit Stage(bool onCard) {
        shim::ddraw::reset_machine();
        shim::d3d::reset_devices();
        shim::ddraw::DriverSpec board;
        board.has3d = true;
        shim::ddraw::set_drivers(&board, 1);
        shim::d3d::set_hardware_on_card(onCard);
        EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        target = Surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, kWidth, kHeight, 16,
                         0xF800, 0x07E0, 0x001F, 0);
        DDSURFACEDESC z{};
        z.dwSize = sizeof z;
        z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        z.dwWidth = kWidth;
        z.dwHeight = kHeight;
        z.dwZBufferBitDepth = 16;
        EXPECT_EQ(dd->CreateSurface(&z, &zbuffer, nullptr), DD_OK);
        EXPECT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
        EXPECT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
        EXPECT_EQ(target->QueryInterface(IID_IDirect3DHALDevice, reinterpret_cast<void**>(&device)), DD_OK);
        EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), D3D_OK);
        EXPECT_EQ(device->AddViewport(viewport), D3D_OK);
        SetViewport(0, 0, kWidth, kHeight);
        EXPECT_EQ(d3d->CreateMaterial(&background, nullptr), D3D_OK);
        D3DMATERIAL m{};
        m.dwSize = sizeof m;
        m.diffuse = {0.125f, 0.1875f, 0.375f, 1.0f};
        background->SetMaterial(&m);
        D3DMATERIALHANDLE handle = 0;
        background->GetHandle(device, &handle);
        viewport->SetBackground(handle);

        // 8 x 8 in 4444 with alpha: a checkerboard of opaque red and half-transparent green, the key colour
        // (0x0F0F) in one corner quarter.
        keyedSurface =
            Surface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 8, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
        Fill16(keyedSurface, 8, 8, [](int x, int y) -> uint16_t {
            if (x < 4 && y < 4)
                return 0x0F0F;
            return ((x + y) & 1) ? 0xFF00 : 0x80F0;
        });
        DDCOLORKEY key{0x0F0F, 0x0F0F};
        keyedSurface->SetColorKey(DDCKEY_SRCBLT, &key);
        keyed = Texture(keyedSurface);

        // 4 x 4 palettised: stripes of four palette entries.
        palettedSurface = Surface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 4, 4, 8, 0, 0, 0, 0);
        PALETTEENTRY entries[256]{};
        entries[1] = {250, 250, 40, 0};
        entries[2] = {30, 200, 220, 0};
        entries[3] = {200, 60, 200, 0};
        entries[4] = {240, 240, 240, 0};
        EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
        palettedSurface->SetPalette(palette);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(palettedSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<BYTE*>(d.lpSurface)[y * d.lPitch + x] = BYTE(1 + x);
        palettedSurface->Unlock(d.lpSurface);
        paletted = Texture(palettedSurface);
    }
    ~Stage() {
        for (IDirect3DTexture*& t : made)
            Release(t);
        for (IDirectDrawSurface*& t : madeSurfaces)
            Release(t);
        Release(keyed);
        Release(paletted);
        Release(background);
        if (device && viewport)
            device->DeleteViewport(viewport);
        Release(viewport);
        Release(device);
        Release(d3d);
        Release(keyedSurface);
        Release(palettedSurface);
        Release(palette);
        Release(zbuffer);
        Release(target);
        Release(dd);
        shim::d3d::reset_devices();
    }

    void SetViewport(DWORD x, DWORD y, DWORD w, DWORD h) {
        D3DVIEWPORT v{};
        v.dwSize = sizeof v;
        v.dwX = x;
        v.dwY = y;
        v.dwWidth = w;
        v.dwHeight = h;
        viewport->SetViewport(&v);
    }
    HRESULT Clear(DWORD flags) {
        D3DRECT all{};
        all.x2 = kWidth;
        all.y2 = kHeight;
        return viewport->Clear(1, &all, flags);
    }
    HRESULT Execute(const Buffer& b) {
        D3DEXECUTEDATA execute{};
        const std::vector<BYTE> bytes = b.Bytes(&execute);
        D3DEXECUTEBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = D3DDEB_BUFSIZE;
        desc.dwBufferSize = DWORD(bytes.size());
        IDirect3DExecuteBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateExecuteBuffer(&desc, &buffer, nullptr), D3D_OK);
        EXPECT_EQ(buffer->Lock(&desc), D3D_OK);
        std::memcpy(desc.lpData, bytes.data(), bytes.size());
        buffer->Unlock();
        buffer->SetExecuteData(&execute);
        const HRESULT result = device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED);
        buffer->Release();
        return result;
    }
    Picture Read() {
        Picture p;
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint16_t v;
                std::memcpy(&v, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                p.rgb.push_back((((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                                ((b << 3) | (b >> 2)));
            }
        target->Unlock(d.lpSurface);
        return p;
    }
    // A 16-bit (565) texture of the size, its left half of one colour and its right of another, kept until
    // the stage goes.
    IDirect3DTexture* Halved(int w, int h, uint16_t left, uint16_t right) {
        IDirectDrawSurface* s = madeSurfaces.emplace_back(
            Surface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, w, h, 16, 0xF800, 0x07E0, 0x001F, 0));
        Fill16(s, w, h, [&](int x, int) { return x < w / 2 ? left : right; });
        return made.emplace_back(Texture(s));
    }
    template <class F> void Fill16(IDirectDrawSurface* s, int w, int h, F texel) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t v = texel(x, y);
                std::memcpy(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * 2, &v, 2);
            }
        s->Unlock(d.lpSurface);
    }
    D3DTEXTUREHANDLE Handle(IDirect3DTexture* t) {
        D3DTEXTUREHANDLE h = 0;
        EXPECT_EQ(t->GetHandle(device, &h), D3D_OK);
        return h;
    }

    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* target = nullptr;
    IDirectDrawSurface* zbuffer = nullptr;
    IDirectDrawSurface* keyedSurface = nullptr;
    IDirectDrawSurface* palettedSurface = nullptr;
    IDirectDrawPalette* palette = nullptr;
    IDirect3D* d3d = nullptr;
    IDirect3DDevice* device = nullptr;
    IDirect3DViewport* viewport = nullptr;
    IDirect3DMaterial* background = nullptr;
    IDirect3DTexture* keyed = nullptr;
    IDirect3DTexture* paletted = nullptr;
    std::vector<IDirect3DTexture*> made;
    std::vector<IDirectDrawSurface*> madeSurfaces;

private:
    IDirectDrawSurface* Surface(DWORD caps, int w, int h, int bits, DWORD r, DWORD g, DWORD b, DWORD a) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = caps;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags =
            bits == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
        d.ddpfPixelFormat.dwRGBBitCount = DWORD(bits);
        d.ddpfPixelFormat.dwRBitMask = r;
        d.ddpfPixelFormat.dwGBitMask = g;
        d.ddpfPixelFormat.dwBBitMask = b;
        d.ddpfPixelFormat.dwRGBAlphaBitMask = a;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
    IDirect3DTexture* Texture(IDirectDrawSurface* s) {
        IDirect3DTexture* t = nullptr;
        EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&t)), D3D_OK);
        return t;
    }
};

// One scene: the execute buffer a stage draws after clearing target and depth.
using Scene = void (*)(Stage& stage, Buffer& b);

void FlatAndGouraud(Stage&, Buffer& b) {
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    b.Triangle(b.Vertex(10, 10, 0.5f, 0xFFFF4020), b.Vertex(70, 15, 0.5f, 0xFF20FF40),
               b.Vertex(20, 90, 0.5f, 0xFF2040FF));
    b.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    b.Triangle(b.Vertex(80, 10, 0.5f, 0xFFFF0000), b.Vertex(150, 30, 0.5f, 0xFF00FF00),
               b.Vertex(100, 110, 0.5f, 0xFF0000FF));
}

void CullModes(Stage&, Buffer& b) {
    // Clockwise on the screen, then counter-clockwise; the default cull mode drops the second.
    b.Triangle(b.Vertex(10, 10, 0.5f, 0xFFFFFFFF), b.Vertex(70, 10, 0.5f, 0xFFFFFFFF),
               b.Vertex(10, 70, 0.5f, 0xFFFFFFFF));
    b.Triangle(b.Vertex(90, 10, 0.5f, 0xFFFF0000), b.Vertex(90, 70, 0.5f, 0xFFFF0000),
               b.Vertex(150, 10, 0.5f, 0xFFFF0000));
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    b.Triangle(b.Vertex(10, 80, 0.5f, 0xFF00FF00), b.Vertex(70, 80, 0.5f, 0xFF00FF00),
               b.Vertex(10, 115, 0.5f, 0xFF00FF00));
    b.Triangle(b.Vertex(90, 80, 0.5f, 0xFF0000FF), b.Vertex(90, 115, 0.5f, 0xFF0000FF),
               b.Vertex(150, 80, 0.5f, 0xFF0000FF));
}

void KeyedPerspective(Stage& s, Buffer& b) {
    // A quad leaning away (w from 1 to 4), its keyed texels letting the Gouraud quad behind show through.
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_ZENABLE, 1);
    b.Quad(b.Vertex(0, 0, 0.9f, 0xFF404040), b.Vertex(160, 0, 0.9f, 0xFF4040C0),
           b.Vertex(160, 120, 0.9f, 0xFFC040C0), b.Vertex(0, 120, 0.9f, 0xFFC04040));
    b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(s.keyed));
    b.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    b.Quad(b.Vertex(10, 110, 0.2f, 0xFFFFFFFF, 0, 3, 1.0f), b.Vertex(150, 110, 0.2f, 0xFFFFFFFF, 3, 3, 1.0f),
           b.Vertex(110, 20, 0.6f, 0xFFFFFFFF, 3, 0, 0.25f), b.Vertex(50, 20, 0.6f, 0xFFFFFFFF, 0, 0, 0.25f));
}

void PerspectiveAtOneDepth(Stage& s, Buffer& b) {
    // Perspective on, every vertex at the same 1/w (not 1), the texture repeated: as drawn without it.
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(s.paletted));
    b.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    b.Quad(b.Vertex(7, 9, 0.5f, 0xFFFFFFFF, -0.3f, 0.1f, 0.5f),
           b.Vertex(150, 4, 0.5f, 0xFF80FF80, 2.7f, 0, 0.5f),
           b.Vertex(141, 113, 0.5f, 0xFFFF8080, 3, 2.5f, 0.5f),
           b.Vertex(12, 100, 0.5f, 0xFF8080FF, 0, 2.2f, 0.5f));
}

void PalettedDecalAndFlatModulate(Stage& s, Buffer& b) {
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(s.paletted));
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    b.Quad(b.Vertex(5, 5, 0.5f, 0xFF000000, 0, 0), b.Vertex(75, 5, 0.5f, 0xFF000000, 2, 0),
           b.Vertex(75, 115, 0.5f, 0xFF000000, 2, 1), b.Vertex(5, 115, 0.5f, 0xFF000000, 0, 1));
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    b.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    b.Quad(b.Vertex(85, 5, 0.5f, 0xFF80C0FF, 0, 0), b.Vertex(155, 5, 0.5f, 0xFF0000FF, 1, 0),
           b.Vertex(155, 115, 0.5f, 0xFFFF0000, 1, 1), b.Vertex(85, 115, 0.5f, 0xFF00FF00, 0, 1));
}

void BlendingAndDepth(Stage& s, Buffer& b) {
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_ZENABLE, 1);
    // Two quads crossing in depth: the nearer wins on each side.
    b.Quad(b.Vertex(10, 10, 0.2f, 0xFFFF0000), b.Vertex(100, 10, 0.8f, 0xFFFF0000),
           b.Vertex(100, 60, 0.8f, 0xFFFF0000), b.Vertex(10, 60, 0.2f, 0xFFFF0000));
    b.Quad(b.Vertex(10, 20, 0.8f, 0xFF00FF00), b.Vertex(100, 20, 0.2f, 0xFF00FF00),
           b.Vertex(100, 70, 0.2f, 0xFF00FF00), b.Vertex(10, 70, 0.8f, 0xFF00FF00));
    // Drawn without writing depth, then something far behind it passes the test where it lies.
    b.State(D3DRENDERSTATE_ZWRITEENABLE, 0);
    b.Quad(b.Vertex(110, 10, 0.1f, 0xFF0000FF), b.Vertex(150, 10, 0.1f, 0xFF0000FF),
           b.Vertex(150, 50, 0.1f, 0xFF0000FF), b.Vertex(110, 50, 0.1f, 0xFF0000FF));
    b.State(D3DRENDERSTATE_ZWRITEENABLE, 1);
    b.Quad(b.Vertex(120, 20, 0.7f, 0xFFFFFF00), b.Vertex(158, 20, 0.7f, 0xFFFFFF00),
           b.Vertex(158, 60, 0.7f, 0xFFFFFF00), b.Vertex(120, 60, 0.7f, 0xFFFFFF00));
    // Source-alpha blending over all of that, and a textured blend with the texture's own alpha.
    b.State(D3DRENDERSTATE_ZENABLE, 0);
    b.State(D3DRENDERSTATE_BLENDENABLE, 1);
    b.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    b.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    b.Quad(b.Vertex(40, 40, 0.5f, 0x60FFFFFF), b.Vertex(140, 40, 0.5f, 0x60FFFFFF),
           b.Vertex(140, 100, 0.5f, 0xC0FFFFFF), b.Vertex(40, 100, 0.5f, 0xC0FFFFFF));
    b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(s.keyed));
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
    b.Quad(b.Vertex(0, 75, 0.5f, 0xFFFFFFFF, 0, 0), b.Vertex(60, 75, 0.5f, 0xFFFFFFFF, 1, 0),
           b.Vertex(60, 119, 0.5f, 0xFFFFFFFF, 1, 1), b.Vertex(0, 119, 0.5f, 0xFFFFFFFF, 0, 1));
}

void TexturesInTurn(Stage& s, Buffer& b) {
    // Textures whose sides are powers of two, of two sizes (the keyed one among them), and of a side that is
    // not, taken in turn, each quad at a depth (w) of its own, in perspective: each shows its own texels.
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    const uint16_t colours[][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFE0}, {0xF81F, 0x07FF}, {0xFFFF, 0x8410}};
    IDirect3DTexture* small[4];
    for (int i = 0; i < 4; ++i)
        small[i] = s.Halved(i == 2 ? 16 : 8, 8, colours[i][0], colours[i][1]);
    IDirect3DTexture* uneven[2] = {s.Halved(96, 96, 0xF800, 0x001F), s.Halved(96, 96, 0x07E0, 0xFFFF)};
    IDirect3DTexture* order[] = {small[0],  small[1],  s.keyed,  small[2],  small[1], small[3],
                                 uneven[0], uneven[1], small[0], uneven[0], s.keyed,  small[3]};
    for (int i = 0; i < 12; ++i) {
        b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(order[i]));
        const float x = float(i % 6) * 26 + 2, y = float(i / 6) * 60 + 5, w = 1.0f / float(1 + i % 3);
        b.Quad(b.Vertex(x, y, 0.5f, 0xFFFFFFFF, 0, 0, w), b.Vertex(x + 24, y, 0.5f, 0xFFFFFFFF, 1, 0, w),
               b.Vertex(x + 24, y + 50, 0.5f, 0xFFFFFFFF, 1, 1, w),
               b.Vertex(x, y + 50, 0.5f, 0xFFFFFFFF, 0, 1, w));
    }
}

void ViewportClip(Stage& s, Buffer& b) {
    // Drawn through a viewport smaller than the target: nothing lands outside it.
    s.SetViewport(30, 20, 90, 70);
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.Triangle(b.Vertex(-50, -40, 0.5f, 0xFFFF8000), b.Vertex(300, 10, 0.5f, 0xFF00FF80),
               b.Vertex(60, 250, 0.5f, 0xFF8000FF));
}

void LinesAndPoints(Stage&, Buffer& b) {
    // Lines and points of their own instructions while the fill mode is solid, then triangles drawn as the
    // edges their flags enable and as their corners.
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.Line(b.Vertex(10, 10, 0.5f, 0xFFFF0000), b.Vertex(150, 40, 0.5f, 0xFF00FF00));
    b.Line(b.Vertex(20, 110, 0.5f, 0xFF00FFFF), b.Vertex(40, 15, 0.5f, 0xFFFFFFFF));
    const WORD first = b.Vertex(60, 60, 0.5f, 0xFFFFFF00);
    b.Vertex(62, 60, 0.5f, 0xFFFFFF00);
    b.Vertex(64, 60, 0.5f, 0xFFFFFF00);
    b.Points(first, 3);
    b.State(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    b.Triangle(b.Vertex(70, 50, 0.5f, 0xFF0080FF), b.Vertex(150, 60, 0.5f, 0xFF0080FF),
               b.Vertex(100, 110, 0.5f, 0xFF0080FF), D3DTRIFLAG_EDGEENABLE1 | D3DTRIFLAG_EDGEENABLE2);
    b.State(D3DRENDERSTATE_FILLMODE, D3DFILL_POINT);
    b.Triangle(b.Vertex(20, 70, 0.5f, 0xFFFF00FF), b.Vertex(50, 75, 0.5f, 0xFFFF00FF),
               b.Vertex(30, 100, 0.5f, 0xFFFF00FF));
}

const struct {
    const char* name;
    Scene scene;
} kScenes[] = {
    {"flat and Gouraud", FlatAndGouraud},
    {"cull modes", CullModes},
    {"keyed texture in perspective", KeyedPerspective},
    {"perspective at one depth", PerspectiveAtOneDepth},
    {"palettised texture, decal and flat modulate", PalettedDecalAndFlatModulate},
    {"depth test and write, blending", BlendingAndDepth},
    {"textures of one size and of two, in turn", TexturesInTurn},
    {"viewport clip", ViewportClip},
    {"lines, points, wire frame and point fill", LinesAndPoints},
};

Picture Draw(bool onCard, Scene scene, bool* drewOnCard = nullptr) {
    Stage s(onCard);
    EXPECT_EQ(s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
    EXPECT_EQ(s.device->BeginScene(), D3D_OK);
    Buffer b;
    scene(s, b);
    EXPECT_EQ(s.Execute(b), D3D_OK);
    EXPECT_EQ(s.device->EndScene(), D3D_OK);
    if (drewOnCard)
        *drewOnCard = shim::d3d::hardware_on_card();
    return s.Read();
}

struct D3DGlTest : ::testing::Test {
    void SetUp() override {
        const char* why = nullptr;
        // The install step installs Mesa: a machine of the project always has a context.
        ASSERT_TRUE(shim::gl::available(&why)) << why;
    }
    void TearDown() override {
        EXPECT_EQ(shim::d3d::live_interfaces(), 0);
        shim::d3d::reset_devices();
        shim::ddraw::reset_machine();
    }
};

TEST_F(D3DGlTest, TheCardDrawsWhatTheReferenceRasterizerDraws) {
    for (const auto& c : kScenes) {
        SCOPED_TRACE(c.name);
        const Picture reference = Draw(false, c.scene);
        const Picture card = Draw(true, c.scene);
        if (const char* dir = std::getenv("D3D_GL_TEST_PICTURES")) {
            for (int k = 0; k < 2; ++k) {
                const std::string path =
                    std::string(dir) + "/" + c.name + (k ? ".card.ppm" : ".reference.ppm");
                FILE* f = std::fopen(path.c_str(), "wb");
                if (!f)
                    continue;
                std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
                for (uint32_t v : (k ? card : reference).rgb) {
                    const unsigned char bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
                    std::fwrite(bytes, 1, 3, f);
                }
                std::fclose(f);
            }
        }
        int differ = 0, unmatched = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (Difference(card.At(x, y), reference.At(x, y)) <= kChannelTolerance)
                    continue;
                ++differ;
                int nearest = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight)
                            nearest = std::min(nearest, Difference(reference.At(x, y), card.At(nx, ny)));
                    }
                unmatched += nearest > kChannelTolerance;
            }
        const double total = kWidth * kHeight;
        EXPECT_LE(differ / total, kFrameDiffering) << differ << " pixels differ";
        EXPECT_LE(unmatched / total, kFrameUnmatched) << unmatched << " pixels have no match nearby";
    }
}

// A clear of many rectangles clears each of them, on the card and off it: here one a pixel over ten rows.
TEST_F(D3DGlTest, AViewportClearsEveryRectangleItIsGiven) {
    constexpr int kRows = 10;
    std::vector<D3DRECT> pixels;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(D3DRECT{x, y, x + 1, y + 1});
    for (const bool onCard : {false, true}) {
        SCOPED_TRACE(onCard ? "on the card" : "off it");
        Stage s(onCard);
        const Picture before = s.Read();
        ASSERT_EQ(s.viewport->Clear(DWORD(pixels.size()), pixels.data(), D3DCLEAR_TARGET), D3D_OK);
        const Picture after = s.Read();
        ASSERT_NE(after.At(0, 0), before.At(0, 0));
        int cleared = 0, untouched = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                cleared += y < kRows && after.At(x, y) == after.At(0, 0);
                untouched += y >= kRows && after.At(x, y) == before.At(x, y);
            }
        EXPECT_EQ(cleared, kRows * kWidth);
        EXPECT_EQ(untouched, (kHeight - kRows) * kWidth);
    }
}

TEST_F(D3DGlTest, PixelsMoveBetweenProcessorAndCardOnlyWhenNeeded) {
    Stage s(true);
    ASSERT_EQ(s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
    // What the processor writes between scenes (a head-up display blitted onto the back buffer) is on the
    // card for the next scene that does not clear it, and what the card drew comes back for a lock.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xF800; // red
    RECT band{0, 0, kWidth, 10};
    ASSERT_EQ(s.target->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    Buffer b;
    b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    b.Quad(b.Vertex(0, 50, 0.5f, 0xFF00FF00), b.Vertex(160, 50, 0.5f, 0xFF00FF00),
           b.Vertex(160, 60, 0.5f, 0xFF00FF00), b.Vertex(0, 60, 0.5f, 0xFF00FF00));
    ASSERT_EQ(s.device->BeginScene(), D3D_OK);
    ASSERT_EQ(s.Execute(b), D3D_OK);
    ASSERT_EQ(s.device->EndScene(), D3D_OK);
    Picture p = s.Read();
    EXPECT_LE(Difference(p.At(80, 5), 0xFF0000u), kChannelTolerance);  // the processor's band, kept
    EXPECT_LE(Difference(p.At(80, 55), 0x00FF00u), kChannelTolerance); // the card's quad
    EXPECT_LE(Difference(p.At(80, 30), 0x203060u), kChannelTolerance); // the clear

    // A texture written again after it was drawn with is drawn anew, and the one of its size beside it as
    // it was; a texture made after one of its size was released shows its own texels.
    const auto drawBoth = [&](IDirect3DTexture* beside) {
        Buffer t;
        t.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        t.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(s.paletted));
        t.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
        t.Quad(t.Vertex(0, 0, 0.5f, 0, 0, 0), t.Vertex(80, 0, 0.5f, 0, 0.2f, 0),
               t.Vertex(80, 120, 0.5f, 0, 0.2f, 1), t.Vertex(0, 120, 0.5f, 0, 0, 1));
        t.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(beside));
        t.Quad(t.Vertex(80, 0, 0.5f, 0, 0, 0), t.Vertex(160, 0, 0.5f, 0, 1, 0),
               t.Vertex(160, 120, 0.5f, 0, 1, 1), t.Vertex(80, 120, 0.5f, 0, 0, 1));
        EXPECT_EQ(s.Execute(t), D3D_OK);
        return s.Read();
    };
    IDirect3DTexture* blue = s.Halved(4, 4, 0x001F, 0x001F);
    p = drawBoth(blue);
    EXPECT_LE(Difference(p.At(40, 60), 0xFAFA28u), kChannelTolerance); // palette entry 1
    EXPECT_LE(Difference(p.At(120, 60), 0x0000FFu), kChannelTolerance);
    PALETTEENTRY grey{128, 128, 128, 0};
    s.palette->SetEntries(0, 1, 1, &grey);
    p = drawBoth(blue);
    EXPECT_LE(Difference(p.At(40, 60), 0x808080u), kChannelTolerance);
    EXPECT_LE(Difference(p.At(120, 60), 0x0000FFu), kChannelTolerance);
    Release(s.made.back());
    Release(s.madeSurfaces.back());
    p = drawBoth(s.Halved(4, 4, 0x07E0, 0x07E0));
    EXPECT_LE(Difference(p.At(40, 60), 0x808080u), kChannelTolerance);
    EXPECT_LE(Difference(p.At(120, 60), 0x00FF00u), kChannelTolerance);
}

// Textures loaded again once the card has drawn all it was given (the display given up and back, every
// texture's surface restored and loaded anew) keep sharing their array: the scene's runs stay few. A texture
// written again between two buffers of a scene, while the card may still draw from its array, moves out of
// it; both buffers show the texels they were given.
TEST_F(D3DGlTest, TexturesLoadedAgainAfterAFrameKeepSharingTheirArray) {
    Stage s(true);
    const int before = shim::d3d::texture_arrays_on_card();
    IDirect3DTexture* textures[4];
    for (int i = 0; i < 4; ++i)
        textures[i] = s.Halved(8, 8, 0xF800, 0xF800); // red
    const auto draw = [&](int first, int last) {
        Buffer b;
        b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
        for (int i = first; i <= last; ++i) {
            b.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Handle(textures[i]));
            const float x = float(i) * 40;
            b.Quad(b.Vertex(x, 0, 0.5f, 0, 0, 0), b.Vertex(x + 40, 0, 0.5f, 0, 1, 0),
                   b.Vertex(x + 40, 120, 0.5f, 0, 1, 1), b.Vertex(x, 120, 0.5f, 0, 0, 1));
        }
        EXPECT_EQ(s.Execute(b), D3D_OK);
    };
    const auto expect = [&](const Picture& p, const uint32_t(&colours)[4]) {
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(Difference(p.At(i * 40 + 20, 60), colours[i]), kChannelTolerance) << "quad " << i;
    };
    draw(0, 3);
    expect(s.Read(), {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000});
    const int shared = shim::d3d::texture_arrays_on_card() - before;
    EXPECT_EQ(shared, 1);

    for (int i = 0; i < 4; ++i)
        s.Fill16(s.madeSurfaces[size_t(i)], 8, 8, [](int, int) -> uint16_t { return 0x07E0; }); // green
    draw(0, 3);
    expect(s.Read(), {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00});
    EXPECT_EQ(shim::d3d::texture_arrays_on_card() - before, shared);

    draw(0, 1);
    s.Fill16(s.madeSurfaces[1], 8, 8, [](int, int) -> uint16_t { return 0x001F; }); // blue
    draw(1, 3);
    expect(s.Read(), {0x00FF00, 0x0000FF, 0x00FF00, 0x00FF00});
    EXPECT_EQ(shim::d3d::texture_arrays_on_card() - before, shared + 1);
}

// An untextured run between two textured ones of one array is drawn with them, in one call, where they
// modulate: its colour comes out as it was. Where they do not, it is drawn on its own. Either way the
// pixels are those of the three runs sent one buffer each, overlapping in order.
TEST_F(D3DGlTest, AnUntexturedRunBetweenModulatedOnesIsDrawnWithThem) {
    const struct {
        const char* name;
        DWORD blend, shade;
        uint64_t draws;
    } cases[] = {
        {"modulate, Gouraud", D3DTBLEND_MODULATE, D3DSHADE_GOURAUD, 1},
        {"modulate, flat", D3DTBLEND_MODULATE, D3DSHADE_FLAT, 1},
        {"decal", D3DTBLEND_DECAL, D3DSHADE_GOURAUD, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pictures[2];
        uint64_t draws[2] = {};
        for (int apart = 0; apart < 2; ++apart) {
            Stage s(true);
            IDirect3DTexture* textures[2] = {s.Halved(8, 8, 0xF800, 0x07E0),
                                             s.Halved(16, 16, 0x001F, 0xFFE0)};
            ASSERT_EQ(s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
            ASSERT_EQ(s.device->BeginScene(), D3D_OK);
            Buffer buffers[3];
            for (int k = 0; k < 3; ++k) {
                Buffer& b = buffers[apart ? k : 0];
                b.State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
                b.State(D3DRENDERSTATE_SHADEMODE, c.shade);
                b.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
                b.State(D3DRENDERSTATE_TEXTUREMAPBLEND, c.blend);
                b.State(D3DRENDERSTATE_TEXTUREHANDLE, k == 1 ? 0 : s.Handle(textures[k / 2]));
                const float x = float(k) * 40 + 5, w = 1.0f / float(1 + k);
                b.Quad(b.Vertex(x, 10, 0.5f, 0xFF80C0FF, 0, 0, w),
                       b.Vertex(x + 70, 15, 0.5f, 0xFF4060FF, 2, 0, w),
                       b.Vertex(x + 60, 110, 0.5f, 0xFFFF8020, 2, 1, w),
                       b.Vertex(x + 5, 100, 0.5f, 0xFF20FF40, 0, 1, w));
            }
            const uint64_t before = shim::d3d::draw_calls_on_card();
            for (int k = 0; k < (apart ? 3 : 1); ++k)
                EXPECT_EQ(s.Execute(buffers[k]), D3D_OK);
            draws[apart] = shim::d3d::draw_calls_on_card() - before;
            EXPECT_EQ(s.device->EndScene(), D3D_OK);
            pictures[apart] = s.Read();
        }
        EXPECT_EQ(draws[0], c.draws);
        EXPECT_EQ(draws[1], 3u);
        EXPECT_TRUE(pictures[0].rgb == pictures[1].rgb);
    }
}

// What a device draws once the card's context is lost (a power-management event), checked in a process of
// its own, since the process has one context and losing it is for good: the scenes after the loss, on the
// device that lost the card and on one made later, are the reference rasterizer's, pixel for pixel, and the
// loss is said.
void DrawAcrossALostContext() {
    const char* why = nullptr;
    if (!shim::gl::available(&why)) {
        std::fprintf(stderr, "no context: %s\n", why);
        std::exit(2);
    }
    bool same = true;
    {
        Stage s(true);
        s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        Buffer before;
        FlatAndGouraud(s, before);
        s.Execute(before);
        s.Read();
        shim::gl::lose_context();
        // The device that lost the card, its render states as the first scene left them (which the next
        // sets again where it needs them other than a fresh device's).
        s.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        Buffer after;
        BlendingAndDepth(s, after);
        const HRESULT drawn = s.Execute(after);
        if (drawn != D3D_OK || s.Read().rgb != Draw(false, BlendingAndDepth).rgb) {
            std::fprintf(stderr, "not the reference's picture after the loss\n");
            same = false;
        }
    }
    // A device made after the loss draws without the card too.
    bool onCard = true;
    const Picture late = Draw(true, BlendingAndDepth, &onCard);
    same = same && !onCard && late.rgb == Draw(false, BlendingAndDepth).rgb;
    std::exit(same && shim::d3d::live_interfaces() == 0 ? 0 : 1);
}

TEST(D3DGlContextDeathTest, ALostContextLeavesTheDrawingToTheReferenceRasterizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawAcrossALostContext(), ::testing::ExitedWithCode(0),
                "context was lost.*draws without the card");
}

TEST(D3DGlReadBack, ChannelsAreTruncatedAsPackPixelDoes) {
    // Every 16-bit layout a target can have, each byte order the card may read back in, runs of lengths
    // around the vector loop's sixteen pixels (its tail included), channels at their rounding edges.
    const struct {
        const char* name;
        uint32_t red, green, blue;
    } kLayouts[] = {
        {"565", 0xF800, 0x07E0, 0x001F},
        {"555", 0x7C00, 0x03E0, 0x001F},
        {"444 with alpha on top", 0x0F00, 0x00F0, 0x000F},
        {"blue on top", 0x001F, 0x07E0, 0xF800},
    };
    std::mt19937 random(42);
    std::vector<uint32_t> card(53);
    const uint8_t edges[] = {0x00, 0x03, 0x04, 0x07, 0x08, 0x0F, 0x10,
                             0x7F, 0x80, 0xF7, 0xF8, 0xFB, 0xFC, 0xFF};
    for (size_t i = 0; i < card.size(); ++i)
        card[i] = i < std::size(edges) ? 0xFF000000u | edges[i] * 0x010101u
                                       : uint32_t(random()) ^ uint32_t(i) << 13;
    for (const auto& l : kLayouts) {
        shim::d3d::PixelLayout layout;
        layout.bits = 16;
        layout.red = l.red;
        layout.green = l.green;
        layout.blue = l.blue;
        for (bool redHigh : {false, true})
            for (int count : {0, 1, 15, 16, 17, 33, 53}) {
                SCOPED_TRACE(std::string(l.name) + (redHigh ? ", red high" : ", red low") + ", " +
                             std::to_string(count) + " pixels");
                std::vector<uint16_t> plain(card.size() + 1, 0xDEAD), wide(card.size() + 1, 0xDEAD);
                shim::d3d::narrow_pixels(card.data(), plain.data(), count, layout, redHigh, false);
                shim::d3d::narrow_pixels(card.data(), wide.data(), count, layout, redHigh, true);
                for (int x = 0; x < count; ++x) {
                    const uint32_t v = card[x], r = redHigh ? v >> 16 & 0xFF : v & 0xFF,
                                   b = redHigh ? v & 0xFF : v >> 16 & 0xFF;
                    ASSERT_EQ(plain[x], shim::d3d::PackPixel(layout, r, v >> 8 & 0xFF, b)) << "pixel " << x;
                    ASSERT_EQ(wide[x], plain[x]) << "pixel " << x;
                }
                // Nothing past the run is written.
                EXPECT_EQ(plain[count], 0xDEAD);
                EXPECT_EQ(wide[count], 0xDEAD);
            }
    }
}

// What a program's static object holds when the program ends with exit() (a fatal box during a match):
// released while the exit handlers run, after the statics made later than it are gone.
struct HeldAtExit {
    IDirect3DTexture* texture = nullptr;
    IDirect3DMaterial* material = nullptr;
    ~HeldAtExit() {
        Release(texture);
        Release(material);
    }
} s_heldAtExit;

void HoldTillExit() {
    auto* stage = new Stage(false); // left to the exit, as a program's own objects are
    D3DTEXTUREHANDLE handle = 0;
    stage->keyed->GetHandle(stage->device, &handle);
    s_heldAtExit.texture = stage->keyed;
    s_heldAtExit.texture->AddRef();
    s_heldAtExit.material = stage->background;
    s_heldAtExit.material->AddRef();
    std::exit(0);
}

// The exit runs in a program of its own, started afresh: a bare fork would copy Mesa's locks as its threads
// (still writing the shader cache the earlier tests filled) hold them, and the copy would wait for them for
// ever.
TEST(D3DGlDeathTest, TexturesAndMaterialsReleasedAtExitLeaveTheHeapWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HoldTillExit(), ::testing::ExitedWithCode(0), "");
}

TEST(D3DGlContext, IsToldOfAResetOfTheCard) {
    // A context not made to hear of a reset draws nothing after one and never says so: the match's picture
    // would stand still. Mesa, which the install step installs, offers to tell.
    const char* why = nullptr;
    ASSERT_TRUE(shim::gl::available(&why)) << why;
    EXPECT_TRUE(shim::gl::told_of_resets());
    EXPECT_TRUE(shim::gl::make_current());
}

TEST(D3DGlContext, SaysWhyThereIsNone) {
    // Without a context the answer is one line, and the library of a machine that has one is mapped only
    // by asking.
    const char* why = nullptr;
    if (!shim::gl::available(&why)) {
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(std::string(why).find('\n'), std::string::npos);
        EXPECT_FALSE(std::string(why).empty());
    } else {
        EXPECT_TRUE(shim::gl::in_process());
        EXPECT_NE(std::string(shim::gl::renderer()), "");
    }
}

} // namespace
