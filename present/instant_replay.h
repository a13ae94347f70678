// The instant replay: from the pause menu the player watches the frames of the replay ring again, one
// recorded frame per displayed frame while a jog button is held, through the RFIX camera orbiting a point
// on the ice that starts on the puck and can be moved or locked onto a player or the puck.
#pragma once

#include <cstdint>

class ReplayRing;
class World;
class CameraDirector;
class SceneInterface;
struct CameraPreset;
struct SceneObject;

// Commands of the controls.
enum ReplayCommand : int32_t {
    kReplayJogBackward = 2,
    kReplayStart = 4,
    kReplayJogForward = 5,
    kReplayZoomIn = 9,
    kReplayZoomOut = 10,
    kReplayRaise = 11,
    kReplayLower = 12,
    kReplayTurnLeft = 13,
    kReplayTurnRight = 14,
    kReplayReset = 15,
    kReplayMoveUp = 17, // 17-20: move the point with the pad
};

// Where the replay stands in the ring.
enum ReplayPosition : int32_t { kAtOldest = 0, kAtNewest = 1, kInBetween = 2 };

// The controls as the replay reads them in one frame.
struct ReplayInput {
    static constexpr int kDevices = 9; // keyboard players 0-2, joysticks 3-8
    struct Device {
        bool present = false;
        uint8_t held[32] = {};     // state entries: 0-3 directions, 6 and up the buttons
        uint8_t rinkDirection = 0; // the pad turned by the camera octant: 1 +x, 2 +y, 4 -x, 8 -y
    };
    bool escape = false, home = false, end = false;
    Device devices[kDevices];
};

class InstantReplay {
public:
    // The ring side of the start: the frame range and the newest frame shown; false when the ring holds no
    // complete frame.
    bool StartRing(ReplayRing& ring);
    // The viewer's own state at the start: the orbit, the point, the control mode by the first joystick.
    void StartView(int firstJoystickButtonCount);
    // One frame of controls, then the command applied; the player asked to leave when the ring's quit is set.
    void ReadControls(ReplayRing& ring, const ReplayInput& input);
    void ApplyCommand(ReplayRing& ring, const ReplayInput& input);
    // The frame to show: the ring's play, cursor and frame end moved by the direction.
    void StepFrame(ReplayRing& ring);
    void GoToEnd(ReplayRing& ring, bool newest);
    int32_t Position(const ReplayRing& ring) const;
    // Draws the frame from the cursor to the frame end through the scene and aims the camera at the point.
    void DrawFrame(ReplayRing& ring, SceneInterface& scene, CameraDirector* director);
    // Removes the objects made for the frame.
    void ClearFrame(SceneInterface& scene);
    // The orbit held inside the arena, then handed to the preset the RFIX camera follows.
    void KeepEyeInArena();
    void SteerPreset(CameraPreset& preset) const;
    // The point moved by a rink direction and kept on the ice.
    void MovePoint(uint8_t rinkDirection);
    static void KeepOnIce(float* x, float* y);
    // The panel items to light this frame (select held, the buttons of `lit`): item numbers 2-11 with
    // their panel positions.
    struct LitItem {
        int item, x, y;
    };
    int LitItems(bool selectHeld, LitItem out[12]) const;

    // The orbit centre (x across, y along, z up, rink units) and the orbit: distance in rink units, elevation
    // and azimuth in turns.
    float point[3] = {};
    float distance = 8000.0f;
    float elevation = 0.15f, azimuth = 0.15f;
    bool moved = false;
    bool locked = false;
    uint32_t lockedFlags = 0;
    bool firstFrame = true;
    int32_t controlMode = 0; // 0 keyboard, 4 pad of up to four buttons, 6 gamepad
    int32_t firstJoystickButtons = 0;
    uint16_t lit = 0;
    bool forwardHeld = false, backwardHeld = false;
    int32_t position = kAtNewest;
    int32_t savedPreset = 0;
    float panelScale = 1.0f;
    // The device whose pad moves the point this frame.
    int moveDevice = -1;
    // The objects made for the frame being shown, removed after it.
    static constexpr int kMaxFrameObjects = 64;
    SceneObject* frameObjects[kMaxFrameObjects] = {};
    int frameObjectCount = 0;
};

// The one replay there is at a time.
extern InstantReplay g_InstantReplay;

// The orbit limits: distance 1000-20000 in steps of 400, elevation 0.05-0.23 turns in steps of 0.015.
constexpr float kReplayDistanceStep = 400.0f;
constexpr float kReplayAngleStep = 0.015f;

// The match loop's calls: the replay started from the pause menu, one replayed frame (nonzero when the
// viewer leaves), its end; and the renderer's: the panel's items of each replayed frame.
namespace Replay {
void Start(World& world);
int Step(World& world);
void Stop(World& world);
void DrawPanel(World& world);
} // namespace Replay
