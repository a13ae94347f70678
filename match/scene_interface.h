// The presentation services the match simulation calls: the scene-object interface (game3d's World,
// game2d's CDisplay), the camera director (game3d only) and the arena lights. The simulation never reaches
// the picture any other way.
#pragma once

#include <cstdint>
#include <memory>

// One object shown by the presentation: an actor's picture, the scoreboard, a scoreclock message.
// The simulation writes the pose fields (whole rink units) and the flags every frame; the scoreclock writes
// its data into the payload.
struct SceneObject {
    uint8_t tag = 0;
    int16_t x = 0, y = 0, z = 0; // rink units (integer part of the 16.16 position, rounded)
    int16_t heading = 0;         // 10-bit game angle
    uint16_t anim = 0;           // animation word: motion index << 8 | frame
    uint8_t rosterIndex = 0;
    uint8_t spare = 0;
    int32_t lean = 0;
    uint8_t payload[260] = {}; // kinds 15-22: the scoreboard and message bytes
    uint32_t flags = 0;        // kind in bits 0-5, then the bits below
    SceneObject* next = nullptr;
    void* model = nullptr;

    uint32_t Kind() const { return flags & 0x3F; }
};

// Scene-object kinds and flag bits.
enum SceneKind : uint32_t {
    kScenePlayer = 0,
    kSceneReferee = 1,
    kScenePuck = 2,
    kSceneNet = 3,
    kSceneNetMirrored = 3 + 256, // the net at -y
    kSceneScoreboard = 15,
    kSceneScoreMessage = 16, // 16-22: the message's display kind
};
constexpr uint32_t kSceneFlagPuckHidden = 0x100;
constexpr uint32_t kSceneFlagCup = 0x400;
constexpr uint32_t kSceneFlagAway = 0x400000;
constexpr uint32_t kSceneFlagMirrored = 0x800000;
constexpr uint32_t kSceneFlagCarrier = 0x10000000;
constexpr uint32_t kSceneFlagFighting = 0x20000000;

// Bytes of the scoreboard object's payload (kind 15).
enum ScoreboardByte {
    kBoardBanner =
        0, // 0 none, 1 away advantage over, 2 home advantage over, 3 home advantage, 4 away, 5 delayed
    kBoardHomeGoals,
    kBoardAwayGoals,
    kBoardMinutes,
    kBoardSeconds,
    kBoardTenths,
    kBoardHomeAdvMinutes,
    kBoardHomeAdvSeconds,
    kBoardHomeAdvTenths,
    kBoardAwayAdvMinutes,
    kBoardAwayAdvSeconds,
    kBoardAwayAdvTenths,
};
// Bytes of the message object's payload (kinds 16-22): side, four argument bytes, display kind.
enum ScoreMessageByte { kMessageSide = 0, kMessageArgs = 1, kMessageDisplayKind = 5 };

// The scene-object interface: World in game3d, CDisplay in game2d.
class SceneInterface {
public:
    virtual ~SceneInterface() = default;
    virtual SceneObject* AddSceneObject(uint32_t kind) = 0;
    virtual void RemoveSceneObject(SceneObject* object) = 0;
    virtual void BindSceneModel(SceneObject* object) = 0;
    virtual void DrawSceneObject(SceneObject* object, int32_t pose) = 0;
    // 1 when the blade drawn last frame is on the ice (at most 10 engine units up); x and y receive its
    // position in rink units, or the carrier's scene position when no blade was recorded.
    virtual int GetStickPoint(int16_t* x, int16_t* y) = 0;
    virtual void SetPenaltyCount(int side, int count) = 0;
    virtual void BeginFrame() = 0;
    virtual void RenderFrame() = 0;
    // The line-change overlay of a side.
    virtual void ShowLineChange(int side, const uint16_t fatigue[11], int firstUnit, int forwardUnit,
                                int defenceUnit) = 0;
    virtual void SelectLineChange(int side, int unit) = 0;
    virtual void RefreshLineEnergy(int side, const uint16_t fatigue[11]) = 0;
    virtual void HideLineChange(int side) = 0;
    // The arena light show (10 s); game2d has none and does nothing.
    virtual void StartArenaLights() = 0;
    // The object the view follows where there is no camera director (game2d's display); World leaves
    // this to its camera director and ignores it.
    virtual void SetFocus(SceneObject* object) = 0;
};

// The camera director the match creates and deletes (game3d); game2d has none.
class CameraDirectorInterface {
public:
    virtual ~CameraDirectorInterface() = default;
    virtual void Update() = 0;
    virtual void Apply() = 0;
    virtual void SetSituation(int request) = 0;
    virtual void QueueSituation(int request, int delay) = 0;
    virtual void SetFocus(SceneObject* object) = 0;
    // Once per simulated tick.
    virtual void CountTick() = 0;
    // The attack direction of a penalty shooter's team, stored with situation 8.
    virtual void SetPenaltyShotDirection(int direction) = 0;
};

// Camera situations the simulation asks for.
enum CameraSituation {
    kCameraNormalPlay = 0,
    kCameraFaceoff = 1,
    kCameraToBench = 2,
    kCameraAfterGoal = 3, // the shot of the scorer's end, queued two seconds after the goal
    kCameraPenalised = 4,
    kCameraPeriodStart = 7,
    kCameraPenaltyShot = 8,
    kCameraFight = 9,
    kCameraCelebration = 11,
};
