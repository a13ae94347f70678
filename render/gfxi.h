// The render-driver interface: the one header that the host programs and both driver libraries include.
//
// A driver library exports one function, gfxiCreate; everything else crosses as calls through the virtual
// functions of reference-counted driver objects. The order in which the virtual functions are declared
// below is the slot order that the host and the drivers agree on: a function moved here breaks every
// deliverable built against the old order. Implementations may only add virtual functions after the last
// one of their interface.
//
// Slot 0 of every object is its destructor (the Linux ABI gives it two table entries, but all sides are
// built from this header by one compiler, so the order is all that matters). No exception and no
// standard-library type crosses this boundary. Everything here is header-only: a host links nothing of the
// driver side.
#pragma once

#include <cstddef>
#include <cstdint>

class tDDraw;     // the host's display object
class tDDSurface; // the host's surfaces

class gfxiObject;
class gfxiMain;
class gfxiDevice;
class gfxiRenderContext;
class gfxiTexture;
class gfxiGeometry;
class gfxiMat;
class gfxiLight;
class gfxiPalette;

// ---------------------------------------------------------------------------------------------------------
// Status codes (gfxiObject::GetStatus). Anything other than GFXI_STATUS_OK means the object must not be used.

constexpr int32_t GFXI_STATUS_OK = 1;
constexpr int32_t GFXI_STATUS_TEXTURE_SIZE = 2;  // a texture side is not a power of two
constexpr int32_t GFXI_STATUS_WRONG_VERSION = 4; // the main object was initialised with another version

constexpr int32_t GFXI_INTERFACE_VERSION = 6; // the version the host passes to gfxiMain::Init

// ---------------------------------------------------------------------------------------------------------
// gfxiInfo: the driver's description, one static record per library.

constexpr uint32_t GFXI_KIND_SOFTWARE = 1;
constexpr uint32_t GFXI_KIND_DIRECT3D = 3;

constexpr uint32_t GFXI_CAP_VIDEO_MEMORY = 0x1; // the host should make its surfaces in video memory
constexpr uint32_t GFXI_CAP_HARDWARE = 0x4;     // the driver draws through a hardware device

struct gfxiInfo {
    uint32_t majorVersion; // 6
    uint32_t minorVersion; // 2
    uint32_t kind;         // GFXI_KIND_*
    uint32_t caps;         // GFXI_CAP_*
    uint32_t stateFlags;   // the gfxiStateFlags bits the driver honours
    uint32_t reserved5;
    uint32_t reserved6;
    uint32_t reserved7;
};
static_assert(sizeof(gfxiInfo) == 32);

// ---------------------------------------------------------------------------------------------------------
// gfxiTextureDesc: what a texture exposes through GetDesc. The texture owns the record.

constexpr uint32_t GFXI_TEXDESC_PALETTISED = 0x2;

constexpr uint32_t GFXI_TEXFORMAT_NONE = 0;
constexpr uint32_t GFXI_TEXFORMAT_RGB565 = 1;
constexpr uint32_t GFXI_TEXFORMAT_RGB555 = 2;
constexpr uint32_t GFXI_TEXFORMAT_PAL8 = 7;

struct gfxiTextureDesc {
    uint32_t flags;  // GFXI_TEXDESC_*
    uint32_t format; // GFXI_TEXFORMAT_*
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel; // 16 or 8
    uint32_t pitch;        // bytes per row: width times bytes per pixel
    uint32_t loaded;
};
static_assert(sizeof(gfxiTextureDesc) == 28);

// ---------------------------------------------------------------------------------------------------------
// gfxiStateFlags: the render context's state word (GetState / SetState).

using gfxiStateFlags = uint32_t;

