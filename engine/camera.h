// Cameras: a placement turned into the view matrix and the projection the render context needs.
#pragma once

#include <cstdint>

#include "engine/entity.h"

class tCamera : public tEntity {
public:
    tCamera();
    ~tCamera() override = default;

    // The view matrix's translation.
    virtual void GetPosition(float* x, float* y, float* z);
    virtual void Update() {}
    virtual const float* GetMatrix() = 0;

    // Each setter stores its value, works the projection out again and marks the camera changed; the render
    // port clears the mark once it has sent the projection.
    void SetFieldOfView(float halfWidth, float halfHeight);
    void GetFieldOfView(float* halfWidth, float* halfHeight) const;
    void SetNear(float z);
    void SetViewPlane(float distance);
    float GetNear() const { return nearZ; }
    float GetFar() const { return farZ; }
    float GetViewPlane() const { return viewPlane; }
    float* GetViewMatrix() { return viewMatrix; }
    void GetProjection(float* xScale, float* yScale, float* xReciprocal, float* yReciprocal) const;

    uint32_t changed = 1;

protected:
    void Derive();

    float halfWidth = 0.4f;
    float halfHeight = 0.3f;
    float nearZ = 1.0f;
    float farZ = 100000.0f;
    float viewPlane = 1.0f;
    float xScale = 0, yScale = 0;
    float xReciprocal = 0, yReciprocal = 0;
    float viewMatrix[12];
};

// A camera placed by a matrix: the view matrix is the placement's rigid inverse.
class tMatrixCamera : public tCamera {
public:
    // Copies the placement; the identity without one.
    explicit tMatrixCamera(const float* placement = nullptr);

    void GetPosition(float* x, float* y, float* z) override;
    void Update() override;
    const float* GetMatrix() override { return placement; }

    float* GetPlacement() { return placement; }

private:
    float placement[12];
};
