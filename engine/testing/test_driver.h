// A recording stand-in for a render driver's device and objects, for the engine's tests and fuzz targets:
// every object keeps what it was given, and a few switches make calls fail.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "render/gfxi.h"

namespace testdriver {

// One list shared by pointer among a device's objects, so entries keep the order of calls across
// objects: a texture's Load and a material's SetTexture can be checked against each other.
struct Log {
    std::vector<std::string> calls;
    void Add(std::string s) { calls.push_back(std::move(s)); }
};

class FakePalette : public gfxiPalette {
public:
    explicit FakePalette(Log* log) : log(log) {}
    // Keeps the count exactly as given, even a negative one, while the storage is clamped to zero
    // entries. Each entry takes three bytes, so 256 entries give 768 zero bytes, and a second call
    // clears what was set before.
    int32_t SetSize(int32_t count) override {
        size = count;
        entries.assign(static_cast<size_t>(count > 0 ? count : 0) * 3, 0);
        return 1;
    }
    void SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) override {
        // Tests the entry's last byte, so a whole entry fits or nothing is written: with two
        // entries (6 bytes) index 1 ends at byte 5 and is taken, index 2 would end at byte 8 and
        // is ignored.
        if (index >= 0 && static_cast<size_t>(index) * 3 + 2 < entries.size()) {
            entries[index * 3] = r;
            entries[index * 3 + 1] = g;
            entries[index * 3 + 2] = b;
        }
    }
    void GetEntry(int32_t, uint8_t*, uint8_t*, uint8_t*) override {}
    int32_t GetSize() override { return size; }
    void SetShadeLevels(int32_t count) override { shadeLevels = count; }
    void SetFog(int32_t levels, uint8_t r, uint8_t g, uint8_t b) override {
        fog[0] = levels, fog[1] = r, fog[2] = g, fog[3] = b;
    }
    void Build() override {
        built = true;
        log->Add("palette Build");
    }
    void FreeEntries() override {}

    Log* log;
    int32_t size = 0;
    std::vector<uint8_t> entries;
    int32_t shadeLevels = 0;
    int32_t fog[4] = {};
    bool built = false;
};

class FakeTexture : public gfxiTexture {
public:
    FakeTexture(Log* log, bool keepsPalettised) : log(log), keepsPalettised(keepsPalettised) {}
    int32_t Create(int32_t width, int32_t height, int32_t bits) override {
        // A power of two has a single bit set, so clearing its lowest bit leaves 0: 64 & 63 is 0,
        // but 48 & 47 is 32. The test for v > 0 is needed because 0 would pass the bit test.
        auto pow2 = [](int32_t v) { return v > 0 && (v & (v - 1)) == 0; };
        if (!pow2(width) || !pow2(height)) {
            // A refused size leaves the description, pitch and texels of an earlier Create as they
            // were.
            m_status = GFXI_STATUS_TEXTURE_SIZE;
            return 0;
        }
        // Both conditions must hold: a request for 8 bits or fewer still becomes RGB565 when the
        // driver is set not to keep palettised textures, so callers must read the description to
        // learn what they got.
        bool pal = keepsPalettised && bits <= 8;
        // The row size here is the tight one: 64 pixels take 64 bytes palettised and 128 bytes as
        // RGB565.
        desc = {pal ? GFXI_TEXDESC_PALETTISED : 0u,
                pal ? GFXI_TEXFORMAT_PAL8 : GFXI_TEXFORMAT_RGB565,
                uint32_t(width),
                uint32_t(height),
                pal ? 8u : 16u,
                uint32_t(width * (pal ? 1 : 2)),
                0};
        // Changes only the reported depth. The format, the pitch and the storage stay those chosen
        // above, which lets a test show the caller a depth that it may not handle.
        if (forceBits)
            desc.bitsPerPixel = forceBits;
        // GetPitch answers this wider value while the description keeps the tight one: a 64-pixel
        // RGB565 row has 128 in the description and 136 here. Code that steps by width instead of
        // pitch puts its second row in the wrong place.
        pitch = int32_t(desc.pitch) + 8; // wider than a row, as drivers may make it
        // The non-zero fill lets a test tell bytes nobody wrote, the 8 at the end of each row
        // included, from texels written as 0.
        texels.assign(size_t(pitch) * height, 0xEE);
        return 1;
    }
    // Counts every call, also one with null or with the same palette again, so a test can tell a
    // repeated set from a single one.
    int32_t SetPalette(gfxiPalette* p) override {
        palette = p;
        ++paletteSets;
        return 1;
    }
    int32_t SetPaletteEntries(const void*, int32_t) override { return 1; }
    gfxiPalette* GetPalette() override { return palette; }
    void SetFlags(uint32_t) override {}
    // Packs 5 bits of red, 6 of green and 5 of blue by dropping the low bits; alpha is ignored.
    // For example 255, 128, 0 gives 31 << 11 plus 32 << 5, which is 0xFC00.
    uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t) override {
        return uint32_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    uint32_t PackColourBytes(const uint8_t*) override { return 0; }
    gfxiTextureDesc** GetDesc(gfxiTextureDesc** out) override {
        *out = &desc;
        return out;
    }
    int32_t GetPitch() override { return pitch; }
    // Null until a Create has succeeded. The lock itself is not logged; only Unlock leaves an
    // entry.
    void* Lock() override { return texels.empty() ? nullptr : texels.data(); }
    void Unlock() override { log->Add("texture Unlock"); }
    void Load() override { log->Add("texture Load"); }
    void Unload() override {}
    void SetColourKey(uint32_t key) override { log->Add("texture SetColourKey " + std::to_string(key)); }
    void Restore() override { log->Add("texture Restore"); }

    Log* log;
    bool keepsPalettised;
    uint32_t forceBits = 0;
    gfxiTextureDesc desc{};
    int32_t pitch = 0;
    std::vector<uint8_t> texels;
    gfxiPalette* palette = nullptr;
    int paletteSets = 0;
};

