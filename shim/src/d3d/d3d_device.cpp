// The Direct3D device of the stand-in and the objects it works with: viewports, materials, execute buffers
// and textures. Execute hands the buffer to the interpreter and the reference rasterizer (d3d_raster.cpp)
// with views of the render target, its Z-buffer and the textures that handles name.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

#include "d3d_gl.h"
#include "d3d_internal.h"
#include "d3d_raster.h"
#include "gl/gl_context.h"

namespace shim::d3d {
namespace {

// Handles are indices into a table plus one; 0 names nothing. A slot is emptied when its object goes.
template <class T> class HandleTable {
public:
    // A freed slot is used again before the table grows. With handles 1, 2 and 3 given out and 2
    // removed, the next Add returns 2, so a number kept after its object has gone can come to name
    // a later one.
    DWORD Add(T* object) {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) {
                slots[i] = object;
                return static_cast<DWORD>(i + 1);
            }
        // With no empty slot, the new entry goes last, and the size after the push is its index
        // plus one.
        slots.push_back(object);
        return static_cast<DWORD>(slots.size());
    }
    // Handle 0 is ignored, so a destructor may call this for an object that was never asked for
    // its handle. The slot is emptied and not erased: erasing would shift the later entries and
    // change what their handles name.
    void Remove(DWORD handle) {
        if (handle != 0 && handle <= slots.size())
            slots[handle - 1] = nullptr;
    }
    // Null for 0, for a number past the end and for an emptied slot. No reference is added, so the
    // pointer holds only as long as someone else keeps the object alive.
    T* Find(DWORD handle) const {
        return handle != 0 && handle <= slots.size() ? slots[handle - 1] : nullptr;
    }

private:
    // Plain pointers that own nothing; each object takes itself out in its destructor.
    std::vector<T*> slots;
};

// The reference count of a Direct3D object, counted in the stand-in's live objects.
template <class Derived, class Interface, const GUID& kInterfaceId> class ComObject : public Interface {
public:
    ComObject() { object_made(); }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return DDERR_INVALIDPARAMS;
        *object = nullptr;
        // Only the object's own interface and IUnknown are answered. A success adds a reference
        // that the caller must release.
        if (riid == kInterfaceId || riid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return D3D_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        // The count is copied to a local because the member is gone once the object is deleted,
        // and the result is still needed for the return.
        const ULONG left = --references;
        if (left == 0) {
            // Deleting through Derived runs the full destructor without relying on a virtual one
            // in the interface.
            delete static_cast<Derived*>(this);
            // This touches no member, so it may follow the delete. The live count drops only after
            // the destructor has let go of what the object held.
            object_gone();
        }
        return left;
    }

private:
    // Starts at one: the reference belongs to whoever asked for the object, which is why the
    // creating functions hand out new objects without an AddRef.
    std::atomic<ULONG> references{1};
};

// Interface identifiers the stand-in's own objects answer to; the real ones are never asked for here.
inline constexpr GUID IID_IDirect3DDevice = {
    0x64108800, 0x957D, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
inline constexpr GUID IID_IDirect3DViewport = {
    0x4417C146, 0x33AD, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr GUID IID_IDirect3DMaterial = {
    0x4417C144, 0x33AD, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr GUID IID_IDirect3DExecuteBuffer = {
    0x4417C145, 0x33AD, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

// Declared ahead because the tables below hold pointers to these classes, while the classes' own
// destructors call the tables.
class Device;
class Material;
class Texture;

// Never destroyed: a program that ends with exit() (a fatal box) still releases the textures and materials
// its static objects hold while the exit handlers run, and each takes its handle out of its table.
HandleTable<Material>& materials() {
    static HandleTable<Material>& table = *new HandleTable<Material>();
    return table;
}
HandleTable<Texture>& textures() {
    static HandleTable<Texture>& table = *new HandleTable<Texture>();
    return table;
}

PixelLayout LayoutOf(const dd::Surface* s) {
    PixelLayout layout;
    layout.bits = s->format.bits;
    layout.red = s->format.red;
    layout.green = s->format.green;
    layout.blue = s->format.blue;
    layout.alpha = s->format.alpha;
    // Only an 8-bit surface with a palette attached fills this in; otherwise the layout keeps its
    // default palette value.
    if (s->format.bits == 8 && s->palette)
        layout.palette = s->palette->entries;
    return layout;
}

// ---------------------------------------------------------------------------------------------------------

class Material final : public ComObject<Material, IDirect3DMaterial, IID_IDirect3DMaterial> {
public:
    // Set here so that GetMaterial gives back a structure with a proper size even before the first
    // SetMaterial.
    Material() { data.dwSize = sizeof(D3DMATERIAL); }
    ~Material() { materials().Remove(handle); }

    HRESULT SetMaterial(LPD3DMATERIAL in) override {
        // The size must match exactly, since the whole structure is copied.
        if (!in || in->dwSize != sizeof(D3DMATERIAL))
            return DDERR_INVALIDPARAMS;
        data = *in;
        return D3D_OK;
    }
    HRESULT GetMaterial(LPD3DMATERIAL out) override {
        if (!out || out->dwSize != sizeof(D3DMATERIAL))
            return DDERR_INVALIDPARAMS;
        *out = data;
        return D3D_OK;
    }
    // The handle is made at the first request and stays the same until the material is destroyed.
    // The device is only checked for null: the table is shared by the whole process, so one handle
    // serves every device.
    HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DMATERIALHANDLE out) override {
        if (!device || !out)
            return DDERR_INVALIDPARAMS;
        if (handle == 0)
            handle = materials().Add(this);
        *out = handle;
        return D3D_OK;
    }

    // The diffuse colour as 0x00RRGGBB.
    uint32_t DiffuseRGB() const {
        // Adding 0.5 rounds to nearest, and the clamp comes before the cast because converting an
        // out-of-range float to an integer is undefined. NaN and infinities become 0 for the same
        // reason. A diffuse of 1.0, 0.5, 0.0 gives 255, 128, 0, which packs to 0x00FF8000.
        auto byte = [](float v) {
            return static_cast<uint32_t>(std::isfinite(v) ? std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)
                                                          : 0.0f);
        };
        return (byte(data.diffuse.r) << 16) | (byte(data.diffuse.g) << 8) | byte(data.diffuse.b);
    }

private:
    D3DMATERIAL data{};
    DWORD handle = 0;
};

// ---------------------------------------------------------------------------------------------------------

class Viewport final : public ComObject<Viewport, IDirect3DViewport, IID_IDirect3DViewport> {
public:
    Viewport() { data.dwSize = sizeof(D3DVIEWPORT); }

    HRESULT GetViewport(LPD3DVIEWPORT out) override {
        if (!out || out->dwSize != sizeof(D3DVIEWPORT))
            return DDERR_INVALIDPARAMS;
        *out = data;
        return D3D_OK;
    }
    HRESULT SetViewport(LPD3DVIEWPORT in) override {
        if (!in || in->dwSize != sizeof(D3DVIEWPORT))
            return DDERR_INVALIDPARAMS;
        data = *in;
        return D3D_OK;
    }
    HRESULT SetBackground(D3DMATERIALHANDLE material) override {
        // Zero takes the background away; another value must name a live material at this moment.
        // The handle is stored and not the pointer, so no reference is held and Clear looks it up
        // afresh.
        if (material != 0 && !materials().Find(material))
            return DDERR_INVALIDPARAMS;
        background = material;
        return D3D_OK;
    }
    HRESULT GetBackground(LPD3DMATERIALHANDLE material, BOOL* valid) override {
        if (!material || !valid)
            return DDERR_INVALIDPARAMS;
        *material = background;
        *valid = background != 0;
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) override;

    // The viewport's rectangle on the render target.
    ClipRect Rect() const {
        // The sum is made in 64 bits so it cannot wrap, then capped at 1048576 so it fits an int.
        // With an origin of 0xFFFFFFFF and an extent of 2, a 32-bit sum would be 1; here both
        // edges come out as 1048576 and the rectangle is empty.
        auto edge = [](DWORD origin, DWORD extent) {
            return static_cast<int>(std::min<uint64_t>(uint64_t(origin) + extent, 1u << 20));
        };
        return ClipRect{static_cast<int>(std::min<DWORD>(data.dwX, 1u << 20)),
                        static_cast<int>(std::min<DWORD>(data.dwY, 1u << 20)), edge(data.dwX, data.dwWidth),
                        edge(data.dwY, data.dwHeight)};
    }

    // Not a counted reference. The device clears it when the viewport is deleted from it or when
    // the device itself goes, so it does not dangle.
    Device* device = nullptr; // set while the viewport is added to a device

private:
    D3DVIEWPORT data{};
    D3DMATERIALHANDLE background = 0;
};

// ---------------------------------------------------------------------------------------------------------

class ExecuteBuffer final
    : public ComObject<ExecuteBuffer, IDirect3DExecuteBuffer, IID_IDirect3DExecuteBuffer> {
public:
    // The storage is zero-filled and sized once. Nothing here resizes it, so the address Lock
    // gives out stays good for the buffer's whole life.
    explicit ExecuteBuffer(DWORD size) : bytes(size, 0) { execute.dwSize = sizeof(D3DEXECUTEDATA); }

    HRESULT Lock(LPD3DEXECUTEBUFFERDESC desc) override {
        if (!desc || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC))
            return DDERR_INVALIDPARAMS;
        // Locks do not nest: a second Lock fails until Unlock, and Execute refuses the buffer in
        // between.
        if (locked)
            return D3DERR_EXECUTE_LOCKED;
        locked = true;
        // The two flags mark the fields filled in below as valid; flags the caller had already set
        // are kept.
        desc->dwFlags |= D3DDEB_BUFSIZE | D3DDEB_LPDATA;
        desc->dwBufferSize = static_cast<DWORD>(bytes.size());
        desc->lpData = bytes.data();
        return D3D_OK;
    }
    HRESULT Unlock() override {
        if (!locked)
            return D3DERR_EXECUTE_NOT_LOCKED;
        locked = false;
        return D3D_OK;
    }
    // Accepted whether or not the buffer is locked. The record is kept as given and goes with the
    // bytes and their size to whichever drawer Execute picks.
    HRESULT SetExecuteData(LPD3DEXECUTEDATA data) override {
        if (!data || data->dwSize != sizeof(D3DEXECUTEDATA))
            return DDERR_INVALIDPARAMS;
        execute = *data;
        return D3D_OK;
    }
    HRESULT GetExecuteData(LPD3DEXECUTEDATA data) override {
        if (!data || data->dwSize != sizeof(D3DEXECUTEDATA))
            return DDERR_INVALIDPARAMS;
        *data = execute;
        return D3D_OK;
    }

    std::vector<BYTE> bytes;
    D3DEXECUTEDATA execute{};
    bool locked = false;
};

// ---------------------------------------------------------------------------------------------------------

class Texture final : public ComObject<Texture, IDirect3DTexture, IID_IDirect3DTexture> {
public:
    // The counted reference keeps the pixels alive for as long as the texture can be looked up by
    // its handle.
    explicit Texture(dd::Surface* s) : surface(s) { surface->AddRef(); }
    ~Texture() {
        // The handle goes first, so no lookup can reach this texture once its surface has been
        // released.
        textures().Remove(handle);
        surface->Release();
    }

    HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DTEXTUREHANDLE out) override {
        // The injected fault is asked for before the arguments are checked, so each call is
        // counted and a set fault wins over an invalid parameter.
        if (HRESULT f = fault(Call::TextureGetHandle); f != D3D_OK)
            return f;
        if (!device || !out)
            return DDERR_INVALIDPARAMS;
        if (handle == 0)
            handle = textures().Add(this);
        *out = handle;
        return D3D_OK;
    }
    HRESULT Load(LPDIRECT3DTEXTURE source) override;
    // The texture keeps no copy of its own beside the surface, so there is nothing to drop.
    HRESULT Unload() override { return D3D_OK; }

    // What the rasterizer reads; null while the surface is lost.
    const TextureView* View() {
        if (surface->lost)
            return nullptr;
        // Filled again at every lookup, because the memory, palette and colour key belong to the
        // surface and can change between draws. The result points into this object: the next call
        // overwrites it, and it ends with the texture.
        view.pixels = surface->memory.data();
        view.pitch = surface->pitch;
        view.width = surface->width;
        view.height = surface->height;
        view.layout = LayoutOf(surface);
        view.keyed = surface->hasSourceKey;
        view.keyLow = surface->sourceKey.dwColorSpaceLowValue;
        view.keyHigh = surface->sourceKey.dwColorSpaceHighValue;
        return &view;
    }

    dd::Surface* surface;

private:
    DWORD handle = 0;
    TextureView view;
};

HRESULT Texture::Load(LPDIRECT3DTEXTURE source) {
    if (HRESULT f = fault(Call::TextureLoad); f != D3D_OK)
        return f;
    // The cast assumes that the interface is one of the textures made here. A null pointer stays
    // null through it, so the check can follow.
    auto* from = static_cast<Texture*>(source);
    if (!from)
        return DDERR_INVALIDPARAMS;
    dd::Surface* src = from->surface;
    dd::Surface* dst = surface;
    if (src->lost || dst->lost)
        return DDERR_SURFACELOST;
    // Both surfaces are asked for processor access before their rows are touched: false for the
    // one that is read, true for the one that is written.
    src->processor_access(false);
    dst->processor_access(true);
    // Every level of the source's chain into the same level of this one; the chains must match.
    for (dd::Surface *s = src, *d = dst; s || d; s = s->mipNext, d = d->mipNext) {
        // This pass only compares, so a mismatch is found before a single pixel has been copied.
        // The loop runs until both chains end: a source of 64, 32 and 16 against a destination of
        // 64 and 32 meets a null level at the third step and fails.
        if (!s || !d || s->width != d->width || s->height != d->height || s->format.bits != d->format.bits)
            return D3DERR_TEXTURE_LOAD_FAILED;
    }
    for (dd::Surface *s = src, *d = dst; s && d; s = s->mipNext, d = d->mipNext) {
        // Only the visible part of a row is copied, row by row, since the two surfaces may have
        // different pitches.
        const size_t rowBytes = static_cast<size_t>(s->width) * s->bytes_per_pixel();
        for (int y = 0; y < s->height; ++y)
            std::memcpy(d->row(y), s->row(y), rowBytes);
    }
    // The entries are copied into the destination's own palette object, so any other surface using
    // that palette sees them too. A palette shared by both is left out, as memcpy must not be
    // given overlapping memory.
    if (src->palette && dst->palette && src->palette != dst->palette)
        std::memcpy(dst->palette->entries, src->palette->entries, sizeof dst->palette->entries);
    return D3D_OK;
}

// Given to the software rasterizer as its lookup; the unused argument is the context, for which
// Execute passes null. An unknown handle and a lost surface both come back as null.
const TextureView* LookUpTexture(DWORD handle, void*) {
    Texture* t = textures().Find(handle);
    return t ? t->View() : nullptr;
}

// The lookup handed to the card's drawing. Unlike LookUpTexture it returns the surface even when
// it is lost.
dd::Surface* TextureSurface(DWORD handle) {
    Texture* t = textures().Find(handle);
    return t ? t->surface : nullptr;
}

// ---------------------------------------------------------------------------------------------------------

// The formats the reference rasterizer reads textures in, listed as a driver lists them: the palettised
// one (where the device offers it), then 16-bit RGB without and with alpha.
std::vector<DDSURFACEDESC> TextureFormats(bool palettised) {
    struct Format {
        DWORD flags;
        DWORD bits, r, g, b, a;
    };
    // After the 8-bit entry, whose masks are zero because its colours come from a palette, the
    // masks give 5-5-5, 5-6-5, 1-5-5-5 and 4-4-4-4 bits. The order here is the order the callback
    // sees.
    static constexpr Format kFormats[] = {
        {DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0},
        {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
        {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    };
    std::vector<DDSURFACEDESC> list;
    for (const Format& f : kFormats) {
        // Without palettised textures the program is offered four formats instead of five.
        if ((f.flags & DDPF_PALETTEINDEXED8) && !palettised)
            continue;
        DDSURFACEDESC d{};
        d.dwSize = sizeof(DDSURFACEDESC);
        // Only the caps and the pixel format are marked valid: these entries describe a format,
        // not a surface with a size.
        d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = f.flags;
        d.ddpfPixelFormat.dwRGBBitCount = f.bits;
        d.ddpfPixelFormat.dwRBitMask = f.r;
        d.ddpfPixelFormat.dwGBitMask = f.g;
        d.ddpfPixelFormat.dwBBitMask = f.b;
        d.ddpfPixelFormat.dwRGBAlphaBitMask = f.a;
        list.push_back(d);
    }
    return list;
}

// Ties one render target to the drawing done on it. It holds references on the target and on each
// added viewport, and draws through gl when that is set or through the reference rasterizer
// otherwise.
class Device final : public ComObject<Device, IDirect3DDevice, IID_IDirect3DDevice> {
public:
    // The entry is copied, because the list it comes from is a local of create_device and is gone
    // once that returns.
    Device(dd::Surface* target_, const DeviceEntry& entry_) : target(target_), entry(entry_) {
        target->AddRef();
        // A hardware device draws on the graphics card where there is one; the reference rasterizer stands
        // in for it elsewhere (tests that make a machine with a 3D board of its own).
        if (entry.is_hardware() && hardware_on_card())
            gl = GlDrawing::make(target, TextureSurface);
    }
    ~Device() {
        // A viewport the program still holds outlives the device. With its pointer cleared it can
        // be added to another device, and until then its Clear fails with an invalid parameter
        // instead of reaching a deleted device.
        for (Viewport* v : viewports) {
            v->device = nullptr;
            v->Release();
        }
        // The drawing object was made for the target, so it goes while the target is still held.
        // Left to the member's own destruction, it would go after the Release below.
        gl.reset();
        target->Release();
    }

    HRESULT CreateExecuteBuffer(LPD3DEXECUTEBUFFERDESC desc, LPDIRECT3DEXECUTEBUFFER* out,
                                IUnknown* outer) override {
        if (HRESULT f = fault(Call::CreateExecuteBuffer); f != D3D_OK)
            return f;
        if (!desc || !out || outer || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC) ||
            !(desc->dwFlags & D3DDEB_BUFSIZE) || desc->dwBufferSize == 0)
            return DDERR_INVALIDPARAMS;
        // A request above the limit is a creation failure, while a missing or zero size is an
        // invalid parameter.
        const DWORD most = MaxBufferSize();
        if (desc->dwBufferSize > most)
            return D3DERR_EXECUTE_CREATE_FAILED;
        *out = new ExecuteBuffer(desc->dwBufferSize);
        return D3D_OK;
    }

    HRESULT Execute(LPDIRECT3DEXECUTEBUFFER buffer, LPDIRECT3DVIEWPORT viewport, DWORD flags) override;

    HRESULT AddViewport(LPDIRECT3DVIEWPORT viewport) override {
        auto* v = static_cast<Viewport*>(viewport);
        // A viewport belongs to one device at a time, so adding it twice, even to the same device,
        // is refused.
        if (!v || v->device)
            return DDERR_INVALIDPARAMS;
        // The list keeps its own reference, so the program may release its pointer while the
        // viewport is still in use here.
        v->AddRef();
        v->device = this;
        viewports.push_back(v);
        return D3D_OK;
    }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT viewport) override {
        auto* v = static_cast<Viewport*>(viewport);
        auto it = std::find(viewports.begin(), viewports.end(), v);
        if (!v || it == viewports.end())
            return DDERR_INVALIDPARAMS;
        // Release comes last because it may delete the viewport, and its device pointer has to be
        // cleared before that.
        viewports.erase(it);
        v->device = nullptr;
        v->Release();
        return D3D_OK;
    }

    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) override {
        if (HRESULT f = fault(Call::EnumTextureFormats); f != D3D_OK)
            return f;
        if (!callback)
            return DDERR_INVALIDPARAMS;
        // The list is built anew for each enumeration, so what a callback writes into an entry
        // does not reach the next one.
        for (DDSURFACEDESC& d : TextureFormats(entry.palettisedTextures))
            if (callback(&d, context) == D3DENUMRET_CANCEL)
                break;
        return D3D_OK;
    }

