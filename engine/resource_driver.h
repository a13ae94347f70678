// The driver objects behind the engine's resources: the render port's device, which makes every driver
// object, its render context, which draws the geometries, and the colour remap tables through which every
// colour component of a material or a palette passes. The render port sets them when it opens and clears
// them when it shuts down; until then the resources are made without driver objects.
#pragma once

#include <cstdint>

#include "render/gfxi.h"

struct tResourceDriver {
    static gfxiDevice* device;
    static gfxiRenderContext* renderContext;
    // Three 256-entry tables; identity unless the port points them elsewhere.
    static const uint8_t* remapRed;
    static const uint8_t* remapGreen;
    static const uint8_t* remapBlue;

    static void Set(gfxiDevice* d, gfxiRenderContext* context) {
        device = d;
        renderContext = context;
    }
    static const uint8_t* IdentityRemap();
};
