// Drawing between 8-bit bitmaps in view coordinates: each bitmap is addressed through its own position, and
// every operation touches only the pixels where the bitmaps overlap.
#pragma once

#include <cstdint>

class Bitmap;

// Every pixel set to `value`.
void FillBitmap(Bitmap* bitmap, uint8_t value);
// The rectangle (x, y, width, rows) copied from source to destination, rows from the last to the first.
void CopyRect(Bitmap* destination, const Bitmap* source, int x, int y, int width, int rows);
// The rectangle copied; source value 0 takes the background's pixel.
void CopyRectOver(Bitmap* destination, const Bitmap* source, const Bitmap* background, int x, int y,
                  int width, int rows);
// The whole source rectangle copied.
void CopyBitmap(Bitmap* destination, const Bitmap* source);
// The whole source; value 0 leaves the destination, or takes the background's pixel when there is one.
void DrawKeyed(Bitmap* destination, const Bitmap* source, const Bitmap* background);
// The whole source through a colour table; value 0 leaves the destination, or takes the table's entry of the
// background's pixel.
void DrawMapped(Bitmap* destination, const Bitmap* source, const uint8_t* table, const Bitmap* background);
