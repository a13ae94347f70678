/*
 * Keeps each texture as a pair of DirectDraw surfaces: one in system memory that the host locks
 * and writes, and a video one that Load creates and fills from it. ChooseTextureFormats first
 * picks the device's formats by index; Create then takes one of them and makes the system surface,
 * Unlock rebuilds the smaller mip levels, and Load transfers the picture and fetches the Direct3D
 * handle. After a display change, Restore brings the picture back from the system surface or from
 * a plain heap copy. The context in g_D3D supplies the display and the device, and without it
 * Create and Load do nothing.
 */
#include "render/d3d/d3d_texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_context.h"
#include "render/d3d/d3d_errors.h"

namespace {

constexpr uint32_t kMaskBits = 0x7FFFFFFF; // masks are counted over bits 0 to 30
// Create demands power-of-two sides only when both sides are at most this long.
constexpr int32_t kLargestTestedSide = 256;

bool IsPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The position of the highest set bit: 64 gives 6, 100 also gives 6, and 1 or less gives 0.
int32_t Log2Floor(int32_t n) {
    int32_t k = 0;
    while (n > 1) {
        n >>= 1;
        ++k;
    }
    return k;
}

// An entry that carries a width of its own is not taken for a 16-bit format, whatever its bit
// count.
bool Is16Bit(const DDSURFACEDESC& d) {
    return d.ddpfPixelFormat.dwRGBBitCount == 16 && !(d.dwFlags & DDSD_WIDTH);
}

// Counts colour and alpha bits together, which tells the 16-bit layouts apart: 5-5-5 without an
// alpha mask gives 15, while 5-6-5 and 1-5-5-5 both give 16. The caller separates the last two by
// the alpha flag.
int MaskBits(const DDPIXELFORMAT& pf) {
    return __builtin_popcount(pf.dwRBitMask & kMaskBits) + __builtin_popcount(pf.dwGBitMask & kMaskBits) +
           __builtin_popcount(pf.dwBBitMask & kMaskBits) +
           __builtin_popcount(pf.dwRGBAlphaBitMask & kMaskBits);
}

tD3DRenderContext* Context() {
    return g_D3D.cachedContext;
}

// A texture surface of the description's size and pixel format in `memory`, with the texture's mip chain.
void SetTextureSurfaceCaps(DDSURFACEDESC& d, DWORD memory, int32_t mipLevels) {
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | memory;
    // A mip chain is a complex surface: DirectDraw makes the attached levels along with the top
    // one, and BuildMipLevels walks them later. With 0 levels a single plain surface is made.
    if (mipLevels > 0) {
        d.dwFlags |= DDSD_MIPMAPCOUNT;
        d.dwMipMapCount = DWORD(mipLevels);
        d.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
}

// A texture surface's pixels, locked; null (after a trace line) when the lock fails.
uint8_t* LockSurface(IDirectDrawSurface* surface, LONG* pitch) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(DDSURFACEDESC);
    const HRESULT r = surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    if (r != DD_OK) {
        TraceD3DError(r);
        return nullptr;
    }
    *pitch = d.lPitch;
    return static_cast<uint8_t*>(d.lpSurface);
}

// Nulls the pointer after the release, so releasing twice does no harm and later null tests tell
// whether the interface is held.
template <class T> void ReleaseInterface(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

// Fills the holder's format indices in passes over the enumerated list, where -1 means not found.
// Each later 16-bit pass overrides the earlier one, so the order of the passes is the order of
// preference, lowest first. With the list 8-bit palettised, 1-5-5-5, 5-6-5, format8 becomes 0,
// format16 is first 1 and then 2, and the mip and default formats follow it to 2.
int32_t ChooseTextureFormats(tD3DDeviceHolder& h) {
    h.format4 = h.format8 = h.format16 = h.formatMip = h.formatDefault = -1;
    const int32_t n = std::min(h.formatCount, kMaxTextureFormats);
    for (int32_t i = 0; i < n && h.format8 < 0; ++i)
        if (h.formats[i].ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8)
            h.format8 = i;
    // The least preferred 16-bit choice, one with alpha bits, which stays only when neither pass
    // below finds a match.
    for (int32_t i = 0; i < n && h.format16 < 0; ++i)
        if (Is16Bit(h.formats[i]) && (h.formats[i].ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS))
            h.format16 = i;
    for (int32_t i = 0; i < n; ++i) {
        const DDPIXELFORMAT& pf = h.formats[i].ddpfPixelFormat;
        if (Is16Bit(h.formats[i]) && MaskBits(pf) == 15 && (pf.dwFlags & DDPF_RGB) &&
            !(pf.dwFlags & DDPF_ALPHA)) {
            h.format16 = i;
            break;
        }
    }
    // The best choice: all 16 bits used for colour. The alpha flag test keeps 1-5-5-5 and 4-4-4-4
    // out, since their masks also add up to 16 bits.
    for (int32_t i = 0; i < n; ++i) {
        const DDPIXELFORMAT& pf = h.formats[i].ddpfPixelFormat;
        if (Is16Bit(h.formats[i]) && MaskBits(pf) == 16 && !(pf.dwFlags & DDPF_ALPHAPIXELS)) {
            h.format16 = i;
            break;
        }
    }
    // The 8-bit and 16-bit choices stand in for each other when one is absent, and 4-bit textures
    // share the 8-bit choice. formatMip has no such substitute: it stays -1 without a 16-bit
    // format, and Create then drops the mip chain.
    if (h.format8 < 0)
        h.format8 = h.format16;
    h.format4 = h.format8;
    if (h.format16 >= 0) {
        h.formatMip = h.format16;
        h.formatDefault = h.format16;
    } else {
        h.format16 = h.format8;
        h.formatDefault = h.format8;
    }
    // After the substitution above, both are negative only when no pass found anything. The 0 is
    // returned only if the fatal handler comes back.
    if (h.format8 < 0 && h.format16 < 0) {
        CheckD3D(D3DERR_TEXTURE_NO_SUPPORT,
                 "(Nimbo3D): This device does not support a texture format suitable for this game");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------

int32_t tD3DPalette::SetSize(int32_t n) {
    // The old entries go first, so a negative size or a failed allocation leaves an empty palette
    // with count 0. A size of 0 is accepted.
    FreeEntries();
    if (n < 0)
        return 0;
    // Cleared: an entry the host never sets reads as black rather than as what the heap held.
    entries = new (std::nothrow) uint32_t[size_t(n) + 1]();
    if (!entries)
        return 0;
    count = n;
    return 1;
}

// Packs an opaque 0xFFRRGGBB value, so 1, 2, 3 is stored as 0xFF010203. An index outside the
// palette is ignored.
void tD3DPalette::SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (entries && index >= 0 && index < count)
        entries[index] = uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | 0xFF000000u;
}

// A bad index leaves the outputs untouched, so the caller has to preset them, as
// tD3DTexture::SetPalette does with zeros. Any output pointer may be null.
void tD3DPalette::GetEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (!entries || index < 0 || index >= count)
        return;
    const uint32_t e = entries[index];
    if (r)
        *r = uint8_t(e >> 16);
    if (g)
        *g = uint8_t(e >> 8);
    if (b)
        *b = uint8_t(e);
}

void tD3DPalette::FreeEntries() {
    delete[] entries;
    entries = nullptr;
    count = 0;
}

// ---------------------------------------------------------------------------------------------------------

tD3DTexture::~tD3DTexture() {
    FreeSystemCopy();
    ReleaseSurfaces();
    ReleaseInterface(d3dPalette);
}

void tD3DTexture::ReleaseSurfaces() {
    ReleaseInterface(videoTexture);
    ReleaseInterface(videoSurface);
    ReleaseInterface(systemTexture);
    ReleaseInterface(systemSurface);
}

// Reads mipLevels and desc.bitsPerPixel, so both must be set before the call. A mip chain
// overrides the depth asked for. The result may be -1, which callers have to check.
int32_t tD3DTexture::FormatIndex(const tD3DDeviceHolder& h) const {
    if (mipLevels > 0)
        return h.formatMip;
    switch (desc.bitsPerPixel) {
    case 4:
        return h.format4;
    case 8:
        return h.format8;
    case 16:
        return h.format16;
    default:
        return h.formatDefault;
    }
}

// Builds the system surface from a device format plus the size in desc and the current mipLevels.
// A failed creation is a fatal report, while failed interface queries are only traced. The caller
// releases any earlier surfaces first, since the member pointers are overwritten here.
int32_t tD3DTexture::MakeSystemSurface(const DDSURFACEDESC& format) {
    tD3DRenderContext* rc = Context();
    IDirectDraw* dd = rc && rc->Display() ? rc->Display()->GetDirectDraw() : nullptr;
    if (!dd)
        return 0;
    DDSURFACEDESC d = format;
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwWidth = desc.width;
    d.dwHeight = desc.height;
    SetTextureSurfaceCaps(d, DDSCAPS_SYSTEMMEMORY, mipLevels);
    IDirectDrawSurface* surface = nullptr;
    const HRESULT r = dd->CreateSurface(&d, &surface, nullptr);
    if (!CheckD3D(r, "Texture surface/mip-map creation failed.") || !surface)
        return 0;
    const HRESULT q =
        surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&systemSurface));
    // The queried interface holds its own reference, so the one from CreateSurface is dropped
    // whether the query worked or not.
    surface->Release();
    if (q != DD_OK || !systemSurface) {
        TraceD3DError(q);
        systemSurface = nullptr;
        return 0;
    }
    const HRESULT t =
        systemSurface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&systemTexture));
    // Not a failure of the surface itself: the host can still lock it and write to it, but Load
    // skips the transfer while systemTexture is null.
    if (t != DD_OK) {
        TraceD3DError(t);
        systemTexture = nullptr;
    }
    return 1;
}

