// Surfaces in memory, palettes and the clipper: locks, blits, fills, colour keys, flips and device
// contexts. A change to what the primary surface shows is presented at once.
#include <algorithm>
#include <cstring>
#include <sys/mman.h>

#include "ddraw/blit_pixels.h"
#include "ddraw/ddraw_internal.h"
#include "ddraw/ddraw_machine.h"
#include "shim/winuser.h"

namespace shim::dd {

namespace {

// Rounds the row up to 8 bytes first and adds the padding afterwards. 10 pixels of 16 bits take 20
// bytes, become 24, and with a padding of 24 give a pitch of 48.
int row_bytes_aligned(int width, int bits, int padding) {
    int bytes = (width * bits + 7) / 8;
    bytes = (bytes + 7) & ~7; // rows start on 8-byte boundaries, as on the cards of the time
    return bytes + padding;
}

// An unchecked downcast: the pointer must come from a Surface of this module. Null stays null, so
// callers test the result and not the argument.
Surface* as_surface(IDirectDrawSurface* s) {
    return static_cast<Surface*>(s);
}

// The clipper or palette a surface has, as the caller's own reference; `none` where it has none.
template <class Attached, class Out> HRESULT hand_out_attached(Attached* attached, Out* out, HRESULT none) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = attached;
    // By now the caller's pointer is already null, so the error never leaves an old value behind
    // in it.
    if (!attached)
        return none;
    attached->AddRef();
    return DD_OK;
}

// Attaches the caller's clipper or palette (or none) in place of the one the surface had: the surface
// holds a reference to the new one and lets go of the old.
template <class Attached, class Given> void attach(Attached*& attached, Given* given) {
    auto* next = static_cast<Attached*>(given);
    // The new reference is taken before the old one is dropped. Attaching the object that is
    // already attached would otherwise release its last reference and leave a dead pointer.
    if (next)
        next->AddRef();
    if (attached)
        attached->Release();
    attached = next;
}

// Right and bottom are exclusive, so right may equal the width, while an empty or reversed
// rectangle is refused. It compares and never subtracts, so corners at the ends of LONG's range
// cannot overflow.
bool rect_inside(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// Scales a masked channel to 0..255, rounding to nearest. With mask 0xF800 the field value 16
// gives (16 * 255 + 15) / 31 = 132, and 31 gives exactly 255. The mask must be one run of bits,
// and a channel without a mask reads as 0.
uint32_t channel_to_8(uint32_t value, uint32_t mask) {
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    uint32_t top = mask >> shift;
    uint32_t v = (value & mask) >> shift;
    return top ? (v * 255 + top / 2) / top : 0;
}

// The way back from 8 bits, rounded to nearest as well. 200 under mask 0x07E0 gives (200 * 63 +
// 127) / 255 = 49, shifted into place as 0x620.
uint32_t channel_from_8(uint32_t c8, uint32_t mask) {
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    uint32_t top = mask >> shift;
    return ((c8 * top + 127) / 255) << shift;
}

} // namespace

// Reads the pixel as a little-endian number of 1 to 4 bytes. The coordinates are not checked, so
// the caller must have clipped them to the surface.
uint32_t read_pixel(const Surface* s, int x, int y) {
    const uint8_t* p =
        s->memory.data() + static_cast<size_t>(y) * s->pitch + static_cast<size_t>(x) * s->bytes_per_pixel();
    switch (s->bytes_per_pixel()) {
    case 1:
        return p[0];
    case 2:
        return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 3:
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Stores the low bytes of the value and drops the rest. Like read_pixel it trusts its coordinates,
// and it makes no call to PixelMemory::wrote itself.
void write_pixel(Surface* s, int x, int y, uint32_t value) {
    uint8_t* p = s->row(y) + static_cast<size_t>(x) * s->bytes_per_pixel();
    switch (s->bytes_per_pixel()) {
    case 1:
        p[0] = static_cast<uint8_t>(value);
        break;
    case 2:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        break;
    case 3:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

// The palette an 8-bit surface shows through: its own, else the primary's of its DirectDraw object.
static const Palette* palette_of(const Surface* s) {
    if (s->palette)
        return s->palette;
    // Flip exchanges pixel memory and leaves palettes where they are, so a back buffer without its
    // own palette is read through the one set on its front. The result is borrowed: no reference
    // is added.
    if (s->frontBuffer && s->frontBuffer->palette)
        return s->frontBuffer->palette;
    if (s->owner && s->owner->primary && s->owner->primary->palette)
        return s->owner->primary->palette;
    return nullptr;
}

// Gives 0xRRGGBB for any format. In 8 bits the pixel is an index into the palette; without a
// palette 0xC8 becomes the grey 0xC8C8C8.
uint32_t pixel_to_rgb(const Surface* s, uint32_t pixel) {
    if (s->format.bits == 8) {
        const Palette* p = palette_of(s);
        if (!p)
            return pixel * 0x010101u; // no palette yet: a grey ramp
        const PALETTEENTRY& e = p->entries[pixel & 0xFF];
        return (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) | e.peBlue;
    }
    return rgb_pixel_to_rgb(s->format, pixel);
}

uint32_t rgb_pixel_to_rgb(const PixelFormat& f, uint32_t pixel) {
    return (channel_to_8(pixel, f.red) << 16) | (channel_to_8(pixel, f.green) << 8) |
           channel_to_8(pixel, f.blue);
}

// The reverse of pixel_to_rgb, but exact only where the format or palette holds the colour. For 8
// bits with a palette it searches all 256 entries for the smallest squared distance.
uint32_t rgb_to_pixel(const Surface* s, uint32_t rgb) {
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (s->format.bits == 8) {
        const Palette* p = palette_of(s);
        // The weights add up to 100, so white gives 255 and a grey gives its own level, which
        // matches the grey ramp in pixel_to_rgb.
        if (!p)
            return (r * 30 + g * 59 + b * 11) / 100;
        uint32_t best = 0, bestDistance = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = p->entries[i];
            int dr = static_cast<int>(e.peRed) - static_cast<int>(r);
            int dg = static_cast<int>(e.peGreen) - static_cast<int>(g);
            int db = static_cast<int>(e.peBlue) - static_cast<int>(b);
            uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            // The strict comparison makes the lowest index win when several entries are equally
            // near, so duplicate colours give a stable answer.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    return channel_from_8(r, s->format.red) | channel_from_8(g, s->format.green) |
           channel_from_8(b, s->format.blue);
}

// ---------------------------------------------------------------------------------------------------------

PixelMemory::PixelMemory(size_t size, bool mapped) : bytes(size) {
    // Neither mmap with length 0 nor calloc of 0 bytes is sure to give a usable block, so an empty
    // memory still owns one byte while `bytes` stays 0.
    const size_t length = size ? size : 1;
    if (mapped) {
        // Anonymous pages arrive zeroed, as calloc's block does below, so a new surface starts out
        // as zeros either way.
        void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        // The length goes into the deleter because munmap needs it. It travels with the block, so
        // once Flip has exchanged two memories each block is still freed the way it was made.
        block = std::unique_ptr<uint8_t, Free>(static_cast<uint8_t*>(pages), Free{length});
        return;
    }
    block.reset(static_cast<uint8_t*>(std::calloc(length, 1)));
    if (!block)
        throw std::bad_alloc();
}

// A non-zero length marks a mapped block; zero means the block came from calloc.
void PixelMemory::Free::operator()(uint8_t* p) const {
    if (mappedBytes)
        munmap(p, mappedBytes);
    else
        std::free(p);
}

// Copy links are addresses of PixelMemory objects, not of their blocks, so moving pixels makes the
// links of both sides untrue. Both are cut before the block changes hands, and the next whole blit
// copies everything again.
PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        unlink();
        other.unlink();
        block = std::move(other.block);
        bytes = other.bytes;
        other.bytes = 0;
    }
    return *this;
}

// Links come in pairs: if A's `copy` is B, then B's `original` is A. Both neighbours must be told
// here, or one would keep pointing at a memory that no longer matches or no longer exists.
void PixelMemory::unlink() {
    if (copy)
        copy->original = nullptr;
    if (original)
        original->copy = nullptr;
    copy = original = nullptr;
}

void PixelMemory::note_changed(size_t from, size_t to) {
    if (!copy || from >= to)
        return;
    // Equal ends mean an empty range. It is replaced and not merged, since min with its 0 would
    // stretch every first change back to the start of the memory.
    if (changedFrom == changedTo) {
        changedFrom = from;
        changedTo = to;
    } else {
        changedFrom = std::min(changedFrom, from);
        changedTo = std::max(changedTo, to);
    }
}

// To be called after pixels change by anything but a catch-up. This memory then no longer equals
// its original, so that link goes; its own copy stays linked and learns which bytes are out of
// date.
void PixelMemory::wrote(size_t from, size_t to) {
    if (from >= to)
        return;
    if (original) {
        original->copy = nullptr;
        original = nullptr;
    }
    note_changed(from, to);
}

// Records that this memory now holds what `from` holds. Each memory has at most one original and
// one copy, so older partners on both sides are let go first. It must come after wrote, which
// would cut the new link again.
void PixelMemory::copied_from(PixelMemory& from) {
    if (&from == this)
        return;
    if (original)
        original->copy = nullptr;
    if (from.copy)
        from.copy->original = nullptr;
    original = &from;
    from.copy = this;
    from.changedFrom = from.changedTo = 0;
}

// On success, equal start and end mean that the original has not changed since. On failure the two
// outputs are left untouched.
bool PixelMemory::holds_copy_of(const PixelMemory& from, size_t* changedStart, size_t* changedEnd) const {
    if (original != &from)
        return false;
    *changedStart = from.changedFrom;
    *changedEnd = from.changedTo;
    return true;
}

// Called when the changed rows have been copied over: the original's range starts afresh and the
// link stays. The bytes written here, start to end, are passed on to this memory's own copy. wrote
// would cut the link instead.
void PixelMemory::caught_up(PixelMemory& from, size_t start, size_t end) {
    if (original != &from)
        return;
    from.changedFrom = from.changedTo = 0;
    note_changed(start, end);
}

// ---------------------------------------------------------------------------------------------------------

Surface::Surface(DirectDraw* owner_, int width_, int height_, const PixelFormat& format_, DWORD caps_)
    : owner(owner_), width(width_), height(height_), format(format_), caps(caps_) {
    // The pitch comes first because it sizes the memory. At 640 x 480 in 16 bits without padding
    // it is 1280, which makes 614400 bytes.
    pitch = row_bytes_aligned(width, format.bits, machine().pitchPadding);
    memory = PixelMemory(static_cast<size_t>(pitch) * height, is_primary());
    // The reference keeps the DirectDraw object alive as long as any of its surfaces. The
    // machine's list holds plain pointers, so the destructor has to take this one out again.
    owner->AddRef();
    machine().surfaces.push_back(this);
}

Surface::~Surface() {
    holder.reset();
    // Done while the pixels and the palette are still there, because what a primary last showed
    // can be asked for after it is gone.
    keep_presented(this);
    auto& all = machine().surfaces;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (palette)
        palette->Release();
    if (clipper)
        clipper->Release();
    if (zbuffer)
        zbuffer->Release();
    // The flip chain goes with its primary, whatever references the game still holds on the back buffer.
    if (backBuffer) {
        // The link is cut first so that nothing in the back buffer's own destructor follows it to
        // this half-destroyed surface. The delete is direct, since Release leaves a surface with a
        // front buffer alive.
        backBuffer->frontBuffer = nullptr;
        delete backBuffer;
    }
    // So do the lower levels of a mip-map chain with its top.
    if (mipNext) {
        // Each level deletes the next in its own destructor, so this one delete takes down the
        // whole rest of the chain.
        mipNext->mipTop = nullptr;
        delete mipNext;
    }
    // The owner is told before the reference is dropped, as that Release may be the one that ends
    // it.
    owner->surface_gone(this);
    owner->Release();
}

// The two interfaces are separate base classes, so each needs its own cast to give the right
// address. Both share one reference count.
HRESULT Surface::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (riid == IID_IDirectDrawSurface2) {
        *object = static_cast<IDirectDrawSurface2*>(this);
        AddRef();
        return DD_OK;
    }
    if (riid == IID_IDirectDrawSurface || riid == IID_IUnknown) {
        *object = static_cast<IDirectDrawSurface*>(this);
        AddRef();
        return DD_OK;
    }
    // Interfaces this class does not know are offered to the hook. Any answer but E_NOINTERFACE is
    // passed on as it is, failures included, and no reference is added here.
    if (QueryHook hook = query_hook()) {
        HRESULT r = hook(static_cast<IDirectDrawSurface*>(this), true, riid, object);
        if (r != E_NOINTERFACE)
            return r;
    }
    return E_NOINTERFACE;
}

ULONG Surface::AddRef() {
    return ++references;
}

ULONG Surface::Release() {
    // A back buffer or mip level lives on at a count of zero, so a further Release can reach it.
    // Without this test the count would wrap round.
    if (references == 0)
        return 0;
    ULONG left = --references;
    // A back buffer of a flip chain lives as long as its primary, a mip-map level as long as its top.
    if (left == 0 && !frontBuffer && !mipTop)
        delete this;
    return left;
}

// To be called after any finished change of pixels or colours. Only a primary is on show, so for
// other surfaces it does nothing.
void Surface::changed() {
    if (is_primary())
        present(this);
}

// Takes nothing but a z-buffer of exactly this size, and one at a time: even the one already
// attached is refused. The reference taken here is given back in the destructor.
HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE other) {
    Surface* z = as_surface(other);
    if (!z || !(z->caps & DDSCAPS_ZBUFFER) || z->width != width || z->height != height)
        return DDERR_CANNOTATTACHSURFACE;
    if (zbuffer)
        return DDERR_SURFACEALREADYATTACHED;
    z->AddRef();
    zbuffer = z;
    return DD_OK;
}

namespace {

// The bytes of a surface that a rectangle's rows span.
void rect_bytes(const Surface* s, const RECT& r, size_t* from, size_t* to) {
    *from = static_cast<size_t>(r.top) * s->pitch + static_cast<size_t>(r.left) * s->bytes_per_pixel();
    *to = static_cast<size_t>(r.bottom - 1) * s->pitch + static_cast<size_t>(r.right) * s->bytes_per_pixel();
}

// The rectangle must not be empty, as rect_bytes works from its last row. The range reported runs
// from the first corner to the last, so it also takes in bytes beside the rectangle: at pitch 1280
// in 16 bits, (100, 50)-(164, 98) reports 64200 to 124488.
void copy_rect(Surface* dst, const RECT& d, const Surface* src, const RECT& s, const DDCOLORKEY* key) {
    copy_pixels(dst, d, src, s, key);
    size_t from, to;
    rect_bytes(dst, d, &from, &to);
    dst->memory.wrote(from, to);
}

// A whole surface copied unstretched and unkeyed onto `d`. When `d` already holds a copy of it from the
// last such blit, only the rows it changed since are copied again.
void copy_whole(Surface* dst, const RECT& d, Surface* src) {
    size_t from, to;
    const RECT& was = dst->copyRect;
    // copyRect has a meaning only while the memories are linked. A blit to another place, such as
    // a moved window, fails the comparison and copies everything.
    if (src != dst && dst->memory.holds_copy_of(src->memory, &from, &to) && was.left == d.left &&
        was.top == d.top && was.right == d.right && was.bottom == d.bottom) {
        if (from < to) {
            // Bytes become whole rows: with a pitch of 48, changes in 100..110 give first = 2 and
            // last = 3, so row 2 alone is copied.
            const int first = static_cast<int>(from / src->pitch);
            const int last = std::min(static_cast<int>((to - 1) / src->pitch) + 1, src->height);
            const RECT rows{0, first, src->width, last};
            const RECT onto{d.left, d.top + first, d.right, d.top + last};
            copy_pixels(dst, onto, src, rows, nullptr);
            // From here on the two numbers are bytes of the destination, which is what caught_up
            // hands on to the destination's own copy.
            rect_bytes(dst, onto, &from, &to);
        }
        // If nothing had changed, from and to are still equal, and note_changed ignores such an
        // empty range.
        dst->memory.caught_up(src->memory, from, to);
        return;
    }
    // The order matters: copy_rect reports its write, which cuts the destination's old link, and
    // only then may the new one be made.
    copy_rect(dst, d, src, RECT{0, 0, src->width, src->height}, nullptr);
    if (src != dst) {
        dst->memory.copied_from(src->memory);
        dst->copyRect = d;
    }
}

// A blit's copy: a whole surface unstretched and unkeyed by its changes, anything else pixel by pixel.
void copy_any(Surface* dst, const RECT& d, Surface* src, const RECT& s, const DDCOLORKEY* key) {
    const bool whole = s.left == 0 && s.top == 0 && s.right == src->width && s.bottom == src->height;
    // A key rules out the short way because skipped pixels leave the two sides different, and
    // stretching because source rows no longer match destination rows one to one.
    if (whole && !key && d.right - d.left == src->width && d.bottom - d.top == src->height)
        copy_whole(dst, d, src);
    else
        copy_rect(dst, d, src, s, key);
}

void fill_rect(Surface* dst, const RECT& d, uint32_t value) {
    // Needed because the first row is written before any row count is looked at.
    if (d.right <= d.left || d.bottom <= d.top)
        return;
    // The first row pixel by pixel, every other row copied from it.
    for (int x = d.left; x < d.right; ++x)
        write_pixel(dst, x, d.top, value);
    const size_t offset = static_cast<size_t>(d.left) * dst->bytes_per_pixel();
    const size_t bytes = static_cast<size_t>(d.right - d.left) * dst->bytes_per_pixel();
    const uint8_t* first = dst->row(d.top) + offset;
    for (int y = d.top + 1; y < d.bottom; ++y)
        std::memcpy(dst->row(y) + offset, first, bytes);
}

// Drops the bits of a fill value that the format has no room for: 16 bits give 0xFFFF. 32 is
// handled apart, since shifting a 32-bit number by 32 is undefined.
uint32_t value_mask(const Surface* s) {
    return s->format.bits >= 32 ? 0xFFFFFFFFu : (1u << s->format.bits) - 1;
}

} // namespace

// Fills or copies in a fixed order: refusals by state, rectangles, clipping, the driver's limits,
// the pixels, and last the presentation. The rectangles are worked on as local copies, so the
// caller's stay as they were.
HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
    if (HRESULT f = fault(ddraw::Call::Blt); f != DD_OK)
        return f;
    Surface* src = as_surface(source);
    if (lost || (src && src->lost))
        return DDERR_SURFACELOST;
    // A caller holding a lock or a device context has a direct pointer to the pixels, so neither
    // side may take part in a blit until it is given back.
    if (locks || dcOut || (src && (src->locks || src->dcOut)))
        return DDERR_SURFACEBUSY;
    // The source is announced as read and the destination as written. A surface blitted onto
    // itself is announced once, as written.
    if (src && src != this)
        src->processor_access(false);
    processor_access(true);
    RECT d = destRect ? *destRect : RECT{0, 0, width, height};
    bool fill = (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0;
    RECT s{};
    if (!fill) {
        if (!src)
            return DDERR_INVALIDPARAMS;
        s = sourceRect ? *sourceRect : RECT{0, 0, src->width, src->height};
        if (!rect_inside(s, src->width, src->height))
            return DDERR_INVALIDRECT;
        // Pixels are copied without conversion, so both sides must have the same depth.
        if (src->format.bits != format.bits)
            return DDERR_INVALIDPIXELFORMAT;
    }
    if (d.left >= d.right || d.top >= d.bottom)
        return DDERR_INVALIDRECT;
    if (clipper && is_primary()) {
        // In a window the game blits to its client area on the desktop; remember where that is.
        owner->windowRectKnown = true;
        // Stored before clipping, so it is the whole area the program meant, even where that hangs
        // over the desktop's edge.
        owner->windowRect = d;
        RECT client{};
        // The clipper's window comes before the one given to the DirectDraw object. The client
        // size is kept with the rectangle so that a later resize can be noticed; without a live
        // window it is 0 x 0.
        const HWND w = clipper->window ? clipper->window : owner->window;
        owner->clientAtBlit =
            w && IsWindow(w) && GetClientRect(w, &client) ? SIZE{client.right, client.bottom} : SIZE{0, 0};
    }
    if (!rect_inside(d, width, height)) {
        if (!clipper)
            return DDERR_INVALIDRECT;
        // The clipper keeps the picture inside the surface; without stretching the source follows.
        RECT c{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min<LONG>(d.right, width),
               std::min<LONG>(d.bottom, height)};
        // A destination wholly outside is a success that draws nothing and presents nothing.
        if (c.left >= c.right || c.top >= c.bottom)
            return DD_OK;
        if (!fill) {
            // A destination may span more than a LONG holds; its sides are compared as wider numbers.
            const bool same = int64_t{s.right} - s.left == int64_t{d.right} - d.left &&
                              int64_t{s.bottom} - s.top == int64_t{d.bottom} - d.top;
            if (!same)
                return DDERR_INVALIDRECT;
            // The source loses on each side what the destination lost. A 64-wide picture at x =
            // 1014 on a 1024-wide surface loses 54 columns on the right and keeps 10. The sizes
            // were found equal above, so these differences stay within the source's own size.
            s.left += c.left - d.left;
            s.top += c.top - d.top;
            s.right -= d.right - c.right;
            s.bottom -= d.bottom - c.bottom;
        }
        d = c;
    }
    const ddraw::DriverSpec& spec = owner->driver().spec;
    if (fill) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX))
            return DDERR_INVALIDPARAMS;
        // Such a driver refuses colour fills only; depth fills still go through.
        if (spec.noBlitHardware && (flags & DDBLT_COLORFILL))
            return DDERR_NOBLTHW;
        // Touching the edge is enough: on a surface 640 wide a right side of 640 is refused and
        // 639 passes, so a fill of the whole surface fails on this driver.
        if (spec.fillRejectsEdge && (d.right >= width || d.bottom >= height))
            return DDERR_INVALIDRECT;
        uint32_t value = (flags & DDBLT_DEPTHFILL) ? fx->dwFillDepth : fx->dwFillColor;
        fill_rect(this, d, value & value_mask(this));
    } else {
        const DDCOLORKEY* key = nullptr;
        // The key passed with the call wins over the one stored on the source when both flags are
        // set.
        if (flags & DDBLT_KEYSRCOVERRIDE) {
            if (!fx)
                return DDERR_INVALIDPARAMS;
            key = &fx->ddckSrcColorkey;
        } else if (flags & DDBLT_KEYSRC) {
            if (!src->hasSourceKey)
                return DDERR_NOCOLORKEY;
            key = &src->sourceKey;
        }
        copy_any(this, d, src, s, key);
    }
    changed();
    return DD_OK;
}

