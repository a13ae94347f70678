/*
 * Forwards palette and texture work to driver objects made by the resource device, and skips the
 * driver call when there is none. A palette gets its driver object in SetSize, so entries set
 * earlier are dropped; a texture gets its own on construction.
 */
#include "engine/texture.h"

#include "engine/resource_driver.h"

tPalette::~tPalette() {
    if (driverPalette)
        driverPalette->Release();
}

int tPalette::SetSize(int n) {
    gfxiDevice* device = ResourceDevice();
    if (driverPalette)
        driverPalette->Release();
    driverPalette = device ? device->NewPalette() : nullptr;
    if (!driverPalette)
        return 0;
    // Set before the driver answers, so it holds n even if the driver refuses that size.
    size = n;
    return driverPalette->SetSize(n);
}

int tPalette::SetEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (driverPalette)
        driverPalette->SetEntry(static_cast<int16_t>(index), r, g, b);
    return 1;
}

tTexture::tTexture() {
    gfxiDevice* device = ResourceDevice();
    driverTexture = device ? device->NewTexture() : nullptr;
}

tTexture::~tTexture() {
    if (driverTexture)
        driverTexture->Release();
    delete palette;
}

void tTexture::SetPalette(tPalette* p) {
    // Setting the same palette again must not delete it, since it is kept and used just below.
    if (p != palette)
        delete palette;
    palette = p;
    if (driverTexture)
        driverTexture->SetPalette(p ? p->GetDriverPalette() : nullptr);
}

void tTexture::Restore() {
    if (driverTexture)
        driverTexture->Restore();
}

void tTexture::ClearColourKey() {
    if (driverTexture)
        driverTexture->SetColourKey(0);
}
