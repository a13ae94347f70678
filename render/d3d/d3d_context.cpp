// d3draster's render context: start-up, build, shutdown and rebuild of the Direct3D objects, frames and
// views, render states and driver options. The batching of primitives is in d3d_batch.cpp.
#include "render/d3d/d3d_context.h"

#include <cstring>
#include <new>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_errors.h"
#include "render/d3d/d3d_texture.h"
#include "render/d3d/execute_buffer.h"
#include "shim/winbase.h"

namespace {

// SetDepthCompare's index to Direct3D's comparison.
constexpr uint32_t kDepthCompareTable[8] = {D3DCMP_NEVER,     D3DCMP_ALWAYS,  D3DCMP_LESS,
                                            D3DCMP_LESSEQUAL, D3DCMP_GREATER, D3DCMP_GREATEREQUAL,
                                            D3DCMP_EQUAL,     D3DCMP_NOTEQUAL};

// State bits that only the frame reads.
bool FrameOnlyState(gfxiStateFlags bits) {
    // The whole argument is compared, not single bits: 0x2 and 0x80 are each found here, but 0x82
    // is not, and a combined call goes on to mark its bits dirty.
    switch (bits) {
    case 0x2:
    case 0x80:
    case 0x100:
    case 0x10000:
    case 0x20000:
    case 0x40000:
    case 0x100000:
    case 0x800000:
    case 0x1000000:
    case 0x2000000:
        return true;
    default:
        return false;
    }
}

// The hardware start state has the bits 0x0810 on beyond those of the software one; the remaining
// bits agree.
constexpr gfxiStateFlags kHardwareStartState = 0x3CD0;
constexpr gfxiStateFlags kSoftwareStartState = 0x34C0;
// This and the next are upper limits: InitD3D lowers them when the device reports a smaller
// maximum that is not zero.
constexpr uint32_t kLargestBuffer = 32768;
constexpr int32_t kLargestVertexLimit = 512;
// Instruction bytes a batch buffer keeps beside its vertices: the vertex processing, the exit, and for each
// vertex (a triangle per vertex at worst) its triangle and its share of texture and blend switches.
constexpr uint32_t kFixedInstructionBytes = sizeof(D3DINSTRUCTION) * 2 + sizeof(D3DPROCESSVERTICES);
constexpr uint32_t kInstructionBytesPerVertex = 16;

HRESULT EnumerateFormat(LPDDSURFACEDESC format, LPVOID context) {
    // The context pointer is the holder that BuildD3D passes to EnumTextureFormats. The
    // description is copied, since it belongs to the enumeration and need not outlive the call.
    auto* holder = static_cast<tD3DDeviceHolder*>(context);
    if (!format || holder->formatCount >= kMaxTextureFormats)
        return D3DENUMRET_CANCEL;
    holder->formats[holder->formatCount++] = *format;
    // Filling the last slot ends the enumeration at once, so a further format cannot run past the
    // table.
    return holder->formatCount < kMaxTextureFormats ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Takes the pointer by reference and clears it, so a second release of the same member does
// nothing. Shutdown depends on this, because Release and the destructor both run it.
template <class T> void ReleaseInterface(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

tD3DRenderContext::tD3DRenderContext() {
    // Every primitive goes on in the order the frame was given it; Direct3D culls nothing itself.
    SetGivenOrder(true);
}

tD3DRenderContext::~tD3DRenderContext() {
    // After Release this finds only null pointers; it does the work when the object is destroyed
    // in another way.
    ShutdownD3D();
    ReleaseInterface(directDraw2);
}

int32_t tD3DRenderContext::Release() {
    if (--m_refCount >= 1)
        return m_refCount;
    // The shared record must forget this context before it is deleted, or it would keep a pointer
    // to freed memory.
    if (g_D3D.cachedContext == this) {
        g_D3D.cachedContext = nullptr;
        g_D3D.contextHandedOut = false;
    }
    ShutdownD3D();
    ReleaseInterface(directDraw2);
    // The Direct3D object goes after ShutdownD3D has released the viewport and the background
    // material made from it.
    ReleaseInterface(g_D3D.direct3d);
    delete this;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up, build and shutdown.

int32_t tD3DRenderContext::InitD3D(tDDraw* d) {
    sentState = GetState();
    // Nothing has reached a device yet, so the first frame must send all state groups.
    dirtyMask = kD3DStateAllDirty;
    SetDisplay(d);
    IDirectDraw* dd = d ? d->GetDirectDraw() : nullptr;
    // A second start would otherwise lose the interface held from the first.
    ReleaseInterface(directDraw2);
    if (!dd || dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&directDraw2)) != DD_OK) {
        directDraw2 = nullptr;
        return 0;
    }
    g_D3D.hardwareWanted = d->GetUseHardware();
    g_D3D.rgbAllowed = 1;
    EnumerateD3DDevices(d);
    // The index is out of range when the enumeration found no usable device. Start-up still goes
    // on with empty capabilities, and BuildD3D reports the failure.
    const bool chosen = g_D3D.chosen >= 0 && g_D3D.chosen < g_D3D.deviceCount;
    caps = chosen ? SummariseCaps(g_D3D.devices[g_D3D.chosen]) : D3DCapsSummary{};

    // The frame's own SetState is called by name: the override in this class would mark bits dirty
    // and might try to send them before there is a device. All bits are cleared first, so the
    // start state is exact.
    tRenderContext::SetState(~0u, 0);
    tRenderContext::SetState(caps.hardware ? kHardwareStartState : kSoftwareStartState, 1);

    // The sizes follow the display's hardware flag, not the kind of device chosen.
    bufferSize = kLargestBuffer;
    vertexLimit = kLargestVertexLimit;
    if (chosen) {
        const D3DDeviceRecord& r = g_D3D.devices[g_D3D.chosen];
        const D3DDEVICEDESC& desc = d->GetUseHardware() ? r.hardware : r.software;
        // A reported 0 counts as no limit here and keeps the default; the same holds for the
        // vertex count below.
        if (desc.dwMaxBufferSize != 0 && desc.dwMaxBufferSize < kLargestBuffer)
            bufferSize = desc.dwMaxBufferSize;
        if (desc.dwMaxVertexCount != 0 && desc.dwMaxVertexCount < uint32_t(kLargestVertexLimit))
            vertexLimit = int32_t(desc.dwMaxVertexCount);
    }
    // A small buffer holds fewer vertices: they must leave room for the instructions that draw them.
    const uint32_t fits =
        bufferSize > kFixedInstructionBytes
            ? (bufferSize - kFixedInstructionBytes) / (sizeof(D3DTLVERTEX) + kInstructionBytesPerVertex)
            : 0;
    // A vertex costs 48 bytes, 32 for itself and 16 for instructions, beside 24 fixed bytes. A
    // buffer of 32768 bytes has room for 682, so 512 stands; one of 16384 bytes gives 16360 / 48 =
    // 340, and the limit drops to that. A buffer smaller than the fixed part gives 0, and
    // DrawPrimitive then refuses everything.
    if (uint32_t(vertexLimit) > fits)
        vertexLimit = int32_t(fits);

    if (!BuildD3D())
        return 0;
    ready = 1;
    return 1;
}

int32_t tD3DRenderContext::BuildD3D() {
    // Expects a context that has been shut down: the pointers below are overwritten without being
    // released. A build that returns 0 leaves what it has made so far in the members, and
    // ShutdownD3D can take down such a partial build.
    tDDraw* d = GetDisplay();
    if (!d)
        return 0;
    renderTarget = d->GetBackSurface();
    // Remembered so that DisplayChange can tell when the display has replaced the surface the
    // device was made on.
    generation = d->GetSurfaceGeneration();
    if (!renderTarget || !renderTarget->GetSurface())
        return 0;
    // The depth buffer has to be attached to the target before the device is created from it. It
    // is optional: if it cannot be made, the build goes on without one.
    if (d->GetUserFlag() != 0)
        CreateZBuffer();

    holder = new (std::nothrow) tD3DDeviceHolder();
    if (!holder)
        return 0;
    // Without a chosen device there is nothing to create: the fatal path, with the reason the enumeration
    // met, or a generic one when it met none.
    if (g_D3D.chosen < 0 || g_D3D.chosen >= g_D3D.deviceCount) {
        CheckD3D(g_D3D.lastResult != D3D_OK ? g_D3D.lastResult : DDERR_GENERIC,
                 "Direct3D device creation failed");
        return 0;
    }
    const GUID& guid = g_D3D.devices[g_D3D.chosen].guid;
    // The device is an interface of the back surface itself, asked for by the chosen device's
    // GUID. It is tied to that surface, which is why a new surface needs a new build.
    HRESULT r = renderTarget->GetSurface()->QueryInterface(guid, reinterpret_cast<void**>(&holder->device));
    if (!CheckD3D(r, "Direct3D device creation failed") || !holder->device) {
        holder->device = nullptr;
        return 0;
    }
    // Fills the holder's format table through EnumerateFormat; ChooseTextureFormats then picks
    // from it, so the order of the two matters.
    r = holder->device->EnumTextureFormats(EnumerateFormat, holder);
    if (!CheckD3D(r, "EnumTextureFormats failed"))
        return 0;
    if (!ChooseTextureFormats(*holder))
        return 0;

    // States have a buffer of their own, apart from the ring, so sending them does not overwrite a
    // batch.
    stateBuffer = new (std::nothrow) tExecuteBuffer(holder->device, kD3DStateBufferSize);
    if (!stateBuffer || !stateBuffer->Valid())
        return 0;
    for (D3DMATRIXHANDLE& handle : matrixHandles)
        holder->device->CreateMatrix(&handle);
    // The viewport must exist before the background material, which is installed in it without a
    // further check.
    MakeViewport();
    if (!viewport)
        return 0;
    MakeBackgroundMaterial();

    ringCount = kD3DRingCount;
    ringIndex = 0;
    for (tExecuteBuffer*& b : ring) {
        b = new (std::nothrow) tExecuteBuffer(holder->device, bufferSize);
        if (!b || !b->Valid())
            return 0;
        // Puts the instructions behind room for vertexLimit vertices, so the two can grow side by
        // side in one buffer: 512 vertices of 32 bytes place the instruction area at byte 16384.
        b->SeparateOffsets(uint32_t(vertexLimit) * sizeof(D3DTLVERTEX));
    }
    // Not locked yet: drawing has to wait for BeginView. NextExecuteBuffer advances the index
    // before it picks a buffer, so the first batch goes to the one after this when the ring has
    // more than one.
    current = ring[0];

    for (int i = 0; i < 3; ++i) {
        matrices[i] = Identity();
        holder->device->SetMatrix(matrixHandles[i], &matrices[i]);
    }
    vertexCount = openTriangles = batchTriangles = 0;
    openOffset = 0;
    // A new device knows none of the states sent to an earlier one, so the next frame sends them
    // again.
    dirtyMask = kD3DStateAllDirty;
    return 1;
}

void tD3DRenderContext::CreateZBuffer() {
    // Leaves zbuffer null whenever a step fails, and the caller does not treat that as an error.
    // The size is taken from the target, since a depth buffer must match the surface it is
    // attached to.
    if (!caps.depthTest || !renderTarget)
        return;
    DDSURFACEDESC back{};
    back.dwSize = sizeof(DDSURFACEDESC);
    renderTarget->GetSurfaceDesc(&back);
    DDSURFACEDESC z{};
    z.dwSize = sizeof(DDSURFACEDESC);
    z.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
    z.dwHeight = back.dwHeight;
    z.dwWidth = back.dwWidth;
    z.dwZBufferBitDepth = caps.zBufferDepth;
    // A hardware device needs its depth buffer in video memory, and a software device in system
    // memory.
    z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (caps.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    IDirectDraw* dd = GetDisplay()->GetDirectDraw();
    if (!dd || dd->CreateSurface(&z, &zbuffer, nullptr) != DD_OK) {
        zbuffer = nullptr;
        return;
    }
    // Once attached, the surface is also held here, for RecoverSurfaces to restore and ShutdownD3D
    // to release.
    if (renderTarget->GetSurface()->AddAttachedSurface(zbuffer) != DD_OK)
        ReleaseInterface(zbuffer);
}

void tD3DRenderContext::MakeViewport() {
    // A viewport left from before is taken off the device before it is released.
    if (viewport) {
        holder->device->DeleteViewport(viewport);
        ReleaseInterface(viewport);
    }
    if (!g_D3D.direct3d)
        return;
    const HRESULT r = g_D3D.direct3d->CreateViewport(&viewport, nullptr);
    if (!CheckD3D(r, "CreateViewport failed") || !viewport) {
        viewport = nullptr;
        return;
    }
    // Must come before SetViewport, which fails for a viewport that belongs to no device.
    holder->device->AddViewport(viewport);
    const int32_t w = GetDisplay()->GetWidth(), h = GetDisplay()->GetHeight();
    D3DVIEWPORT data{};
    data.dwSize = sizeof(D3DVIEWPORT);
    data.dwX = 0;
    data.dwY = 0;
    data.dwWidth = DWORD(w);
    data.dwHeight = DWORD(h);
    // Half the display in each direction, as Direct3D measures the view from its centre: 640 by
    // 480 gives scales of 320 and 240.
    data.dvScaleX = float(w) / 2.0f;
    data.dvScaleY = float(h) / 2.0f;
    data.dvMaxX = 1.0f;
    data.dvMaxY = 1.0f;
    data.dvMinZ = 0.0f;
    data.dvMaxZ = 1.0f;
    viewport->SetViewport(&data);
}

void tD3DRenderContext::MakeBackgroundMaterial() {
    const HRESULT r = g_D3D.direct3d->CreateMaterial(&background, nullptr);
    if (!CheckD3D(r, "Create material failed") || !background) {
        background = nullptr;
        return;
    }
    // The material's colour is set before its handle goes to the viewport. ClearColour is read
    // again in each build, so a colour chosen while there was no device is not lost.
    SetBackgroundColour(ClearColour());
    D3DMATERIALHANDLE handle = 0;
    // The handle is valid for this device alone, so a rebuild has to ask for another.
    background->GetHandle(holder->device, &handle);
    viewport->SetBackground(handle);
}

void tD3DRenderContext::SetBackgroundColour(uint32_t colour) {
    if (!background)
        return;
    D3DMATERIAL m{};
    m.dwSize = sizeof(D3DMATERIAL);
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is ignored.
    // 0x00FF8000 becomes 1.0, 128 / 255 or about 0.5, and 0.0.
    const float r = float((colour >> 16) & 0xFF) / 255.0f;
    const float g = float((colour >> 8) & 0xFF) / 255.0f;
    const float b = float(colour & 0xFF) / 255.0f;
    m.diffuse = D3DCOLORVALUE{r, g, b, 1.0f};
    m.ambient = m.diffuse;
    m.dwRampSize = 2;
    background->SetMaterial(&m);
}

void tD3DRenderContext::ShutdownD3D() {
    // Takes the build down in reverse: the buffers, material, viewport, depth buffer and matrices
    // go before the device they were made with. Members never built are null or 0 and are passed
    // over, so this can run twice or after a failed build. The DirectDraw and Direct3D interfaces
    // stay for the next build.
    delete stateBuffer;
    stateBuffer = nullptr;
    for (tExecuteBuffer*& b : ring) {
        delete b;
        b = nullptr;
    }
    ringCount = ringIndex = 0;
    // Points into the ring and owns nothing. With null here DrawPrimitive and FlushExecuteBuffer
    // return at once.
    current = nullptr;
    viewOpen = false;
    ReleaseInterface(background);
    ReleaseInterface(viewport);
    ReleaseInterface(zbuffer);
    if (holder) {
        if (holder->device) {
            for (D3DMATRIXHANDLE handle : matrixHandles)
                if (handle != 0)
                    holder->device->DeleteMatrix(handle);
            holder->device->Release();
        }
        delete holder;
        holder = nullptr;
    }
    // A build may fail before it creates matrices; handles kept from the old device would then be
    // deleted on the wrong one.
    for (D3DMATRIXHANDLE& handle : matrixHandles)
        handle = 0;
    // Borrowed from the display, so it is dropped without a release.
    renderTarget = nullptr;
}

void tD3DRenderContext::DisplayChange(int32_t phase) {
    tRenderContext::DisplayChange(phase);
    tDDraw* d = GetDisplay();
    switch (phase) {
    // Between the two phases ready stays 0 and BeginFrame skips its frames, so nothing draws to
    // surfaces that are being replaced.
    case GFXI_DISPLAY_BEFORE_CHANGE:
        ready = 0;
        sceneFlag = 0;
        ShutdownD3D();
        break;
    case GFXI_DISPLAY_AFTER_CHANGE:
        // Repeated for the case where the first phase did not come: building over live objects
        // would leak them.
        ShutdownD3D();
        // A build that failed leaves nothing to draw with: the device stays not ready.
        ready = BuildD3D();
        break;
    default:
        // In other phases the surface generation decides: an equal number means the device still
        // stands on the current back surface and nothing is rebuilt.
        if (d && d->GetSurfaceGeneration() != generation) {
            ready = 0;
            ShutdownD3D();
            ready = BuildD3D();
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Frames and views.

[[gnu::noinline]] IDirectDrawSurface* PrimaryDirectDrawSurface(tDDraw* display) {
    // Without a display or a primary surface the result is null, which both callers here and in
    // the flush test for.
    tDDSurface* primary = display ? display->GetPrimarySurface() : nullptr;
    return primary ? primary->GetSurface() : nullptr;
}

void tD3DRenderContext::RestorePrimary() {
    if (IDirectDrawSurface* s = PrimaryDirectDrawSurface(GetDisplay()))
        s->Restore();
}

int32_t tD3DRenderContext::RecoverSurfaces(HRESULT result) {
    OutputDebugStringA("GFXI (D3D rasterize): Attempting recovery...\n");
    // A lost surface is the one failure that restoring can cure. For other results 0 tells
    // BeginFrame to skip the frame.
    if (result != DDERR_SURFACELOST)
        return 0;
    if (zbuffer)
        zbuffer->Restore();
    RestorePrimary();
    // Says that a retry is worth making, not that the surfaces came back: the results of Restore
    // are not looked at, and BeginFrame's second BeginScene decides.
    return 1;
}

void tD3DRenderContext::BeginFrame() {
    ++framesBegun;
    // Counted even when the frame is then skipped, because EndFrame takes one off in either case.
    ++frameDepth;
    sceneFlag = 1;
    if (!ready || !holder || !holder->device) {
        sceneFlag = 0;
        return;
    }
    HRESULT r = holder->device->BeginScene();
    if (r != D3D_OK) {
        // One recovery and one more try; if that fails too, the scene flag stays 0 and the frame's
        // views and primitives are refused.
        sceneFlag = RecoverSurfaces(r);
        if (sceneFlag)
            sceneFlag = holder->device->BeginScene() == D3D_OK ? 1 : 0;
    }
    // A skipped frame leaves the dirty mask untouched, so the states wait for the next frame that
    // does open.
    if (sceneFlag && dirtyMask != 0)
        EmitRenderStates();
}

void tD3DRenderContext::EndFrame() {
    --frameDepth;
    if (sceneFlag && holder && holder->device)
        holder->device->EndScene();
}

void tD3DRenderContext::BeginView() {
    if (!sceneFlag)
        return;
    tRenderContext::BeginView();
    DWORD flags = 0;
    if (GetState() & GFXI_STATE_CLEAR)
        flags |= D3DCLEAR_TARGET;
    if (caps.depthTest && (GetState() & GFXI_STATE_ZBUFFER))
        flags |= D3DCLEAR_ZBUFFER;
    if (flags && viewport) {
        // The view's last column and row are inclusive, while a D3DRECT ends one past them: a view
        // from 0 to 639 becomes 0 to 640.
        D3DRECT rect{ViewX0(), ViewY0(), ViewX1() + 1, ViewY1() + 1};
        viewport->Clear(1, &rect, flags);
    }
    // Locks and starts the next ring buffer; until this has run, DrawPrimitive finds nothing it
    // can write to.
    NextExecuteBuffer();
    viewOpen = true;
}

void tD3DRenderContext::EndView() {
    if (!sceneFlag)
        return;
    tRenderContext::EndView();
    // Executes what the view has gathered since its last flush, or just unlocks the buffer when
    // there are no triangles.
    FlushExecuteBuffer();
    viewOpen = false;
}

// ---------------------------------------------------------------------------------------------------------
// Render states.

void tD3DRenderContext::SendStatesNow() {
    // Outside a frame, in a nested one or in a skipped one nothing is sent. The bits stay in the
    // dirty mask, and the next BeginFrame that opens a scene sends them.
    if (frameDepth != 1 || !sceneFlag || !ready)
        return;
    if (viewOpen) {
        // The primitives gathered so far were given under the old states, so they are executed
        // before the new ones are sent; later primitives then need a buffer of their own.
        FlushExecuteBuffer();
        EmitRenderStates();
        NextExecuteBuffer();
    } else {
        EmitRenderStates();
    }
}

void tD3DRenderContext::SetState(gfxiStateFlags bits, int32_t on) {
    // Depth sorting is always back to front here.
    if (bits == GFXI_STATE_FRONT_TO_BACK)
        return;
    tRenderContext::SetState(bits, on);
    if (FrameOnlyState(bits))
        return;
    // A call that changes nothing marks nothing. When something did change, all bits of the
    // argument are marked, including those that already had the wanted value.
    if (GetState() != sentState) {
        sentState = GetState();
        dirtyMask |= bits;
    }
    // Tests the whole mask and not just this call's bits. States that were waiting for the next
    // frame go out too, since EmitRenderStates handles the full mask.
    if (dirtyMask & kD3DImmediateStates)
        SendStatesNow();
}

void tD3DRenderContext::SetDepthCompare(int32_t index) {
    // An index outside the table is ignored and the comparison set before stays.
    if (index < 0 || index >= 8)
        return;
    depthCompare = kDepthCompareTable[index];
    // With the depth buffer off the value is just stored; switching that state on later marks its
    // bit dirty and sends the value then.
    if (GetState() & GFXI_STATE_ZBUFFER) {
        dirtyMask |= GFXI_STATE_ZBUFFER;
        SendStatesNow();
    }
}

void tD3DRenderContext::SetDepthWrite(int32_t on) {
    depthWrite = on;
    if (GetState() & GFXI_STATE_ZBUFFER) {
        dirtyMask |= GFXI_STATE_ZBUFFER;
        SendStatesNow();
    }
}

void tD3DRenderContext::EmitRenderStates() {
    const uint32_t dirty = dirtyMask;
    dirtyMask = 0;
    if (!stateBuffer || !stateBuffer->Lock())
        return;
    const gfxiStateFlags s = GetState();
    tExecuteBuffer& b = *stateBuffer;
    b.Rewind();
    // Written with a count of 0, as the number of states is not known until the dirty groups below
    // have been gone through; it is filled in at the end.
    b.PutInstruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 0);
    uint16_t count = 0;
    auto put = [&](uint32_t type, uint32_t value) {
        b.PutState(type, value);
        ++count;
    };
    // These states have no bit of their own, so they are sent when the mask is the full one, as it
    // is after a build.
    if (dirty == kD3DStateAllDirty) {
        put(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
        put(D3DRENDERSTATE_BLENDENABLE, 0);
        // The batches switch blending only when a primitive's translucency differs from what they sent
        // last; after this the device blends nothing, whatever a batch of an earlier build left on.
        blendState = 0;
        put(D3DRENDERSTATE_SPECULARENABLE, 0);
        put(D3DRENDERSTATE_SUBPIXEL, 1);
        put(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    }
    if (dirty & GFXI_STATE_ZBUFFER) {
        if (s & GFXI_STATE_ZBUFFER) {
            put(D3DRENDERSTATE_ZENABLE, 1);
            put(D3DRENDERSTATE_ZWRITEENABLE, uint32_t(depthWrite));
            put(D3DRENDERSTATE_ZFUNC, depthCompare);
        } else {
            put(D3DRENDERSTATE_ZENABLE, 0);
            put(D3DRENDERSTATE_ZWRITEENABLE, 0);
        }
    }
    if (dirty & GFXI_STATE_PERSPECTIVE)
        put(D3DRENDERSTATE_TEXTUREPERSPECTIVE, (s & GFXI_STATE_PERSPECTIVE) ? 1 : 0);
    if (dirty & GFXI_STATE_DITHER)
        put(D3DRENDERSTATE_DITHERENABLE, (s & GFXI_STATE_DITHER) ? 1 : 0);
    if (dirty & GFXI_STATE_GOURAUD)
        put(D3DRENDERSTATE_SHADEMODE,
            (s & GFXI_STATE_GOURAUD) && caps.gouraud ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    if (dirty & (GFXI_STATE_SOLID | GFXI_STATE_WIREFRAME | GFXI_STATE_POINTS)) {
        // Wireframe wins over points, and points over solid. With none of the three bits on, the
        // fill is solid.
        const uint32_t fill = (s & GFXI_STATE_WIREFRAME) ? D3DFILL_WIREFRAME
                              : (s & GFXI_STATE_POINTS)  ? D3DFILL_POINT
                                                         : D3DFILL_SOLID;
        put(D3DRENDERSTATE_FILLMODE, fill);
    }
    if (dirty & GFXI_STATE_FILTER) {
        const bool mip = (s & GFXI_STATE_MIPMAP) != 0;
        uint32_t filter;
        // A mip filter needs both the state bit and the device's support; otherwise the plain
        // filter of the same kind is used, so filtering with mip-mapping but without mipLinear
        // gives D3DFILTER_LINEAR.
        if (s & GFXI_STATE_FILTER)
            filter = mip && caps.mipLinear ? D3DFILTER_MIPLINEAR : D3DFILTER_LINEAR;
        else
            filter = mip && caps.mipNearest ? D3DFILTER_MIPNEAREST : D3DFILTER_NEAREST;
        put(D3DRENDERSTATE_TEXTUREMAG, filter);
        put(D3DRENDERSTATE_TEXTUREMIN, filter);
    }
    if ((dirty & GFXI_STATE_ALPHA_BLEND) &&
        (caps.alphaBlend || caps.stippledAlphaOnly || caps.bothSourceAlpha)) {
        if (s & GFXI_STATE_ALPHA_BLEND) {
            if (caps.stippledAlphaOnly)
                put(D3DRENDERSTATE_STIPPLEDALPHA, 1);
            // D3DBLEND_BOTHSRCALPHA as the source also sets the destination factor, so none is
            // sent for it.
            if (caps.bothSourceAlpha) {
                put(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
            } else {
                put(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
                put(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            }
        } else {
            if (caps.stippledAlphaOnly)
                put(D3DRENDERSTATE_STIPPLEDALPHA, 0);
            // One times the source plus zero times the destination: the new pixel replaces the
            // old.
            put(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            put(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
        }
    }
    // Reached when the dirty bits lead to no state, for example alpha blending on a device with
    // none of the three abilities. The buffer must still be unlocked.
    if (count == 0) {
        b.Unlock();
        return;
    }
    // Goes back to the first instruction to put in the count and then returns to the end, so that
    // the exit follows the last state instead of overwriting the first. This buffer holds no
    // vertices, so its instructions start at 0.
    const uint32_t end = b.InstructionOffset();
    b.SetInstructionOffset(0);
    b.SetCount(count);
    b.SetInstructionOffset(end);
    b.PutExit();
    const uint32_t length = b.InstructionOffset();
    b.Unlock();
    b.SetExecuteData(0, 0, 0, length);
    // The buffer has to be unlocked by now, as a locked one cannot be executed. A failure here is
    // only shown; the surfaces are not restored.
    const HRESULT r = holder->device->Execute(b.Buffer(), viewport, D3DEXECUTE_UNCLIPPED);
    if (r != D3D_OK)
        ShowD3DError(r);
}

void tD3DRenderContext::SetClearColour(uint32_t colour) {
    tRenderContext::SetClearColour(colour);
    SetBackgroundColour(colour);
}

intptr_t tD3DRenderContext::DriverOption(int32_t id, intptr_t value) {
    switch (id) {
    case GFXI_OPTION_KEEP_SYSTEM_COPY:
        // The value carries a gfxiTexture pointer, so it is turned back into that type first and
        // then cast down to this driver's texture. Null is ignored.
        if (auto* texture = static_cast<tD3DTexture*>(reinterpret_cast<gfxiTexture*>(value)))
            texture->KeepSystemCopy();
        return 0;
    case GFXI_OPTION_FREE_SYSTEM_COPY:
        if (auto* texture = static_cast<tD3DTexture*>(reinterpret_cast<gfxiTexture*>(value)))
            texture->FreeSystemCopy();
        return 0;
    case GFXI_OPTION_FREE_TEXTURE_MEMORY: {
        if (!directDraw2)
            return 0;
        DDSCAPS textureCaps{DDSCAPS_TEXTURE};
        // Start at 0 so that a query that fails without writing them reports no memory.
        DWORD total = 0, available = 0;
        directDraw2->GetAvailableVidMem(&textureCaps, &total, &available);
        return intptr_t(available);
    }
    default:
        // Options this driver does not know go to the frame, whose answer is returned.
        return FrameOption(id, value);
    }
}
