// What the director hands on to the world camera, the text table and the pad directions, without them.
#include "present/camera_director.h"

void PlaceWorldCamera(int16_t, int16_t, int16_t, int32_t, int32_t, int32_t, int32_t) {}

const char* CameraCaptionText(int) {
    return nullptr;
}

void SetPadOctant(int32_t) {}