// Never stretches and never clips: the destination takes its size from the source rectangle and
// must fit entirely. That is why a surface with a clipper is refused.
HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD trans) {
    if (HRESULT f = fault(ddraw::Call::BltFast); f != DD_OK)
        return f;
    Surface* src = as_surface(source);
    if (!src)
        return DDERR_INVALIDPARAMS;
    if (lost || src->lost)
        return DDERR_SURFACELOST;
    if (locks || dcOut || src->locks || src->dcOut)
        return DDERR_SURFACEBUSY;
    if (clipper)
        return DDERR_BLTFASTCANTCLIP;
    if (src != this)
        src->processor_access(false);
    processor_access(true);
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->width, src->height};
    if (!rect_inside(s, src->width, src->height))
        return DDERR_INVALIDRECT;
    // Beyond the surface is refused before the far corner is worked out, which could pass LONG's range.
    if (x >= static_cast<DWORD>(width) || y >= static_cast<DWORD>(height))
        return DDERR_INVALIDRECT;
    // x and y are below the surface's size here and the source rectangle lies inside its surface,
    // so these sums stay small.
    RECT d{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (s.right - s.left),
           static_cast<LONG>(y) + (s.bottom - s.top)};
    if (!rect_inside(d, width, height))
        return DDERR_INVALIDRECT;
    if (src->format.bits != format.bits)
        return DDERR_INVALIDPIXELFORMAT;
    const DDCOLORKEY* key = nullptr;
    if (trans & DDBLTFAST_SRCCOLORKEY) {
        if (!src->hasSourceKey)
            return DDERR_NOCOLORKEY;
        key = &src->sourceKey;
    }
    copy_any(this, d, src, s, key);
    changed();
    return DD_OK;
}

