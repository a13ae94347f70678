/*
 * Stores the values of a light; a null pointer leaves the previous vector or colour as it was.
 */
#include "render/light.h"

#include "render/frame.h"

int32_t tFrameLight::SetType(int32_t t) {
    type = t;
    return 1;
}

void tFrameLight::SetDirection(const float* d) {
    if (!d)
        return;
    direction[0] = d[0];
    direction[1] = d[1];
    direction[2] = d[2];
}

void tFrameLight::SetPosition(const float* p) {
    if (!p)
        return;
    position[0] = p[0];
    position[1] = p[1];
    position[2] = p[2];
}

void tFrameLight::SetColour(const uint8_t* bgr) {
    if (!bgr)
        return;
    // The input runs blue, green, red and the stored floats red, green, blue, so bytes 255, 0, 0
    // light up colour[2] alone.
    colour[0] = bgr[2] * kByteToUnit;
    colour[1] = bgr[1] * kByteToUnit;
    colour[2] = bgr[0] * kByteToUnit;
}

void tFrameLight::SetUserData(uintptr_t data) {
    userData = data;
}

int32_t tFrameLight::GetType() {
    return type;
}
