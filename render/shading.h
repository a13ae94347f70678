// Lighting and the shading routines: what colour and texture coordinates each face's corners get before
// the face goes to a sink.
#pragma once

#include <cstdint>

class tGeometry;
class tFrameMaterial;
struct tFace;

constexpr int kShadingRoutineCount = 24;

// Face lighting of a unit normal against the light table: ambient plus half the light for a normal at a
// right angle to it, scaled to 0..255 and clamped at the top.
void LightFaceRGB(const float* normal, float* out);
float LightFaceMono(const float* normal);

// Per-vertex lighting of `count` normals into `lit` (3 floats each), unscaled and unclamped. With no light
// on, every vertex gets the ambient colour.
void LightVerticesRGB(const float* normals, int32_t count, float* lit);

// Runs the face's shading routine: points the face's corners at their vertex-buffer entries and writes
// their colours and texture coordinates.
void ShadeFace(int routine, tFace& face, tGeometry& geometry, tFrameMaterial& material);