// Exchanges the pixels of the two surfaces, not the surfaces. The program's pointers, the palette
// and the reference counts keep their places, and the old front picture becomes the back buffer's
// content.
HRESULT Surface::Flip(LPDIRECTDRAWSURFACE target, DWORD) {
    if (HRESULT f = fault(ddraw::Call::Flip); f != DD_OK)
        return f;
    if (!(caps & DDSCAPS_FLIP) || !backBuffer || !is_primary())
        return DDERR_NOTFLIPPABLE;
    if (target && as_surface(target) != backBuffer)
        return DDERR_INVALIDPARAMS;
    if (lost || backBuffer->lost)
        return DDERR_SURFACELOST;
    if (locks || dcOut || backBuffer->locks || backBuffer->dcOut)
        return DDERR_SURFACEBUSY;
    // Both sides are announced as written while each still has its own memory, before the swap.
    processor_access(true);
    backBuffer->processor_access(true);
    std::swap(memory, backBuffer->memory);
    present(this);
    return DD_OK;
}

// Looks for a back buffer, then a z-buffer, then the next mip level, and returns the first one
// asked for that exists. The caller gets a reference of its own.
HRESULT Surface::GetAttachedSurface(LPDDSCAPS wanted, LPDIRECTDRAWSURFACE* out) {
    if (!wanted || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Surface* found = nullptr;
    if ((wanted->dwCaps & DDSCAPS_BACKBUFFER) && backBuffer)
        found = backBuffer;
    else if ((wanted->dwCaps & DDSCAPS_ZBUFFER) && zbuffer)
        found = zbuffer;
    else if ((wanted->dwCaps & DDSCAPS_MIPMAP) && mipNext)
        found = mipNext;
    if (!found)
        return DDERR_NOTFOUND;
    found->AddRef();
    *out = found;
    return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    out->dwCaps = caps;
    return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* out) {
    return hand_out_attached(clipper, out, DDERR_NOCLIPPERATTACHED);
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (!key || !(flags & DDCKEY_SRCBLT))
        return DDERR_INVALIDPARAMS;
    if (!hasSourceKey)
        return DDERR_NOCOLORKEY;
    *key = sourceKey;
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* out) {
    if (HRESULT f = fault(ddraw::Call::GetDC); f != DD_OK)
        return f;
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (lost)
        return DDERR_SURFACELOST;
    if (locks || dcOut)
        return DDERR_SURFACEBUSY;
    if (format.flags & DDPF_ZBUFFER)
        return DDERR_CANTCREATEDC;
    processor_access(true);
    // A fresh context each time, with the default text state.
    dc = DeviceContext{};
    // The context draws straight into the surface's memory. The pointer stays good because Flip,
    // which would move that memory away, refuses while dcOut is set.
    dc.pixels = memory.data();
    dc.width = width;
    dc.height = height;
    dc.pitch = pitch;
    dc.bits_per_pixel = format.bits;
    dc.red_mask = format.red;
    dc.green_mask = format.green;
    dc.blue_mask = format.blue;
    dc.surface = this;
    dcOut = true;
    *out = handle_of(&dc);
    return DD_OK;
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* out) {
    return hand_out_attached(palette, out, DDERR_NOPALETTEATTACHED);
}

// The record's size is written and not checked, which lets GetSurfaceDesc call this on the part it
// has just cleared.
HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    std::memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(DDPIXELFORMAT);
    out->dwFlags = format.flags;
    out->dwRGBBitCount = static_cast<DWORD>(format.bits);
    out->dwRBitMask = format.red;
    out->dwGBitMask = format.green;
    out->dwBBitMask = format.blue;
    out->dwRGBAlphaBitMask = format.alpha;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
    if (HRESULT f = fault(ddraw::Call::GetSurfaceDesc); f != DD_OK)
        return f;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width);
    desc->dwHeight = static_cast<DWORD>(height);
    desc->lPitch = pitch;
    desc->ddsCaps.dwCaps = caps;
    if (backBuffer) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    if (format.flags & DDPF_ZBUFFER) {
        desc->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc->dwZBufferBitDepth = static_cast<DWORD>(format.bits);
    }
    if (caps & DDSCAPS_MIPMAP) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        // Counts from this surface downwards, itself included: a top with three smaller levels
        // gives 4, its second level 3.
        desc->dwMipMapCount = 1;
        for (const Surface* level = mipNext; level; level = level->mipNext)
            ++desc->dwMipMapCount;
    }
    if (hasSourceKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = sourceKey;
    }
    GetPixelFormat(&desc->ddpfPixelFormat);
    return DD_OK;
}

