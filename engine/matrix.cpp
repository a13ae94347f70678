/*
 * Builds, combines and applies 12-float matrices for row vectors. RowTimes is the shared kernel:
 * products, inverses and the point and vector transforms run through it and then add or leave out
 * the translation. Results that would overwrite an input still being read go to a local array
 * first, which is what lets callers pass one array as source and destination.
 */
#include "engine/matrix.h"

#include <cstring>

#include "base/fixed_math.h"

namespace {

float Sin(int32_t angle) {
    return FixedSin(angle);
}
float Cos(int32_t angle) {
    return FixedSin(angle + 0x4000);
}

// A row of three floats (a point, a vector, a row of a matrix) times the rotation part of b.
void RowTimes(const float* row, const float* b, float* out) {
    // out is written while row is still being read, so the two must not overlap; the callers pass
    // a local array.
    for (int j = 0; j < 3; ++j)
        out[j] = row[0] * b[j] + row[1] * b[3 + j] + row[2] * b[6 + j];
}

} // namespace

void MatrixIdentity(float* m) {
    std::memset(m, 0, kMatrixFloats * sizeof(float));
    m[0] = m[4] = m[8] = 1.0f;
}

void MatrixRotateX(int32_t angle, float* m) {
    float s = Sin(angle);
    float c = Cos(angle);
    MatrixIdentity(m);
    m[4] = c;
    m[5] = s;
    m[7] = -s;
    m[8] = c;
}

// The result is Rx(a) . Ry(b) . Rz(c): a row vector turns about x first, then y, then z. With a =
// 0x4000 alone, row 1 becomes (0, 0, 1).
void MatrixFromAngles(int32_t a, int32_t b, int32_t c, float* m) {
    float sa = Sin(a), ca = Cos(a);
    float sb = Sin(b), cb = Cos(b);
    float sc = Sin(c), cc = Cos(c);
    m[0] = cc * cb;
    m[1] = cb * sc;
    m[2] = -sb;
    m[3] = cc * sb * sa - sc * ca;
    m[4] = cc * ca + sc * sb * sa;
    m[5] = cb * sa;
    m[6] = cc * sb * ca + sc * sa;
    m[7] = sc * sb * ca - cc * sa;
    m[8] = cb * ca;
    m[9] = m[10] = m[11] = 0.0f;
}

void MatrixTranslation(const float* vector, float* m) {
    // The vector may lie inside m, where MatrixIdentity would clear it, hence the copy.
    float t[3] = {vector[0], vector[1], vector[2]};
    MatrixIdentity(m);
    m[9] = t[0];
    m[10] = t[1];
    m[11] = t[2];
}

void MatrixCopy(const float* source, float* destination) {
    std::memmove(destination, source, kMatrixFloats * sizeof(float));
}

void MatrixTranspose(const float* source, float* destination) {
    float r[kMatrixFloats];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = source[3 * j + i];
    r[9] = source[9];
    r[10] = source[10];
    r[11] = source[11];
    MatrixCopy(r, destination);
}

void MatrixMultiply(const float* a, const float* b, float* out) {
    float r[kMatrixFloats];
    RowTimes(a + 0, b, r + 0);
    RowTimes(a + 3, b, r + 3);
    RowTimes(a + 6, b, r + 6);
    RowTimes(a + 9, b, r + 9);
    // The last row is a point, not a direction, so b's translation is added: t = ta . Rb + tb.
    r[9] += b[9];
    r[10] += b[10];
    r[11] += b[11];
    MatrixCopy(r, out);
}

void MatrixMulLeft(const float* a, float* b) {
    MatrixMultiply(a, b, b);
}

void MatrixMulRight(const float* a, float* b) {
    MatrixMultiply(b, a, b);
}

void MatrixInverse(const float* m, float* out) {
    float r[kMatrixFloats];
    MatrixTranspose(m, r);
    // t' = -(t . R^T)
    float t[3];
    RowTimes(m + 9, r, t);
    r[9] = -t[0];
    r[10] = -t[1];
    r[11] = -t[2];
    MatrixCopy(r, out);
}

void MatrixTransformPoint(const float* p, const float* m, float* out) {
    float r[3];
    RowTimes(p, m, r);
    out[0] = r[0] + m[9];
    out[1] = r[1] + m[10];
    out[2] = r[2] + m[11];
}

void VectorRotate(const float* v, const float* m, float* out) {
    float r[3];
    RowTimes(v, m, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void VectorTransform(float* v, const float* m) {
    MatrixTransformPoint(v, m, v);
}

void MatrixLookAt(const float* direction, const float* up, float* m) {
    float d[3] = {direction[0], direction[1], direction[2]};
    float u[3] = {up[0], up[1], up[2]};
    float forward[3], right[3], upward[3];
    Vec3Normalize(forward, d);
    // The cross products use the direction at its given length: (3, 0, 0) with up (0, 1, 0) gives
    // right = (0, 0, -3), scaled to length 1 below. up must not be parallel to the direction, or
    // this product is zero.
    Vec3Cross(right, u, d);
    Vec3Cross(upward, d, right);
    Vec3Normalize(right, right);
    Vec3Normalize(upward, upward);
    std::memcpy(m + 0, right, sizeof right);
    std::memcpy(m + 3, upward, sizeof upward);
    std::memcpy(m + 6, forward, sizeof forward);
}