class FakeMat : public gfxiMat {
public:
    // Starts from a recognisable colour rather than 0, so a test can see whether a material's
    // colour was left alone or set.
    explicit FakeMat(Log* log) : log(log) { desc.colour = 0xFF102030; }
    // Answers success but stores nothing: the description changes only through SetTexture and
    // SetColour, or through the pointer that GetDesc hands out.
    int32_t Set(const gfxiMatDesc*) override { return 1; }
    gfxiMatDesc** GetDesc(gfxiMatDesc** out) override {
        *out = &desc;
        return out;
    }
    void SetTexture(gfxiTexture* t) override {
        desc.texture = t;
        log->Add("mat SetTexture");
    }
    void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        // Alpha goes in the top byte, then red, green and blue. Red 16, green 32, blue 48 and
        // alpha 255 make 0xFF102030, which the log shows in decimal as 4279246896.
        desc.colour = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        log->Add("mat SetColour " + std::to_string(desc.colour));
    }
    void SetUVTransform(int32_t kind, float, float) override {
        log->Add("mat SetUVTransform " + std::to_string(kind));
    }
    void SetFlags(uint32_t bits, int32_t on) override {
        log->Add("mat SetFlags " + std::to_string(bits) + " " + std::to_string(on));
    }

    Log* log;
    gfxiMatDesc desc{};
};

