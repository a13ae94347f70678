// The DirectDraw object: drivers, display modes, cooperative levels, surface creation and the machine
// settings tests use to shape what the game sees.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ddraw/ddraw_internal.h"
#include "ddraw/ddraw_machine.h"
#include "gl/gl_context.h"
#include "shim/machine/clock.h"
#include "shim/machine/ddraw.h"
#include "shim/wintime.h"
#include "user/user_internal.h"

namespace shim::dd {

// The one Machine that all DirectDraw objects, the enumeration calls and the test settings share.
// It is built on the first call, so code that runs before main() may already use it.
Machine& machine() {
    // Never destroyed: a program that ends with exit() (a fatal box, the X display gone) still releases the
    // surfaces its static objects hold while the exit handlers run.
    static Machine& m = *new Machine();
    return m;
}

namespace {

// Each row is width, height and bits per pixel. set_display_mode() takes only exact rows, so with
// these defaults 640 x 480 x 32 is accepted while 800 x 600 x 32 gets DDERR_INVALIDMODE.
const int kDefaultModes[][3] = {
    {320, 200, 8},  {320, 200, 16}, {320, 240, 8},   {320, 240, 16},   {640, 400, 8},
    {640, 400, 16}, {640, 480, 8},  {640, 480, 16},  {640, 480, 32},   {800, 600, 8},
    {800, 600, 16}, {1024, 768, 8}, {1024, 768, 16}, {1280, 1024, 16},
};

// Extra drivers are told apart by a GUID of their own.
GUID driver_guid(int index) {
    GUID g{};
    // Data1 alone carries the index: driver 1 gets 0x5D1A0001 and driver 2 gets 0x5D1A0002, so no
    // two extra drivers in one list share a GUID.
    g.Data1 = 0x5D1A0000u + static_cast<DWORD>(index);
    g.Data2 = 0x1998;
    g.Data3 = 0x0003;
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>(0xA0 + i);
    return g;
}

} // namespace

// Puts settings, faults, counters and the record of what was shown back to their starting values.
// The surface list and exclusiveOwner are left alone, so DirectDraw objects that are still alive
// keep their surfaces and their hold on the display.
void Machine::reset() {
    drivers.clear();
    // At least one driver has to be present: driver() computes size() - 1 and DirectDrawCreate()
    // reads entry 0 without looking at the length.
    drivers.push_back(Driver{});
    modes.clear();
    // A display that shows only a palette gives no mode at all: the stand-in draws on it in none.
    if (!display_is_palettised())
        for (const auto& m : kDefaultModes)
            modes.push_back({m[0], m[1], m[2]});
    desktopSet = false;
    pitchPadding = 0;
    for (auto& f : faults)
        f = Fault{};
    for (auto& c : counts)
        c = 0;
    frames = 0;
    shownRefresh = -1;
    shows = 0;
    showingFrame = 0;
    held = nullptr;
    shownSurface = nullptr;
    shownPixels.clear();
    shown.clear();
    shownConverted = false;
    shownWidth = shownHeight = 0;
}

// reset() goes first because it creates the drivers[0] that the next line changes. A later reset()
// replaces that entry with a plain Driver, so the flag then goes back to the default of
// DriverSpec.
Machine::Machine() {
    reset();
    drivers[0].spec.has3dWhenGl = true;
}

// Entry points call this to count themselves and to learn whether a test wants them to fail;
// anything but DD_OK is to be returned at once. The call is counted even when it is made to fail.
HRESULT fault(ddraw::Call call) {
    Machine& m = machine();
    int i = static_cast<int>(call);
    ++m.counts[i];
    Fault& f = m.faults[i];
    if (f.remaining == 0)
        return DD_OK;
    // Only a positive count runs down. With a count of 2 the next two calls fail and the third
    // gets DD_OK; a negative count is never lowered, so the fault lasts until it is replaced or
    // the machine is reset.
    if (f.remaining > 0)
        --f.remaining;
    return f.result;
}

namespace {
// Lets another part of the shim answer interface requests that DirectDraw::QueryInterface does not
// know itself. While it is null such requests end in E_NOINTERFACE.
QueryHook gQueryHook = nullptr;
}
void set_query_hook(QueryHook hook) {
    gQueryHook = hook;
}
QueryHook query_hook() {
    return gQueryHook;
}

PixelFormat rgb16_format() {
    // Read once, at the first call, and kept for the life of the process: changing the variable
    // later has no effect, and all 16-bit surfaces made through here agree on one layout.
    static const bool use555 = env("SHIM_PIXELS") == "555";
    PixelFormat f;
    f.flags = DDPF_RGB;
    f.bits = 16;
    // In 5-5-5 red starts at bit 10 and the top bit is unused; in 5-6-5 green has the sixth bit
    // and red starts at bit 11. Blue is the low five bits in both.
    if (use555) {
        f.red = 0x7C00;
        f.green = 0x03E0;
        f.blue = 0x001F;
    } else {
        f.red = 0xF800;
        f.green = 0x07E0;
        f.blue = 0x001F;
    }
    return f;
}

PixelFormat palette8_format() {
    PixelFormat f;
    // Both flags are set, so code that tells formats apart must test for the palette flag before
    // it tests for DDPF_RGB, as CreateSurface does.
    f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.bits = 8;
    return f;
}

// Gives the pixel layout of a display of this depth. Only 8 and 32 have a branch of their own; any
// other value gets the 16-bit layout.
PixelFormat format_for_bits(int bits) {
    if (bits == 8)
        return palette8_format();
    if (bits == 32) {
        PixelFormat f;
        f.bits = 32;
        f.red = 0xFF0000;
        f.green = 0xFF00;
        f.blue = 0xFF;
        return f;
    }
    return rgb16_format();
}

// ---------------------------------------------------------------------------------------------------------

DirectDraw::DirectDraw(int driver) : driverIndex(driver) {}

// Gives back what the object still holds of the display: first the mode it set, then the exclusive
// claim, then the state of its window. The owner pointer has to be cleared here because
// display_deactivated() follows it without asking whether the object still exists.
DirectDraw::~DirectDraw() {
    if (modeSet)
        restore_display_mode();
    if (exclusive) {
        Machine& m = machine();
        if (m.exclusiveOwner == this)
            m.exclusiveOwner = nullptr;
        window_changed(window, false);
    }
}

HRESULT DirectDraw::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // IUnknown gets the same pointer as IDirectDraw, since COM compares objects by their IUnknown
    // pointer. IDirectDraw2 is a separate base class, so it needs a cast of its own and may lie at
    // another address.
    if (riid == IID_IDirectDraw || riid == IID_IUnknown) {
        *object = static_cast<IDirectDraw*>(this);
        AddRef();
        return DD_OK;
    }
    if (riid == IID_IDirectDraw2) {
        *object = static_cast<IDirectDraw2*>(this);
        AddRef();
        return DD_OK;
    }
    if (QueryHook hook = query_hook()) {
        // Any answer other than E_NOINTERFACE is final, failures included. No reference is added
        // here, so the hook has to take the one that belongs to the pointer it hands out.
        HRESULT r = hook(static_cast<IDirectDraw*>(this), false, riid, object);
        if (r != E_NOINTERFACE)
            return r;
    }
    return E_NOINTERFACE;
}

