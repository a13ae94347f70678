// A view rig: what one 3D view needs, an engine camera with its frustum and placement and an engine view
// with its clear colour, ambient word and one light slot. The world draws every match frame through its own
// rig; the camera director places it through World::SetCamera.
#pragma once

#include <cstdint>

#include "engine/camera.h"
#include "engine/view.h"

// The placement a rig's camera records in each frame-start entry of the replay ring.
struct RigCameraState {
    float position[3];
    int16_t angles[3]; // pitch, heading, roll
    uint16_t unused;
};
static_assert(sizeof(RigCameraState) == 20);

class RigCamera {
public:
    static constexpr float kDefaultHalfWidth = 0.6f;
    static constexpr float kDefaultHalfHeight = 0.5227723f;
    static constexpr int32_t kInitialTilt = 3640; // about 20 degrees, down towards the ice

    RigCamera();
    ~RigCamera();
    RigCamera(const RigCamera&) = delete;
    RigCamera& operator=(const RigCamera&) = delete;

    // Stores both and their ratio and hands them to the engine camera.
    void SetFrustum(float halfWidth, float halfHeight);
    // Identity placement, zero position and angles.
    void Reset();
    // The rotation of the three 16-bit angles multiplied into the placement.
    void SetAngles(int32_t pitch, int32_t heading, int32_t roll);
    // Position = (x, y, z) in rink units x 0.1 (engine units), added to the placement's translation.
    void SetPosition(float x, float y, float z);
    // A rotation of kInitialTilt about x multiplied into the placement.
    void InitialTilt();
    void GetState(RigCameraState* out) const;

    tMatrixCamera* Camera() const { return camera; }
    float HalfWidth() const { return halfWidth; }
    float HalfHeight() const { return halfHeight; }
    const float* Placement() const { return camera->GetPlacement(); }

private:
    float aspect;
    float halfWidth;
    float halfHeight;
    float position[3] = {};
    int16_t angles[3] = {};
    tMatrixCamera* camera;
};

class ViewRig {
public:
    static constexpr uint32_t kClearColour = 0xFFC8D8E8; // a pale ice blue
    static constexpr uint32_t kAmbient = 0x64000000;

    // The camera at the default frustum and the view, made current in the render port.
    ViewRig();
    ~ViewRig();
    ViewRig(const ViewRig&) = delete;
    ViewRig& operator=(const ViewRig&) = delete;

    // The default frustum again (the debug frustum's switch turned off).
    void ResetFrustum();
    // The rig's light (when it has one) into the view, then the view's bracket.
    void BeginView(tView* target);
    void EndView(tView* target);
    void SetCurrentFlag(uint8_t value) { current = value; }
    void SetFirstValue(int32_t value) { firstValue = value; }

    RigCamera& Camera() { return *camera; }
    tView* View() const { return view; }
    uint8_t IsCurrent() const { return current; }

private:
    ViewLight* light = nullptr; // the world's rig has none
    uint16_t lightIndex = 0;
    uint8_t current = 0;
    RigCamera* camera;
    tView* view;
    int32_t firstValue = 0;
};