constexpr gfxiStateFlags GFXI_STATE_ZBUFFER = 0x1;       // depth buffer; the frame then does not sort
constexpr gfxiStateFlags GFXI_STATE_DEPTH_SORT = 0x2;    // primitives of a batch go through the depth sort
constexpr gfxiStateFlags GFXI_STATE_FRONT_TO_BACK = 0x8; // sort nearest first
constexpr gfxiStateFlags GFXI_STATE_PERSPECTIVE = 0x10;  // perspective-correct texturing
constexpr gfxiStateFlags GFXI_STATE_FILTER = 0x20;       // texture filtering
constexpr gfxiStateFlags GFXI_STATE_DITHER = 0x800;
constexpr gfxiStateFlags GFXI_STATE_CLEAR = 0x1000; // clear the viewport at BeginView
constexpr gfxiStateFlags GFXI_STATE_SOLID = 0x2000;
constexpr gfxiStateFlags GFXI_STATE_WIREFRAME = 0x4000;
constexpr gfxiStateFlags GFXI_STATE_POINTS = 0x8000;
constexpr gfxiStateFlags GFXI_STATE_NO_DRAW = 0x20000;    // DrawGeometry and DrawTransformed draw nothing
constexpr gfxiStateFlags GFXI_STATE_NO_EXECUTE = 0x40000; // d3draster: execute buffers are not executed
constexpr gfxiStateFlags GFXI_STATE_GOURAUD = 0x80000;
constexpr gfxiStateFlags GFXI_STATE_FOG = 0x100000; // kept; no driver draws fog
constexpr gfxiStateFlags GFXI_STATE_MIPMAP = 0x200000;
constexpr gfxiStateFlags GFXI_STATE_ALPHA_BLEND = 0x400000;
constexpr gfxiStateFlags GFXI_STATE_CAMERA_FROM_MATRIX = 0x800000; // derive the eye from each matrix
constexpr gfxiStateFlags GFXI_STATE_SPHERE_CULL = 0x1000000;       // bounding-sphere culling of geometries

// ---------------------------------------------------------------------------------------------------------
// gfxiVertex: the screen vertex handed to the drivers, laid out as a DirectX 3 transformed-and-lit vertex.

struct gfxiVertex {
    float x;           // screen x in pixels
    float y;           // screen y in pixels, growing downwards
    float z;           // view depth / far: 0 to 1 inside the frustum
    float rhw;         // 1 / view depth
    uint32_t colour;   // 0xAARRGGBB (bytes b, g, r, a in memory)
    uint32_t specular; // carried unchanged
    float u;
    float v;
};
static_assert(sizeof(gfxiVertex) == 32);
static_assert(offsetof(gfxiVertex, colour) == 16 && offsetof(gfxiVertex, u) == 24);

// gfxiStats: word 0 counts BeginView calls; the rest stay 0.
struct gfxiStats {
    uint32_t beginViews;
    uint32_t reserved[20];
};
static_assert(sizeof(gfxiStats) == 84);

// The view-sphere record of GetViewSphere: the view-space centre of the last geometry tested for culling.
struct gfxiViewSphere {
    uint32_t unused;
    float x, y, z;
};

// Records read by the single-primitive slots. Colours are 0xAARRGGBB words.
struct gfxiTriangle {
    float position[3][3];
    uint32_t colour[3];
    float uv[3][2];
};
static_assert(sizeof(gfxiTriangle) == 72);

struct gfxiQuad {
    float position[4][3];
    uint32_t colour[4];
    float uv[4][2];
};
static_assert(sizeof(gfxiQuad) == 96);

struct gfxiStripVertex {
    float position[3];
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(gfxiStripVertex) == 24);

// ---------------------------------------------------------------------------------------------------------
// gfxiMeshDesc and gfxiPolygon: what the host gives gfxiGeometry::Build. The desc carries pointers and so
// is a native record; the polygon is all words.

struct gfxiPolygon {
    uint32_t flags;
    uint32_t material;    // index into the desc's materials
    uint32_t vertexCount; // 3 or 4
    uint32_t vertex[4];
    uint32_t normal[4]; // not read: normals are per vertex
    uint32_t colour[4]; // not read: colours are per vertex
    uint32_t uv[4];
};
static_assert(sizeof(gfxiPolygon) == 76);

struct gfxiMeshDesc {
    int32_t vertexCount;
    const float* vertices; // x, y, z per vertex
    int32_t polygonCount;
    const gfxiPolygon* polygons;
    int32_t normalCount;
    const float* normals; // x, y, z per vertex
    int32_t uvCount;
    const float* uvs; // u, v
    int32_t materialCount;
    gfxiMat* const* materials;
    int32_t colourCount;
    const uint32_t* colours; // 0xAARRGGBB per vertex
};

// Geometry flag bits and the SetFlag bits that choose the face handlers.
constexpr uint32_t GFXI_GEOM_CULL = 0x2;       // SetFlag(2, on): type 0, off: type 2
constexpr uint32_t GFXI_GEOM_CLIP = 0x4;       // SetFlag(4, on): type 2, off: type 0
constexpr uint32_t GFXI_GEOM_VERTEX_LIT = 0x8; // set by Build when a material lights per vertex

// ---------------------------------------------------------------------------------------------------------
// gfxiMatDesc and the material flag bits.

