/*
 * Loads vertex animations from the chunks of the art files and poses meshes with them. The
 * handler's Load finds the mesh by name, builds a CompressedAnimation and fills its table with
 * packed frames, which the animation owns. A controller then unpacks one frame at a time into its
 * own float buffer and lends that buffer to the geometry. The calls have an order: SetFrameCount
 * empties the table, so it comes before SetFrame; BindMesh sets the size NewFrameBuffer allocates;
 * and a controller needs its geometry before its source.
 */
#include "present/compressed_animation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "base/damaged_file.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "present/vertex_unpack.h"

CompressedAnimationHandler g_CompressedAnimationHandler;

namespace {

// Vertices are unpacked two at a time, so an odd mesh needs room for one more: 155 gives 156, and
// 156 stays as it is.
int32_t MadeEven(int32_t n) {
    return n + (n & 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// CompressedAnimation

CompressedAnimation::~CompressedAnimation() = default;

int CompressedAnimation::FrameCount() {
    return static_cast<uint16_t>(frameCount);
}

tAnimController* CompressedAnimation::MakeController() {
    auto* controller = new CompressedAnimController;
    controller->SetGeometry(mesh);
    controller->SetSource(this);
    return controller;
}

// The zero fill matters: Load may store fewer words than the mesh has vertices, and the rest must
// read as zero. An unbound or empty mesh still gets one word.
uint32_t* CompressedAnimation::NewFrameBuffer() {
    return new uint32_t[static_cast<size_t>(vertexCount > 0 ? vertexCount : 1)]();
}

// The frame must come from new[], as NewFrameBuffer gives it. Filling a slot a second time frees
// the frame it held.
void CompressedAnimation::SetFrame(int32_t index, uint32_t* frame) {
    const auto i = static_cast<size_t>(index & 0xFFFF);
    if (i >= frames.size()) {
        delete[] frame;
        return;
    }
    frames[i].reset(frame);
}

void CompressedAnimation::SetPacking(int32_t mode, const float* values) {
    packing = mode;
    std::memcpy(offset, values, sizeof offset);
}

// When nothing is written the destination keeps its contents, so a controller goes on showing its
// previous pose.
void CompressedAnimation::DecodeFrame(int32_t index, float* destination) {
    const auto i = static_cast<size_t>(index & 0xFFFF);
    if (i >= frames.size() || !frames[i] || !destination)
        return;
    if (packing == kPackingPlain)
        UnpackVertices(frames[i].get(), destination, vertexCount);
    else if (packing == kPackingOffset)
        UnpackVerticesOffset(frames[i].get(), destination, offset, vertexCount);
}

void CompressedAnimation::SetBounds(const float* values) {
    std::memcpy(bounds, values, sizeof bounds);
}

float* CompressedAnimation::GetBounds() {
    return bounds;
}

// Bind before making frames: DecodeFrame reads vertexCount words from each one, and the count is
// taken here once.
void CompressedAnimation::BindMesh(tGeometry* geometry) {
    mesh = geometry;
    vertexCount = geometry ? MadeEven(geometry->GetVertexCount()) : 0;
}

void CompressedAnimation::SetFrameCount(int32_t n) {
    frames.clear();
    frameCount = n > 0 ? n : 0;
    frames.resize(static_cast<size_t>(frameCount));
}

// ---------------------------------------------------------------------------------------------------------
// CompressedAnimController

CompressedAnimController::~CompressedAnimController() {
    delete[] buffer;
}

void CompressedAnimController::Rewind() {
    frame = 0;
    Update();
}

void CompressedAnimController::Update() {
    if (!geometry || !source)
        return;
    auto* animation = static_cast<CompressedAnimation*>(source);
    const int frames = animation->FrameCount();
    // Both sides are even counts, so an animation of a 155-vertex mesh (156) fits the buffer made
    // for that mesh (156).
    if (animation->GetVertexCount() <= capacity && frames > 0)
        animation->DecodeFrame(std::min<int>(frame, frames - 1), buffer);
    // The buffer is lent even when nothing was decoded.
    geometry->SetVertices(buffer);
}

void CompressedAnimController::SetSource(tAnimation* animation) {
    source = animation;
    if (animation && geometry) {
        const float* b = static_cast<CompressedAnimation*>(animation)->GetBounds();
        geometry->SetBoundingSphere(b[0], b[1], b[2], b[3]);
    }
}

void CompressedAnimController::SetGeometry(tGeometry* g) {
    geometry = g;
    if (!g)
        return;
    const int32_t count = g->GetVertexCount();
    // Growing drops the old pose and starts from zeros. A null geometry returns earlier and leaves
    // the buffer for later use.
    if (count > capacity) {
        capacity = MadeEven(count);
        delete[] buffer;
        buffer = new float[static_cast<size_t>(capacity) * 3]();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The chunk handler

int CompressedAnimationHandler::Load(tChunkReader& reader, void* file) {
    if (reader.GetId() != AnimChunk::kAnimation)
        return kNotMine;
    tStreamProxy* stream = reader.GetStream();
    // A length byte allows 255 characters, and the terminator makes 256.
    char name[256];
    char meshName[256];
    stream->ReadString(name);
    stream->ReadString(meshName);
    const uint32_t wordsPerFrame = stream->ReadU32();
    uint32_t frameCount = stream->ReadU32();

    // No more frames than the chunk has bytes for (at least one word each) and than a 16-bit index reaches.
    const uint32_t here = stream->Tell();
    // Compared before subtracting, because an unsigned difference would wrap to a huge size if the
    // names ran past the chunk's end.
    const uint32_t bodyLeft = here < reader.End() ? reader.End() - here : 0;
    frameCount = std::min({frameCount, kMaxAnimationFrames, bodyLeft / 4});

    auto* mesh = static_cast<tGeometry*>(Inventory().Find(tInventory::INVGEO, meshName));
    if (!mesh) {
        // Whatever the user answers, an animation without its mesh has nothing to pose: it is left out.
        if (file)
            ReportDamagedFile(static_cast<const char*>(file),
                              (std::string("its animation ") + name + " names the mesh " + meshName +
                               ", which the art does not hold")
                                  .c_str());
        // The check's text names no file, so the report has to be out before it. The chunk still
        // counts as handled.
        FatalCheck(false, kMissingMeshText);
        return kHandled;
    }
    auto* animation = new CompressedAnimation;
    animation->SetFrameCount(static_cast<int32_t>(frameCount));
    animation->SetName(name);
    animation->BindMesh(mesh);

    const auto meshWords = static_cast<uint32_t>(animation->GetVertexCount());
    // Limits each read to the buffer's size: for a mesh of 4, frames of 9 words keep 4 and frames
    // of 1 word keep 1.
    const uint32_t kept = std::min(wordsPerFrame, meshWords);
    tChunkReader child(&reader);
    while (!reader.AtEnd()) {
        child.Next();
        if (child.GetId() == AnimChunk::kBounds) {
            float bounds[4];
            for (float& f : bounds)
                f = stream->ReadFloat();
            animation->SetBounds(bounds);
        } else if (child.GetId() == AnimChunk::kFrames) {
            const int32_t mode = static_cast<int32_t>(stream->ReadU32());
            float offset[3];
            for (float& f : offset)
                f = stream->ReadFloat();
            animation->SetPacking(mode, offset);
            // Frames the sub-chunk does not hold whole are left empty.
            const uint32_t at = stream->Tell();
            const uint64_t left = at < child.End() ? child.End() - at : 0;
            // In 64 bits, since 0x40000000 words times 4 would wrap to 0 in 32. A true zero gives
            // no frames instead of a division by zero below.
            const uint64_t frameBytes = uint64_t(wordsPerFrame) * 4;
            const uint64_t whole = frameBytes ? left / frameBytes : 0;
            // Every frame takes a buffer of the whole mesh, however few words it stores: frames shorter than
            // the mesh are kept only while their buffers fit in the chunk's own bytes, so that a few bytes of
            // file never ask for gigabytes.
            const uint64_t buffers = reader.GetSize() / (uint64_t(std::max(meshWords, 1u)) * 4);
            // With a mesh of 4096 vertices a buffer takes 16384 bytes, so a chunk slightly larger
            // than that keeps one frame, even if it stores 4096 frames of one word.
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>({frameCount, whole, buffers}));
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t* frame = animation->NewFrameBuffer();
                const uint32_t start = stream->Tell();
                // A frame's words in one read: the characters' frames are the bulk of a match's loading.
                stream->Read(frame, kept * 4);
                // Each word is rebuilt in place: its four bytes are all read before the word is
                // written over them.
                if constexpr (std::endian::native != std::endian::little) {
                    const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
                    for (uint32_t w = 0; w < kept; ++w, bytes += 4)
                        frame[w] = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t(bytes[3]) << 24);
                }
                // Steps by the frame's size in the file, not by what was read: with 9 words stored
                // and 4 kept, 16 bytes are read but the next frame starts 36 bytes on.
                stream->Seek(start + static_cast<uint32_t>(frameBytes));
                animation->SetFrame(static_cast<int32_t>(i), frame);
            }
        }
    }

    // Up to here only this function holds the animation, so a refused one is deleted, and its
    // frames with it.
    if (Accepts(animation))
        Inventory().Add(tInventory::INVANI, animation, owned);
    else
        delete animation;
    return kHandled;
}