ULONG DirectDraw::AddRef() {
    return ++references;
}

ULONG DirectDraw::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

Driver& DirectDraw::driver() {
    Machine& m = machine();
    // set_drivers() can shorten the list while this object lives, so the index is held to the last
    // entry: an object made for driver 2 uses driver 0 when only one is left. The reference points
    // into the vector and must not be kept across a change of the drivers.
    return m.drivers[std::min<size_t>(driverIndex, m.drivers.size() - 1)];
}

// Adds up the video memory in use on the whole board, not just by this object: surfaces of any
// DirectDraw object with the same driver index count, because they draw on the same memory. A
// surface without an owner is passed over.
size_t DirectDraw::video_used() const {
    size_t used = 0;
    for (Surface* s : machine().surfaces)
        if (s->owner == this || (s->owner && s->owner->driverIndex == driverIndex))
            used += s->videoBytes;
    return used;
}

HRESULT DirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
    // A non-null outer asks for COM aggregation, which none of the create calls here support.
    if (!clipper || outer)
        return DDERR_INVALIDPARAMS;
    *clipper = new Clipper();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) {
    if (!palette || outer || !entries)
        return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    // Only palettes with 8-bit indices are supported. The smaller kinds are reported through
    // unimplemented() and leave the caller with a null pointer.
    if (!(flags & DDPCAPS_8BIT)) {
        unimplemented("IDirectDraw::CreatePalette without DDPCAPS_8BIT");
        return DDERR_UNSUPPORTED;
    }
    *palette = new Palette(flags, entries);
    return DD_OK;
}

