/*
 * Passes primitives to the context's rasterizer, either at once or sorted by depth. The depth-sort
 * sink copies each primitive's material state and vertices into an arena and links a node for it;
 * Flush sorts the nodes and replays them through the owner's DrawPrimitive. Reset has to run
 * between a Flush and the next Draw, since sorting relinks the nodes.
 */
#include "render/sinks.h"

#include <cstring>
#include <new>

#include "render/frame.h"
#include "render/material.h"
#include "render/render_context.h"

int32_t tDirectSink::Draw(gfxiMat* material, gfxiVertex** vertices, int32_t n) {
    return owner->DrawPrimitive(material, vertices, n);
}

// Makes a 14-bit key from the greatest z. Starting at 0 leaves out negative and NaN depths, so the
// cast stays defined. A zmax of 0.5 gives 8192, or 8191 when frontToBack mirrors it.
uint16_t DepthKey(gfxiVertex* const* vertices, int32_t n, bool frontToBack) {
    float zmax = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        if (vertices[i]->z > zmax)
            zmax = vertices[i]->z;
    const float scaled = zmax * 16384.0f;
    const uint32_t key = scaled >= 16383.0f ? 16383u : uint32_t(scaled); // zmax >= 0 here
    return uint16_t(frontToBack ? 16383u - key : key);
}

// Two bucket passes, on the upper 6 bits of the key and then the lower 8. Buckets are walked
// upwards while nodes are pushed on the front of the output, so the greatest key comes first. Each
// push reverses the order, three times in all, so equal keys come out last kept first.
tSortNode* BucketSortByDepth(tSortNode* head) {
    tSortNode* high[64] = {};
    for (tSortNode* node = head; node;) {
        tSortNode* next = node->next;
        tSortNode*& bucket = high[(node->key >> 8) & 63];
        node->next = bucket;
        bucket = node;
        node = next;
    }
    tSortNode* output = nullptr;
    for (tSortNode* bucketHead : high) {
        if (!bucketHead)
            continue;
        tSortNode* low[256] = {};
        for (tSortNode* node = bucketHead; node;) {
            tSortNode* next = node->next;
            tSortNode*& bucket = low[node->key & 255];
            node->next = bucket;
            bucket = node;
            node = next;
        }
        for (tSortNode* lowHead : low) {
            for (tSortNode* node = lowHead; node;) {
                tSortNode* next = node->next;
                node->next = output;
                output = node;
                node = next;
            }
        }
    }
    return output;
}

tDepthSortSink::tDepthSortSink(tRenderContext* sinkOwner, int32_t sinkCapacity)
    : tPrimitiveSink(sinkOwner, sinkCapacity > 0 ? sinkCapacity : 0) {
    arenaBytes = size_t(capacity) * kBytesPerPrimitive;
    nodes = new (std::nothrow) tSortNode[size_t(capacity ? capacity : 1)];
    arena = new (std::nothrow) unsigned char[arenaBytes ? arenaBytes : 1];
    if (!Valid())
        capacity = 0; // keeps nothing rather than writing through null
    Reset();
}

tDepthSortSink::~tDepthSortSink() {
    delete[] nodes;
    delete[] arena;
}

void tDepthSortSink::Reset() {
    nextByte = 0;
    count = 0;
}

int32_t tDepthSortSink::Draw(gfxiMat* material, gfxiVertex** vertices, int32_t n) {
    // Refusals come before anything is changed, so a 0 leaves the sink as it was. The vertex limit
    // also keeps Flush within its pointer array.
    if (count >= capacity || n < 1 || n > kMaxPolygonVertices || !material)
        return 0;
    const size_t bytes = sizeof(tKeptHeader) + size_t(n) * sizeof(gfxiVertex);
    // Subtracting cannot wrap, as nextByte never passes arenaBytes.
    if (bytes > arenaBytes - nextByte)
        return 0;

    tSortNode& node = nodes[count];
    node.data = arena + nextByte;
    node.next = nullptr;
    if (count)
        nodes[count - 1].next = &node;
    ++count;

    auto* mat = static_cast<tFrameMaterial*>(material);
    // State and vertices are copied because the material may change, and ShadeFace may rewrite
    // shared vertices, before Flush.
    tKeptHeader header{mat->RasterMode(), mat->Flags(), mat->Texture(), n};
    std::memcpy(arena + nextByte, &header, sizeof header);
    unsigned char* out = arena + nextByte + sizeof header;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(out + i * sizeof(gfxiVertex), vertices[i], sizeof(gfxiVertex));
    nextByte += bytes;
    node.key = DepthKey(vertices, n, frontToBack != 0);
    return 1;
}

void tDepthSortSink::Flush() {
    if (count == 0)
        return;
    // Draw links the nodes in the order kept, so the chain starts at nodes[0].
    tSortNode* head = BucketSortByDepth(&nodes[0]);
    tFrameMaterial replay;
    gfxiVertex* pointers[kMaxPolygonVertices];
    for (tSortNode* node = head; node; node = node->next) {
        tKeptHeader header;
        std::memcpy(&header, node->data, sizeof header);
        replay.SetReplayState(header.rasterMode, header.flags, header.texture);
        auto* kept = reinterpret_cast<gfxiVertex*>(static_cast<unsigned char*>(node->data) + sizeof header);
        for (int32_t i = 0; i < header.count; ++i)
            pointers[i] = kept + i;
        // Goes straight to the owner, not through a sink, so nothing is kept a second time.
        owner->DrawPrimitive(&replay, pointers, header.count);
    }
    // The nodes are relinked by the sort; the next BeginBatch resets the sink.
}