    HRESULT CreateMatrix(LPD3DMATRIXHANDLE out) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        // Handles work as in HandleTable: the first deleted slot is used again, and a number is
        // its index plus one. Here the slots hold the matrices themselves.
        for (size_t i = 0; i < matrices.size(); ++i)
            if (!matrices[i]) {
                matrices[i] = identity;
                *out = static_cast<DWORD>(i + 1);
                return D3D_OK;
            }
        matrices.emplace_back(identity);
        *out = static_cast<DWORD>(matrices.size());
        return D3D_OK;
    }
    HRESULT SetMatrix(D3DMATRIXHANDLE handle, const LPD3DMATRIX matrix) override {
        // Null for handle 0, for a number never given out and for a deleted matrix; all of them
        // fail with the same error as a null matrix pointer.
        std::optional<D3DMATRIX>* slot = Matrix(handle);
        if (!slot || !matrix)
            return D3DERR_MATRIX_SETDATA_FAILED;
        *slot = *matrix;
        return D3D_OK;
    }
    HRESULT GetMatrix(D3DMATRIXHANDLE handle, LPD3DMATRIX matrix) override {
        std::optional<D3DMATRIX>* slot = Matrix(handle);
        if (!slot || !matrix)
            return D3DERR_MATRIX_GETDATA_FAILED;
        *matrix = **slot;
        return D3D_OK;
    }
    HRESULT DeleteMatrix(D3DMATRIXHANDLE handle) override {
        std::optional<D3DMATRIX>* slot = Matrix(handle);
        if (!slot)
            return D3DERR_MATRIX_DESTROY_FAILED;
        // The slot is emptied and not erased, so the handles of the other matrices keep their
        // meaning.
        slot->reset();
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (HRESULT f = fault(Call::BeginScene); f != D3D_OK)
            return f;
        if (target->lost)
            return DDERR_SURFACELOST;
        inScene = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        inScene = false;
        target->changed();
        return D3D_OK;
    }
    // Each call makes a new interface object with a count of its own, so two calls give different
    // pointers and each must be released.
    HRESULT GetDirect3D(IDirect3D** out) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new_direct3d(target->owner);
        return D3D_OK;
    }

    // Whether the target is lost is not looked at here: Execute and Clear check that before they
    // ask for a view.
    TargetView View() const {
        TargetView v;
        v.pixels = target->memory.data();
        v.pitch = target->pitch;
        v.width = target->width;
        v.height = target->height;
        v.layout = LayoutOf(target);
        // The Z-buffer is used only if it is not lost, has 16 or 32 bits and matches the target's
        // size exactly. A 320 by 240 buffer on a 640 by 480 target is passed over, and the depth
        // fields keep their defaults.
        if (dd::Surface* z = target->zbuffer; z && !z->lost &&
                                              (z->format.bits == 16 || z->format.bits == 32) &&
                                              z->width == target->width && z->height == target->height) {
            v.depth = z->memory.data();
            v.depthPitch = z->pitch;
            v.depthBits = z->format.bits;
        }
        return v;
    }

    // Whether the card draws. Once its context is lost the reference rasterizer draws instead, on the
    // pixels the processor last had: what the card held since is gone with it.
    bool OnCard() {
        // Making the context current is also what readies it for the drawing that follows. A
        // failure without a lost context leaves gl in place and still answers true.
        if (gl && !gl::make_current() && gl::lost()) {
            // This goes one way: gl is made only in the constructor, so the reference rasterizer
            // draws for the rest of the device's life.
            gl.reset();
            target->holder.reset();
        }
        return gl != nullptr;
    }

    dd::Surface* target;
    std::unique_ptr<GlDrawing> gl; // null: the reference rasterizer draws

