// d3draster's render context: the frame's context on a Direct3D device made on the host's back surface.
// The frame transforms, lights, clips and projects; each finished screen polygon ends in DrawPrimitive,
// which copies it into the current batch buffer as transformed-and-lit vertices and a triangle fan. The
// state word becomes Direct3D render states, sent through a small buffer of their own.
#pragma once

#include <cstdint>

#include "render/d3d/d3d_library.h"
#include "render/render_context.h"

class tExecuteBuffer;
struct tD3DDeviceHolder;

// The device's one static instance, handed out by Init and answered by GetDevice.
gfxiDevice* D3DDevice();

// The DirectDraw surface of the display's primary surface, or null. Reached through the surface's slot:
// the host's classes are known here only by their declarations.
IDirectDrawSurface* PrimaryDirectDrawSurface(tDDraw* display);

constexpr uint32_t kD3DStateAllDirty = 0xFFFFFFFFu;
// State bits whose Direct3D states are sent at once inside a frame.
constexpr uint32_t kD3DImmediateStates = 0x68E021;
constexpr int32_t kD3DRingCount = 2;
constexpr uint32_t kD3DStateBufferSize = 512;

class tD3DRenderContext : public tRenderContext {
public:
    tD3DRenderContext();
    ~tD3DRenderContext() override;

    int32_t Release() override;                                                          // 2
    void BeginFrame() override;                                                          // 4
    void EndFrame() override;                                                            // 5
    void BeginView() override;                                                           // 6
    void EndView() override;                                                             // 7
    void SetDepthCompare(int32_t index) override;                                        // 22
    void SetDepthWrite(int32_t on) override;                                             // 23
    void SetState(gfxiStateFlags bits, int32_t on) override;                             // 25
    void DisplayChange(int32_t phase) override;                                          // 28
    void SetClearColour(uint32_t colour) override;                                       // 29
    intptr_t DriverOption(int32_t id, intptr_t value) override;                          // 46
    int32_t DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) override; // 50
    gfxiDevice* GetDevice() override { return D3DDevice(); }                             // 51

    // Start-up on a display: interfaces, device choice, capabilities, sizes and the first build.
    int32_t InitD3D(tDDraw* display);
    int32_t BuildD3D();
    void ShutdownD3D();

    // What textures and the driver's main object read.
    bool Ready() const { return ready != 0; }
    tD3DDeviceHolder* Holder() const { return holder; }
    const D3DCapsSummary& Caps() const { return caps; }
    IDirectDraw2* DirectDraw2() const { return directDraw2; }
    tDDraw* Display() { return GetDisplay(); }
    int32_t SceneFlag() const { return sceneFlag; }
    uint32_t DirtyMask() const { return dirtyMask; }
    uint32_t BufferSize() const { return bufferSize; }
    int32_t VertexLimit() const { return vertexLimit; }
    IDirectDrawSurface* ZBuffer() const { return zbuffer; }

private:
    void CreateZBuffer();
    void MakeViewport();
    void MakeBackgroundMaterial();
    void SetBackgroundColour(uint32_t colour);
    int32_t RecoverSurfaces(HRESULT result);
    void RestorePrimary();
    void EmitRenderStates();
    // A state change that must reach Direct3D now: inside a view the batch so far is executed first and a
    // new one opened after the states; between views the states alone are sent.
    void SendStatesNow();
    void NextExecuteBuffer();
    void FlushExecuteBuffer();
    void CloseTriangleInstruction();
    void OpenTriangleInstruction();

    int32_t ready = 0;
    tD3DDeviceHolder* holder = nullptr;
    tDDSurface* renderTarget = nullptr;
    uint32_t generation = 0;
    D3DCapsSummary caps{};
    IDirectDraw2* directDraw2 = nullptr;
    D3DMATRIXHANDLE matrixHandles[3] = {};
    D3DMATRIX matrices[3] = {};
    IDirect3DViewport* viewport = nullptr;
    IDirect3DMaterial* background = nullptr;
    IDirectDrawSurface* zbuffer = nullptr;
    uint32_t depthCompare = D3DCMP_LESSEQUAL;
    int32_t depthWrite = 1;
    uint32_t framesBegun = 0;
    int32_t frameDepth = 0;
    uint32_t sentState = 0;
    uint32_t dirtyMask = kD3DStateAllDirty;
    int32_t sceneFlag = 0;
    bool viewOpen = false;
    uint32_t bufferSize = 0;
    int32_t vertexLimit = 0;

    // The batch.
    int32_t vertexCount = 0;
    int32_t openTriangles = 0;
    int32_t batchTriangles = 0;
    uint32_t openOffset = 0;
    const gfxiTexture* lastTexture = nullptr;
    int32_t blendState = 0;
    int32_t ringCount = 0;
    int32_t ringIndex = 0;
    tExecuteBuffer* ring[kD3DRingCount] = {};
    tExecuteBuffer* current = nullptr;
    tExecuteBuffer* stateBuffer = nullptr;
};
