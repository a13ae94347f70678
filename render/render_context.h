// The render context of the frame that both drivers share. It implements every slot of gfxiRenderContext
// but DriverOption, DrawPrimitive and GetDevice, which each driver supplies: view and projection set-up,
// state flags, the matrix, ambient, fog and clear colours, statistics, the geometry pipeline
// (transformation, lighting, clipping, face drawing), the light table and the primitive sinks.
//
// The pipeline state is library-wide (frame.h), so a library has one render context at a time: a second
// one made while the first lives is refused with a status other than 1 and leaves the first untouched.
#pragma once

#include <cstdint>

#include "render/frame.h"
#include "render/frustum.h"
#include "render/gfxi.h"

class tPrimitiveSink;
class tGeometry;
class tFrameMaterial;
struct tFace;

// Status of a render context refused because the library already has one.
constexpr int32_t kStatusContextInUse = 8;

class tRenderContext : public gfxiRenderContext {
public:
    tRenderContext();
    ~tRenderContext() override;

    void BeginFrame() override {}                                                   // 4
    void EndFrame() override {}                                                     // 5
    void BeginView() override;                                                      // 6
    void EndView() override {}                                                      // 7
    void ReservedC() override {}                                                    // 8
    int32_t DrawGeometry(gfxiGeometry* geometry) override;                          // 9
    int32_t DrawTriangle(gfxiMat* material, const gfxiTriangle* triangle) override; // 10
    int32_t DrawQuad(gfxiMat* material, const gfxiQuad* quad) override;             // 11
    int32_t DrawScreenTriangle(gfxiMat* material, gfxiVertex* vertices) override;   // 12
    int32_t DrawScreenQuad(gfxiMat* material, gfxiVertex* vertices) override;       // 13
    int32_t BeginStrip(gfxiMat* material) override;                                 // 14
    void EndStrip() override { stripActive = 0; }                                   // 15
    void StripVertex(const gfxiStripVertex* vertex) override;                       // 16
    int32_t TransformVertices(const float* positions, int32_t count) override;      // 17
    void LightVertices(const float* normals, int32_t count) override;               // 18
    void DrawTransformed(gfxiGeometry* geometry) override;                          // 19
    void BeginBatch(float nearZ, float farZ) override;                              // 20
    void EndBatch() override;                                                       // 21
    void SetDepthCompare(int32_t) override {}                                       // 22
    void SetDepthWrite(int32_t) override {}                                         // 23
    gfxiStateFlags GetState() override { return state; }                            // 24
    void SetState(gfxiStateFlags bits, int32_t on) override;                        // 25
    void SetClipPlanes(uint32_t mask) override;                                     // 26
    void GetStats(gfxiStats** stats) override;                                      // 27
    void DisplayChange(int32_t phase) override;                                     // 28
    void SetClearColour(uint32_t colour) override { clearColour = colour; }         // 29
    void SetLight(int32_t index, gfxiLight* light) override;                        // 30
    void RemoveLight(int32_t index) override;                                       // 31
    int32_t AddLight(gfxiLight* light) override;                                    // 32
    void ClearLights() override;                                                    // 33
    void SetAmbient(const uint8_t* bgr) override;                                   // 34
    void SetFog(int32_t mode, float start, float end, const uint8_t* bgr) override; // 35
    void LoadMatrix(const float* m) override;                                       // 36
    void SetMatrix(const float* m) override { LoadMatrix(m); }                      // 37
    void SetViewport(float x, float y, float width, float height) override;         // 38
    void SetProjectionScale(float sx, float sy) override;                           // 39
    void SetNear(float z) override;                                                 // 40
    void SetFar(float z) override;                                                  // 41
    void ReservedA(uint32_t, uint32_t, uint32_t, uint32_t) override {}              // 42
    void ReservedB(uint32_t, uint32_t, uint32_t, uint32_t) override {}              // 43
    int32_t IsSphereVisible(const float* centre, float radius) override;            // 44
    gfxiViewSphere* GetViewSphere() override { return &viewSphere; }                // 45
    // DriverOption (46) is the driver's.

