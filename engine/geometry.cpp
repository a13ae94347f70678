/*
 * Wraps a driver geometry and lets instances draw the same mesh with other positions. Create
 * builds the driver object and points it at a copy of the vertices; an instance swaps its own
 * array in for one draw and then hands the earlier one back.
 */
#include "engine/geometry.h"

#include <cstring>

#include "engine/fatal_check.h"
#include "engine/resource_driver.h"

tGeometry::~tGeometry() {
    // The driver geometry draws from ownVertices, so it is released before the array is deleted.
    if (driverGeometry)
        driverGeometry->Release();
    delete[] ownVertices;
}

void tGeometry::ComputeFaceNormals() {
    if (driverGeometry)
        driverGeometry->ComputeFaceNormals();
}

gfxiGeometry* tGeometry::GetDriverGeometry() {
    return driverGeometry;
}
int32_t tGeometry::GetVertexCount() {
    return vertexCount;
}
int32_t tGeometry::GetPolygonCount() {
    return polygonCount;
}

void tGeometry::SetBounds(const float* b) {
    std::memcpy(bounds, b, sizeof bounds);
}

// Stored here and passed to the driver geometry by Create, so the sphere has to be set before
// Create.
void tGeometry::SetBoundingSphere(float x, float y, float z, float radius) {
    sphere[0] = x;
    sphere[1] = y;
    sphere[2] = z;
    sphere[3] = radius;
}

float* tGeometry::GetBounds() {
    return bounds;
}
float* tGeometry::GetBoundingSphere() {
    return sphere;
}

void tGeometry::SetVertices(float* vertices) {
    current = vertices;
    if (driverGeometry)
        driverGeometry->SetVertices(vertices);
}

float* tGeometry::GetVertices() {
    return driverGeometry ? driverGeometry->GetVertices() : nullptr;
}

int tGeometry::Render() {
    gfxiRenderContext* context = ResourceRenderContext();
    if (!driverGeometry || !context)
        return 0;
    // A missing driver geometry or context answers 0 quietly; a failed draw also raises the error
    // box.
    if (!context->DrawGeometry(driverGeometry)) {
        FatalCheck(false, "Render geo failed");
        return 0;
    }
    return 1;
}

tGeometryInstance* tGeometry::NewInstance() {
    return new tGeometryInstance(this);
}

bool tGeometry::Create(const gfxiMeshDesc& description) {
    vertexCount = description.vertexCount;
    polygonCount = description.polygonCount;
    gfxiDevice* device = ResourceDevice();
    driverGeometry = device ? device->NewGeometry() : nullptr;
    if (!driverGeometry || !driverGeometry->Build(&description)) {
        FatalCheck(false, "GFXI internal error:  Could not greate geometry");
        // Whatever the user answered, nothing may draw with a geometry that was never built.
        if (driverGeometry)
            driverGeometry->Release();
        driverGeometry = nullptr;
        return false;
    }
    // The driver geometry draws from the engine's copy of the positions from now on, so that instances can
    // lend it theirs and hand this one back (the driver keeps no copy of an array it is given).
    if (vertexCount > 0 && description.vertices) {
        // Three floats a vertex: 100 vertices take 300 floats.
        ownVertices = new float[static_cast<size_t>(vertexCount) * 3];
        std::memcpy(ownVertices, description.vertices, sizeof(float) * 3 * static_cast<size_t>(vertexCount));
        SetVertices(ownVertices);
    }
    driverGeometry->SetBoundingSphere(sphere[0], sphere[1], sphere[2], sphere[3]);
    return true;
}

void tGeometryInstance::SetBounds(const float* b) {
    tGeometry::SetBounds(b);
}

void tGeometryInstance::SetBoundingSphere(float x, float y, float z, float radius) {
    tGeometry::SetBoundingSphere(x, y, z, radius);
}

int tGeometryInstance::Render() {
    if (!vertexOverride)
        return source->Render();
    // Must be read before the swap, because SetVertices overwrites it.
    float* sourceVertices = source->CurrentVertices();
    // The qualified call skips virtual dispatch and always sets the driver's array, never an
    // override.
    source->tGeometry::SetVertices(vertexOverride);
    int drawn = source->Render();
    source->tGeometry::SetVertices(sourceVertices);
    return drawn;
}
