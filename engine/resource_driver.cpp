/*
 * Hands out the render port's statics as they stand at each call; any channel but 0 and 1 gets
 * blue.
 */
#include "engine/resource_driver.h"

#include "engine/render_port.h"

gfxiDevice* ResourceDevice() {
    return tPort::device;
}
gfxiRenderContext* ResourceRenderContext() {
    return tPort::renderContext;
}

const uint8_t* ResourceRemap(int channel) {
    switch (channel) {
    case 0:
        return g_ColourRemap.red;
    case 1:
        return g_ColourRemap.green;
    default:
        return g_ColourRemap.blue;
    }
}