// Checks size, format and video memory before it touches the old surfaces, then makes the system
// surface and works out how colours are packed. No video surface is made here; that waits for
// Load. The bits argument only guides the choice, and desc ends up with the depth of the format
// really used.
int32_t tD3DTexture::Create(int32_t width, int32_t height, int32_t bits) {
    if (width <= 0 || height <= 0)
        return 0;
    if (width <= kLargestTestedSide && height <= kLargestTestedSide &&
        (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
        m_status = GFXI_STATUS_TEXTURE_SIZE;
        return 0;
    }
    tD3DRenderContext* rc = Context();
    if (!rc || !rc->Holder() || !rc->DirectDraw2())
        return 0;
    const tD3DDeviceHolder& holder = *rc->Holder();

    // The chain runs until the shorter side reaches 1: a 64 x 32 texture gets Log2Floor(32) + 1 =
    // 6 levels, with shorter sides 32, 16, 8, 4, 2 and 1.
    mipLevels = 0;
    if ((rc->GetState() & GFXI_STATE_MIPMAP) && rc->Caps().mipNearest)
        mipLevels = Log2Floor(std::min(width, height)) + 1;
    // Set ahead of the full reset of desc below, because FormatIndex reads it.
    desc.bitsPerPixel = uint32_t(bits);
    int32_t index = FormatIndex(holder);
    if (index < 0 && mipLevels > 0) {
        // No format for a mip chain: the texture goes without one.
        mipLevels = 0;
        index = FormatIndex(holder);
    }
    if (index < 0 || index >= holder.formatCount)
        return 0;
    const DDSURFACEDESC& format = holder.formats[index];
    const DDPIXELFORMAT& pf = format.ddpfPixelFormat;
    formatBits = int32_t(pf.dwRGBBitCount);

    // The product is formed in 64 bits so that large sides can't overflow it. A 64 x 64 texture at
    // 16 bits needs 8192 bytes, and an 8-bit palette adds 1024.
    uint64_t need = uint64_t(formatBits / 8) * uint64_t(width) * uint64_t(height);
    if (pf.dwFlags & DDPF_PALETTEINDEXED8)
        need += 1024;
    else if (pf.dwFlags & DDPF_PALETTEINDEXED4)
        need += 64;
    DDSCAPS textureCaps{DDSCAPS_TEXTURE};
    DWORD total = 0, available = 0;
    rc->DirectDraw2()->GetAvailableVidMem(&textureCaps, &total, &available);
    if (need > available) {
        rc->DirectDraw2()->GetAvailableVidMem(&textureCaps, &total, &available);
        if (need > available)
            return 0;
    }

    desc = gfxiTextureDesc{};
    // This flag makes Load keep the system surface after the transfer, which later locks and
    // Restore depend on.
    desc.flags = kD3DTexKeepSystem;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.bitsPerPixel = uint32_t(formatBits);
    // A texture made anew forgets its earlier picture: its copy (a display change would bring that picture
    // back), its palette, its colour key, and the handle of the video surface released here.
    ReleaseSurfaces();
    FreeSystemCopy();
    ReleaseInterface(d3dPalette);
    palette = nullptr;
    palettised = 0;
    keyed = 0;
    handle = 0;
    if (!MakeSystemSurface(format))
        return 0;

    // The masks come from the surface that was made, so that packing follows its real layout.
    DDSURFACEDESC made{};
    made.dwSize = sizeof(DDSURFACEDESC);
    systemSurface->GetSurfaceDesc(&made);
    masks[0] = made.ddpfPixelFormat.dwRBitMask;
    masks[1] = made.ddpfPixelFormat.dwGBitMask;
    masks[2] = made.ddpfPixelFormat.dwBBitMask;
    desc.pitch = RowBytes();

    if (pf.dwFlags & (DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8)) {
        const bool four = (pf.dwFlags & DDPF_PALETTEINDEXED4) != 0;
        desc.flags |= GFXI_TEXDESC_PALETTISED;
        palettised = 1;
        // Palette indices can't be averaged like colours, so Unlock must not build levels for this
        // texture.
        mipLevels = 0;
        PALETTEENTRY entries[256];
        const int count = std::min(1 << (four ? 4 : 8), 256);
        for (int i = 0; i < count; ++i)
            entries[i] = PALETTEENTRY{0, 0, 0, BYTE(PC_RESERVED | PC_EXPLICIT | PC_NOCOLLAPSE)};
        desc.format = four ? 8 : GFXI_TEXFORMAT_PAL8;
        const DWORD caps = (four ? DDPCAPS_4BIT : DDPCAPS_8BIT) | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256;
        ReleaseInterface(d3dPalette);
        IDirectDraw* dd = rc->Display()->GetDirectDraw();
        // A texture without a DirectDraw palette still counts as created; the later palette steps
        // test for null and skip their work.
        if (dd->CreatePalette(caps, entries, &d3dPalette, nullptr) != DD_OK)
            d3dPalette = nullptr;
        if (d3dPalette)
            if (const HRESULT r = systemSurface->SetPalette(d3dPalette); r != DD_OK)
                TraceD3DError(r);
        return 1;
    }
    // For each channel, lostBits is how many low bits of an 8-bit value are dropped and shifts is
    // where the field starts. 5-6-5 gives 3, 2, 3 and 11, 5, 0.
    for (int c = 0; c < 3; ++c) {
        const uint32_t mask = masks[c];
        const int setBits = __builtin_popcount(mask);
        lostBits[c] = uint8_t(std::max(0, 8 - setBits));
        shifts[c] = uint8_t(mask ? __builtin_ctz(mask) : 0);
    }
    if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        desc.format = GFXI_TEXFORMAT_RGB565;
    else if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        desc.format = GFXI_TEXFORMAT_RGB555;
    else
        desc.format = GFXI_TEXFORMAT_NONE;
    return 1;
}

// Alpha is ignored. In 5-6-5, the colour 240, 240, 255 becomes 30, 60, 31 and packs to 0xF79F.
uint32_t tD3DTexture::PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t) {
    return (uint32_t(r >> lostBits[0]) << shifts[0]) | (uint32_t(g >> lostBits[1]) << shifts[1]) |
           (uint32_t(b >> lostBits[2]) << shifts[2]);
}

