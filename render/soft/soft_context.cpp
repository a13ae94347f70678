#include "render/soft/soft_context.h"

#include <algorithm>
#include <new>

#include "display/ddraw_display.h"
#include "render/soft/coverage.h"
#include "render/soft/raster_tables.h"
#include "render/soft/soft_texture.h"

namespace {

// Handler tables in mode order; a null entry leaves the handler of that mode as it is.
constexpr RasterHandler BaseModeTable[kRasterModes] = {
    FillFlat,       FillGouraud,     FillAffineTextured,    FillPerspectiveTextured,
    FillScreenDoor, FillTranslucent, FillScreenDoorTextured};
constexpr RasterHandler WireframeModeTable[kRasterModes] = {
    DrawWireframe, DrawWireframe, DrawWireframe, DrawWireframe, DrawWireframe, DrawWireframe, DrawWireframe};
constexpr RasterHandler MmxModeOverlay[kRasterModes] = {
    nullptr, nullptr, FillAffineTexturedMmx, FillPerspectiveTexturedMmx, nullptr, nullptr, nullptr};
// Remaps: mode i takes the handler that mode remap[i] has at that moment (-1: unchanged).
constexpr int8_t NoPerspectiveRemap[kRasterModes] = {-1, -1, -1, 2, -1, -1, -1};
constexpr int8_t NoGouraudRemap[kRasterModes] = {-1, 0, -1, -1, -1, -1, -1};

void CopyTable(RasterHandler* handlers, const RasterHandler* table) {
    for (int i = 0; i < kRasterModes; ++i)
        if (table[i] != nullptr)
            handlers[i] = table[i];
}

void ApplyRemap(RasterHandler* handlers, const int8_t* remap) {
    RasterHandler temporary[kRasterModes] = {};
    for (int i = 0; i < kRasterModes; ++i)
        if (remap[i] >= 0)
            temporary[i] = handlers[remap[i]];
    CopyTable(handlers, temporary);
}

uint16_t PackThroughSurface(void* context, uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(static_cast<tDDSurface*>(context)->PackRGB(r, g, b));
}
// Without a back surface the tables take RGB565.
uint16_t PackRgb565(void*, uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void FreeScanlineTable() {
    delete[] g_RasterState.scanlineTable;
    g_RasterState.scanlineTable = nullptr;
}

} // namespace

int32_t RasterModeOfFlags(uint32_t flags) {
    switch (flags & 0x3017) {
    case 0x0000:
        return 0;
    case 0x0001:
    case 0x0005:
        return 2;
    case 0x0003:
    case 0x0007:
        return 3;
    case 0x0004:
        return 5;
    case 0x0010:
    case 0x1000:
        return 1;
    case 0x2000:
    case 0x2004:
        return 4;
    case 0x2001:
    case 0x2003:
    case 0x2005:
    case 0x2007:
        return 6;
    default:
        return 0;
    }
}

void tSoftMaterial::ComputeModes() {
    // Vertex colours already give Gouraud colour: lighting per vertex is dropped.
    if (flags & GFXI_MAT_VERTEX_COLOURS) {
        flags &= ~GFXI_MAT_VERTEX_LIT;
        desc.flags = flags;
    }
    tFrameMaterial::ComputeModes();
    rasterMode = RasterModeOfFlags(flags);
}

void InitRasterTables(tDDraw* display) {
    g_RasterState.display = display;
    tDDSurface* surface = display != nullptr ? display->GetBackSurface() : nullptr;
    if (surface != nullptr)
        BuildRasterTables(PackThroughSurface, surface);
    else
        BuildRasterTables(PackRgb565, nullptr);
}

tSoftRenderContext::tSoftRenderContext(gfxiDevice* dev) : device(dev) {
    // A second context of the library is refused by the frame; it must not touch the raster state that
    // the first one draws with.
    if (GetStatus() != GFXI_STATUS_OK)
        return;
    ownsRaster = true;
    tRenderContext::SetState(0x81190, 1);
    options = 0;
    SetDisplay(g_SoftDisplay);
    InitRasterTables(g_SoftDisplay);
    DisplayChange(GFXI_DISPLAY_RESTORED);
    CopyTable(handlers, BaseModeTable);
}

tSoftRenderContext::~tSoftRenderContext() {
    if (!ownsRaster)
        return;
    DrawPendingPieces();
    CoverageFree();
    FreeScanlineTable();
    g_RasterState.frameBuffer = nullptr;
}

void tSoftRenderContext::BeginView() {
    tRenderContext::BeginView();
    RasterState& rs = g_RasterState;
    if (!ownsRaster)
        return;
    if (rs.scanlineTable == nullptr) {
        const int32_t height = DisplayHeight();
        if (height > 0) {
            rs.scanlineTable =
                new (std::nothrow) int32_t[size_t(height) * (kScanlineTableBytesPerRow / sizeof(int32_t))]();
            scanlineRows = rs.scanlineTable != nullptr ? height : 0;
        }
    }
    rs.width = DisplayWidth();
    rs.height = rs.scanlineTable != nullptr ? scanlineRows : 0;
    tDDSurface* surface = FetchBackSurface();
    if (surface == nullptr)
        return;
    if (GetState() & GFXI_STATE_CLEAR) {
        const uint32_t c = ClearColour();
        surface->FillRectRGB(ViewX0(), ViewY0(), ViewX1(), ViewY1(), int((c >> 16) & 0xFF),
                             int((c >> 8) & 0xFF), int(c & 0xFF));
    }
    // A lost surface gives no pointer: the view then draws nothing.
    rs.frameBuffer = static_cast<uint8_t*>(surface->Lock(0));
    if (rs.frameBuffer != nullptr) {
        lockedSurface = surface;
        rs.pitch = surface->GetPitch();
        // The host may have made its surfaces anew, of another size, since it last told of a display
        // change: the view draws inside the surface it locked, whatever the display and the table say.
        DDSURFACEDESC desc{};
        const bool described = surface->GetSurfaceDesc(&desc) == kDDDone;
        rs.width = described ? std::min(rs.width, int32_t(desc.dwWidth)) : 0;
        rs.height = described ? std::min(rs.height, int32_t(desc.dwHeight)) : 0;
    }
}

void tSoftRenderContext::EndView() {
    // The view's last polygons may have left pieces to draw: they go into the buffer before it is let go.
    if (ownsRaster)
        DrawPendingPieces();
    if (ownsRaster && lockedSurface != nullptr) {
        tDDSurface* surface = FetchBackSurface();
        if (surface != nullptr)
            surface->Unlock();
        lockedSurface = nullptr;
    }
    if (ownsRaster)
        g_RasterState.frameBuffer = nullptr;
    tRenderContext::EndView();
}

void tSoftRenderContext::SetState(gfxiStateFlags bits, int32_t on) {
    tRenderContext::SetState(bits, on);
    if (bits & (GFXI_STATE_PERSPECTIVE | GFXI_STATE_WIREFRAME | GFXI_STATE_GOURAUD))
        SelectRasterHandlers();
}

void tSoftRenderContext::DisplayChange(int32_t) {
    tRenderContext::DisplayChange(GFXI_DISPLAY_RESTORED);
    if (!ownsRaster)
        return;
    DrawPendingPieces();
    RasterState& rs = g_RasterState;
    if (tDDSurface* surface = BackSurface(); surface != nullptr) {
        if (surface->Lock(0) != nullptr) {
            rs.pitch = surface->GetPitch();
            surface->Unlock();
        }
    }
    // Drawing happens only inside a view, which locks again.
    rs.frameBuffer = nullptr;
    FreeScanlineTable();
    scanlineRows = 0;
    rs.height = 0;
}

intptr_t tSoftRenderContext::DriverOption(int32_t id, intptr_t value) {
    switch (id) {
    case GFXI_OPTION_GET_SOFT:
        return intptr_t(options);
    case GFXI_OPTION_SET_SOFT:
        options = uint32_t(value);
        SelectRasterHandlers();
        return 0;
    case GFXI_OPTION_XOR_SOFT:
        options ^= uint32_t(value);
        SelectRasterHandlers();
        return 0;
    default:
        FrameOption(id, value);
        return 0;
    }
}

void tSoftRenderContext::SelectRasterHandlers() {
    CopyTable(handlers, BaseModeTable);
    const gfxiStateFlags state = GetState();
    if (state & GFXI_STATE_WIREFRAME) {
        CopyTable(handlers, WireframeModeTable);
        return;
    }
    if (options & kSoftOptionMmx)
        CopyTable(handlers, MmxModeOverlay);
    if (!(state & GFXI_STATE_PERSPECTIVE))
        ApplyRemap(handlers, NoPerspectiveRemap);
    if (!(state & GFXI_STATE_GOURAUD))
        ApplyRemap(handlers, NoGouraudRemap);
}

int32_t tSoftRenderContext::DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) {
    RasterState& rs = g_RasterState;
    // Outside a view, on a lost surface or without a scanline table nothing can be drawn.
    if (!ownsRaster || rs.frameBuffer == nullptr || rs.scanlineTable == nullptr || material == nullptr ||
        vertices == nullptr || n < 1 || n > kRasterMaxVertices)
        return 0;
    auto* m = static_cast<tFrameMaterial*>(material);
    rs.material = m;
    rs.materialFlags = m->Flags();
    rs.hasTexture = false;
    if (gfxiTexture* texture = m->Texture(); texture != nullptr)
        rs.hasTexture = static_cast<tSoftTexture*>(texture)->DescribeForRaster(rs.texture);
    rs.vertexCount = n;
    for (int32_t i = 0; i < n; ++i)
        rs.vertices[i] = vertices[i];
    rs.vertices[n] = vertices[0];
    int32_t mode = m->RasterMode();
    if (mode < 0 || mode >= kRasterModes)
        mode = 0;
    handlers[mode]();
    return 0;
}
