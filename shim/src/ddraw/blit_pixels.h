// The pixel loops of the DirectDraw blits: rectangles of 8, 16 and 32-bit pixels copied plain or past a
// source colour key, at their size or stretched to the nearest pixel.
#pragma once

#include "ddraw/ddraw_internal.h"

namespace shim::dd {

// Copies (and stretches, by nearest pixel) a source rectangle onto a destination rectangle of a surface of
// the same pixel size; both lie inside their surfaces, which may be one surface with the rectangles
// overlapping: the source is read as it was before the blit. Pixels whose value lies within the key's [low,
// high] are skipped when a key is given. The caller says what changed.
void copy_pixels(Surface* dst, const RECT& d, const Surface* src, const RECT& s, const DDCOLORKEY* key);

// Whether keyed rows go through the processor's masked stores where it has them (the default) or sixteen
// bytes at a time as on any processor; answers whether the masked stores are in use. Tests draw both ways.
bool use_masked_blits(bool on);

} // namespace shim::dd