// The bytes lie in the order blue, green, red, alpha. A null pointer gives 0.
uint32_t tD3DTexture::PackColourBytes(const uint8_t* bgra) {
    return bgra ? PackColour(bgra[2], bgra[1], bgra[0], bgra[3]) : 0;
}

gfxiTextureDesc** tD3DTexture::GetDesc(gfxiTextureDesc** out) {
    if (out)
        *out = &desc;
    return out;
}

// Locks the system surface and stores its real pitch in desc, so rows must be stepped by that
// pitch as read after the lock. A non-null result has to be paired with Unlock.
void* tD3DTexture::Lock() {
    if (!systemSurface)
        return nullptr;
    LONG pitch = 0;
    uint8_t* pixels = LockSurface(systemSurface, &pitch);
    if (pixels)
        desc.pitch = uint32_t(pitch);
    return pixels;
}

void tD3DTexture::Unlock() {
    if (!systemSurface)
        return;
    systemSurface->Unlock(nullptr);
    // One level is the top surface alone, so there is nothing to derive.
    if (mipLevels > 1)
        BuildMipLevels();
}

// Each level below the top from the level above: every 2 x 2 block becomes one pixel, each channel the
// sum of the four values shifted right by 2.
void tD3DTexture::BuildMipLevels() {
    // The extra reference lets the loop treat the top like any other level: each round releases
    // the surface above and takes over the reference GetAttachedSurface gave for the one below.
    // After a break, the last one held is released at the end.
    IDirectDrawSurface* above = systemSurface;
    above->AddRef();
    for (int32_t level = 1; level < mipLevels; ++level) {
        DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
        IDirectDrawSurface* below = nullptr;
        if (above->GetAttachedSurface(&caps, &below) != DD_OK || !below)
            break;
        DDSURFACEDESC da{}, db{};
        da.dwSize = db.dwSize = sizeof(DDSURFACEDESC);
        above->GetSurfaceDesc(&da);
        below->GetSurfaceDesc(&db);
        LONG pitchAbove = 0, pitchBelow = 0;
        uint8_t* src = LockSurface(above, &pitchAbove);
        // The lower level is locked only once the upper one is, and each is unlocked below only if
        // its own lock succeeded.
        uint8_t* dst = src ? LockSurface(below, &pitchBelow) : nullptr;
        if (src && dst && formatBits == 16) {
            // Halves the upper level but stays within the lower one's real size, so the 2 x 2
            // reads and the writes both keep inside their surfaces.
            const uint32_t w = std::min(db.dwWidth, da.dwWidth / 2),
                           h = std::min(db.dwHeight, da.dwHeight / 2);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint16_t p[4];
                    std::memcpy(&p[0], src + (2 * y) * pitchAbove + 4 * x, 2);
                    std::memcpy(&p[1], src + (2 * y) * pitchAbove + 4 * x + 2, 2);
                    std::memcpy(&p[2], src + (2 * y + 1) * pitchAbove + 4 * x, 2);
                    std::memcpy(&p[3], src + (2 * y + 1) * pitchAbove + 4 * x + 2, 2);
                    uint32_t out = 0;
                    // Channels are summed apart, shifted down to bit 0, so that no carry runs into
                    // a neighbour. Red values 31, 31, 0, 0 sum to 62 and give 15, with the
                    // fraction cut off. Bits outside the three colour masks come out as 0.
                    for (int c = 0; c < 3; ++c) {
                        uint32_t sum = 0;
                        for (uint16_t v : p)
                            sum += (v & masks[c]) >> shifts[c];
                        out |= ((sum >> 2) << shifts[c]) & masks[c];
                    }
                    const auto value = uint16_t(out);
                    std::memcpy(dst + y * pitchBelow + 2 * x, &value, 2);
                }
            }
        }
        if (dst)
            below->Unlock(nullptr);
        if (src)
            above->Unlock(nullptr);
        above->Release();
        above = below;
    }
    above->Release();
}

