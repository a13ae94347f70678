// The two kernels that turn packed animation frames into float vertices. A packed word holds one vertex:
// bytes 0-2 the signed whole parts of x, y and z, byte 3 their fractions (x in quarters in bits 0-1, y in
// eighths in bits 2-4, z in eighths in bits 5-7); the fraction is always added, also to a negative whole
// part. The work is four table lookups and three additions per vertex, two vertices per step.
#pragma once

#include <cstdint>

// Unpacks n vertices (n even) into 3 n floats.
void UnpackVertices(const uint32_t* packed, float* out, int n);
// The same, each vertex moved by the offset (x, y, z).
void UnpackVerticesOffset(const uint32_t* packed, float* out, const float* offset, int n);
