/*
 * Checks the matrix routines against results worked out by hand, often with quarter turns, where
 * sine and cosine are 1 and 0 and each element can be read off. Other checks set one routine
 * against another, such as a matrix times its own inverse, or repeat a call in place to cover a
 * shared source and destination.
 */
#include "engine/matrix.h"

#include <gtest/gtest.h>

namespace {

// Compares as many elements as the list holds, so a full check needs all 12 values; the index in
// the message shows which one is off.
void ExpectMatrix(const float* m, std::initializer_list<float> want, float tolerance = 1e-5f) {
    int i = 0;
    for (float w : want) {
        EXPECT_NEAR(m[i], w, tolerance) << "element " << i;
        ++i;
    }
}

const std::initializer_list<float> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

TEST(Matrix, RotateXTurnsYIntoZ) {
    float m[12];
    MatrixRotateX(0x4000, m);
    // p is the unit vector along y, so the result is row 1 of the matrix: (0, c, s) = (0, 0, 1).
    float p[3] = {0, 1, 0}, out[3];
    MatrixTransformPoint(p, m, out);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[1], 0, 1e-6f);
    EXPECT_NEAR(out[2], 1, 1e-6f);
}

TEST(Matrix, FromAnglesOfZeroIsTheIdentityAndEachAngleFollowsTheRows) {
    float m[12];
    MatrixFromAngles(0, 0, 0, m);
    ExpectMatrix(m, kIdentity);
    // A quarter turn of each angle alone, against the rows written out with s = 1, c = 0.
    MatrixFromAngles(0x4000, 0, 0, m);
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0});
    MatrixFromAngles(0, 0x4000, 0, m);
    ExpectMatrix(m, {0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 0});
    MatrixFromAngles(0, 0, 0x4000, m);
    ExpectMatrix(m, {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0});
}

TEST(Matrix, InverseOfATranslationAndOfARigidMatrix) {
    float t[3] = {1, 2, 3}, m[12], inv[12];
    MatrixTranslation(t, m);
    MatrixInverse(m, inv);
    ExpectMatrix(inv, {1, 0, 0, 0, 1, 0, 0, 0, 1, -1, -2, -3});

    float r[12], both[12];
    // Three different angles leave no rotation element at zero, so a swapped index or a wrong sign
    // shows up. The product gathers rounding errors, hence the wider tolerance below.
    MatrixFromAngles(0x1234, 0x2345, 0x3456, r);
    r[9] = 5, r[10] = -7, r[11] = 11;
    MatrixInverse(r, inv);
    MatrixMultiply(r, inv, both);
    ExpectMatrix(both, kIdentity, 1e-4f);
    MatrixInverse(r, r); // in place
    ExpectMatrix(r, {inv[0], inv[1], inv[2], inv[3], inv[4], inv[5], inv[6], inv[7], inv[8], inv[9], inv[10],
                     inv[11]});
}

TEST(Matrix, MultiplyAppliesTheFirstMatrixFirst) {
    float t[3] = {1, 2, 3}, tm[12], rm[12], out[12];
    MatrixTranslation(t, tm);
    MatrixRotateX(0x4000, rm);
    MatrixMultiply(tm, rm, out);
    // (1, 2, 3) . Rx(90) = (1, -3, 2)
    ExpectMatrix(out, {1, 0, 0, 0, 0, 1, 0, -1, 0, 1, -3, 2});
    // The origin is moved to (1, 2, 3) first and then turned, which gives y = -3; in the other
    // order y would be 2.
    float p[3] = {0, 0, 0}, q[3];
    MatrixTransformPoint(p, out, q);
    EXPECT_NEAR(q[1], -3, 1e-6f);

    float left[12], right[12];
    MatrixCopy(rm, left);
    MatrixMulLeft(tm, left); // left = T . R
    ExpectMatrix(left, {out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8], out[9],
                        out[10], out[11]});
    MatrixCopy(tm, right);
    MatrixMulRight(rm, right); // right = T . R
    ExpectMatrix(right, {out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8], out[9],
                         out[10], out[11]});
}

TEST(Matrix, TransposeKeepsTheTranslation) {
    float m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, out[12];
    MatrixTranspose(m, out);
    ExpectMatrix(out, {1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11, 12});
    MatrixTranspose(m, m);
    ExpectMatrix(m, {1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11, 12});
}

TEST(Matrix, VectorsRotateWithoutAndTransformWithTheTranslation) {
    float m[12];
    MatrixRotateX(0x4000, m);
    // VectorRotate must ignore this translation, while VectorTransform adds it: z = 1 + 30 = 31.
    m[9] = 10, m[10] = 20, m[11] = 30;
    float v[3] = {0, 1, 0}, out[3];
    VectorRotate(v, m, out);
    EXPECT_NEAR(out[2], 1, 1e-6f);
    EXPECT_NEAR(out[1], 0, 1e-6f);
    VectorTransform(v, m);
    EXPECT_NEAR(v[0], 10, 1e-6f);
    EXPECT_NEAR(v[1], 20, 1e-6f);
    EXPECT_NEAR(v[2], 31, 1e-6f);
}

TEST(Matrix, LookAtBuildsRightUpForwardAndKeepsTheTranslation) {
    // The nines must all be overwritten, while 4, 5, 6 in the translation must survive.
    float m[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 5, 6};
    float d[3] = {0, 0, 1}, u[3] = {0, 1, 0};
    MatrixLookAt(d, u, m);
    ExpectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6});

    // A direction of length 3 shows that the rows come out normalised.
    float d2[3] = {3, 0, 0};
    MatrixLookAt(d2, u, m);
    ExpectMatrix(m, {0, 0, -1, 0, 1, 0, 1, 0, 0, 4, 5, 6});
}

} // namespace