// The first call creates the video surface, its texture interface and the handle; later calls
// transfer the pixels again into the same surface and keep the handle. With no system surface
// left, there is nothing to transfer.
void tD3DTexture::Load() {
    tD3DRenderContext* rc = Context();
    if (!rc || !rc->Display() || !rc->Holder())
        return;
    // During Restore the old video surface is dropped, so that the code below makes a new one and
    // fetches a new handle.
    if (restoring && videoSurface)
        Unload();
    if (systemSurface) {
        const bool newSurface = videoSurface == nullptr;
        if (newSurface) {
            DDSURFACEDESC d{};
            d.dwSize = sizeof(DDSURFACEDESC);
            systemSurface->GetSurfaceDesc(&d);
            // The system surface's description is reused with its caps replaced.
            // DDSCAPS_ALLOCONLOAD puts off the allocation of texture memory until the Load call on
            // the texture interface.
            SetTextureSurfaceCaps(d, DDSCAPS_ALLOCONLOAD, mipLevels);
            IDirectDrawSurface* surface = nullptr;
            const HRESULT r = rc->Display()->GetDirectDraw()->CreateSurface(&d, &surface, nullptr);
            if (r != DD_OK || !surface) {
                TraceD3DError(r);
            } else {
                if (surface->QueryInterface(IID_IDirectDrawSurface2,
                                            reinterpret_cast<void**>(&videoSurface)) != DD_OK)
                    videoSurface = nullptr;
                surface->Release();
            }
        }
        if (videoSurface) {
            if (palettised && d3dPalette)
                if (const HRESULT r = videoSurface->SetPalette(d3dPalette); r != DD_OK)
                    TraceD3DError(r);
            if (keyed)
                SetColourKey(0);
            // Keeps the system surface's memory from being paged out while the device reads from
            // it; the unlock below ends this once the transfer and the handle are done.
            systemSurface->PageLock(0);
            bool ok = true;
            if (newSurface) {
                ok = CheckD3D(videoSurface->QueryInterface(IID_IDirect3DTexture,
                                                           reinterpret_cast<void**>(&videoTexture)),
                              "Failed to create texture (insufficient texture memory?)") &&
                     videoTexture;
            }
            if (ok && videoTexture && systemTexture)
                if (const HRESULT r = videoTexture->Load(systemTexture); r != D3D_OK)
                    TraceD3DError(r);
            if (ok && newSurface && videoTexture)
                CheckD3D(videoTexture->GetHandle(rc->Holder()->device, &handle),
                         "Could not create a texture handle (insufficient texture memory?)");
            systemSurface->PageUnlock(0);
        }
        // Without the flag, the video surface is the only one left, and from then on Lock returns
        // null.
        if (!(desc.flags & kD3DTexKeepSystem)) {
            ReleaseInterface(systemTexture);
            ReleaseInterface(systemSurface);
        }
    }
    desc.loaded = 1;
}

