// The raster handlers. Each takes no arguments: it draws the polygon of g_RasterState into the locked frame
// buffer. A raster mode (0..6) of a material indexes the render context's table of these handlers.
#pragma once

#include <cstdint>

using RasterHandler = void (*)();

// Untextured modes, the palettised screen door and the wireframe.
void FillFlat();
void FillGouraud();
void FillScreenDoor();
void FillTranslucent();
void FillTranslucent555();
void FillScreenDoorTextured();
void DrawWireframe();
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel);

// Textured modes, with the span loops or with the MMX span routines.
void FillAffineTextured();
void FillPerspectiveTextured();
void FillAffineTexturedMmx();
void FillPerspectiveTexturedMmx();

// The perspective handlers may leave the last pieces of spans they set up undrawn, to be drawn with the next
// polygon's: this draws them. Every other handler does so before it draws, and what lets go of the frame
// buffer, or changes or frees texels or palette rows, must do so first.
void DrawPendingPieces();

// Whether the perspective handlers draw their pieces with the processor's eight-lane integer instructions,
// where it has them (the default): the pictures are the same either way. Returns whether they now do.
bool UseWidePieces(bool on);
// Whether, drawing them so, they write the pieces without a key with masked stores where the processor has
// them (the default). Returns whether they now do.
bool UseMaskedPieces(bool on);
// Whether, drawing them so, the perspective handlers set up the spans of eight scanlines at once (the
// default). Returns whether they now do.
bool UseSpanLanes(bool on);
