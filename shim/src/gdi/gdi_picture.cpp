// GDI pictures: bitmap resources loaded as pictures, memory contexts, blits with the three raster operations
// the installer uses, rectangle fills and the system colours. A blit into a window's own context lands in a
// picture the size of its client area, which is shown in the window at once.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "gdi/bmp_file.h"
#include "user/dialog_internal.h"
#include "user/user_internal.h"

namespace shim_resource {

const Entry* find(Kind kind, LPCSTR name) {
    const bool byId = reinterpret_cast<uintptr_t>(name) < 0x10000;
    for (const Entry* e = list_head(); e; e = e->next) {
        if (e->kind != kind)
            continue;
        const bool entryById = reinterpret_cast<uintptr_t>(e->name) < 0x10000;
        if (byId ? (entryById && e->name == name) : (!entryById && shim::same_name(e->name, name)))
            return e;
    }
    return nullptr;
}

} // namespace shim_resource

namespace shim::dlg {
namespace {

struct Bitmap {
    Picture picture;
    int selected = 0; // memory contexts holding it
};

struct MemoryContext : DeviceContext {
    Bitmap* bitmap = nullptr;
};

struct Brush {
    COLORREF colour;
};

std::recursive_mutex s_gdi_lock;
std::set<Bitmap*> g_bitmaps;
std::set<MemoryContext*> g_memory_contexts;
std::map<HWND, Picture> g_window_pictures;

constexpr int kSysColourCount = 31;

COLORREF sys_colour(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_3DHILIGHT:
        return RGB(255, 255, 255);
    case COLOR_3DSHADOW:
        return RGB(128, 128, 128);
    case COLOR_3DLIGHT:
        return RGB(223, 223, 223);
    default: // the menu, the 3D face and the rest of the classic scheme's greys
        // Shown dialogs are filled by the toolkit's theme: a picture's face-grey ground or a control erased
        // with the face would stand out from the dialog around it in the classic grey.
        if (const std::optional<uint32_t> face = front::face_colour())
            return RGB(*face >> 16 & 0xFF, *face >> 8 & 0xFF, *face & 0xFF);
        return RGB(192, 192, 192);
    }
}

Brush* sys_brushes() {
    static Brush table[kSysColourCount];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kSysColourCount; ++i)
            table[i] = Brush{sys_colour(i)};
    });
    return table;
}

uint32_t pixel_of(COLORREF c) {
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 |
           GetBValue(c);
}

// Where a context draws: a picture, and the window to show it in when it is a window's own.
struct Target {
    Picture* picture = nullptr;
    HWND window = nullptr;
};

Target target_of(HDC dc) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    DeviceContext* c = context_of(dc);
    if (!c)
        return {};
    if (auto* m = static_cast<MemoryContext*>(c); g_memory_contexts.count(m))
        return {m->bitmap ? &m->bitmap->picture : nullptr, nullptr};
    if (Control* control = control_of(c->window)) {
        if (c == &control->dc) {
            const int w = std::max<int>(1, control->rect.right - control->rect.left);
            const int h = std::max<int>(1, control->rect.bottom - control->rect.top);
            if (!control->canvas || control->canvas->width != w || control->canvas->height != h)
                control->canvas = std::make_shared<Picture>(w, h, pixel_of(sys_colour(COLOR_3DFACE)));
            return {control->canvas.get(), nullptr};
        }
    }
    if (c->window) {
        RECT client{};
        if (!GetClientRect(c->window, &client))
            return {};
        Picture& p = g_window_pictures[c->window];
        if (p.width != client.right || p.height != client.bottom)
            p = Picture(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
        return {&p, c->window};
    }
    return {};
}

// A control's picture changed: its dialog shows it; a window's: it is shown in the window now.
void drawn(HDC dc, const Target& t) {
    if (Control* control = control_of(context_of(dc)->window); control && !t.window) {
        changed(*control);
        return;
    }
    if (!t.window || is_headless())
        return;
    SDL_Renderer* r = sdl_renderer_for(t.window);
    if (!r)
        return;
    SDL_Texture* texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             t.picture->width, t.picture->height);
    if (!texture)
        return;
    SDL_UpdateTexture(texture, nullptr, t.picture->pixels.data(), t.picture->width * 4);
    SDL_RenderCopy(r, texture, nullptr, nullptr);
    SDL_RenderPresent(r);
    SDL_DestroyTexture(texture);
}

