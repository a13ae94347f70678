// The engine's geometry: an inventory entity around one driver geometry, and instances that share its mesh
// and may draw it with vertex positions of their own.
#pragma once

#include <cstdint>

#include "engine/entity.h"
#include "render/gfxi.h"

class tGeometryInstance;

class tGeometry : public tEntity {
public:
    tGeometry() = default;
    ~tGeometry() override;
    tGeometry(const tGeometry&) = delete;
    tGeometry& operator=(const tGeometry&) = delete;

    virtual void ComputeFaceNormals();
    virtual gfxiGeometry* GetDriverGeometry();
    virtual int32_t GetVertexCount();
    virtual int32_t GetPolygonCount();
    virtual void SetBounds(const float* bounds); // 6 floats, stored only
    virtual void SetBoundingSphere(float x, float y, float z, float radius);
    virtual float* GetBounds();
    virtual float* GetBoundingSphere();
    // The driver geometry draws from the array, which stays the caller's.
    virtual void SetVertices(float* vertices);
    virtual float* GetVertices();
    // Answers 1 when the geometry was drawn.
    virtual int Render();
    virtual tGeometryInstance* NewInstance();

    // Makes and builds the driver geometry and hands it the bounding sphere. Answers false (after
    // FatalCheck) when the driver geometry could not be made or built; the geometry then draws nothing.
    bool Create(const gfxiMeshDesc& description);

private:
    friend class tGeometryInstance;

    // The vertex array the driver geometry draws from when no instance lends it one of its own.
    float* CurrentVertices() const { return current; }

    gfxiGeometry* driverGeometry = nullptr;
    int32_t vertexCount = 0;
    int32_t polygonCount = 0;
    float bounds[6] = {};
    float sphere[4] = {0, 0, 0, 1};
    // The mesh's own positions, which the driver geometry draws from (kept here so that it can be handed
    // back after an instance has drawn with its own), and the array given last through SetVertices.
    float* ownVertices = nullptr;
    float* current = nullptr;
};

// Shares the mesh of its source and may carry its own vertex positions.
class tGeometryInstance : public tGeometry {
public:
    explicit tGeometryInstance(tGeometry* source) : source(source) {}
    ~tGeometryInstance() override = default;

    void ComputeFaceNormals() override { source->ComputeFaceNormals(); }
    gfxiGeometry* GetDriverGeometry() override { return source->GetDriverGeometry(); }
    int32_t GetVertexCount() override { return source->GetVertexCount(); }
    int32_t GetPolygonCount() override { return source->GetPolygonCount(); }
    void SetBounds(const float* b) override;
    void SetBoundingSphere(float x, float y, float z, float radius) override;
    float* GetBounds() override { return source->GetBounds(); }
    float* GetBoundingSphere() override { return source->GetBoundingSphere(); }
    // The instance's own vertex array (null: the source's), which stays the caller's.
    void SetVertices(float* vertices) override { SetVertexOverride(vertices); }
    float* GetVertices() override { return GetVertexOverride(); }
    // Draws the source with the override when one is set. The source gets its own vertices back at once,
    // so the next instance without an override, or anything drawn after this instance is gone, never draws
    // from this instance's array.
    int Render() override;
    tGeometryInstance* NewInstance() override { return nullptr; }

    void SetVertexOverride(float* vertices) { vertexOverride = vertices; }
    float* GetVertexOverride() const { return vertexOverride; }
    tGeometry* GetSource() const { return source; }

private:
    tGeometry* source;
    float* vertexOverride = nullptr;
};
