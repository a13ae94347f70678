/*
 * Forwards texture, colour, alpha and state changes to one driver material, which the constructor
 * makes and the destructor releases. When that material could not be made, the setters skip their
 * driver calls. SetTexture and SetAlpha each look for the other's effect, so a texture loses its
 * colour key whichever of the two comes first.
 */
#include "engine/material.h"

#include "engine/fatal_check.h"
#include "engine/resource_driver.h"
#include "engine/texture.h"

tMaterial::tMaterial() {
    gfxiDevice* device = ResourceDevice();
    driverMaterial = device ? device->NewMaterial() : nullptr;
    if (!FatalCheck(driverMaterial != nullptr, "Create gfxiMat failed"))
        return;
    driverMaterial->SetFlags(8, 0);
    driverMaterial->GetDesc(&description);
}

tMaterial::~tMaterial() {
    if (driverMaterial)
        driverMaterial->Release();
}

void tMaterial::SetTexture(tTexture* t) {
    flags |= kTextured;
    texture = t;
    if (!t)
        return;
    if (flags & kAlphaSet)
        t->ClearColourKey();
    if (driverMaterial)
        driverMaterial->SetTexture(t->GetDriverTexture());
}

void tMaterial::SetColour(uint32_t colour) {
    if (!driverMaterial)
        return;
    // The colour bytes pass through one remap table per channel; alpha, the top byte, goes to the
    // driver unchanged.
    uint8_t r = ResourceRemap(0)[(colour >> 16) & 0xFF];
    uint8_t g = ResourceRemap(1)[(colour >> 8) & 0xFF];
    uint8_t b = ResourceRemap(2)[colour & 0xFF];
    driverMaterial->SetColour(r, g, b, static_cast<uint8_t>(colour >> 24));
}

void tMaterial::SetAlpha(float x) {
    flags |= kAlphaSet;
    if (driverMaterial)
        driverMaterial->SetFlags(0x4, 1);
    if (texture)
        texture->ClearColourKey();
    // x from a file may be anything: keep it inside 0-1 before the byte conversion.
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    // x = 0.5 becomes a = 127, and the driver is sent 256 - 127 = 129; x = 0.05 becomes 12, below
    // the threshold, and sends no colour.
    uint8_t a = static_cast<uint8_t>(x * 255.0f);
    if (a <= kAlphaThreshold || !driverMaterial || !description)
        return;
    uint32_t colour = description->colour;
    driverMaterial->SetColour(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour), static_cast<uint8_t>(256 - a));
}

void tMaterial::SetState(uint32_t bits, int on) {
    if (driverMaterial)
        driverMaterial->SetFlags(bits, on);
}

void tMaterial::SetUVTransform(int32_t kind, float a, float b) {
    if (driverMaterial)
        driverMaterial->SetUVTransform(kind, a, b);
}
