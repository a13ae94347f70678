// The batching of d3draster's primitives: each becomes transformed-and-lit vertices and a triangle fan in
// the current batch buffer, consecutive primitives of one texture and one translucency sharing a triangle
// instruction. A full buffer, the end of a view and a state change inside a view execute it.
#include <cstring>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_context.h"
#include "render/d3d/d3d_texture.h"
#include "render/d3d/execute_buffer.h"
#include "render/material.h"
#include "shim/winbase.h"

namespace {

// The last texture of a freshly opened buffer: no texture (not even none) equals it.
const gfxiTexture* const kNoTextureYet = reinterpret_cast<const gfxiTexture*>(uintptr_t(1));

// Instruction bytes a primitive of n vertices may need: a texture switch with its new triangle
// instruction, a blend switch with another, its triangles, and the exit that closes the buffer.
uint32_t InstructionBytes(int32_t n) {
    return 12 + 4 + 16 + 4 + uint32_t(n - 2) * sizeof(D3DTRIANGLE) + sizeof(D3DINSTRUCTION);
}

D3DTLVERTEX ToTLVertex(const gfxiVertex& v) {
    // The frame's specular word is not carried: the device draws without specular light.
    return D3DTLVERTEX{v.x, v.y, v.z, v.rhw, v.colour, 0, v.u, v.v};
}

} // namespace

void tD3DRenderContext::NextExecuteBuffer() {
    // A flush that met a lost primary skips the rest of the frame: a buffer opened now would stay locked
    // through it, and the view that next comes round to it could not write there.
    if (ringCount <= 0 || !sceneFlag)
        return;
    ringIndex = (ringIndex + 1) % ringCount;
    current = ring[ringIndex];
    if (!current)
        return;
    current->Lock();
    current->Rewind();
    current->PutInstruction(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    current->PutProcessVertices(D3DPROCESSVERTICES_COPY, 0, 0);
    vertexCount = openTriangles = batchTriangles = 0;
    g_D3D.noInstruction = 1;
    lastTexture = kNoTextureYet;
}

void tD3DRenderContext::CloseTriangleInstruction() {
    if (g_D3D.noInstruction) {
        g_D3D.noInstruction = 0;
        return;
    }
    const uint32_t at = current->InstructionOffset();
    current->SetInstructionOffset(openOffset);
    current->SetCount(uint16_t(openTriangles));
    current->SetInstructionOffset(at);
    openTriangles = 0;
}

void tD3DRenderContext::OpenTriangleInstruction() {
    openOffset = current->InstructionOffset();
    current->PutInstruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 1);
}

int32_t tD3DRenderContext::DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) {
    if (!sceneFlag || !current || !current->Writable() || !material || !vertices || n < 3)
        return 0;
    // A primitive larger than a whole buffer cannot be drawn by this device.
    if (n > vertexLimit || current->InstructionAreaStart() + InstructionBytes(n) > current->Size())
        return 0;
    if (vertexCount + n > vertexLimit ||
        current->InstructionOffset() + InstructionBytes(n) > current->Size()) {
        FlushExecuteBuffer();
        NextExecuteBuffer();
        if (!sceneFlag || !current || !current->Writable())
            return 0;
    }
    for (int32_t i = 0; i < n; ++i)
        current->PutVertex(ToTLVertex(*vertices[i]));

    auto* mat = static_cast<tFrameMaterial*>(material);
    const gfxiTexture* texture = mat->Texture();
    if (texture != lastTexture) {
        lastTexture = texture;
        const D3DTEXTUREHANDLE handle =
            texture ? static_cast<const tD3DTexture*>(texture)->Handle() : D3DTEXTUREHANDLE(0);
        CloseTriangleInstruction();
        current->PutTextureHandle(handle);
        OpenTriangleInstruction();
    }
    const int32_t translucent = (mat->Flags() & GFXI_MAT_TRANSLUCENT) ? 1 : 0;
    if (translucent != blendState) {
        blendState = translucent;
        CloseTriangleInstruction();
        current->PutInstruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
        current->PutState(D3DRENDERSTATE_BLENDENABLE, uint32_t(translucent));
        OpenTriangleInstruction();
    }
    if (n == 3) {
        current->PutTriangle(uint16_t(vertexCount));
        ++openTriangles;
        ++batchTriangles;
    } else {
        current->PutTriangleFan(uint16_t(vertexCount), n - 2);
        openTriangles += n - 2;
        batchTriangles += n - 2;
    }
    vertexCount += n;
    return 1;
}

void tD3DRenderContext::FlushExecuteBuffer() {
    if (!current)
        return;
    if (batchTriangles == 0 || !sceneFlag || (GetState() & GFXI_STATE_NO_EXECUTE)) {
        current->Unlock();
        return;
    }
    current->PutExit();
    const uint32_t end = current->InstructionOffset();
    current->SetInstructionOffset(current->InstructionAreaStart());
    current->PutInstruction(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    current->PutProcessVertices(D3DPROCESSVERTICES_COPY, 0, uint32_t(vertexCount));
    CloseTriangleInstruction();
    current->Unlock();
    current->SetExecuteData(0, uint32_t(vertexCount), current->InstructionAreaStart(),
                            end - current->InstructionAreaStart());

    IDirectDrawSurface* shown = PrimaryDirectDrawSurface(GetDisplay());
    if (shown && shown->IsLost() == DDERR_SURFACELOST) {
        sceneFlag = 0;
        OutputDebugStringA("GFXI (D3D rasterize): Skipping frame, restoring surface.\n");
        shown->Restore();
        return;
    }
    if (holder && holder->device &&
        holder->device->Execute(current->Buffer(), viewport, D3DEXECUTE_UNCLIPPED) == DDERR_SURFACELOST)
        RestorePrimary();
}