private:
    // The built-in descriptions leave the maximum at zero, which gives 1048576 bytes here. A
    // device list set from outside can name a smaller or larger limit.
    DWORD MaxBufferSize() const {
        const D3DDEVICEDESC& d = entry.is_hardware() ? entry.hardware : entry.emulation;
        return d.dwMaxBufferSize != 0 ? d.dwMaxBufferSize : 1u << 20;
    }
    // The pointer leads into the vector, so it must not be kept across a CreateMatrix, which may
    // move the elements.
    std::optional<D3DMATRIX>* Matrix(D3DMATRIXHANDLE handle) {
        if (handle == 0 || handle > matrices.size() || !matrices[handle - 1])
            return nullptr;
        return &matrices[handle - 1];
    }

    DeviceEntry entry;
    std::vector<Viewport*> viewports;
    std::vector<std::optional<D3DMATRIX>> matrices;
    // One state for the device's whole life, handed to either drawer at each Execute, so a switch
    // from the card to the rasterizer goes on with the same object.
    ExecuteState state;
    bool inScene = false;
};

HRESULT Device::Execute(LPDIRECT3DEXECUTEBUFFER buffer, LPDIRECT3DVIEWPORT viewport, DWORD) {
    if (HRESULT f = fault(Call::Execute); f != D3D_OK)
        return f;
    auto* b = static_cast<ExecuteBuffer*>(buffer);
    auto* v = static_cast<Viewport*>(viewport);
    // The viewport must have been added to this very device; one that is free or belongs to
    // another device is refused.
    if (!b || !v || v->device != this)
        return DDERR_INVALIDPARAMS;
    // While it is locked, the program may still be writing through the pointer it got from Lock.
    if (b->locked)
        return D3DERR_EXECUTE_LOCKED;
    if (target->lost)
        return DDERR_SURFACELOST;
    // The trace runs after the checks and before any drawing, so it sees only buffers that are
    // about to be drawn, whichever drawer takes them.
    void* traceContext = nullptr;
    if (ExecuteTrace trace = execute_trace(&traceContext))
        trace(b->bytes.data(), static_cast<DWORD>(b->bytes.size()), b->execute, traceContext);
    if (OnCard())
        return gl->Execute(b->bytes.data(), b->bytes.size(), b->execute, state, v->Rect());
    // Asked for before the view takes its pointers, since the rasterizer writes straight into the
    // target's memory.
    target->processor_access(true);
    const TargetView view = View();
    return RunExecuteBuffer(b->bytes.data(), b->bytes.size(), b->execute, state, view, v->Rect(),
                            LookUpTexture, nullptr);
}

