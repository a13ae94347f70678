/*
 * Packs scene objects into 20-byte payloads and logs them in a circular array until a replay
 * blocks further writing. BeginFrame, RecordObject and EndFrame all go through one private writer
 * that stores at `write` and steps it on, so a frame is readable only when they are called in that
 * order. A full ring overwrites its oldest entries without moving `oldest` or `play`; a reader
 * finds frame boundaries again with the two searches.
 */
#include "present/replay_ring.h"

#include <cstring>

size_t RecordedBytes(uint32_t kind) {
    switch (kind) {
    case kScenePlayer:
    case kSceneReferee:
    case kScenePuck:
        return 20;
    case kSceneScoreboard:
        return 12;
    case 16:
        return 5;
    case 17:
    case 18:
        return 3;
    default:
        return 0;
    }
}

namespace {

// A pose as the ring keeps it: position, heading, animation word, roster index, spare byte, lean, and the
// first word of the object's data.
struct PoseBytes {
    int16_t x, y, z, heading;
    uint16_t anim;
    uint8_t rosterIndex, spare;
    int32_t lean;
    uint8_t data[4];
};
// 8 bytes of position and heading, 2 of animation and 2 single bytes put `lean` at offset 12, so
// no padding creeps in and the struct fills a payload exactly.
static_assert(sizeof(PoseBytes) == 20);

} // namespace

void SaveRecordedBytes(const SceneObject& object, uint8_t* out) {
    const uint32_t kind = object.Kind();
    const size_t n = RecordedBytes(kind);
    if (n == 20) {
        PoseBytes pose{object.x,     object.y,    object.z, object.heading, object.anim, object.rosterIndex,
                       object.spare, object.lean, {}};
        std::memcpy(pose.data, object.payload, sizeof pose.data);
        std::memcpy(out, &pose, sizeof pose);
        return;
    }
    std::memcpy(out, object.payload, n);
}

// The object's kind must already be set, because it chooses the layout; the flags travel in the
// entry's code, not in these bytes.
void LoadRecordedBytes(SceneObject& object, const uint8_t* in) {
    const uint32_t kind = object.Kind();
    const size_t n = RecordedBytes(kind);
    if (n == 20) {
        PoseBytes pose;
        std::memcpy(&pose, in, sizeof pose);
        object.x = pose.x;
        object.y = pose.y;
        object.z = pose.z;
        object.heading = pose.heading;
        object.anim = pose.anim;
        object.rosterIndex = pose.rosterIndex;
        object.spare = pose.spare;
        object.lean = pose.lean;
        std::memcpy(object.payload, pose.data, sizeof pose.data);
        return;
    }
    std::memcpy(object.payload, in, n);
}

void ReplayRing::Reset() {
    for (ReplayEntry& e : entries)
        e = ReplayEntry{};
    oldest = write = play = frameEnd = cursor = 0;
    command = 0;
    quit = 0;
    paused = 1;
    replaying = 0;
    direction = 0;
    panelImage = nullptr;
    selectHeld = 0;
    marker = nullptr;
}

void ReplayRing::Write(int32_t type, const uint8_t* payload, size_t bytes, int32_t code) {
    if (replaying)
        return;
    ReplayEntry& e = entries[write];
    e.type = type;
    // Clears what the overwritten entry held, so a shorter payload leaves no stale tail.
    std::memset(e.payload, 0, sizeof e.payload);
    if (payload)
        std::memcpy(e.payload, payload, bytes < sizeof e.payload ? bytes : sizeof e.payload);
    e.code = code;
    write = Next(write);
}

void ReplayRing::BeginFrame(const void* cameraPlacement, size_t bytes) {
    Write(kEntryFrameStart, static_cast<const uint8_t*>(cameraPlacement), bytes, kFrameStartCode);
}

void ReplayRing::RecordObject(const SceneObject& object) {
    // Unrecorded kinds take no slot at all.
    if (RecordedBytes(object.Kind()) == 0)
        return;
    uint8_t bytes[20] = {};
    SaveRecordedBytes(object, bytes);
    Write(kEntryObject, bytes, sizeof bytes, static_cast<int32_t>(object.flags));
}

void ReplayRing::EndFrame() {
    const uint8_t mark = kFrameEndMark;
    Write(kEntryFrameEnd, &mark, 1, kFrameEndCode);
}

int32_t ReplayRing::FindForward(uint32_t from, int32_t type) const {
    // The starting entry is tested too, and 1500 as a start means entry 0.
    uint32_t i = from % kEntries;
    for (uint32_t n = 0; n < kEntries; ++n, i = Next(i))
        if (entries[i].type == type)
            return static_cast<int32_t>(i);
    return kNone;
}

int32_t ReplayRing::FindBackward(uint32_t from, int32_t type) const {
    uint32_t i = from % kEntries;
    for (uint32_t n = 0; n < kEntries; ++n, i = Previous(i))
        if (entries[i].type == type)
            return static_cast<int32_t>(i);
    return kNone;
}
