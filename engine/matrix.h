// The engine's float matrices and vectors. A matrix is 12 floats: the 3x3 rotation part row by row
// (row 0 = m0 m1 m2, row 1 = m3 m4 m5, row 2 = m6 m7 m8), then the translation t = (m9, m10, m11).
// Points are row vectors: p' = p . R + t. A vector is 3 floats x, y, z. Angles are 16-bit (0x4000 a quarter
// turn) and go through the engine's table sine (FixedSin); cos(a) = sin(a + 0x4000).
//
// Every routine may be given the same array as source and destination.
#pragma once

#include <cstdint>

constexpr int kMatrixFloats = 12;

void MatrixIdentity(float* m);
// Rows (1, 0, 0), (0, c, s), (0, -s, c); no translation.
void MatrixRotateX(int32_t angle, float* m);
void MatrixFromAngles(int32_t a, int32_t b, int32_t c, float* m);
void MatrixTranslation(const float* vector, float* m);
void MatrixCopy(const float* source, float* destination);
// Transposes the rotation part; the translation is copied.
void MatrixTranspose(const float* source, float* destination);
// out = a . b: a is applied first, then b.
void MatrixMultiply(const float* a, const float* b, float* out);
// b = a . b
void MatrixMulLeft(const float* a, float* b);
// b = b . a
void MatrixMulRight(const float* a, float* b);
// The inverse of a rigid matrix (rotation and translation only).
void MatrixInverse(const float* m, float* out);
// out = p . R + t
void MatrixTransformPoint(const float* p, const float* m, float* out);
// out = v . R
void VectorRotate(const float* v, const float* m, float* out);
// v = v . R + t
void VectorTransform(float* v, const float* m);
// Sets the rotation rows to (right, up, forward) for a view along the direction; the translation stays.
void MatrixLookAt(const float* direction, const float* up, float* m);