HRESULT Viewport::Clear(DWORD count, LPD3DRECT rects, DWORD flags) {
    // The target is reached through the device, so a viewport that has not been added to one has
    // nothing to clear.
    if (!device)
        return DDERR_INVALIDPARAMS;
    if (count > 0 && !rects)
        return DDERR_INVALIDPARAMS;
    if (device->target->lost)
        return DDERR_SURFACELOST;
    // The handle is looked up at each clear, so a colour changed since SetBackground counts. With
    // no background, or one whose material has been destroyed, the colour is black.
    const Material* m = materials().Find(background);
    const uint32_t rgb = m ? m->DiffuseRGB() : 0;
    const bool colour = (flags & D3DCLEAR_TARGET) != 0, depth = (flags & D3DCLEAR_ZBUFFER) != 0;
    const bool onCard = device->OnCard();
    // Only the software path touches the target's memory; on the card the clear goes through gl.
    if (!onCard)
        device->target->processor_access(true);
    // Every rectangle is cleared, a batch at a time: however many the caller names, no copy of them all.
    constexpr DWORD kBatch = 1024;
    std::vector<ClipRect> list;
    // Room is made for one batch at most, so a huge count does not cause a huge allocation.
    list.reserve(std::min(count, kBatch));
    // 2500 rectangles go in batches of 1024, 1024 and 452. The step is cut to what is left, so
    // first lands exactly on count and cannot wrap near the top of a DWORD; the inner test
    // subtracts for the same reason. A count of zero clears nothing and succeeds.
    for (DWORD first = 0; first < count; first += std::min(kBatch, count - first)) {
        list.clear();
        for (DWORD i = first; i < count && i - first < kBatch; ++i)
            list.push_back(ClipRect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
        if (onCard)
            device->gl->Clear(list.data(), static_cast<int>(list.size()), colour, rgb, depth);
        else
            ClearTarget(device->View(), list.data(), static_cast<int>(list.size()), colour, rgb, depth);
    }
    return D3D_OK;
}

} // namespace

