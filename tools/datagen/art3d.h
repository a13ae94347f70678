// The stand-in 3D match art: pictures, meshes and animations in the engine's chunk files, the shadow sprites
// and the head-up display's bitmaps. Everything is drawn by code here; names come from the scene-art name
// list the game's loader uses (present/scene_art_names.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "datagen.h"

namespace datagen {
struct TeamInfo;
}

namespace datagen::art3d {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalised(Vec3 a);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb Shade(Rgb c, float factor); // brighter above 1, darker below
Rgb Mix(Rgb a, Rgb b, float t);

// An RGB picture, drawn on by the generators.
class Image {
public:
    Image(int width, int height, Rgb fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb c);
    void Fill(int x0, int y0, int x1, int y1, Rgb c); // [x0, x1) x [y0, y1), clipped
    void Disc(float cx, float cy, float r, Rgb c);
    void Ring(float cx, float cy, float r, float width, Rgb c);
    void Line(float x0, float y0, float x1, float y1, float width, Rgb c);
    // A text of 5 x 7 block digits and capitals, `scale` pixels a dot, top-left at (x, y).
    void Text(int x, int y, const std::string& text, int scale, Rgb c);
    static int TextWidth(const std::string& text, int scale);
    // Each pixel moved towards `c` by noise (a fixed pseudo-random sequence of the seed), at most `amount`.
    void Grain(uint32_t seed, float amount);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// A picture of at most 256 colours: a palette and one index per pixel, top row first.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<Rgb> palette; // 256 entries
    std::vector<uint8_t> pixels;
};
// Reduces a picture to 256 colours. With `reserveBlack`, index 0 is black and only black pixels use it
// (black is what keyed drawing leaves out).
IndexedImage Quantise(const Image& image, bool reserveBlack);

// Material flags of the chunk format (bit 0 lit per face, bit 2 vertex colours, bit 3 perspective).
constexpr uint32_t kMaterialVertexColours = 0x4;
constexpr uint32_t kMaterialPerspective = 0x8;

struct MaterialDef {
    std::string name;
    Rgb colour{255, 255, 255};
    std::string texture; // empty: none
    uint32_t flags = 0;
    bool keyed = false; // black texels are left out (an alpha of 0)
    float see = 0; // a see-through colour: the share of what lies behind that shows (written as the alpha)
};

// A mesh being built: corners, texture coordinates, per-vertex colours and polygons (3 or 4 corners,
// clockwise seen from the front), each of a named material.
class Mesh {
public:
    explicit Mesh(std::string name) : name_(std::move(name)) {}
    int Vertex(Vec3 p, Rgb colour = {255, 255, 255});
    int Uv(float u, float v);
    // Corners as (vertex, uv) pairs.
    void Polygon(const std::string& material, std::initializer_list<std::pair<int, int>> corners);
    void Quad(const std::string& material, int a, int b, int c, int d, float u0, float v0, float u1,
              float v1);
    // The last polygon turned to face along `outward` (its corners reversed when it faces away).
    void FaceLast(Vec3 outward);
    // A polygon with its corners in the other order (seen from the back).
    void FlipLast();

    const std::string& Name() const { return name_; }
    std::vector<Vec3>& Vertices() { return vertices_; }
    const std::vector<Vec3>& Vertices() const { return vertices_; }
    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    // The same mesh with every polygon turned round (drawn with z negated, it faces the right way again).
    Mesh Reversed(const std::string& name) const;
    void Write(ChunkWriter& w) const;

private:
    struct Poly {
        int material;
        std::vector<std::pair<int, int>> corners;
    };
    int MaterialIndex(const std::string& material);

    std::string name_;
    std::vector<Vec3> vertices_;
    std::vector<Rgb> colours_;
    std::vector<std::pair<float, float>> uvs_;
    std::vector<std::string> materials_;
    std::vector<Poly> polys_;
};

// Chunk writers of the art formats.
void WriteTexture(ChunkWriter& w, const std::string& name, const IndexedImage& image, int bits = 8);
void WriteMaterial(ChunkWriter& w, const MaterialDef& m);
// An animation of the mesh: one array of vertex positions per frame (each coordinate within -128..127).
void WriteAnimation(ChunkWriter& w, const std::string& name, const std::string& meshName,
                    const std::vector<std::vector<Vec3>>& frames);
// A whole art file: one root chunk around what `body` writes.
template <class Body> Bytes ArtFile(Body body) {
    ChunkWriter w;
    w.Begin(0xFF00);
    body(w);
    w.End();
    return w.Bytes();
}

// An 8-bit Windows bitmap of an indexed picture.
Bytes BmpFile(const IndexedImage& image);

// The art's folders on the CD.
std::filesystem::path ArtPath(const Output& out, const std::string& windowsPath);

// A team's home colour and the colour that sets it off.
Rgb TeamMain(const TeamInfo& team);
Rgb TeamTrim(const TeamInfo& team);

// The generators of each part of the art.
void GenerateRink(const Output& out);
void GenerateCharacters(const Output& out);
void GenerateOverlays(const Output& out);
// The message boxes' strips (goal, notice, penalty, each with its word) in a language: 'E', 'F' or 'G'.
Image MessageBar(char language);
// The scoreboard with its banners and strips (power play, full strength, offside, icing, two-line pass,
// delayed penalty) in a language.
Image Scoreboard(char language);

} // namespace datagen::art3d
