/*
 * Places an engine camera and pairs it with an engine view that the render port draws through. The
 * camera's placement builds up: SetAngles multiplies into it and SetPosition adds to it, so a
 * fresh placement starts with Reset.
 */
#include "present/view_rig.h"

#include <cstring>

#include "engine/matrix.h"
#include "engine/render_port.h"

RigCamera::RigCamera() : camera(new tMatrixCamera()) {
    SetFrustum(kDefaultHalfWidth, kDefaultHalfHeight);
    Reset();
}

RigCamera::~RigCamera() {
    delete camera;
}

void RigCamera::SetFrustum(float hw, float hh) {
    halfWidth = hw;
    halfHeight = hh;
    // A zero height gives a ratio of 0 in place of a division by zero.
    aspect = hh != 0.0f ? hw / hh : 0.0f;
    camera->SetFieldOfView(hw, hh);
}

void RigCamera::Reset() {
    MatrixIdentity(camera->GetPlacement());
    position[0] = position[1] = position[2] = 0.0f;
    angles[0] = angles[1] = angles[2] = 0;
}

void RigCamera::SetAngles(int32_t pitch, int32_t heading, int32_t roll) {
    // The cast keeps the low 16 bits, so whole turns fall away: 73728 becomes 8192.
    angles[0] = static_cast<int16_t>(pitch);
    angles[1] = static_cast<int16_t>(heading);
    angles[2] = static_cast<int16_t>(roll);
    float rotation[12];
    MatrixFromAngles(angles[0], angles[1], angles[2], rotation);
    MatrixMulRight(rotation, camera->GetPlacement());
}

void RigCamera::SetPosition(float x, float y, float z) {
    // The stored position is that of the last call alone, while the placement sums them; they
    // agree only after a Reset.
    position[0] = x * 0.1f;
    position[1] = y * 0.1f;
    position[2] = z * 0.1f;
    float* placement = camera->GetPlacement();
    placement[9] += position[0];
    placement[10] += position[1];
    placement[11] += position[2];
}

void RigCamera::InitialTilt() {
    float tilt[12];
    MatrixRotateX(kInitialTilt, tilt);
    MatrixMulRight(tilt, camera->GetPlacement());
}

void RigCamera::GetState(RigCameraState* out) const {
    std::memcpy(out->position, position, sizeof position);
    std::memcpy(out->angles, angles, sizeof angles);
    out->unused = 0;
}

// ---------------------------------------------------------------------------------------------------------

ViewRig::ViewRig() : camera(new RigCamera), view(new tView) {
    view->SetCamera(camera->Camera());
    tPort::SetView(view);
    view->SetClearColour(kClearColour);
    view->SetAmbient(kAmbient);
}

ViewRig::~ViewRig() {
    // The port must not keep a pointer to a deleted view, but another view made current since then
    // is left in place.
    if (tPort::currentView == view)
        tPort::SetView(nullptr);
    delete camera;
    delete view;
}

void ViewRig::ResetFrustum() {
    camera->SetFrustum(RigCamera::kDefaultHalfWidth, RigCamera::kDefaultHalfHeight);
}

void ViewRig::BeginView(tView* target) {
    if (!target)
        return;
    if (light) {
        const int index = target->AddLight(light);
        // 0xFFFF marks a light the view did not take, and EndView then removes nothing.
        lightIndex = static_cast<uint16_t>(index < 0 ? 0xFFFF : index);
    }
    target->Begin();
}

void ViewRig::EndView(tView* target) {
    if (!target)
        return;
    target->End();
    if (light && lightIndex != 0xFFFF)
        target->RemoveLight(lightIndex);
}