HRESULT Surface::IsLost() {
    return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
    if (HRESULT f = fault(ddraw::Call::Lock); f != DD_OK)
        return f;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (lost)
        return DDERR_SURFACELOST;
    if (locks || dcOut)
        return DDERR_SURFACEBUSY;
    RECT r = rect ? *rect : RECT{0, 0, width, height};
    if (!rect_inside(r, width, height))
        return DDERR_INVALIDRECT;
    processor_access(true);
    GetSurfaceDesc(desc);
    // Set after GetSurfaceDesc, which clears the whole record first.
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's own corner: for (2, 1) in 16 bits that is one pitch plus 4 bytes
    // into the memory.
    desc->lpSurface = row(r.top) + static_cast<size_t>(r.left) * bytes_per_pixel();
    ++locks;
    return DD_OK;
}

// What was drawn through the context is shown now and not while drawing. A handle other than this
// surface's own leaves the context out.
HRESULT Surface::ReleaseDC(HDC handle) {
    if (!dcOut || handle != handle_of(&dc))
        return DDERR_NODC;
    dcOut = false;
    changed();
    return DD_OK;
}

HRESULT Surface::Restore() {
    if (HRESULT f = fault(ddraw::Call::Restore); f != DD_OK)
        return f;
    // While another program has the display, its mode is not the one this surface was made in: the system
    // refuses until the program is active again.
    if (lost && owner && owner->displayGivenUp)
        return DDERR_WRONGMODE;
    // The memory comes back but not what it held: the program draws or loads it again. A complex surface
    // brings back the surfaces it owns (the flip chain's back buffer, the smaller mip levels) with it.
    for (Surface* s = this; s; s = s->mipNext)
        s->regain_memory();
    if (backBuffer)
        backBuffer->regain_memory();
    return DD_OK;
}

