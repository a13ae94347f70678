// The replay ring: every rendered match frame, as the picture needs it, in a fixed ring of 1,500 entries.
// A frame is one start entry, one entry per recorded scene object in drawing order and one end entry, in
// consecutive entries that wrap from the last to the first. The pause menu freezes the view on the last
// complete frame; the instant replay plays the frames back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/scene_interface.h"

enum ReplayEntryType : int32_t {
    kEntryEmpty = -1, // never written since the ring was cleared
    kEntryFrameStart = 0,
    kEntryObject = 1,
    kEntryFrameEnd = 3,
};

constexpr int32_t kFrameStartCode = 57;
constexpr int32_t kFrameEndCode = 9999;
constexpr uint8_t kFrameEndMark = 99;

struct ReplayEntry {
    int32_t type = kEntryEmpty;
    uint8_t payload[20] = {};
    int32_t code = 0; // 57 frame start, 9999 frame end, an object's flags word
};

// The bytes of a scene object that the ring keeps: players, the referee and the puck their pose (20 bytes),
// the scoreboard its clock (12), the goal message 5 bytes and the penalty and notice messages 3. Other kinds
// keep nothing (0).
size_t RecordedBytes(uint32_t kind);
// Copies the kept bytes of an object into `out` (at least 20 bytes) / back into an object.
void SaveRecordedBytes(const SceneObject& object, uint8_t* out);
void LoadRecordedBytes(SceneObject& object, const uint8_t* in);

class ReplayRing {
public:
    static constexpr uint32_t kEntries = 1500;
    static constexpr int32_t kNone = -1;

    ReplayRing() { Reset(); }

    // Clears every entry and the control fields.
    void Reset();
    // The three writers; nothing while replaying.
    void BeginFrame(const void* cameraPlacement, size_t bytes);
    void RecordObject(const SceneObject& object);
    void EndFrame();

    static uint32_t Next(uint32_t i) { return i + 1 >= kEntries ? 0 : i + 1; }
    static uint32_t Previous(uint32_t i) { return i == 0 ? kEntries - 1 : i - 1; }
    // The first entry of `type` from `from` on, walking forward / backward and wrapping, at most once round
    // the ring; kNone when there is none.
    int32_t FindForward(uint32_t from, int32_t type) const;
    int32_t FindBackward(uint32_t from, int32_t type) const;

    ReplayEntry entries[kEntries];
    uint32_t oldest = 0;   // start entry of the oldest complete frame, found when the replay starts
    uint32_t write = 0;    // where the next entry goes
    uint32_t play = 0;     // start entry of the frame the replay shows
    uint32_t frameEnd = 0; // end entry of that frame
    uint32_t cursor = 0;   // where the replay draws from
    // The replay viewer's state.
    int32_t command = 0;
    uint8_t quit = 0;
    uint8_t paused = 1;
    uint8_t replaying = 0;
    int32_t direction = 0;
    void* panelImage = nullptr;
    uint8_t selectHeld = 0;
    SceneObject* marker = nullptr;

private:
    void Write(int32_t type, const uint8_t* payload, size_t bytes, int32_t code);
};