// Copies the mesh at Build so that tests can look at it later, and follows the vertex array
// through SetVertices, since that is the array a draw reads.
class FakeGeometry : public gfxiGeometry {
public:
    explicit FakeGeometry(Log* log) : log(log) {}
    // Frees only the copy made by Build. An array adopted through SetVertices is not deleted here.
    ~FakeGeometry() override { delete[] own; }
    int32_t Build(const gfxiMeshDesc* d) override {
        // Fails before anything is stored, so a geometry that was never built keeps counts of 0
        // and a null vertex array.
        if (failBuild)
            return 0;
        // This copies the counts and the pointers, not the arrays behind them. The vectors below
        // hold the contents, so they stay readable after the caller has freed its own arrays.
        mesh = *d;
        polygons.assign(d->polygons, d->polygons + d->polygonCount);
        materials.assign(d->materials, d->materials + d->materialCount);
        // Colours and normals are read only when their count is not 0, so a mesh without them may
        // leave those pointers null. Normals take three floats each, UVs two.
        if (d->colourCount)
            colours.assign(d->colours, d->colours + d->colourCount);
        if (d->normalCount)
            normalsCopy.assign(d->normals, d->normals + 3 * d->normalCount);
        uvsCopy.assign(d->uvs, d->uvs + 2 * d->uvCount);
        // Like the drivers: a copy of its own, freed when another array is adopted.
        own = new float[size_t(d->vertexCount) * 3 + 1];
        // memcpy must not be given a null pointer even for zero bytes, so an empty mesh skips it.
        if (d->vertexCount)
            std::memcpy(own, d->vertices, sizeof(float) * 3 * size_t(d->vertexCount));
        vertices = own;
        return 1;
    }
    int32_t GetVertexCount() override { return mesh.vertexCount; }
    int32_t GetPolygonCount() override { return mesh.polygonCount; }
    int32_t GetUVCount() override { return mesh.uvCount; }
    int32_t GetNormalCount() override { return mesh.normalCount; }
    int32_t GetColourCount() override { return mesh.colourCount; }
    float* GetVertices() override { return vertices; }
    // Adopting a different array frees the copy from Build, so pointers taken from GetVertices
    // before that are dead afterwards. Passing the copy itself back keeps it. Once the copy is
    // gone, later calls only swap the pointer, and null is accepted too.
    void SetVertices(float* v) override {
        if (own && v != own) {
            delete[] own;
            own = nullptr;
        }
        vertices = v;
    }
    // Answers null even after a Build that had UVs; tests read uvsCopy instead. Normals and
    // colours work the same way.
    float* GetUVs() override { return nullptr; }
    void SetUVs(float*) override {}
    float* GetNormals() override { return nullptr; }
    void SetNormals(float*) override {}
    uint32_t* GetColours() override { return nullptr; }
    void SetColours(uint32_t*) override {}
    gfxiMat* GetPolygonMaterial(int32_t) override { return nullptr; }
    void SetPolygonMaterial(int32_t, gfxiMat*) override {}
    void GetFaceNormals(float*) override {}
    void SetFaceNormals(const float*) override {}
    void ComputeFaceNormals() override { log->Add("geometry ComputeFaceNormals"); }
    void SetBoundingSphere(float x, float y, float z, float r) override {
        sphere[0] = x, sphere[1] = y, sphere[2] = z, sphere[3] = r;
    }
    void SetFlag(uint32_t, int32_t) override {}
    int32_t TestFlag(uint32_t) override { return 0; }

    Log* log;
    bool failBuild = false;
    gfxiMeshDesc mesh{};
    std::vector<gfxiPolygon> polygons;
    std::vector<gfxiMat*> materials;
    std::vector<uint32_t> colours;
    std::vector<float> normalsCopy, uvsCopy;
    float* own = nullptr;
    float* vertices = nullptr;
    float sphere[4] = {};
};

