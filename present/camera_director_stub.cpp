// The human pads' turn with the camera, which the director asks for each frame, without the pads.
#include "present/camera_director.h"

void SetPadOctant(int32_t) {}