// The system surface stays as it is, so if it is still held the next Load makes a new video
// surface from it.
void tD3DTexture::Unload() {
    ReleaseInterface(videoTexture);
    ReleaseInterface(videoSurface);
    desc.loaded = 0;
}

// The low and high ends of the key are equal, so exactly one pixel value is keyed out. Either
// surface may be absent.
void tD3DTexture::SetColourKey(uint32_t key) {
    DDCOLORKEY colourKey{key, key};
    if (videoSurface)
        videoSurface->SetColorKey(DDCKEY_SRCBLT, &colourKey);
    if (systemSurface)
        systemSurface->SetColorKey(DDCKEY_SRCBLT, &colourKey);
    keyed = 1;
}

// Tries the sources in order: the heap copy if one was kept, then the system surface, and
// otherwise only the video surface's memory is restored, without its pixels.
void tD3DTexture::Restore() {
    if (copyKept) {
        // The copy is the picture's only home across the display change: it goes once the picture is back.
        if (RebuildFromCopy())
            FreeSystemCopy();
        return;
    }
    if (desc.flags & kD3DTexKeepSystem) {
        if (videoSurface)
            videoSurface->Restore();
        if (systemSurface)
            systemSurface->Restore();
        // Tells Load to replace the video surface; it is cleared right after, so that ordinary
        // loads go on reusing theirs.
        restoring = 1;
        Load();
        restoring = 0;
        if (keyed)
            SetColourKey(0);
        return;
    }
    if (videoSurface)
        videoSurface->Restore();
}

