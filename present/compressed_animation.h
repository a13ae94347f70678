// Vertex animation of the characters: every frame stores every vertex of the character mesh packed into one
// 32-bit word (see vertex_unpack.h). A chunk 0x400D of the scene's art files carries one animation; its
// handler adds a CompressedAnimation to the inventory's animation section, and a CompressedAnimController
// unpacks one frame into a float buffer and lends it to the mesh for the next draw.
//
// Chunk 0x400D: u8-length animation name, u8-length mesh name, u32 words per frame, u32 frame count, then
// sub-chunks up to the chunk's end, in any order: 0x400E bounds (4 floats: sphere centre x, y, z, radius);
// 0x400F frames (u32 packing 0 plain / 1 offset, 3 floats offset, then the packed frames, frame 0 first).
// Other sub-chunks are skipped.
//
// Everything in a file is checked against the bytes there are: a frame count that cannot fit in the chunk
// is cut to the frames that do, a frame longer than the mesh keeps only the mesh's vertices, and one shorter
// is filled with zero words, for only as many frames as the chunk's bytes would hold whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/chunk_handler.h"
#include "engine/entity.h"

class tGeometry;

namespace AnimChunk {
constexpr uint16_t kAnimation = 0x400D;
constexpr uint16_t kBounds = 0x400E;
constexpr uint16_t kFrames = 0x400F;
} // namespace AnimChunk

constexpr int32_t kPackingPlain = 0;
constexpr int32_t kPackingOffset = 1;
// A frame's index is a 16-bit value: no animation has more frames than that.
constexpr uint32_t kMaxAnimationFrames = 0x10000;

class CompressedAnimation : public tAnimation {
public:
    CompressedAnimation() = default;
    ~CompressedAnimation() override;
    CompressedAnimation(const CompressedAnimation&) = delete;
    CompressedAnimation& operator=(const CompressedAnimation&) = delete;

    // The frame count as a 16-bit value.
    int FrameCount() override;
    tAnimController* MakeController() override;
    // A new block for one packed frame of the mesh (vertexCount words), zero-filled.
    virtual uint32_t* NewFrameBuffer();
    // Takes ownership of the frame; an index the table does not have frees it.
    virtual void SetFrame(int32_t index, uint32_t* frame);
    virtual void SetPacking(int32_t mode, const float* offset);
    // Unpacks the frame into the destination (vertexCount x 3 floats). A frame the table does not hold, or a
    // packing other than plain or offset, writes nothing.
    virtual void DecodeFrame(int32_t index, float* destination);
    virtual void SetBounds(const float* bounds);
    virtual float* GetBounds();

    // The mesh the animation deforms; vertexCount becomes its vertex count made even.
    void BindMesh(tGeometry* geometry);
    // A new table of n empty frames (the old frames are freed).
    void SetFrameCount(int32_t n);

    int32_t GetVertexCount() const { return vertexCount; }
    tGeometry* GetMesh() const { return mesh; }
    int32_t GetPacking() const { return packing; }

private:
    int32_t frameCount = 0;
    int32_t vertexCount = 0;
    float bounds[4] = {};
    tGeometry* mesh = nullptr;
    int32_t packing = kPackingPlain;
    float offset[3] = {};
    std::vector<std::unique_ptr<uint32_t[]>> frames;
};

// Poses a geometry with frames of an animation. The buffer is lent to the geometry at each Update and stays
// the controller's: it holds the posed vertices until the next Update.
class CompressedAnimController : public tAnimController {
public:
    CompressedAnimController() = default;
    ~CompressedAnimController() override;
    CompressedAnimController(const CompressedAnimController&) = delete;
    CompressedAnimController& operator=(const CompressedAnimController&) = delete;

    // frame = 0, then Update.
    void Rewind() override;
    // Decodes the current frame into the buffer and hands it to the geometry. A frame past the animation's
    // last poses the last one; an animation with more vertices than the buffer holds decodes nothing.
    void Update() override;
    // Stores the animation and gives the geometry its bounding sphere; the geometry must be set first.
    void SetSource(tAnimation* animation) override;
    // The buffer grows (never shrinks) to the geometry's vertex count made even.
    void SetGeometry(tGeometry* geometry);

    float* Buffer() const { return buffer; }
    int32_t Capacity() const { return capacity; }

private:
    tGeometry* geometry = nullptr;
    int32_t capacity = 0;
    float* buffer = nullptr;
};

// The handler of chunk 0x400D, the last of the scene inventory's handlers: no filter, owned objects.
class CompressedAnimationHandler : public tChunkHandler {
public:
    CompressedAnimationHandler() { owned = 1; }
    int Load(tChunkReader& reader, void* argument) override;
};

// The static handler record of the scene inventory.
extern CompressedAnimationHandler g_CompressedAnimationHandler;

// The text of the check for an animation whose mesh is not loaded.
constexpr const char* kMissingMeshText = "Could not find compressed animation mesh in inventory";