// Finds the size and depth the program is to see, in order of precedence: the mode this object set
// while exclusive, then the desktop a test chose with set_desktop(), then the virtual desktop.
// Primary surfaces and surfaces without a pixel format are shaped by this answer.
void DirectDraw::current_mode(int* w, int* h, int* bits) const {
    const Machine& m = machine();
    if (exclusive && modeSet) {
        *w = modeWidth;
        *h = modeHeight;
        *bits = modeBits;
    } else if (m.desktopSet) {
        *w = m.desktopWidth;
        *h = m.desktopHeight;
        *bits = m.desktopBits;
    } else {
        const DisplayMode desktop = virtual_desktop();
        *w = desktop.width;
        *h = desktop.height;
        *bits = desktop.bits;
    }
}

// Makes either the primary surface, with its back buffer if asked, or an off-screen surface with
// its mip levels. Every check comes before the first new, so a refused call leaves no surface
// behind and no memory charged.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) {
    if (HRESULT f = fault(ddraw::Call::CreateSurface); f != DD_OK)
        return f;
    if (!desc || !out || outer || desc->dwSize != sizeof(DDSURFACEDESC) || !(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DWORD caps = desc->ddsCaps.dwCaps;
    // Asked for both memories, the surface goes to system memory, where the emulation layer can draw it.
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY))
        caps &= ~DDSCAPS_VIDEOMEMORY;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // Zero stands for no successful SetCooperativeLevel() so far; a program must call that
        // before it may have a primary surface.
        if (cooperativeLevel == 0)
            return DDERR_NOCOOPERATIVELEVELSET;
        if (primary)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        // The primary takes its size from the display, so a size from the caller is an error even
        // when it would match.
        if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        bool chain = (caps & DDSCAPS_FLIP) != 0;
        int backBuffers =
            (desc->dwFlags & DDSD_BACKBUFFERCOUNT) ? static_cast<int>(desc->dwBackBufferCount) : 0;
        // A flipping chain is one front and exactly one back buffer. Asking for two back buffers,
        // or leaving the count out, gives DDERR_INVALIDCAPS.
        if (chain && (!(caps & DDSCAPS_COMPLEX) || backBuffers != 1))
            return DDERR_INVALIDCAPS;
        if (chain && !exclusive)
            return DDERR_NOEXCLUSIVEMODE;
        int w = 0, h = 0, bits = 0;
        // The size is taken now and is not followed later, so a program that wants a full-screen
        // mode has to set it before it creates the primary.
        current_mode(&w, &h, &bits);
        PixelFormat format = format_for_bits(bits);
        DWORD memoryCaps = (caps & DDSCAPS_SYSTEMMEMORY) ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY;
        size_t bytes = static_cast<size_t>(w) * h * format.bits / 8;
        // Front and back buffer are checked together, so a chain never gets half its memory. At
        // 640 x 480 x 16 one surface is 614,400 bytes and the chain needs 1,228,800. A primary in
        // system memory needs nothing and skips the check.
        size_t need = memoryCaps == DDSCAPS_VIDEOMEMORY ? bytes * (chain ? 2 : 1) : 0;
        if (need && video_used() + need > driver().spec.videoMemory)
            return DDERR_OUTOFVIDEOMEMORY;
        // The memory bits the caller passed are swapped for the one that was settled on, so the
        // finished surface names exactly one kind of memory.
        DWORD primaryCaps =
            (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | memoryCaps | DDSCAPS_VISIBLE;
        if (chain)
            primaryCaps |= DDSCAPS_FRONTBUFFER;
        auto* surface = new Surface(this, w, h, format, primaryCaps);
        if (memoryCaps == DDSCAPS_VIDEOMEMORY)
            surface->videoBytes = bytes;
        if (chain) {
            DWORD backCaps =
                DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | memoryCaps | (caps & DDSCAPS_3DDEVICE);
            auto* back = new Surface(this, w, h, format, backCaps);
            if (memoryCaps == DDSCAPS_VIDEOMEMORY)
                back->videoBytes = bytes;
            // The link runs both ways: the front finds what to flip to, and a set frontBuffer is
            // how lose_own_surfaces() knows a back buffer.
            back->frontBuffer = surface;
            surface->backBuffer = back;
        }
        primary = surface;
        *out = surface;
        return DD_OK;
    }

    // An off-screen surface: plain, texture or depth buffer.
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    if (desc->dwWidth > 4096)
        return DDERR_TOOBIGWIDTH;
    if (desc->dwHeight > 4096)
        return DDERR_TOOBIGHEIGHT;
    // The format comes from the first that applies: a depth buffer's bit depth, then the format in
    // the description, then the format of the current display.
    PixelFormat format;
    if (caps & DDSCAPS_ZBUFFER) {
        // A depth buffer without a stated depth gets 16 bits.
        DWORD depth = (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) ? desc->dwZBufferBitDepth : 16;
        if (depth != 16 && depth != 32)
            return DDERR_INVALIDPIXELFORMAT;
        format.flags = DDPF_ZBUFFER;
        format.bits = static_cast<int>(depth);
    } else if (desc->dwFlags & DDSD_PIXELFORMAT) {
        const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
        // Tested before DDPF_RGB because a palettised format may carry both flags, as
        // palette8_format() does.
        if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
            format = palette8_format();
        } else if ((pf.dwFlags & DDPF_RGB) && (pf.dwRGBBitCount == 16 || pf.dwRGBBitCount == 32)) {
            format.flags = pf.dwFlags & (DDPF_RGB | DDPF_ALPHAPIXELS);
            format.bits = static_cast<int>(pf.dwRGBBitCount);
            format.red = pf.dwRBitMask;
            format.green = pf.dwGBitMask;
            format.blue = pf.dwBBitMask;
            // The mask counts only when the format says it has alpha; otherwise the caller's field
            // may hold anything.
            format.alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
        } else {
            return DDERR_INVALIDPIXELFORMAT;
        }
    } else {
        int w = 0, h = 0, bits = 0;
        current_mode(&w, &h, &bits);
        format = format_for_bits(bits);
    }
    // A mip-map chain: the top level and each smaller one, halved down to 1 x 1 at most.
    int levels = 1;
    // A mip-map without a count is made as a single level.
    if ((caps & DDSCAPS_MIPMAP) && (desc->dwFlags & DDSD_MIPMAPCOUNT)) {
        if (!(caps & DDSCAPS_COMPLEX) || desc->dwMipMapCount == 0)
            return DDERR_INVALIDPARAMS;
        int most = 1;
        // Counts one level for the top and one for each halving of the longer side. For 256 x 64
        // the side goes 256, 128 and so on to 1, eight halvings, so nine levels are the most that
        // can be asked for.
        for (DWORD side = std::max(desc->dwWidth, desc->dwHeight); side > 1; side >>= 1)
            ++most;
        if (desc->dwMipMapCount > static_cast<DWORD>(most))
            return DDERR_INVALIDPARAMS;
        levels = static_cast<int>(desc->dwMipMapCount);
    }
    // The chain is sized as a whole. Two levels of 256 x 64 at 16 bits take 32,768 + 8,192 =
    // 40,960 bytes. A side that has shifted down to 0 counts as 1, so the last levels of a long,
    // thin texture still have a size.
    size_t bytes = 0;
    for (int level = 0; level < levels; ++level)
        bytes += static_cast<size_t>(std::max(desc->dwWidth >> level, 1u)) *
                 std::max(desc->dwHeight >> level, 1u) * format.bits / 8;
    bool fits = video_used() + bytes <= driver().spec.videoMemory;
    // A surface that names video memory fails when the board is full; one that names neither kind
    // quietly goes to system memory instead. The caller can tell which it got from the surface's
    // caps.
    DWORD memoryCaps;
    if (caps & DDSCAPS_SYSTEMMEMORY)
        memoryCaps = DDSCAPS_SYSTEMMEMORY;
    else if (caps & DDSCAPS_VIDEOMEMORY) {
        if (!fits)
            return DDERR_OUTOFVIDEOMEMORY;
        memoryCaps = DDSCAPS_VIDEOMEMORY;
    } else
        memoryCaps = fits ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    DWORD surfaceCaps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | memoryCaps;
    auto* surface = new Surface(this, static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight),
                                format, surfaceCaps);
    // The top level is charged for all its levels. The smaller ones below are given no amount of
    // their own, which would make video_used() count them twice.
    if (memoryCaps == DDSCAPS_VIDEOMEMORY)
        surface->videoBytes = bytes;
    if (desc->dwFlags & DDSD_CKSRCBLT) {
        surface->hasSourceKey = true;
        surface->sourceKey = desc->ddckCKSrcBlt;
    }
    Surface* above = surface;
    // Each level is sized from the top one, not from the level above, and the sides are held to at
    // least 1. mipNext leads down the chain one level at a time, while mipTop leads from any
    // smaller level straight back to the top.
    for (int level = 1; level < levels; ++level) {
        auto* next = new Surface(this, std::max(surface->width >> level, 1),
                                 std::max(surface->height >> level, 1), format, surfaceCaps);
        next->mipTop = surface;
        above->mipNext = next;
        above = next;
    }
    *out = surface;
    return DD_OK;
}