// Chooses the format again, since the device's list may differ after a display change, and
// rebuilds both surfaces from the copy. A false result leaves the copy in place, so a later
// Restore can try again.
bool tD3DTexture::RebuildFromCopy() {
    tD3DRenderContext* rc = Context();
    if (!rc || !rc->Holder())
        return false;
    const int32_t index = FormatIndex(*rc->Holder());
    if (index < 0 || index >= rc->Holder()->formatCount)
        return false;
    ReleaseSurfaces();
    handle = 0;
    if (!MakeSystemSurface(rc->Holder()->formats[index]))
        return false;
    if (palettised && d3dPalette)
        if (const HRESULT r = systemSurface->SetPalette(d3dPalette); r != DD_OK)
            TraceD3DError(r);
    auto* pixels = static_cast<uint8_t*>(Lock());
    if (!pixels)
        return false;
    if (copy) {
        // Rows in the copy are packed tightly while the surface steps by its pitch, so they are
        // moved one at a time. The size test stops at the last whole row the copy holds.
        const uint32_t row = RowBytes();
        for (uint32_t y = 0; y < desc.height && (y + 1) * row <= copySize; ++y)
            std::memcpy(pixels + y * desc.pitch, copy + y * row, row);
    }
    // Unlock comes first because it rebuilds the mip levels, which Load then transfers with the
    // top.
    Unlock();
    Load();
    return true;
}