    virtual void SetDisplay(tDDraw* d) { display = d; }                                     // 47
    virtual tDDraw* GetDisplay() { return display; }                                        // 48
    virtual int32_t FrameOption(int32_t id, intptr_t value);                                // 49
    virtual int32_t DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) = 0; // 50
    virtual gfxiDevice* GetDevice() = 0;                                                    // 51

    // What the drivers read of the frame.
    int32_t ViewX0() const { return x0; }
    int32_t ViewY0() const { return y0; }
    int32_t ViewX1() const { return x1; }
    int32_t ViewY1() const { return y1; }
    uint32_t ClearColour() const { return clearColour; }
    tDDSurface* BackSurface() const { return backSurface; }
    bool SortingActive() const { return sortingActive; }
    tPrimitiveSink* CurrentSink() const { return currentSink; }
    int32_t SphereResult() const { return sphereResult; }
    const float* CameraPosition() const { return camera; }
    tFrustum& Frustum() { return frustum; }

    // The front-facing test of this build: with the first three screen corners in the order given, a
    // face is drawn when it runs clockwise on the screen (y down) in softraster's reversed order.
    bool IsFrontFacing(const gfxiVertex& p0, const gfxiVertex& p1, const gfxiVertex& p2) const;

protected:
    // The display object's size and back surface. A context without a display draws into 320 x 200.
    virtual int32_t DisplayWidth();
    virtual int32_t DisplayHeight();
    virtual tDDSurface* FetchBackSurface();
    // The depth-sort sink, made on first need; d3draster makes its own variant.
    virtual tPrimitiveSink* NewDepthSortSink();

    // d3draster's build hands every primitive on in the order it was given and tests faces accordingly;
    // softraster's reverses them (the default).
    void SetGivenOrder(bool on) { givenOrder = on; }

    tDDraw* display = nullptr;
    tDDSurface* backSurface = nullptr;

private:
    void TransformInto(const float* p, tFrameVertex& e);
    void Project(tFrameVertex& e) const;
    void ProjectVertices(tFrameVertex** list, int n);
    int32_t Emit(gfxiMat* material, tFrameVertex* const* list, int n);
    int32_t DrawLocal(tFrameMaterial* material, tFrameVertex** list, int n);
    // A triangle's or quad's n corners transformed into the local vertices and drawn as one polygon.
    int32_t DrawCorners(gfxiMat* material, const float (*position)[3], const uint32_t* colour,
                        const float (*uv)[2], int n);
    void DrawFaces(tGeometry& g, bool clip, bool cull);
    void ShadeFace(tFace& face, tGeometry& g, tFrameMaterial& material);
    bool GrowVertexBuffer(int32_t n);
    bool GrowLitBuffer(int32_t n);
    void ChooseSink();

    bool owner = false; // this context owns the library-wide state
    gfxiStateFlags state = 0;
    int32_t stripActive = 0;
    float keptMatrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // The host sets the viewport before its first view; until then it is the whole display.
    float viewX = 0.0f, viewY = 0.0f, viewW = 1.0f, viewH = 1.0f;
    float scaleX = 0.4f, scaleY = 0.3f;
    int32_t x0 = 0, y0 = 0, x1 = 319, y1 = 199;
    float hx = 0.0f, hy = 0.0f, kx = 1.0f, ky = 1.0f;
    float camera[3] = {0.0f, 0.0f, 0.0f};
    bool keepMatrix = false;
    bool projectionDirty = true, viewportDirty = true;
    bool sortingActive = false;
    tPrimitiveSink* directSink = nullptr;
    tPrimitiveSink* depthSink = nullptr;
    tPrimitiveSink* currentSink = nullptr;
    tFrustum frustum;
    int32_t sphereResult = -1;
    uint32_t clearColour = 0;
    gfxiViewSphere viewSphere{};
    bool givenOrder = false;

    tFrameMaterial* stripMaterial = nullptr;
    int32_t stripCount = 0, stripTriangles = 0, stripRing = 0;
    tFrameVertex ring[3] = {};
    tFrameVertex local[4] = {};

    int32_t transformedCount = 0, litCount = 0;
};
