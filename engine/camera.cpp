/*
 * Keeps a camera's projection scales in step with its view plane and half extents, and inverts a
 * placement into the view matrix. Setters rework the projection at once, but placement edits reach
 * the view matrix only through Update.
 */
#include "engine/camera.h"

#include "engine/matrix.h"

tCamera::tCamera() {
    MatrixIdentity(viewMatrix);
    Derive();
}

void tCamera::Derive() {
    // A zero extent from a caller would make the scales infinite; the reciprocals then read 0.
    xScale = 2.0f * viewPlane / halfWidth;
    yScale = 2.0f * viewPlane / halfHeight;
    // A view plane at distance 0 makes the scale 0, which must not be divided by. The defaults
    // give 2 * 1 / 0.4 = 5, reciprocal 0.2.
    xReciprocal = xScale != 0.0f ? 1.0f / xScale : 0.0f;
    yReciprocal = yScale != 0.0f ? 1.0f / yScale : 0.0f;
    changed = 1;
}

void tCamera::GetPosition(float* x, float* y, float* z) {
    *x = viewMatrix[9];
    *y = viewMatrix[10];
    *z = viewMatrix[11];
}

void tCamera::SetFieldOfView(float hw, float hh) {
    halfWidth = hw;
    halfHeight = hh;
    Derive();
}

void tCamera::GetFieldOfView(float* hw, float* hh) const {
    *hw = halfWidth;
    *hh = halfHeight;
}

void tCamera::SetNear(float z) {
    nearZ = z;
    // The near distance enters none of Derive's formulas; the call matters because it sets
    // changed.
    Derive();
}

void tCamera::SetViewPlane(float distance) {
    viewPlane = distance;
    Derive();
}

void tCamera::GetProjection(float* xs, float* ys, float* xr, float* yr) const {
    *xs = xScale;
    *ys = yScale;
    *xr = xReciprocal;
    *yr = yReciprocal;
}

// The view matrix stays the identity until the first Update, whatever placement is given.
tMatrixCamera::tMatrixCamera(const float* p) {
    if (p)
        MatrixCopy(p, placement);
    else
        MatrixIdentity(placement);
}

void tMatrixCamera::GetPosition(float* x, float* y, float* z) {
    *x = placement[9];
    *y = placement[10];
    *z = placement[11];
}

void tMatrixCamera::Update() {
    MatrixInverse(placement, viewMatrix);
}