void Surface::regain_memory() {
    // A surface that was not lost keeps its picture, so Restore may be called on a chain of which
    // only some parts were lost.
    if (!lost)
        return;
    lost = false;
    processor_access(true);
    std::memset(memory.data(), 0, memory.size());
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER c) {
    attach(clipper, c);
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (flags & DDCKEY_SRCBLT) {
        // A null key takes the source key away; keyed blits from this surface then answer
        // DDERR_NOCOLORKEY.
        if (!key) {
            hasSourceKey = false;
            return DD_OK;
        }
        hasSourceKey = true;
        sourceKey = *key;
        // Without the colour-space flag the key is a single colour, and the high end given by the
        // caller may be anything. Left as it was, 0 to 0xFFFF would make every 16-bit pixel
        // transparent.
        if (!(flags & DDCKEY_COLORSPACE))
            sourceKey.dwColorSpaceHighValue = sourceKey.dwColorSpaceLowValue;
        return DD_OK;
    }
    if (flags & (DDCKEY_DESTBLT | DDCKEY_DESTOVERLAY | DDCKEY_SRCOVERLAY))
        return DD_OK; // accepted and never used by a blit of the game
    return DDERR_INVALIDPARAMS;
}

// On a primary the same pixels change colour with the palette, so it is presented again without a
// blit.
HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE p) {
    if (format.bits != 8)
        return DDERR_NOTPALETTIZED;
    attach(palette, p);
    changed();
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    if (HRESULT f = fault(ddraw::Call::Unlock); f != DD_OK)
        return f;
    if (!locks)
        return DDERR_NOTLOCKED;
    --locks;
    changed();
    return DD_OK;
}