constexpr uint32_t GFXI_MAT_TEXTURED = 0x1;
constexpr uint32_t GFXI_MAT_PERSPECTIVE = 0x2; // softraster's raster choice
constexpr uint32_t GFXI_MAT_KEYED = 0x4;       // softraster: colour key, or translucent without texture
constexpr uint32_t GFXI_MAT_FACE_LIT = 0x8;
constexpr uint32_t GFXI_MAT_VERTEX_LIT = 0x10;
constexpr uint32_t GFXI_MAT_TRANSLUCENT = 0x20; // d3draster
constexpr uint32_t GFXI_MAT_UV_STAGE = 0x40;    // follows 0x80..0x800
constexpr uint32_t GFXI_MAT_ENVMAP = 0x80;
constexpr uint32_t GFXI_MAT_UV_OFFSET = 0x100;
constexpr uint32_t GFXI_MAT_UV_SCALE = 0x200;
constexpr uint32_t GFXI_MAT_UV_ROTATE = 0x400;
constexpr uint32_t GFXI_MAT_UV_PIVOT = 0x800;
constexpr uint32_t GFXI_MAT_VERTEX_COLOURS = 0x1000;
constexpr uint32_t GFXI_MAT_SCREEN_DOOR = 0x2000; // softraster's raster choice
constexpr uint32_t GFXI_MAT_FACE_INTENSITY = 0x4000;

// SetUVTransform kinds.
constexpr int32_t GFXI_UV_OFFSET = 256;
constexpr int32_t GFXI_UV_SCALE = 512;
constexpr int32_t GFXI_UV_ROTATE = 1024;
constexpr int32_t GFXI_UV_PIVOT = 2048;

struct gfxiMatDesc {
    gfxiTexture* texture;
    uint32_t colour; // 0xAARRGGBB
    uint32_t flags;
    float offsetU, offsetV;
    float scaleU, scaleV;
    float rotCos, rotSin;
    float pivotU, pivotV;
};

// ---------------------------------------------------------------------------------------------------------
// Option codes of gfxiRenderContext::DriverOption. Values that carry an object travel as pointer-sized words.

constexpr int32_t GFXI_OPTION_LIT_CAPACITY = 16;       // grow the lit-colour buffer to the value
constexpr int32_t GFXI_OPTION_GET_SOFT = 4096;         // softraster: the option word
constexpr int32_t GFXI_OPTION_SET_SOFT = 4097;         // softraster: set the option word (bit 0: MMX)
constexpr int32_t GFXI_OPTION_XOR_SOFT = 4098;         // softraster: toggle option bits
constexpr int32_t GFXI_OPTION_KEEP_SYSTEM_COPY = 8192; // d3draster: value is a texture
constexpr int32_t GFXI_OPTION_FREE_SYSTEM_COPY = 8193; // d3draster: value is a texture
constexpr int32_t GFXI_OPTION_FREE_TEXTURE_MEMORY = 8194;

// DisplayChange phases.
constexpr int32_t GFXI_DISPLAY_RESTORED = 0;
constexpr int32_t GFXI_DISPLAY_BEFORE_CHANGE = 1;
constexpr int32_t GFXI_DISPLAY_AFTER_CHANGE = 2;

// ---------------------------------------------------------------------------------------------------------
// gfxiObject: the root of every driver object. The reference count and the status start at 1; Release
// destroys the object when the count falls below 1.

class gfxiObject {
public:
    gfxiObject() = default;
    gfxiObject(const gfxiObject&) = delete;
    gfxiObject& operator=(const gfxiObject&) = delete;

    virtual ~gfxiObject() = default;        // 0
    virtual void AddRef() { ++m_refCount; } // 1
    virtual int32_t Release()               // 2
    {
        if (--m_refCount < 1) {
            delete this;
            return 0;
        }
        return m_refCount;
    }
    virtual int32_t GetStatus() { return m_status; } // 3

protected:
    int32_t m_refCount = 1;
    int32_t m_status = GFXI_STATUS_OK;
};

class gfxiMain : public gfxiObject {
public:
    virtual int32_t Init(int32_t version, tDDraw* display, gfxiDevice** device) = 0; // 4: 1 or 0
    virtual int32_t GetInfo(gfxiInfo** info) = 0;                                    // 5: 1
};

// The factory of every other object: each returns a new object with count 1, or null.
class gfxiDevice : public gfxiObject {
public:
    virtual gfxiRenderContext* NewRenderContext() = 0; // 4
    virtual gfxiGeometry* NewGeometry() = 0;           // 5
    virtual gfxiTexture* NewTexture() = 0;             // 6
    virtual gfxiMat* NewMaterial() = 0;                // 7
    virtual gfxiLight* NewLight() = 0;                 // 8
    virtual gfxiPalette* NewPalette() = 0;             // 9
};