// Saves the top level's pixels to the heap and sets copyKept, which steers Restore to the copy. A
// copy already held is not refreshed; it has to be freed first.
void tD3DTexture::KeepSystemCopy() {
    if (copy || !systemSurface)
        return;
    auto* pixels = static_cast<uint8_t*>(Lock());
    if (!pixels)
        return;
    const uint32_t row = RowBytes();
    copySize = desc.height * row;
    copy = new (std::nothrow) uint8_t[copySize];
    if (copy) {
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(copy + y * row, pixels + y * desc.pitch, row);
        copyKept = 1;
    } else {
        copySize = 0;
    }
    // Unlocks the surface directly, because the pixels were only read and the member Unlock would
    // rebuild the mip levels for nothing.
    systemSurface->Unlock(nullptr);
}

void tD3DTexture::FreeSystemCopy() {
    delete[] copy;
    copy = nullptr;
    copySize = 0;
    copyKept = 0;
}

// Takes a snapshot of at most 256 colours, so later changes to the source show only after another
// call. A texture that isn't palettised refuses with 0.
int32_t tD3DTexture::SetPalette(gfxiPalette* source) {
    if (!palettised || !source)
        return 0;
    const int32_t n = std::clamp(source->GetSize(), 0, 256);
    PALETTEENTRY entries[256];
    for (int32_t i = 0; i < n; ++i) {
        uint8_t r = 0, g = 0, b = 0;
        source->GetEntry(i, &r, &g, &b);
        entries[i] = PALETTEENTRY{r, g, b, BYTE(PC_RESERVED | PC_EXPLICIT | PC_NOCOLLAPSE)};
    }
    palette = source;
    SetPaletteEntries(entries, n);
    return 1;
}

// Writes from entry 0 and leaves those past the count unchanged. A palettised texture answers 1
// even when there was nothing to write or the write was only traced as failed.
int32_t tD3DTexture::SetPaletteEntries(const void* entries, int32_t count) {
    if (!palettised)
        return 0;
    if (d3dPalette && entries && count > 0) {
        PALETTEENTRY copyOf[256];
        const int32_t n = std::min(count, 256);
        std::memcpy(copyOf, entries, size_t(n) * sizeof(PALETTEENTRY));
        if (const HRESULT r = d3dPalette->SetEntries(0, 0, DWORD(n), copyOf); r != DD_OK)
            TraceD3DError(r);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------

void tD3DMaterial::SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    StoreColour(r, g, b, a);
    if (a < 255)
        flags |= GFXI_MAT_TRANSLUCENT;
    else
        flags &= ~GFXI_MAT_TRANSLUCENT;
    desc.flags = flags;
}

// A keyed material is drawn as a translucent one, so the second bit is passed on with the first,
// for switching off as well as on.
void tD3DMaterial::SetFlags(uint32_t bits, int32_t on) {
    if (bits & GFXI_MAT_KEYED)
        bits |= GFXI_MAT_TRANSLUCENT;
    tFrameMaterial::SetFlags(bits, on);
}