uint32_t combine(uint32_t destination, uint32_t source, DWORD rop) {
    switch (rop) {
    case SRCPAINT:
        return destination | source;
    case SRCAND:
        return destination & source;
    default:
        return source;
    }
}

} // namespace

Picture* picture_of(HBITMAP bitmap) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto* b = reinterpret_cast<Bitmap*>(bitmap);
    return g_bitmaps.count(b) ? &b->picture : nullptr;
}

std::optional<COLORREF> brush_colour(HBRUSH brush) {
    Brush* table = sys_brushes();
    auto* b = reinterpret_cast<Brush*>(brush);
    if (b >= table && b < table + kSysColourCount)
        return b->colour;
    return stock_brush_color(brush);
}

namespace {

// A bitmap resource as its loading flags make it. Resources never change: each is decoded once, and every
// load after that copies the pixels (an animation loads its frames again for every step it draws).
std::map<std::pair<const shim_resource::Entry*, UINT>, Picture> g_decoded;

std::optional<Picture> decode_bitmap(const shim_resource::Entry* e, UINT flags) {
    std::optional<Picture> decoded = decode_bmp(e->data, e->size);
    if (!decoded)
        return std::nullopt;
    Picture& picture = *decoded;
    const uint32_t first = picture.pixels.empty() ? 0 : picture.pixels[0];
    for (uint32_t& p : picture.pixels) {
        if ((flags & LR_LOADTRANSPARENT) && p == first) {
            p = pixel_of(sys_colour((flags & LR_LOADMAP3DCOLORS) ? COLOR_3DFACE : COLOR_WINDOW));
            continue;
        }
        if (flags & LR_LOADMAP3DCOLORS) {
            if (p == 0x808080)
                p = pixel_of(sys_colour(COLOR_3DSHADOW));
            else if (p == 0xC0C0C0)
                p = pixel_of(sys_colour(COLOR_3DFACE));
            else if (p == 0xDFDFDF)
                p = pixel_of(sys_colour(COLOR_3DLIGHT));
        }
    }
    return decoded;
}

} // namespace

HBITMAP load_bitmap(LPCSTR name, UINT flags) {
    const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Bitmap, name);
    if (!e)
        return nullptr;
    const std::pair<const shim_resource::Entry*, UINT> key{e,
                                                           flags & (LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS)};
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto found = g_decoded.find(key);
    if (found == g_decoded.end()) {
        std::optional<Picture> decoded = decode_bitmap(e, flags);
        if (!decoded)
            return nullptr;
        found = g_decoded.emplace(key, std::move(*decoded)).first;
    }
    auto* b = new Bitmap;
    b->picture = found->second;
    g_bitmaps.insert(b);
    return reinterpret_cast<HBITMAP>(b);
}

} // namespace shim::dlg

using namespace shim;
using namespace shim::dlg;

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
    if (type != IMAGE_BITMAP)
        return nullptr;
    return load_bitmap(name, flags);
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    Picture* p = picture_of(static_cast<HBITMAP>(object));
    if (!p || !out || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    auto* bm = static_cast<BITMAP*>(out);
    *bm = BITMAP{0, p->width, p->height, p->width * 4, 1, 32, p->pixels.data()};
    return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto* b = static_cast<Bitmap*>(object);
    if (!g_bitmaps.count(b) || b->selected)
        return FALSE;
    g_bitmaps.erase(b);
    delete b;
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto* m = new MemoryContext;
    g_memory_contexts.insert(m);
    return handle_of(m);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto* m = static_cast<MemoryContext*>(context_of(dc));
    if (!g_memory_contexts.erase(m))
        return FALSE;
    if (m->bitmap)
        m->bitmap->selected--;
    delete m;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    auto* m = static_cast<MemoryContext*>(context_of(dc));
    auto* b = static_cast<Bitmap*>(object);
    if (!g_memory_contexts.count(m) || !g_bitmaps.count(b))
        return nullptr;
    Bitmap* previous = m->bitmap;
    if (previous)
        previous->selected--;
    m->bitmap = b;
    b->selected++;
    return previous;
}

BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int sx, int sy, int scx, int scy,
                DWORD rop) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    const Target to = target_of(dc);
    const Target from = target_of(source);
    if (!to.picture || !from.picture || cx <= 0 || cy <= 0 || scx <= 0 || scy <= 0)
        return FALSE;
    Picture& d = *to.picture;
    const Picture& s = *from.picture;
    if (cx == scx && cy == scy && &d != &s) {
        // Unscaled between two pictures, as nearly every blit is: the rectangle is cut to both once and
        // copied row by row.
        const int i0 = std::max({0, -x, -sx});
        const int i1 = std::min({cx, d.width - x, s.width - sx});
        const int j0 = std::max({0, -y, -sy});
        const int j1 = std::min({cy, d.height - y, s.height - sy});
        for (int j = j0; j < j1 && i0 < i1; ++j) {
            const uint32_t* from_row = s.pixels.data() + static_cast<size_t>(sy + j) * s.width + (sx + i0);
            uint32_t* to_row = d.Row(y + j) + (x + i0);
            if (rop == SRCPAINT || rop == SRCAND)
                for (int i = 0; i < i1 - i0; ++i)
                    to_row[i] = combine(to_row[i], from_row[i], rop);
            else
                std::copy(from_row, from_row + (i1 - i0), to_row);
        }
        drawn(dc, to);
        return TRUE;
    }
    // Scaled, as a title stretched over a whole window: the source column of each destination column is
    // worked out once for all the rows. Both run one way, so the columns that land inside both pictures are
    // one run.
    std::vector<int> columns;
    int first = 0; // the destination column of columns[0]
    const int64_t columnsEnd = std::min<int64_t>(cx, int64_t{d.width} - x);
    for (int64_t i = std::max<int64_t>(0, -int64_t{x}); i < columnsEnd; ++i) {
        const int64_t fx = sx + i * scx / cx;
        if (fx < 0 || fx >= s.width)
            continue;
        if (columns.empty())
            first = static_cast<int>(x + i);
        columns.push_back(static_cast<int>(fx));
    }
    const int64_t rowsEnd = std::min<int64_t>(cy, int64_t{d.height} - y);
    for (int64_t j = std::max<int64_t>(0, -int64_t{y}); j < rowsEnd && !columns.empty(); ++j) {
        const int64_t fy = sy + j * scy / cy;
        if (fy < 0 || fy >= s.height)
            continue;
        uint32_t* to_row = d.Row(static_cast<int>(y + j)) + first;
        const uint32_t* from_row = s.pixels.data() + static_cast<size_t>(fy) * s.width;
        if (rop == SRCPAINT || rop == SRCAND)
            for (size_t k = 0; k < columns.size(); ++k)
                to_row[k] = combine(to_row[k], from_row[columns[k]], rop);
        else
            for (size_t k = 0; k < columns.size(); ++k)
                to_row[k] = from_row[columns[k]];
    }
    drawn(dc, to);
    return TRUE;
}

BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dc, x, y, cx, cy, source, sx, sy, cx, cy, rop);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::lock_guard<std::recursive_mutex> guard(s_gdi_lock);
    const std::optional<COLORREF> colour = brush_colour(brush);
    const Target to = target_of(dc);
    if (!rect || !colour || !to.picture)
        return 0;
    Picture& d = *to.picture;
    for (int y = std::max<LONG>(0, rect->top); y < std::min<LONG>(d.height, rect->bottom); ++y)
        for (int x = std::max<LONG>(0, rect->left); x < std::min<LONG>(d.width, rect->right); ++x)
            d.Row(y)[x] = pixel_of(*colour);
    drawn(dc, to);
    return 1;
}

DWORD GetSysColor(int index) {
    return sys_colour(index);
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColourCount)
        return nullptr;
    return reinterpret_cast<HBRUSH>(&sys_brushes()[index]);
}
