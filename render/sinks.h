// Primitive sinks: where every finished screen polygon of the pipeline goes. The direct sink hands it to
// the driver at once; the depth-sort sink keeps a batch of polygons with copies of their vertices and
// draws them ordered by depth when the batch ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/gfxi.h"

class tRenderContext;

class tPrimitiveSink {
public:
    tPrimitiveSink(tRenderContext* owner, int32_t capacity) : owner(owner), capacity(capacity) {}
    tPrimitiveSink(const tPrimitiveSink&) = delete;
    tPrimitiveSink& operator=(const tPrimitiveSink&) = delete;

    virtual ~tPrimitiveSink() = default;                                           // 0
    virtual int32_t Draw(gfxiMat* material, gfxiVertex** vertices, int32_t n) = 0; // 1
    virtual void Reset() = 0;                                                      // 2
    virtual void Flush() = 0;                                                      // 3
    virtual void SetFrontToBack(int32_t on) { frontToBack = on == 1 ? 1 : 0; }     // 4

    int32_t Count() const { return count; }
    int32_t FrontToBack() const { return frontToBack; }

protected:
    tRenderContext* owner;
    int32_t capacity;
    int32_t count = 0;
    int32_t frontToBack = 1;
};

class tDirectSink : public tPrimitiveSink {
public:
    explicit tDirectSink(tRenderContext* owner) : tPrimitiveSink(owner, 0) {}

    int32_t Draw(gfxiMat* material, gfxiVertex** vertices, int32_t n) override;
    void Reset() override {}
    void Flush() override {}
    void SetFrontToBack(int32_t) override {}
};

// Nodes and the depth key of the sort, shared with the Direct3D variant of the sink.
struct tSortNode {
    void* data;
    uint16_t key;
    tSortNode* next;
};

// Two-pass bucket sort of a node list by its 14-bit keys: the result starts with the greatest key, and
// among equal keys the later-submitted node comes first. Returns the new head.
tSortNode* BucketSortByDepth(tSortNode* head);

// The depth key of a primitive: its deepest vertex, in 14 bits. Depths at or beyond the far distance (and
// anything the host passes outside 0..1) are clamped into the key's range.
uint16_t DepthKey(gfxiVertex* const* vertices, int32_t n, bool frontToBack);

class tDepthSortSink : public tPrimitiveSink {
public:
    tDepthSortSink(tRenderContext* owner, int32_t capacity);
    ~tDepthSortSink() override;

    int32_t Draw(gfxiMat* material, gfxiVertex** vertices, int32_t n) override;
    void Reset() override;
    void Flush() override;

    bool Valid() const { return nodes && arena; }

    // What a kept primitive records besides its vertices.
    struct tKeptHeader {
        int32_t rasterMode;
        uint32_t flags;
        gfxiTexture* texture;
        int32_t count;
    };
    static_assert(sizeof(tKeptHeader) % alignof(gfxiVertex*) == 0);
    // The arena holds four vertices per primitive on average, and is bounded by its bytes: a primitive
    // that does not fit is dropped, as one beyond the capacity is.
    static constexpr size_t kBytesPerPrimitive = sizeof(tKeptHeader) + 4 * sizeof(gfxiVertex);

private:
    tSortNode* nodes = nullptr;
    unsigned char* arena = nullptr;
    size_t arenaBytes = 0;
    size_t nextByte = 0;
};