// Forgets the primary once it is gone, so that CreateSurface() will make a new one. Other surfaces
// may be passed too and change nothing.
void DirectDraw::surface_gone(Surface* surface) {
    if (surface == primary)
        primary = nullptr;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, LPDDSURFACEDESC filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    const Machine& m = machine();
    for (const Mode& mode : m.modes) {
        // Only the fields whose flags are set narrow the list. With the default modes a filter on
        // width 640 alone passes five modes: two of 640 x 400 and three of 640 x 480.
        if (filter) {
            if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != static_cast<DWORD>(mode.width))
                continue;
            if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != static_cast<DWORD>(mode.height))
                continue;
            if ((filter->dwFlags & DDSD_PIXELFORMAT) &&
                filter->ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(mode.bits))
                continue;
        }
        DDSURFACEDESC desc{};
        describe_mode(mode.width, mode.height, mode.bits, &desc);
        // Stopping early is the program's choice and not an error, so the result is DD_OK either
        // way.
        if (callback(&desc, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

// Fills in the description used both for listing modes and for GetDisplayMode(). The whole
// structure is overwritten, so nothing the caller had in it survives.
void describe_mode(int width, int height, int bits, DDSURFACEDESC* desc) {
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->dwWidth = static_cast<DWORD>(width);
    desc->dwHeight = static_cast<DWORD>(height);
    // Bits are rounded up to whole bytes: 640 pixels at 16 bits give 1280. The padding from
    // set_pitch_padding() is not part of this figure.
    desc->lPitch = width * ((bits + 7) / 8);
    desc->dwRefreshRate = kRefreshRate;
    PixelFormat f = format_for_bits(bits);
    desc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc->ddpfPixelFormat.dwFlags = f.flags;
    desc->ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
    desc->ddpfPixelFormat.dwRBitMask = f.red;
    desc->ddpfPixelFormat.dwGBitMask = f.green;
    desc->ddpfPixelFormat.dwBBitMask = f.blue;
}

HRESULT DirectDraw::FlipToGDISurface() {
    return DD_OK;
}

void DirectDraw::fill_caps(DDCAPS* caps, bool emulation) {
    // The size field belongs to the caller, so it is saved across the clearing.
    DWORD size = caps->dwSize;
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = size;
    const ddraw::DriverSpec& spec = driver().spec;
    caps->dwCaps = DDCAPS_BLT | DDCAPS_COLORKEY | DDCAPS_PALETTE | DDCAPS_CANBLTSYSMEM;
    if (!spec.noBlitHardware)
        caps->dwCaps |= DDCAPS_BLTCOLORFILL;
    caps->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    caps->dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE | DDPCAPS_ALLOW256;
    caps->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP |
                           DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER | DDSCAPS_PALETTE |
                           DDSCAPS_SYSTEMMEMORY;
    // The emulation layer has only system memory and no 3D, so its video memory figures stay at
    // zero.
    if (emulation)
        return;
    caps->ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    if (ddraw::driver_has3d(spec)) {
        caps->dwCaps |= DDCAPS_3D;
        caps->ddsCaps.dwCaps |= DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER;
        caps->dwZBufferBitDepths = 0x400; // 16 bits
    }
    caps->dwVidMemTotal = spec.videoMemory;
    size_t used = video_used();
    // The test keeps the unsigned subtraction from wrapping round to a huge amount when surfaces
    // already take more than the driver has, as can happen after set_drivers() gives it less
    // memory.
    caps->dwVidMemFree = used >= spec.videoMemory ? 0 : spec.videoMemory - static_cast<DWORD>(used);
}

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
    if (HRESULT f = fault(ddraw::Call::GetCaps); f != DD_OK)
        return f;
    if (!driverCaps && !emulationCaps)
        return DDERR_INVALIDPARAMS;
    // Both sizes are checked before either structure is written, so a failed call leaves both as
    // they were.
    if ((driverCaps && driverCaps->dwSize != sizeof(DDCAPS)) ||
        (emulationCaps && emulationCaps->dwSize != sizeof(DDCAPS)))
        return DDERR_INVALIDPARAMS;
    if (driverCaps)
        fill_caps(driverCaps, false);
    if (emulationCaps)
        fill_caps(emulationCaps, true);
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    int w = 0, h = 0, bits = 0;
    current_mode(&w, &h, &bits);
    describe_mode(w, h, bits, desc);
    return DD_OK;
}

// Drops the mode but keeps the exclusive level, so the program can set another mode straight away.
// Without a mode of its own to undo, the call does nothing and succeeds.
HRESULT DirectDraw::RestoreDisplayMode() {
    if (modeSet) {
        modeSet = false;
        restore_display_mode();
        lose_own_surfaces();
    }
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    if (HRESULT f = fault(ddraw::Call::SetCooperativeLevel); f != DD_OK)
        return f;
    bool wantsExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool wantsFull = (flags & DDSCL_FULLSCREEN) != 0;
    // Two requests are valid: DDSCL_NORMAL without the other two, or DDSCL_EXCLUSIVE together with
    // DDSCL_FULLSCREEN. These three tests refuse every other mix of the three flags; further flags
    // are stored and not judged.
    if (wantsExclusive != wantsFull)
        return DDERR_INVALIDPARAMS;
    if ((flags & DDSCL_NORMAL) && wantsExclusive)
        return DDERR_INVALIDPARAMS;
    if (!(flags & DDSCL_NORMAL) && !wantsExclusive)
        return DDERR_INVALIDPARAMS;
    if (wantsExclusive && !hwnd)
        return DDERR_INVALIDPARAMS;
    Machine& m = machine();
    if (wantsExclusive) {
        // Only one object at a time may own the display. Asking again from the owner itself is
        // allowed, for instance to name another window.
        if (m.exclusiveOwner && m.exclusiveOwner != this)
            return DDERR_EXCLUSIVEMODEALREADYSET;
        m.exclusiveOwner = this;
    } else if (m.exclusiveOwner == this) {
        m.exclusiveOwner = nullptr;
    }
    bool wasExclusive = exclusive;
    exclusive = wantsExclusive;
    cooperativeLevel = flags;
    // A normal level may come without a window. The earlier one is then kept, so that
    // window_changed() below can still tell it that full screen has ended.
    if (hwnd)
        window = hwnd;
    // A mode lasts only as long as the exclusive level it was set under, so leaving that level
    // undoes it, and the surfaces are lost as with any other mode switch.
    if (wasExclusive && !exclusive && modeSet) {
        modeSet = false;
        restore_display_mode();
        lose_own_surfaces();
    }
    // The window is told of each change and of each exclusive request, even a repeated one, since
    // the window may be a new one. Going from normal to normal tells it nothing.
    if (wasExclusive != exclusive || exclusive)
        window_changed(window, exclusive);
    return DD_OK;
}

HRESULT DirectDraw::set_display_mode(DWORD width, DWORD height, DWORD bits) {
    if (HRESULT f = fault(ddraw::Call::SetDisplayMode); f != DD_OK)
        return f;
    if (!exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    const Machine& m = machine();
    // All three values must match one listed mode; no nearest mode is looked for. An empty list
    // therefore refuses every request.
    bool listed = std::any_of(m.modes.begin(), m.modes.end(), [&](const Mode& mode) {
        return mode.width == static_cast<int>(width) && mode.height == static_cast<int>(height) &&
               mode.bits == static_cast<int>(bits);
    });
    if (!listed)
        return DDERR_INVALIDMODE;
    // The mode is recorded on the object, where current_mode() finds it. A primary made earlier
    // keeps its old size and still counts as the primary, so the program has to release it before
    // it can create one that fits the new mode.
    modeSet = true;
    modeWidth = static_cast<int>(width);
    modeHeight = static_cast<int>(height);
    modeBits = static_cast<int>(bits);
    change_display_mode(modeWidth, modeHeight, modeBits);
    // As on a real card, what lived in video memory and the primary do not survive a mode switch.
    lose_own_surfaces();
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits) {
    return set_display_mode(width, height, bits);
}

// The IDirectDraw2 form; its refresh rate and flags are ignored.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) {
    return set_display_mode(width, height, bits);
}

// Marks what a mode switch destroys: surfaces charged with video memory, the primary and its back
// buffer, the last two even when they are in system memory. Plain system memory surfaces keep
// their contents, and other DirectDraw objects are not touched.
void DirectDraw::lose_own_surfaces() {
    for (Surface* s : machine().surfaces)
        if (s->owner == this && (s->videoBytes || s->is_primary() || s->frontBuffer))
            s->lost = true;
}

// The display refreshes 60 times a second on the program's clock, so a wait for the vertical blank ends
// where the next refresh begins, as on a real display: a loop that paces itself by it runs at the display's
// rate instead of keeping a core busy, and on the leaping clock the wait is the time passing. The manual
// clock stands until its test moves it, so there the blank is always now.
HRESULT DirectDraw::WaitForVerticalBlank(DWORD flags, HANDLE) {
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) {
        unimplemented("IDirectDraw::WaitForVerticalBlank with an event");
        return DDERR_UNSUPPORTED;
    }
    if (shim::clock::is_manual() && !shim::clock::is_leaping())
        return DD_OK;
    const int64_t now = quiet_clock_ms64();
    // Sleeps up to the start of the refresh after the current one. A call made just as a refresh
    // begins therefore waits nearly a full one, about 16.7 ms, and does not return at once.
    // DDWAITVB_BLOCKEND waits in the same way as DDWAITVB_BLOCKBEGIN.
    Sleep(static_cast<DWORD>(refresh_start(refresh_of(now) + 1) - now));
    return DD_OK;
}

