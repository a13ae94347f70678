// The driver objects behind the engine's resources: the render port's device, which makes every driver
// object, its render context, which draws the geometries, and the port's colour remap tables, through which
// every colour component of a material or a palette passes. fl_engine answers with the port's own state
// (resource_driver.cpp); a fuzz target links answers of its own.
#pragma once

#include <cstdint>

#include "render/gfxi.h"

gfxiDevice* ResourceDevice();
gfxiRenderContext* ResourceRenderContext();
// Channel 0 red, 1 green, 2 blue: a 256-entry table each.
const uint8_t* ResourceRemap(int channel);