IDirect3DMaterial* new_material() {
    return new Material();
}

IDirect3DViewport* new_viewport() {
    return new Viewport();
}

HRESULT create_device(dd::Surface* target, REFIID riid, void** out) {
    const std::vector<DeviceEntry> list = devices_for(target->owner);
    // The interface asked for is itself the device's GUID, so the device is chosen by comparing it
    // with the enumerated entries.
    auto it = std::find_if(list.begin(), list.end(), [&](const DeviceEntry& e) { return e.guid == riid; });
    if (it == list.end())
        return E_NOINTERFACE;
    // Asked only once a device has matched: queries for unrelated interfaces are not counted as
    // device creation and use up no injected fault.
    if (HRESULT f = fault(Call::CreateDevice); f != D3D_OK)
        return f;
    // A device draws only into a surface made for it, in a depth it renders; a hardware device only into
    // video memory.
    if (!(target->caps & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDCAPS;
    // The side that does not apply is an empty description in the built-in devices, with no depths
    // at all, so the choice has to follow the device's kind.
    const D3DDEVICEDESC& desc = it->is_hardware() ? it->hardware : it->emulation;
    const DWORD depthBit = target->format.bits == 16   ? DDBD_16
                           : target->format.bits == 8  ? DDBD_8
                           : target->format.bits == 24 ? DDBD_24
                                                       : DDBD_32;
    // The reference hardware device renders 16 bits only, so an 8-bit target is refused here,
    // while the RGB emulation device accepts it.
    if (!(desc.dwDeviceRenderBitDepth & depthBit))
        return DDERR_INVALIDPIXELFORMAT;
    if (it->is_hardware() && !(target->caps & DDSCAPS_VIDEOMEMORY))
        return DDERR_INVALIDCAPS;
    *out = static_cast<IDirect3DDevice*>(new Device(target, *it));
    return D3D_OK;
}

HRESULT create_texture(dd::Surface* surface, void** out) {
    // A surface not made as a texture answers as if it did not know the interface. One that was
    // gets a new Texture at each query, with its own count and its own handle, over the same
    // pixels.
    if (!(surface->caps & DDSCAPS_TEXTURE))
        return E_NOINTERFACE;
    *out = static_cast<IDirect3DTexture*>(new Texture(surface));
    return D3D_OK;
}

} // namespace shim::d3d