// Either result pointer may be null when the caller wants only the other figure. Anything but a
// texture is answered from the board's whole memory.
HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) {
    if (!caps)
        return DDERR_INVALIDPARAMS;
    const ddraw::DriverSpec& spec = driver().spec;
    const size_t used = video_used();
    const size_t left = used >= spec.videoMemory ? 0 : spec.videoMemory - used;
    if (!(caps->dwCaps & DDSCAPS_TEXTURE)) {
        if (total)
            *total = spec.videoMemory;
        if (free)
            *free = static_cast<DWORD>(left);
        return DD_OK;
    }
    // Textures have a share of the board's memory: what they may still take is what is left of that share,
    // and never more than the frame buffers and depth buffers have left of the whole.
    const DWORD share = std::min(spec.textureMemory, spec.videoMemory);
    size_t textures = 0;
    for (Surface* s : machine().surfaces)
        if ((s->caps & DDSCAPS_TEXTURE) &&
            (s->owner == this || (s->owner && s->owner->driverIndex == driverIndex)))
            textures += s->videoBytes;
    if (total)
        *total = share;
    // Takes the smaller of two limits. With 8 MB on the board, a 4 MB share, 1 MB of textures and
    // 6 MB of other surfaces, the share has 3 MB left but the board only 1 MB, so the answer is 1
    // MB.
    if (free)
        *free = static_cast<DWORD>(std::min<size_t>(textures >= share ? 0 : share - textures, left));
    return DD_OK;
}

} // namespace shim::dd