// A render context that does nothing: every slot answers as a driver with nothing to draw would. The fakes
// override only the slots they record or answer differently.
class NullContext : public gfxiRenderContext {
public:
    void BeginFrame() override {}
    void EndFrame() override {}
    void BeginView() override {}
    void EndView() override {}
    void ReservedC() override {}
    // The draw calls answer 1 without looking at their arguments, so null is accepted here. An
    // override that reads its geometry does not keep that freedom.
    int32_t DrawGeometry(gfxiGeometry*) override { return 1; }
    int32_t DrawTriangle(gfxiMat*, const gfxiTriangle*) override { return 1; }
    int32_t DrawQuad(gfxiMat*, const gfxiQuad*) override { return 1; }
    int32_t DrawScreenTriangle(gfxiMat*, gfxiVertex*) override { return 1; }
    int32_t DrawScreenQuad(gfxiMat*, gfxiVertex*) override { return 1; }
    int32_t BeginStrip(gfxiMat*) override { return 0; }
    void EndStrip() override {}
    void StripVertex(const gfxiStripVertex*) override {}
    int32_t TransformVertices(const float*, int32_t) override { return 0; }
    void LightVertices(const float*, int32_t) override {}
    void DrawTransformed(gfxiGeometry*) override {}
    void BeginBatch(float, float) override {}
    void EndBatch() override {}
    void SetDepthCompare(int32_t) override {}
    void SetDepthWrite(int32_t) override {}
    gfxiStateFlags GetState() override { return 0; }
    void SetState(gfxiStateFlags, int32_t) override {}
    void SetClipPlanes(uint32_t) override {}
    void GetStats(gfxiStats**) override {}
    void DisplayChange(int32_t) override {}
    void SetClearColour(uint32_t) override {}
    void SetLight(int32_t, gfxiLight*) override {}
    void RemoveLight(int32_t) override {}
    int32_t AddLight(gfxiLight*) override { return 0; }
    void ClearLights() override {}
    void SetAmbient(const uint8_t*) override {}
    void SetFog(int32_t, float, float, const uint8_t*) override {}
    void LoadMatrix(const float*) override {}
    void SetMatrix(const float*) override {}
    void SetViewport(float, float, float, float) override {}
    void SetProjectionScale(float, float) override {}
    void SetNear(float) override {}
    void SetFar(float) override {}
    void ReservedA(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void ReservedB(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    int32_t IsSphereVisible(const float*, float) override { return -1; }
    gfxiViewSphere* GetViewSphere() override { return nullptr; }
    intptr_t DriverOption(int32_t, intptr_t) override { return 0; }
};

// Records what each DrawGeometry saw: the geometry and the first vertex of the array it draws from.
class FakeContext : public NullContext {
public:
    explicit FakeContext(Log* log) : log(log) {}
    int32_t DrawGeometry(gfxiGeometry* g) override {
        float* v = g->GetVertices();
        // The value is copied at the time of the draw, so later changes to the array don't alter
        // the record. A geometry with a null array is recorded as -1. The draw is recorded even
        // when drawResult is set to report a failure.
        drawnX.push_back(v ? v[0] : -1.0f);
        return drawResult;
    }

    Log* log;
    int32_t drawResult = 1;
    std::vector<float> drawnX;
};

// The device keeps every object it made (the engine releases them; the log outlives them).
class FakeDevice : public gfxiDevice {
public:
    // Contexts are made even when noObjects is set; that switch covers geometry, textures,
    // materials and palettes.
    gfxiRenderContext* NewRenderContext() override { return new FakeContext(&log); }
    gfxiGeometry* NewGeometry() override {
        // Read at each call, so a test can switch it on halfway. The last pointer then still names
        // the object made before.
        if (noObjects)
            return nullptr;
        auto* g = new FakeGeometry(&log);
        // Copied when the geometry is made: changing the device's switch later affects new
        // geometries only. To fail one that exists, set failBuild on the object itself.
        g->failBuild = failBuild;
        lastGeometry = g;
        return g;
    }
    gfxiTexture* NewTexture() override {
        if (noObjects)
            return nullptr;
        auto* t = new FakeTexture(&log, keepsPalettised);
        // Must be set before Create, which is where the texture applies it; 0 leaves the real
        // depth in place.
        t->forceBits = textureBits;
        lastTexture = t;
        return t;
    }
    gfxiMat* NewMaterial() override {
        if (noObjects)
            return nullptr;
        auto* m = new FakeMat(&log);
        lastMaterial = m;
        return m;
    }
    gfxiLight* NewLight() override { return nullptr; }
    gfxiPalette* NewPalette() override {
        if (noObjects)
            return nullptr;
        auto* p = new FakePalette(&log);
        lastPalette = p;
        return p;
    }

    // Each object made here holds this member's address, so the device has to stay in place,
    // neither moved nor destroyed, while those objects can still log.
    Log log;
    bool noObjects = false;
    bool failBuild = false;
    bool keepsPalettised = true;
    uint32_t textureBits = 0;
    // These four are for looking only and own nothing. Each names the newest object of its kind
    // and is not reset when that object is released, so read it before then.
    FakeGeometry* lastGeometry = nullptr;
    FakeTexture* lastTexture = nullptr;
    FakeMat* lastMaterial = nullptr;
    FakePalette* lastPalette = nullptr;
};

} // namespace testdriver
