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
        return ColourRemap.red;
    case 1:
        return ColourRemap.green;
    default:
        return ColourRemap.blue;
    }
}