namespace shim {

// Run when the program loses the display. It matters only to an object that owns the screen;
// programs in a window keep their surfaces.
void display_deactivated() {
    dd::DirectDraw* owner = dd::machine().exclusiveOwner;
    if (!owner || !(owner->cooperativeLevel & DDSCL_FULLSCREEN))
        return;
    owner->lose_own_surfaces();
    owner->displayGivenUp = true;
    // The screen shows another program now, nothing of this one's: its window goes dark.
    if (dd::Surface* front = owner->primary) {
        // The pixels are cleared directly in memory, so the write stands between
        // processor_access(), which comes before it, and changed(), which reports it.
        front->processor_access(true);
        std::memset(front->memory.data(), 0, front->memory.size());
        front->changed();
    }
    std::fprintf(stderr, "DirectDraw: the display was given up; its primary and video memory are lost\n");
}

// Only ends the given-up state. The surfaces stay marked as lost, so their contents do not come
// back with the display.
void display_reactivated() {
    if (dd::DirectDraw* owner = dd::machine().exclusiveOwner)
        owner->displayGivenUp = false;
}

} // namespace shim

// ---------------------------------------------------------------------------------------------------------

using namespace shim::dd;

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (!directDraw || outer)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // The arguments are checked first here, so a call with bad ones is neither counted nor uses up
    // an injected fault.
    if (HRESULT f = fault(shim::ddraw::Call::DirectDrawCreate); f != DD_OK)
        return f;
    Machine& m = machine();
    int index = 0;
    // A null GUID and the two DDCREATE values all choose driver 0. Those two are special pointer
    // values and not addresses of a GUID, so they must be ruled out before the loop reads through
    // the pointer.
    if (guid && guid != DDCREATE_EMULATIONONLY && guid != DDCREATE_HARDWAREONLY) {
        index = -1;
        // The search leaves out driver 0, which enumeration reports with a null GUID.
        for (size_t i = 1; i < m.drivers.size(); ++i)
            if (m.drivers[i].guid == *guid)
                index = static_cast<int>(i);
        if (index < 0)
            return DDERR_INVALIDDIRECTDRAWGUID;
    }
    // Such a driver is still listed by DirectDrawEnumerateA() but cannot be opened.
    if (m.drivers[index].spec.failCreate)
        return DDERR_NODIRECTDRAWHW;
    *directDraw = new DirectDraw(index);
    return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    if (HRESULT f = fault(shim::ddraw::Call::DirectDrawEnumerate); f != DD_OK)
        return f;
    // The callback may change the machine (tests do); walk a copy.
    std::vector<Driver> drivers = machine().drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        char name[64];
        char description[64];
        // Names are cut to 63 characters to fit. The buffers and the GUID live only for this turn
        // of the loop, so a callback that wants to keep them has to copy them.
        std::snprintf(name, sizeof name, "%s", drivers[i].name.c_str());
        std::snprintf(description, sizeof description, "%s", drivers[i].description.c_str());
        GUID guid = drivers[i].guid;
        // The first driver is the display's own and is reported with a null GUID, which a program
        // can pass straight back to DirectDrawCreate().
        if (callback(i == 0 ? nullptr : &guid, description, name, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

namespace shim::ddraw {

// A driver marked has3d is believed without looking at OpenGL, so tests can ask for 3D on any
// machine. One marked has3dWhenGl has it only where OpenGL works.
bool driver_has3d(const DriverSpec& driver) {
    if (driver.has3d)
        return true;
    if (!driver.has3dWhenGl)
        return false;
    // OpenGL is tried once, when first needed, and the answer is kept, so the reason for a failure
    // is printed only once.
    static const bool board = [] {
        const char* why = nullptr;
        if (gl::available(&why))
            return true;
        std::fprintf(stderr, "shim: no 3D board: %s\n", why);
        return false;
    }();
    return board;
}

void reset_machine() {
    machine().reset();
}

// Replaces the whole list. A null or empty one is ignored, which keeps the list from ever being
// empty. Living DirectDraw objects hold only an index, so they take on the new driver at their
// position.
void set_drivers(const DriverSpec* drivers, int count) {
    Machine& m = machine();
    if (!drivers || count <= 0)
        return;
    m.drivers.clear();
    for (int i = 0; i < count; ++i) {
        Driver d;
        d.spec = drivers[i];
        d.name = drivers[i].name ? drivers[i].name : "";
        d.description = drivers[i].description ? drivers[i].description : "";
        // The texts now live in the Driver's own strings. The caller's pointers are dropped
        // because its memory may be gone by the time the spec is read.
        d.spec.name = nullptr;
        d.spec.description = nullptr;
        d.guid = i == 0 ? GUID{} : dd::driver_guid(i);
        m.drivers.push_back(d);
    }
}

// Stands in for the real desktop until the machine is reset. A mode that a DirectDraw object has
// set while exclusive still comes first in current_mode().
void set_desktop(int width, int height, int bitsPerPixel) {
    Machine& m = machine();
    m.desktopSet = true;
    m.desktopWidth = width;
    m.desktopHeight = height;
    m.desktopBits = bitsPerPixel;
}

void set_modes(const int (*modes)[3], int count) {
    Machine& m = machine();
    // A count of 0 leaves no modes at all: enumeration then calls nobody, and every
    // SetDisplayMode() on an exclusive object gives DDERR_INVALIDMODE.
    m.modes.clear();
    for (int i = 0; i < count; ++i)
        m.modes.push_back({modes[i][0], modes[i][1], modes[i][2]});
}

void set_pitch_padding(int bytes) {
    // Values outside the range are pulled in and not refused: -5 becomes 0 and 5000 becomes 4096.
    machine().pitchPadding = std::clamp(bytes, 0, 4096);
}

void inject_fault(Call call, HRESULT result, int count) {
    if (call >= Call::Count)
        return;
    // A new fault replaces the one still pending for that call. A count of 0 takes it away, and a
    // negative count makes every later call fail.
    machine().faults[static_cast<int>(call)] = dd::Fault{result, count};
}

// Goes further than a mode switch: surfaces of all owners are lost, those in system memory
// included.
void lose_surfaces() {
    for (dd::Surface* s : machine().surfaces)
        s->lost = true;
}

// Counts since the last reset, including calls that an injected fault made fail. A value outside
// the enumeration gives 0.
int call_count(Call call) {
    return call < Call::Count ? machine().counts[static_cast<int>(call)] : 0;
}

int presented_frames() {
    return machine().frames;
}

int shown_pictures() {
    return machine().shows;
}

int shown_frame() {
    return machine().showingFrame;
}

const uint32_t* presented_pixels(int* width, int* height) {
    Machine& m = machine();
    if (width)
        *width = m.shownWidth;
    if (height)
        *height = m.shownHeight;
    return presented_colours();
}

} // namespace shim::ddraw
