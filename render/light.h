// The light object both drivers share. The render context copies what the lighting needs into its light
// table, so a light changed after it was handed over has no effect until it is handed over again.
#pragma once

#include <cstdint>

#include "render/gfxi.h"

class tFrameLight : public gfxiLight {
public:
    int32_t SetType(int32_t t) override;         // 4
    void SetDirection(const float* d) override;  // 5
    void SetPosition(const float* p) override;   // 6
    void SetColour(const uint8_t* bgr) override; // 7
    void SetUserData(uintptr_t data) override;   // 8
    virtual int32_t GetType();                   // 9

    const float* Direction() const { return direction; }
    const float* Position() const { return position; }
    const float* Colour() const { return colour; }

private:
    uintptr_t userData = 0;
    float direction[3] = {0.0f, 0.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t type = 0;
    float colour[3] = {1.0f, 1.0f, 1.0f};
};
