// What the director asks of the text table (the presets' captions) and of the human pads (their turn with
// the camera), without them.
#include "present/camera_director.h"

const char* CameraCaptionText(int) {
    return nullptr;
}

void SetPadOctant(int32_t) {}