// Slots 0 to 46. The frame's context class adds 47 to 51 (render/render_context.h).
class gfxiRenderContext : public gfxiObject {
public:
    virtual void BeginFrame() = 0;                                                     // 4
    virtual void EndFrame() = 0;                                                       // 5
    virtual void BeginView() = 0;                                                      // 6
    virtual void EndView() = 0;                                                        // 7
    virtual void ReservedC() = 0;                                                      // 8
    virtual int32_t DrawGeometry(gfxiGeometry* geometry) = 0;                          // 9
    virtual int32_t DrawTriangle(gfxiMat* material, const gfxiTriangle* triangle) = 0; // 10
    virtual int32_t DrawQuad(gfxiMat* material, const gfxiQuad* quad) = 0;             // 11
    virtual int32_t DrawScreenTriangle(gfxiMat* material, gfxiVertex* vertices) = 0;   // 12: three vertices
    virtual int32_t DrawScreenQuad(gfxiMat* material, gfxiVertex* vertices) = 0;       // 13: four vertices
    virtual int32_t BeginStrip(gfxiMat* material) = 0;                                 // 14: 0
    virtual void EndStrip() = 0;                                                       // 15
    virtual void StripVertex(const gfxiStripVertex* vertex) = 0;                       // 16
    virtual int32_t TransformVertices(const float* positions, int32_t count) = 0;      // 17: total so far
    virtual void LightVertices(const float* normals, int32_t count) = 0;               // 18
    virtual void DrawTransformed(gfxiGeometry* geometry) = 0;                          // 19
    virtual void BeginBatch(float nearZ, float farZ) = 0;                              // 20
    virtual void EndBatch() = 0;                                                       // 21
    virtual void SetDepthCompare(int32_t comparison) = 0;                              // 22
    virtual void SetDepthWrite(int32_t on) = 0;                                        // 23
    virtual gfxiStateFlags GetState() = 0;                                             // 24
    virtual void SetState(gfxiStateFlags bits, int32_t on) = 0;                        // 25
    virtual void SetClipPlanes(uint32_t mask) = 0;                                     // 26
    virtual void GetStats(gfxiStats** stats) = 0;                                      // 27
    virtual void DisplayChange(int32_t phase) = 0;                                     // 28
    virtual void SetClearColour(uint32_t colour) = 0;                                  // 29: 0x00RRGGBB
    virtual void SetLight(int32_t index, gfxiLight* light) = 0;                        // 30
    virtual void RemoveLight(int32_t index) = 0;                                       // 31
    virtual int32_t AddLight(gfxiLight* light) = 0;                                    // 32: index or -1
    virtual void ClearLights() = 0;                                                    // 33
    virtual void SetAmbient(const uint8_t* bgr) = 0;                                   // 34
    virtual void SetFog(int32_t mode, float start, float end, const uint8_t* bgr) = 0; // 35
    virtual void LoadMatrix(const float* m) = 0;                                       // 36: 12 floats
    virtual void SetMatrix(const float* m) = 0;                                        // 37: 12 floats
    virtual void SetViewport(float x, float y, float width, float height) = 0;         // 38: fractions
    virtual void SetProjectionScale(float sx, float sy) = 0;                           // 39
    virtual void SetNear(float z) = 0;                                                 // 40
    virtual void SetFar(float z) = 0;                                                  // 41
    virtual void ReservedA(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;        // 42
    virtual void ReservedB(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;        // 43
    virtual int32_t IsSphereVisible(const float* centre, float radius) = 0;            // 44: -1 or mask
    virtual gfxiViewSphere* GetViewSphere() = 0;                                       // 45
    virtual intptr_t DriverOption(int32_t id, intptr_t value) = 0;                     // 46
};

// Slots 0 to 18; d3draster's texture adds 19 and 20.
class gfxiTexture : public gfxiObject {
public:
    virtual int32_t Create(int32_t width, int32_t height, int32_t bitsPerPixel) = 0; // 4: 1 or 0
    virtual int32_t SetPalette(gfxiPalette* palette) = 0;                            // 5
    virtual int32_t SetPaletteEntries(const void* entries, int32_t count) = 0;       // 6
    virtual gfxiPalette* GetPalette() = 0;                                           // 7
    virtual void SetFlags(uint32_t flags) = 0;                                       // 8
    virtual uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;     // 9
    virtual uint32_t PackColourBytes(const uint8_t* bgra) = 0;                       // 10
    virtual gfxiTextureDesc** GetDesc(gfxiTextureDesc** desc) = 0;                   // 11
    virtual int32_t GetPitch() = 0;                                                  // 12
    virtual void* Lock() = 0;                                                        // 13
    virtual void Unlock() = 0;                                                       // 14
    virtual void Load() = 0;                                                         // 15
    virtual void Unload() = 0;                                                       // 16
    virtual void SetColourKey(uint32_t key) = 0;                                     // 17
    virtual void Restore() = 0;                                                      // 18
};

class gfxiGeometry : public gfxiObject {
public:
    virtual int32_t Build(const gfxiMeshDesc* desc) = 0;             // 4: 1, or 0 when already built
    virtual int32_t GetVertexCount() = 0;                            // 5
    virtual int32_t GetPolygonCount() = 0;                           // 6
    virtual int32_t GetUVCount() = 0;                                // 7
    virtual int32_t GetNormalCount() = 0;                            // 8
    virtual int32_t GetColourCount() = 0;                            // 9
    virtual float* GetVertices() = 0;                                // 10
    virtual void SetVertices(float* vertices) = 0;                   // 11: adopted, stays the caller's
    virtual float* GetUVs() = 0;                                     // 12
    virtual void SetUVs(float* uvs) = 0;                             // 13
    virtual float* GetNormals() = 0;                                 // 14
    virtual void SetNormals(float* normals) = 0;                     // 15
    virtual uint32_t* GetColours() = 0;                              // 16
    virtual void SetColours(uint32_t* colours) = 0;                  // 17
    virtual gfxiMat* GetPolygonMaterial(int32_t face) = 0;           // 18
    virtual void SetPolygonMaterial(int32_t face, gfxiMat* mat) = 0; // 19
    virtual void GetFaceNormals(float* normals) = 0;                 // 20: 3 floats per face
    virtual void SetFaceNormals(const float* normals) = 0;           // 21
    virtual void ComputeFaceNormals() = 0;                           // 22
    virtual void SetBoundingSphere(float x, float y, float z, float radius) = 0; // 23
    virtual void SetFlag(uint32_t bit, int32_t on) = 0;                          // 24
    virtual int32_t TestFlag(uint32_t bit) = 0;                                  // 25
};

// Slots 0 to 9; the frame's material classes add ComputeModes (10).
class gfxiMat : public gfxiObject {
public:
    virtual int32_t Set(const gfxiMatDesc* desc) = 0;                       // 4: 1
    virtual gfxiMatDesc** GetDesc(gfxiMatDesc** desc) = 0;                  // 5
    virtual void SetTexture(gfxiTexture* texture) = 0;                      // 6
    virtual void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0; // 7
    virtual void SetUVTransform(int32_t kind, float a, float b) = 0;        // 8
    virtual void SetFlags(uint32_t bits, int32_t on) = 0;                   // 9
};

// Slots 0 to 8; the frame's light class adds GetType (9).
class gfxiLight : public gfxiObject {
public:
    virtual int32_t SetType(int32_t type) = 0;             // 4: 1
    virtual void SetDirection(const float* direction) = 0; // 5: 3 floats
    virtual void SetPosition(const float* position) = 0;   // 6: 3 floats
    virtual void SetColour(const uint8_t* bgr) = 0;        // 7
    virtual void SetUserData(uintptr_t data) = 0;          // 8
};

class gfxiPalette : public gfxiObject {
public:
    virtual int32_t SetSize(int32_t count) = 0;                                   // 4: 1 or 0
    virtual void SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) = 0;    // 5
    virtual void GetEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) = 0; // 6
    virtual int32_t GetSize() = 0;                                                // 7
    virtual void SetShadeLevels(int32_t count) = 0;                               // 8
    virtual void SetFog(int32_t levels, uint8_t r, uint8_t g, uint8_t b) = 0;     // 9
    virtual void Build() = 0;                                                     // 10
    virtual void FreeEntries() = 0;                                               // 11
};

// ---------------------------------------------------------------------------------------------------------
// The library's one export, found by this name through the shim's export table. softraster makes a new
// main object on every call; d3draster returns its one static main object. Null when none can be made.

extern "C" {
gfxiMain* gfxiCreate();
}
using gfxiCreateFn = gfxiMain* (*)();
constexpr const char* GFXI_CREATE_EXPORT = "gfxiCreate";