// ---------------------------------------------------------------------------------------------------------

Palette::Palette(DWORD caps_, const PALETTEENTRY* initial) : caps(caps_) {
    // The source must hold the full table: its size is not passed and null is not handled.
    std::memcpy(entries, initial, sizeof entries);
}

HRESULT Palette::GetCaps(LPDWORD out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = caps;
    return DD_OK;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
    // Written as a subtraction so that a huge count cannot wrap: from 200, 56 entries pass and 57
    // are refused, and base 256 allows only a count of 0.
    if (!out || base > 256 || count > 256 - base)
        return DDERR_INVALIDPARAMS;
    std::memcpy(out, entries + base, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY in) {
    if (!in || start > 256 || count > 256 - start)
        return DDERR_INVALIDPARAMS;
    std::memcpy(entries + start, in, count * sizeof(PALETTEENTRY));
    // New colours show at once on a primary that uses this palette.
    std::vector<Surface*> shown;
    // The primaries are gathered first and presented afterwards, so the machine's list is not
    // being walked while present runs.
    for (Surface* s : machine().surfaces)
        if (s->is_primary() && s->palette == this)
            shown.push_back(s);
    for (Surface* s : shown)
        present(s);
    return DD_OK;
}

// ---------------------------------------------------------------------------------------------------------

HRESULT Clipper::GetHWnd(HWND* out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = window;
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD, HWND w) {
    window = w;
    return DD_OK;
}

HRESULT Surface::GetDDInterface(LPVOID* directDraw) {
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    // The pointer handed out carries its own reference, which the caller has to release.
    owner->AddRef();
    *directDraw = static_cast<IDirectDraw*>(owner);
    return DD_OK;
}

// Memory never moves here; the count only has to balance.
HRESULT Surface::PageLock(DWORD) {
    ++pageLocks;
    return DD_OK;
}

HRESULT Surface::PageUnlock(DWORD) {
    // An unlock without a lock before it is refused, which also keeps the count from going below
    // zero.
    if (pageLocks == 0)
        return DDERR_NOTLOCKED;
    --pageLocks;
    return DD_OK;
}

} // namespace shim::dd
