// What the director asks of the text table (the presets' captions), without it.
#include "present/camera_director.h"

const char* CameraCaptionText(int) {
    return nullptr;
}
