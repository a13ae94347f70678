// The camera director of one camera: it watches the play from the side stands, high over the near boards,
// and glides along the rink after the object it follows (the puck unless something else is in focus).
#include <cmath>

#include "match/puck.h"
#include "present/camera_director.h"
#include "present/world.h"

namespace {

constexpr float kEyeAcross = -7400.0f; // rink units: behind the near side boards
constexpr float kEyeHeight = 3600.0f;
constexpr float kLookLimit = 6400.0f;  // the camera stops short of the ends
constexpr float kGlide = 0.12f;        // of the way to the play each frame
constexpr double kPi = 3.14159265358979;

int32_t Angle(double radians) {
    return static_cast<int32_t>(std::lround(radians * 32768.0 / kPi));
}

} // namespace

void CameraDirector::Update() {
    if (hold)
        return;
    float x = 0, y = 0;
    if (focus) {
        x = focus->x;
        y = focus->y;
    } else if (g_Puck) {
        x = static_cast<float>(g_Puck->x >> 16);
        y = static_cast<float>(g_Puck->y >> 16);
    }
    lookX += (x * 0.5f - lookX) * kGlide;
    lookY += (std::fmax(-kLookLimit, std::fmin(kLookLimit, y)) - lookY) * kGlide;
}

void CameraDirector::Apply() {
    if (!g_World)
        return;
    const double dx = (lookX - kEyeAcross) / 10.0, dz = 0.0, dy = kEyeHeight / 10.0;
    const double heading = std::atan2(dx, dz);
    const double pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    g_World->SetCamera(static_cast<int32_t>(kEyeAcross), static_cast<int32_t>(lookY), static_cast<int32_t>(kEyeHeight),
                       -Angle(pitch), Angle(heading) & 0xFFFF, 0, 0x10000);
}
