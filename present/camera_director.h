// The camera director: once per rendered frame it turns what the simulation asked for (a request code and a
// focus object) into a camera situation, lets the preset camera or the GENERIC camera aim the rigs, moves the
// rigs by the ticks that passed and places the world camera. It also keeps the eight presets of the pause
// menu, the timed requests, the hold of the pause menu, the replay mode, the attract mode's camera changes
// and the period-start fly-ins.
#pragma once

#include <cstdint>

#include "match/scene_interface.h"
#include "present/camera.h"
#include "present/camera_classes.h"

// One node of a fly-in script.
struct CameraKeyframe {
    // Bits 0-1 == 1: set the eye; bits 2-3: 4 aim at the focus, 8 at the node's target; 0x10 set the field
    // of view; 0x20 jump instead of gliding.
    uint32_t flags;
    int32_t eye[3];
    int32_t eyeRate;
    int32_t target[3];
    int32_t targetRate;
    int32_t fov;
    int32_t fovRate;
    int32_t duration; // 16.16 seconds
    const CameraKeyframe* next;
};

// The five fly-ins at a period's start: A1-A3 when the setup's period byte is 1, B1-B2 otherwise.
enum CameraScript { kScriptA1, kScriptA2, kScriptA3, kScriptB1, kScriptB2, kCameraScripts };
const CameraKeyframe* CameraScriptStart(int script);

struct KeyframePlayer {
    void Start(CameraDirector& d, const CameraKeyframe* script);
    void Step(CameraDirector& d);
    void Apply(CameraDirector& d, const CameraKeyframe& key, bool forceCut);

    const CameraKeyframe* node = nullptr; // null once the script has ended
    int32_t nodeTimeLeft = 0;
    int32_t scriptTimeLeft = 0; // -1 once it ran out
};

struct CameraPreset {
    char caption[30] = "EMPTY";
    uint8_t cameraIndex = 0; // position in the registry
    // The orbit the RFIX camera follows (16-bit angles, 16.16 distance); the instant replay steers it.
    int32_t elevation = 0, azimuth = 0, distance = 5000;
    uint8_t empty = 1;
    uint8_t replayOnly = 0;
    uint8_t selectable = 0;
};

constexpr int kCameraPresets = 8;
constexpr int kReplayPreset = 7;
constexpr int kTimedRequests = 4;

// Places the world camera: the eye in whole rink units, 16-bit angles, the field of view as 16.16.
using PlaceCameraFunction = void (*)(int16_t eyeX, int16_t eyeY, int16_t eyeZ, int32_t pitch, int32_t heading,
                                     int32_t roll, int32_t fov);

class CameraDirector final : public CameraDirectorInterface {
public:
    // `frameSeconds`: where the renderer keeps the last frame's duration, which Update smooths by (none:
    // one tick a frame); `placeCamera`: the world camera the view is placed with (none: the director only
    // keeps its eye, target and field of view).
    explicit CameraDirector(const float* frameSeconds = nullptr, PlaceCameraFunction placeCamera = nullptr);
    ~CameraDirector() override;
    CameraDirector(const CameraDirector&) = delete;
    CameraDirector& operator=(const CameraDirector&) = delete;

    // What the simulation calls.
    void Update() override;
    void Apply() override;
    void SetSituation(int request) override;
    // Arms the first free timed slot with the request, made after `delayTicks` 1/60 s; with every slot
    // armed the request is dropped.
    void QueueSituation(int request, int delayTicks) override;
    void SetFocus(SceneObject* object) override;
    void CountTick() override { ++ticks; }
    void SetPenaltyShotDirection(int direction) override { faceoffSide = direction; }

    // What the match loop, pause menu and replay call.
    void SetReplayMode(int32_t value) { mode = value; }
    void SetDemoMode(int32_t value) { demo = value; }
    // With `remember`, also the setup's camera byte. An index out of range or of an empty preset is preset 0.
    void SetPreset(int32_t index, int32_t remember);
    int32_t UsablePreset(int32_t index) const;
    void SetHold(int32_t on);
    // Update with the frame's measured duration in seconds.
    void UpdateFrame(float frameSeconds);

    // What the cameras ask.
    void StartKeyframes(const CameraKeyframe* script) { keyframes.Start(*this, script); }
    void StepKeyframes() { keyframes.Step(*this); }
    int32_t ClockAtPeriodStart() const;
    int32_t IsResumedRequest() const { return request == savedRequest ? 1 : 0; }
    void CutRigs();
    // The registry index of the camera of that name (case ignored), or 0.
    static int CameraIndexByName(const char* name);

    // Fields, in the record's order.
    int32_t currentPreset = 0;
    int32_t previousPreset = -1;
    int32_t situation = 0;
    int32_t previousSituation = 0;
    SideScrollCamera sideScroll;
    RelToPoiCamera relToPoi;
    FromPointCamera fromPoint;
    TacticalCamera tactical;
    GenericCamera generic;
    ZaxxonCamera zaxxon;
    RFixCamera rfix;
    int32_t timedRequest[kTimedRequests] = {};
    int32_t timedCountdown[kTimedRequests] = {}; // 16.16 s; 0 marks a free slot
    int32_t cutOnChange = 0;
    int32_t ticks = 0;
    KeyframePlayer keyframes;
    CameraPreset presets[kCameraPresets];
    int32_t mode = 2; // 2 live, 1 replay
    int32_t demo = 0;
    int32_t request = 0;
    int32_t possession = 0;
    int32_t frameTime = 0; // 16.16 s
    int32_t faceoffSide = 0;
    int32_t savedRequest = -1;
    int32_t focus[3] = {};
    int32_t focusVelocity[3] = {};
    int32_t focusHeading = 0;
    int32_t focusChanged = 1;
    SceneObject* focusObject = nullptr; // null: the puck
    int32_t eye[3] = {};
    int32_t target[3] = {};
    int32_t fov = 0x10000;
    EyeRig eyeRig;
    TargetRig targetRig;
    FovRig fovRig;
    uint8_t paused = 0;
    uint8_t hold = 0;
    int32_t padHeading = -1; // -1: pad directions turn with the camera

private:
    int32_t SelectSituation(int32_t* demoOut) const;
    void SelectCamera();
    void UpdateFocus();
    Camera* RegistryEntry(int index) const;

    CameraPreset* currentRecord = nullptr;
    Camera* currentCamera = nullptr;
    Camera* previousCamera = nullptr;
    const SceneObject* previousFocusObject = nullptr;
    int32_t previousFocus[3] = {};
    int32_t tickAccumulator = 0;
    int32_t tickHistory[8] = {-1, 0, 0, 0, 0, 0, 0, 0};
    int32_t lastDemoRequest = -1;
    const float* frameSeconds = nullptr;
    PlaceCameraFunction placeCamera = nullptr;
};

// The director of the running match.
extern CameraDirector* g_CameraDirector;

// Turns the human pad directions with the camera's 16-bit heading.
void SetPadOctant(int32_t heading);
