// The arena: the ice with its markings, the boards and glass, the walkways, the stands with their crowd,
// the roof with the scoreclock, the benches with the players sitting on them, the nets, the puck, the light
// glare on the ice, the control rings, arrows and replay marker, and the shadow quads.
//
// Engine units: x across the rink (side boards at +-490.4), y up, z along it (end boards at +-1000, goal
// lines at +-860, blue lines at +-280); rounded corners of radius 230 about (+-260.4, +-770).
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

#include "art3d.h"
#include "present/scene_art_names.h"

namespace datagen::art3d {

namespace an = ArtNames;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfWidth = 490.4f;
constexpr float kHalfLength = 1000.0f;
// The height of the stands' top row.
constexpr float kStandsTop = 400.0f;
constexpr float kCornerX = 260.4f;
constexpr float kCornerZ = 770.0f;
constexpr float kCornerRadius = 230.0f;
constexpr float kGoalLine = 860.0f;
constexpr float kBlueLine = 280.0f;
constexpr float kBoardsHeight = 36.0f;
constexpr float kGlassHeight = 60.0f;
constexpr float kMarkY = 0.3f; // the markings lie just above the ice

// Colours of the rink.
constexpr Rgb kIce{236, 242, 248};
constexpr Rgb kRed{200, 24, 32};
constexpr Rgb kBlue{28, 60, 170};
constexpr Rgb kCrease{120, 180, 235};
constexpr Rgb kBoardWhite{240, 240, 236};
constexpr Rgb kKick{230, 200, 40};
constexpr Rgb kRail{24, 50, 130};

// Where players cross the boards, left open by the glass: the benches behind the -x boards, and across the
// ice the penalty boxes, where a penalised player skates to (4704, 1700) at home or (4704, -400) away and
// is let out at (4504, -1000) or (4504, 1000) (rink units, ten to each of these).
struct Gate {
    float side; // -1 or 1: the boards' side
    float z0, z1;
};
constexpr Gate kGates[] = {{-1, -380, 380}, {1, -215, 215}};
// The two penalty boxes stand from the middle of their side outwards, each seat's ends at these z (and
// mirrored).
constexpr float kBoxInnerZ = 10, kBoxOuterZ = 210;

void Save(const Output& out, const std::string& windowsPath, const Bytes& bytes) {
    write_file(ArtPath(out, windowsPath), bytes);
}

std::string Statics(const std::string& file) {
    return std::string(an::kStatics) + file;
}

// The boards' line at a distance `inset` inside them, from the middle of one side round to the middle of the
// other (z >= 0 half), `steps` points on each corner arc.
std::vector<std::pair<float, float>> HalfOutline(float inset, int steps) {
    std::vector<std::pair<float, float>> points;
    const float r = kCornerRadius - inset;
    points.push_back({kHalfWidth - inset, 0.0f});
    for (int i = 0; i <= steps; ++i) {
        const float a = kPi * 0.5f * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({kCornerX + r * std::cos(a), kCornerZ + r * std::sin(a)});
    }
    for (int i = 0; i <= steps; ++i) {
        const float a = kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({-kCornerX + r * std::cos(a), kCornerZ + r * std::sin(a)});
    }
    points.push_back({-(kHalfWidth - inset), 0.0f});
    return points;
}

// The whole outline, round the rink (z >= 0 half, then the z < 0 half).
std::vector<std::pair<float, float>> FullOutline(float inset, int steps) {
    std::vector<std::pair<float, float>> half = HalfOutline(inset, steps);
    std::vector<std::pair<float, float>> all = half;
    for (size_t i = 1; i + 1 < half.size(); ++i)
        all.push_back({-half[i].first, -half[i].second});
    return all;
}

// Half the rink's width at a distance z along it.
float HalfWidthAt(float z) {
    const float a = std::fabs(z);
    if (a <= kCornerZ)
        return kHalfWidth;
    const float d = std::min(a - kCornerZ, kCornerRadius);
    return kCornerX + std::sqrt(kCornerRadius * kCornerRadius - d * d);
}

// A flat quad on the ice (clockwise seen from above) of a material, with uvs.
void FloorQuad(Mesh& m, const std::string& material, float x0, float z0, float x1, float z1, float y,
               float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const int a = m.Vertex({x0, y, z0}), b = m.Vertex({x0, y, z1}), c = m.Vertex({x1, y, z1}),
              d = m.Vertex({x1, y, z0});
    const int ta = m.Uv(u0, v1), tb = m.Uv(u0, v0), tc = m.Uv(u1, v0), td = m.Uv(u1, v1);
    m.Polygon(material, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
    m.FaceLast({0, 1, 0});
}

// A ring painted on the ice.
void FloorRing(Mesh& m, const std::string& material, float cx, float cz, float r, float width, int segments,
               float y = kMarkY) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        const float ri = r - width * 0.5f, ro = r + width * 0.5f;
        const int a = m.Vertex({cx + ri * std::sin(a0), y, cz + ri * std::cos(a0)});
        const int b = m.Vertex({cx + ro * std::sin(a0), y, cz + ro * std::cos(a0)});
        const int c = m.Vertex({cx + ro * std::sin(a1), y, cz + ro * std::cos(a1)});
        const int d = m.Vertex({cx + ri * std::sin(a1), y, cz + ri * std::cos(a1)});
        const int t = m.Uv(0.5f, 0.5f);
        m.Polygon(material, {{a, t}, {b, t}, {c, t}, {d, t}});
        m.FaceLast({0, 1, 0});
    }
}

// A filled disc on the ice.
void FloorDisc(Mesh& m, const std::string& material, float cx, float cz, float r, int segments,
               float y = kMarkY) {
    const int centre = m.Vertex({cx, y, cz});
    const int t = m.Uv(0.5f, 0.5f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        const int a = m.Vertex({cx + r * std::sin(a0), y, cz + r * std::cos(a0)});
        const int b = m.Vertex({cx + r * std::sin(a1), y, cz + r * std::cos(a1)});
        m.Polygon(material, {{centre, t}, {a, t}, {b, t}});
        m.FaceLast({0, 1, 0});
    }
}

// A wall from (x0, z0) to (x1, z1) between two heights, facing towards (fx, fz); `u0`..`u1` along it, `v`
// down from the top.
void Wall(Mesh& m, const std::string& material, float x0, float z0, float x1, float z1, float y0, float y1,
          float u0, float u1, float fx, float fz, float vTop = 0, float vBottom = 1) {
    const int a = m.Vertex({x0, y0, z0}), b = m.Vertex({x0, y1, z0}), c = m.Vertex({x1, y1, z1}),
              d = m.Vertex({x1, y0, z1});
    const int ta = m.Uv(u0, vBottom), tb = m.Uv(u0, vTop), tc = m.Uv(u1, vTop), td = m.Uv(u1, vBottom);
    m.Polygon(material, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
    const float mx = (x0 + x1) * 0.5f, mz = (z0 + z1) * 0.5f;
    m.FaceLast({fx - mx, 0, fz - mz});
}

// A box with its faces outwards, of one flat material and Gouraud shading baked into its corners.
void Block(Mesh& m, const std::string& material, Vec3 lo, Vec3 hi, Rgb colour) {
    const Rgb top = Shade(colour, 1.15f), side = colour, dark = Shade(colour, 0.7f);
    auto v = [&](float x, float y, float z, Rgb c) { return m.Vertex({x, y, z}, c); };
    const int t = m.Uv(0.5f, 0.5f);
    auto face = [&](int a, int b, int c, int d, Vec3 outward) {
        m.Polygon(material, {{a, t}, {b, t}, {c, t}, {d, t}});
        m.FaceLast(outward);
    };
    face(v(lo.x, hi.y, lo.z, top), v(lo.x, hi.y, hi.z, top), v(hi.x, hi.y, hi.z, top),
         v(hi.x, hi.y, lo.z, top), {0, 1, 0});
    face(v(hi.x, lo.y, lo.z, dark), v(hi.x, hi.y, lo.z, side), v(lo.x, hi.y, lo.z, side),
         v(lo.x, lo.y, lo.z, dark), {0, 0, -1});
    face(v(lo.x, lo.y, hi.z, dark), v(lo.x, hi.y, hi.z, side), v(hi.x, hi.y, hi.z, side),
         v(hi.x, lo.y, hi.z, dark), {0, 0, 1});
    face(v(lo.x, lo.y, lo.z, dark), v(lo.x, hi.y, lo.z, side), v(lo.x, hi.y, hi.z, side),
         v(lo.x, lo.y, hi.z, dark), {-1, 0, 0});
    face(v(hi.x, lo.y, hi.z, dark), v(hi.x, hi.y, hi.z, side), v(hi.x, hi.y, lo.z, side),
         v(hi.x, lo.y, lo.z, dark), {1, 0, 0});
    face(v(lo.x, lo.y, hi.z, dark), v(lo.x, lo.y, lo.z, dark), v(hi.x, lo.y, lo.z, dark),
         v(hi.x, lo.y, hi.z, dark), {0, -1, 0});
}

MaterialDef Flat(const std::string& name, Rgb colour) {
    MaterialDef m;
    m.name = name;
    m.colour = colour;
    return m;
}

MaterialDef Gouraud(const std::string& name, Rgb colour) {
    MaterialDef m = Flat(name, colour);
    m.flags = kMaterialVertexColours;
    return m;
}

MaterialDef Textured(const std::string& name, const std::string& texture, bool keyed = false) {
    MaterialDef m;
    m.name = name;
    m.texture = texture;
    m.keyed = keyed;
    return m;
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

// The ice: white with a blue tint and the faint scratches of skates.
Image IcePicture() {
    Image img(128, 128, kIce);
    img.Grain(0x1CE, 0.025f);
    uint32_t s = 77;
    for (int i = 0; i < 60; ++i) {
        s = s * 1103515245u + 12345u;
        const float x0 = static_cast<float>(s % 128), y0 = static_cast<float>((s >> 8) % 128);
        s = s * 1103515245u + 12345u;
        const float a = static_cast<float>(s % 628) / 100.0f, l = 6.0f + static_cast<float>((s >> 10) % 18);
        img.Line(x0, y0, x0 + l * std::cos(a), y0 + l * std::sin(a), 0.8f, Rgb{222, 230, 240});
    }
    return img;
}

// The shared rink texture: the crease's light blue, the net's mesh (black holes), the posts' red, white.
Image RinkAtlas() {
    Image img(64, 64, Rgb{250, 250, 250});
    img.Fill(0, 0, 32, 32, kCrease);
    img.Fill(32, 0, 64, 32, kRed);
    // The net: white strings on black (left out when keyed).
    img.Fill(0, 32, 64, 64, Rgb{});
    for (int k = 32; k < 64; k += 4) {
        img.Fill(0, k, 64, k + 1, Rgb{235, 235, 235});
        img.Fill(k - 32, 32, k - 31, 64, Rgb{235, 235, 235});
        img.Fill(k, 32, k + 1, 64, Rgb{235, 235, 235});
    }
    return img;
}

// The boards: white panels with advertising, a yellow kick plate and a blue top rail.
Image BoardsPicture() {
    Image img(256, 32, kBoardWhite);
    struct Ad {
        const char* text;
        Rgb back, ink;
    };
    const Ad ads[] = {{"ICE COLA", {200, 30, 40}, {255, 255, 255}},
                      {"POLAR BANK", {20, 60, 150}, {255, 255, 255}},
                      {"NORTH AIR", {255, 255, 255}, {20, 90, 60}},
                      {"SKATEWAY", {250, 200, 30}, {30, 30, 30}}};
    for (int i = 0; i < 4; ++i) {
        const int x0 = i * 64 + 3;
        img.Fill(x0, 6, x0 + 58, 24, ads[i].back);
        const std::string t = ads[i].text;
        const int w = Image::TextWidth(t, 1);
        img.Text(x0 + (58 - w) / 2, 12, t, 1, ads[i].ink);
    }
    img.Fill(0, 0, 256, 3, kRail);
    img.Fill(0, 27, 256, 32, kKick);
    img.Grain(0xB0A, 0.02f);
    return img;
}

// Rows of spectators on dark seats; `flash` adds camera flashes and waving arms (the light show).
Image CrowdPicture(int flash) {
    Image img(128, 128, Rgb{40, 36, 44});
    uint32_t s = 0xC0FFEEu + static_cast<uint32_t>(flash) * 7919u;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    // Seen from the ice under the arena's lights the stands are dim: winter coats in dark and muted
    // colours, with the teams' reds, blues and golds and a few white jerseys among them, and the faces
    // a shade under full light.
    const Rgb shirts[] = {{150, 36, 42}, {190, 190, 196}, {40, 58, 120},   {176, 142, 48}, {58, 62, 70},
                          {34, 34, 40},  {92, 72, 58},    {112, 112, 120}, {118, 34, 38},  {52, 74, 62}};
    const Rgb skin[] = {{206, 164, 132}, {178, 132, 98}, {132, 90, 64}, {212, 176, 150}};
    for (int row = 0; row < 8; ++row) {
        const int y = row * 16;
        img.Fill(0, y + 13, 128, y + 16, Rgb{70, 66, 80}); // the seat row's edge
        for (int x = 1; x < 128; x += 8) {
            if (next() % 10 == 0)
                continue; // an empty seat
            const Rgb shirt = shirts[next() % 10];
            img.Fill(x, y + 6, x + 6, y + 13, shirt);
            img.Disc(static_cast<float>(x) + 3.0f, static_cast<float>(y) + 4.0f, 2.4f, skin[next() % 4]);
            if (next() % 3 == 0)
                img.Fill(x + 1, y + 1, x + 5, y + 3, Rgb{70, 50, 30}); // hair
            if (flash && next() % 5 == 0)
                img.Fill(x + (flash == 1 ? 0 : 5), y - 2, x + (flash == 1 ? 1 : 6), y + 6,
                         shirt); // an arm up
            if (flash && next() % 9 == 0)
                img.Disc(static_cast<float>(x) + 3.0f, static_cast<float>(y) + 8.0f, 2.0f,
                         Rgb{255, 255, 230});
        }
    }
    return img;
}

// The walkways' black rubber floor.
Image FloorPicture() {
    Image img(32, 32, Rgb{46, 46, 50});
    img.Grain(0xF100, 0.12f);
    return img;
}

// The scoreclock's faces: a dark panel with the teams in the broadcast's order, the away side at the left
// as the head-up display has it. The face is a picture that cannot follow the match, so its score, clock
// and period windows stand unlit: any figure lit there would soon be wrong beside the display's.
Image ScoreclockPicture() {
    const Rgb unlitRed{58, 22, 20}, unlitWhite{46, 46, 54}, unlitGreen{24, 50, 28};
    Image img(128, 64, Rgb{20, 20, 26});
    img.Fill(0, 0, 128, 4, Rgb{180, 180, 190});
    img.Fill(0, 60, 128, 64, Rgb{180, 180, 190});
    img.Text(8, 10, "AWAY", 1, Rgb{255, 200, 40});
    img.Text(96, 10, "HOME", 1, Rgb{255, 200, 40});
    img.Text(4, 24, "88", 3, unlitRed);
    img.Text(91, 24, "88", 3, unlitRed);
    img.Text(50, 14, "88:88", 1, unlitWhite);
    img.Text(57, 30, "8", 3, unlitGreen);
    img.Text(46, 52, "PERIOD", 1, Rgb{200, 200, 200});
    return img;
}

// A control ring with its number: top half the ring of a controlled player, bottom half of the puck
// carrier; black is left out.
Image ControlPicture(int number) {
    static const Rgb kColours[9] = {{40, 80, 255},  {255, 40, 40},  {40, 220, 60},
                                    {170, 60, 190}, {255, 120, 20}, {255, 230, 30},
                                    {40, 180, 170}, {255, 40, 255}, {240, 240, 240}};
    const Rgb c = kColours[number - 1];
    Image img(64, 64, Rgb{});
    for (int half = 0; half < 2; ++half) {
        const float cy = 16.0f + 32.0f * static_cast<float>(half);
        img.Ring(32, cy, 13.5f, half ? 4.0f : 2.5f, c);
        if (half)
            img.Ring(32, cy, 9.0f, 1.5f, Shade(c, 1.3f));
        if (number <= 8)
            img.Text(29, static_cast<int>(cy) + 9, std::to_string(number), 1, Shade(c, 1.2f));
    }
    return img;
}

// The replay marker: a yellow ring, bright when picked.
Image MarkerPicture() {
    Image img(32, 64, Rgb{});
    img.Ring(16, 16, 12, 3, Rgb{250, 220, 40});
    img.Ring(16, 48, 12, 5, Rgb{255, 255, 120});
    return img;
}

// The light glare of the arena's lamps on the ice.
Image GlarePicture() {
    Image img(32, 32, Rgb{});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = (x - 15.5f) / 15.5f, dy = (y - 15.5f) / 15.5f;
            if (dx * dx + dy * dy < 1.0f)
                img.Set(x, y, Rgb{246, 249, 255});
        }
    return img;
}

// ---------------------------------------------------------------------------------------------------------
// Pieces

void WriteIce(const Output& out) {
    // Half the rink's ice, from the centre line to the end boards.
    Mesh m(an::kIce.geometry);
    std::vector<float> rows = {0, 125, 250, 375, 500, 625, 770};
    for (int i = 1; i <= 8; ++i)
        rows.push_back(kCornerZ + kCornerRadius * std::sin(kPi * 0.5f * static_cast<float>(i) / 8.0f));
    const float tile = 125.0f; // one repeat of the grain picture
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const float z0 = rows[i], z1 = rows[i + 1];
        const float w0 = HalfWidthAt(z0), w1 = HalfWidthAt(z1);
        const int a = m.Vertex({-w0, 0, z0}), b = m.Vertex({-w1, 0, z1}), c = m.Vertex({w1, 0, z1}),
                  d = m.Vertex({w0, 0, z0});
        const int ta = m.Uv(-w0 / tile, z0 / tile), tb = m.Uv(-w1 / tile, z1 / tile),
                  tc = m.Uv(w1 / tile, z1 / tile), td = m.Uv(w0 / tile, z0 / tile);
        m.Polygon("matice", {{a, ta}, {b, tb}, {c, tc}, {d, td}});
        m.FaceLast({0, 1, 0});
    }
    Save(out, Statics(std::string(an::kIce.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, "texice", Quantise(IcePicture(), false));
             WriteMaterial(w, Textured("matice", "texice"));
         }));
    Save(out, Statics(std::string(an::kIce.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteEnd(const Output& out) {
    // The markings of one end: blue line, goal line, crease, two circles with their hash marks and dots,
    // and the neutral zone's two dots.
    Mesh m(an::kEnd.geometry);
    FloorQuad(m, "matblue", -kHalfWidth, kBlueLine - 6, kHalfWidth, kBlueLine + 6, kMarkY);
    const float g = HalfWidthAt(kGoalLine);
    FloorQuad(m, "matred", -g, kGoalLine - 1.5f, g, kGoalLine + 1.5f, kMarkY);
    // The crease: a half disc in front of the goal line.
    const int segments = 12;
    const int centre = m.Vertex({0, kMarkY + 0.1f, kGoalLine - 1.5f});
    for (int i = 0; i < segments; ++i) {
        const float a0 = kPi * i / segments, a1 = kPi * (i + 1) / segments;
        const int a = m.Vertex({60 * std::cos(a0), kMarkY + 0.1f, kGoalLine - 1.5f - 60 * std::sin(a0)});
        const int b = m.Vertex({60 * std::cos(a1), kMarkY + 0.1f, kGoalLine - 1.5f - 60 * std::sin(a1)});
        const int ta = m.Uv(0.1f, 0.1f), tb = m.Uv(0.4f, 0.1f), tc = m.Uv(0.25f, 0.4f);
        m.Polygon(an::kEndMaterial, {{centre, tc}, {a, ta}, {b, tb}});
        m.FaceLast({0, 1, 0});
    }
    for (int side : {-1, 1}) {
        const float cx = 240.0f * static_cast<float>(side), cz = 600.0f;
        FloorRing(m, "matred", cx, cz, 150, 3, 32);
        FloorDisc(m, "matred", cx, cz, 10, 10);
        for (int hx : {-1, 1})
            for (int hz : {-1, 1}) {
                const float x = cx + 150.0f * static_cast<float>(hx) * 0.97f;
                FloorQuad(m, "matred", std::min(x, x + 20.0f * static_cast<float>(hx)), cz + 20 * hz - 1.5f,
                          std::max(x, x + 20.0f * static_cast<float>(hx)), cz + 20 * hz + 1.5f, kMarkY);
            }
        FloorDisc(m, "matred", cx, 220, 9, 10);
    }
    Save(out, Statics(std::string(an::kEnd.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, an::kIceTexture, Quantise(RinkAtlas(), true));
             WriteMaterial(w, Textured(an::kEndMaterial, ""));
             WriteMaterial(w, Flat("matred", kRed));
             WriteMaterial(w, Flat("matblue", kBlue));
         }));
    Save(out, Statics(std::string(an::kEnd.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteCentre(const Output& out) {
    Mesh m(an::kCentre.geometry);
    // The red centre line.
    FloorQuad(m, "matred", -kHalfWidth, -5, kHalfWidth, 5, kMarkY);
    FloorRing(m, "matblue", 0, 0, 150, 3, 40);
    // The centre-ice logo on a white disc.
    const int segments = 16;
    const float r = 55.0f;
    const int centre = m.Vertex({0, kMarkY + 0.2f, 0});
    const int tCentre = m.Uv(0.5f, 0.5f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        const int a = m.Vertex({r * std::sin(a0), kMarkY + 0.2f, r * std::cos(a0)});
        const int b = m.Vertex({r * std::sin(a1), kMarkY + 0.2f, r * std::cos(a1)});
        // The logo reads from behind the end where the main camera stays (-z): its top toward the far end,
        // its left on the camera's left (-x).
        const int ta = m.Uv(0.5f + 0.5f * std::sin(a0), 0.5f - 0.5f * std::cos(a0));
        const int tb = m.Uv(0.5f + 0.5f * std::sin(a1), 0.5f - 0.5f * std::cos(a1));
        m.Polygon(an::kCentreLogoMaterial, {{centre, tCentre}, {b, tb}, {a, ta}});
        m.FaceLast({0, 1, 0});
    }
    FloorDisc(m, "matblue", 0, 0, 5, 8, kMarkY + 0.3f);
    Save(out, Statics(std::string(an::kCentre.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteMaterial(w, Textured(an::kCentreMaterial, ""));
             WriteMaterial(w, Textured(an::kCentreLogoMaterial, ""));
             WriteMaterial(w, Flat("matred", kRed));
             WriteMaterial(w, Flat("matblue", kBlue));
         }));
    Save(out, Statics(std::string(an::kCentre.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteBoards(const Output& out) {
    Mesh m(an::kBoards.geometry);
    const std::vector<std::pair<float, float>> inner = FullOutline(0, 8);
    const std::vector<std::pair<float, float>> outer = FullOutline(-4, 8);
    const size_t n = inner.size();
    float u = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float len = std::hypot(inner[j].first - inner[i].first, inner[j].second - inner[i].second);
        const float u1 = u + len / 200.0f;
        // Facing the ice: walked round the rink it lies on the left.
        Wall(m, "matboards", inner[i].first, inner[i].second, inner[j].first, inner[j].second, 0,
             kBoardsHeight, u1, u, 0, 0);
        // The outside, towards the stands.
        Wall(m, "matboards", outer[j].first, outer[j].second, outer[i].first, outer[i].second, 0,
             kBoardsHeight, u, u1, outer[i].first * 4, outer[i].second * 4);
        // The cap.
        const int a = m.Vertex({inner[i].first, kBoardsHeight, inner[i].second}, Rgb{60, 90, 170});
        const int b = m.Vertex({outer[i].first, kBoardsHeight, outer[i].second}, Rgb{60, 90, 170});
        const int c = m.Vertex({outer[j].first, kBoardsHeight, outer[j].second}, Rgb{60, 90, 170});
        const int d = m.Vertex({inner[j].first, kBoardsHeight, inner[j].second}, Rgb{60, 90, 170});
        const int t = m.Uv(0.5f, 0.5f);
        m.Polygon("matrail", {{a, t}, {b, t}, {c, t}, {d, t}});
        m.FaceLast({0, 1, 0});
        u = u1;
    }
    Save(out, Statics(std::string(an::kBoards.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, "texboards", Quantise(BoardsPicture(), false));
             WriteMaterial(w, Textured("matboards", "texboards"));
             WriteMaterial(w, Gouraud("matrail", kRail));
         }));
    Save(out, Statics(std::string(an::kBoards.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteGlass(const Output& out) {
    Mesh m(an::kGlass.geometry);
    const std::vector<std::pair<float, float>> line = FullOutline(-2, 8);
    const size_t n = line.size();
    const float y0 = kBoardsHeight + 2, y1 = kBoardsHeight + kGlassHeight;
    const auto pane = [&](float xa, float za, float xb, float zb) {
        Wall(m, an::kGlassMaterial, xa, za, xb, zb, y0, y1, 0, 1, 0, 0);
        Wall(m, an::kGlassMaterial, xb, zb, xa, za, y0, y1, 0, 1, xa * 4, za * 4);
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float xa = line[i].first, za = line[i].second, xb = line[j].first, zb = line[j].second;
        // A straight side is cut at the gates along it, where the players climb over, and left open there.
        const bool straight = std::fabs(xa - xb) < 0.01f;
        std::vector<float> cuts{za};
        for (const Gate& g : kGates)
            for (float z : {g.z0, g.z1})
                if (straight && g.side * xa > 0 && z > std::min(za, zb) && z < std::max(za, zb))
                    cuts.push_back(z);
        std::sort(cuts.begin(), cuts.end(),
                  [za](float p, float q) { return std::fabs(p - za) < std::fabs(q - za); });
        cuts.push_back(zb);
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const float mid = (cuts[k] + cuts[k + 1]) * 0.5f;
            const bool open =
                straight && std::any_of(std::begin(kGates), std::end(kGates), [&](const Gate& g) {
                    return g.side * xa > 0 && mid > g.z0 && mid < g.z1;
                });
            if (!open)
                pane(xa, cuts[k], xb, cuts[k + 1]);
        }
    }
    Save(out, Statics(std::string(an::kGlass.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             // Clear glass with a pale tint: the crowd behind it shows through.
             MaterialDef glass = Flat(an::kGlassMaterial, Rgb{200, 225, 240});
             glass.see = 0.7f;
             WriteMaterial(w, glass);
         }));
    Save(out, Statics(std::string(an::kGlass.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

// A strip of floor between the boards and the stands along part of the outline.
void FloorStrip(Mesh& m, const std::string& material, const std::vector<std::pair<float, float>>& inner,
                const std::vector<std::pair<float, float>>& outer) {
    float u = 0;
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
        const float len =
            std::hypot(inner[i + 1].first - inner[i].first, inner[i + 1].second - inner[i].second);
        const float u1 = u + len / 70.0f;
        const int a = m.Vertex({inner[i].first, 0, inner[i].second}),
                  b = m.Vertex({outer[i].first, 0, outer[i].second}),
                  c = m.Vertex({outer[i + 1].first, 0, outer[i + 1].second}),
                  d = m.Vertex({inner[i + 1].first, 0, inner[i + 1].second});
        const int ta = m.Uv(u, 0), tb = m.Uv(u, 1), tc = m.Uv(u1, 1), td = m.Uv(u1, 0);
        m.Polygon(material, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
        m.FaceLast({0, 1, 0});
        u = u1;
    }
}

void WriteWalkways(const Output& out) {
    // Along the +x side, and round the +z end with its corners; the turned copies do the others.
    Mesh side(an::kWalkway.geometry);
    FloorStrip(side, an::kWalkwayMaterial, {{kHalfWidth + 4, -kCornerZ}, {kHalfWidth + 4, kCornerZ}},
               {{kHalfWidth + 75, -kCornerZ}, {kHalfWidth + 75, kCornerZ}});
    Mesh end(an::kWalkway2.geometry);
    std::vector<std::pair<float, float>> inner = HalfOutline(-4, 8), outer = HalfOutline(-75, 8);
    inner.front().second = outer.front().second = kCornerZ;
    inner.back().second = outer.back().second = kCornerZ;
    FloorStrip(end, an::kWalkway2Material, inner, outer);
    Save(out, Statics(std::string(an::kWalkway.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, an::kWalkwayTexture, Quantise(FloorPicture(), false));
             WriteMaterial(w, Textured(an::kWalkwayMaterial, ""));
         }));
    Save(out, Statics(std::string(an::kWalkway.file) + ".GEO"),
         ArtFile([&side](ChunkWriter& w) { side.Write(w); }));
    Save(out, Statics(std::string(an::kWalkway2.file) + ".BIN"),
         ArtFile([](ChunkWriter& w) { WriteMaterial(w, Textured(an::kWalkway2Material, "")); }));
    Save(out, Statics(std::string(an::kWalkway2.file) + ".GEO"),
         ArtFile([&end](ChunkWriter& w) { end.Write(w); }));
}

void WriteCrowd(const Output& out) {
    // Stands all round: a slope of seat rows from the walkway up into the dark, in sections.
    Mesh m(an::kCrowd.geometry);
    const std::vector<std::pair<float, float>> foot = FullOutline(-75, 4);
    const std::vector<std::pair<float, float>> top = FullOutline(-700, 4);
    const size_t n = foot.size();
    const int tiers = 3;
    float u = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float len = std::hypot(foot[j].first - foot[i].first, foot[j].second - foot[i].second);
        const float u1 = u + std::max(1.0f, std::round(len / 130.0f));
        for (int t = 0; t < tiers; ++t) {
            const float f0 = static_cast<float>(t) / tiers, f1 = static_cast<float>(t + 1) / tiers;
            auto at = [&](size_t k, float f) {
                return Vec3{foot[k].first + (top[k].first - foot[k].first) * f, 40 + (kStandsTop - 40) * f,
                            foot[k].second + (top[k].second - foot[k].second) * f};
            };
            const Vec3 a = at(i, f0), b = at(i, f1), c = at(j, f1), d = at(j, f0);
            const int va = m.Vertex(a), vb = m.Vertex(b), vc = m.Vertex(c), vd = m.Vertex(d);
            const float v0 = static_cast<float>(tiers - t) * 2.0f, v1 = v0 - 2.0f;
            const int ta = m.Uv(u, v0), tb = m.Uv(u, v1), tc = m.Uv(u1, v1), td = m.Uv(u1, v0);
            // Seen from the rink: the slope faces inwards and up.
            m.Polygon(an::kCrowdMaterial, {{va, ta}, {vd, td}, {vc, tc}, {vb, tb}});
            m.FaceLast(Vec3{-a.x, 600, -a.z});
        }
        // The front wall of the stands, below the first row.
        Wall(m, "matstandwall", foot[j].first, foot[j].second, foot[i].first, foot[i].second, 0, 40, 0, 1, 0,
             0);
        u = u1;
    }
    Save(out, Statics(std::string(an::kCrowd.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, an::kCrowdTexture, Quantise(CrowdPicture(0), false));
             WriteMaterial(w, Textured(an::kCrowdMaterial, ""));
             WriteMaterial(w, Flat("matstandwall", Rgb{30, 40, 90}));
         }));
    Save(out, Statics(std::string(an::kCrowd.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    for (int d = 1; d <= 2; ++d)
        Save(out, Statics(an::kCrowdLightFile + std::to_string(d) + ".BIN"), ArtFile([d](ChunkWriter& w) {
                 WriteTexture(w, an::kCrowdLightTexture + std::to_string(d),
                              Quantise(CrowdPicture(d), false));
             }));
}

void WriteRoof(const Output& out) {
    Mesh m(an::kRoof.geometry);
    // The roof and the scoreclock hang above the highest camera (the tactical view, 1280 up): a clock any
    // lower stands between that camera or the overhead faceoff shot and the ice at centre.
    const float y = 1500;
    // The dark ceiling with its girders, over the stands as far as their top rows reach.
    const float roofX = 1300, roofZ = 1800;
    const int a = m.Vertex({-roofX, y, -roofZ}, Rgb{30, 30, 38}),
              b = m.Vertex({roofX, y, -roofZ}, Rgb{30, 30, 38}),
              c = m.Vertex({roofX, y, roofZ}, Rgb{30, 30, 38}),
              d = m.Vertex({-roofX, y, roofZ}, Rgb{30, 30, 38});
    const int t = m.Uv(0.5f, 0.5f);
    m.Polygon("matroof", {{a, t}, {b, t}, {c, t}, {d, t}});
    m.FaceLast({0, -1, 0});
    for (int k = -4; k <= 4; ++k)
        Block(m, "matgirder", {-1200, y - 30, static_cast<float>(k) * 400 - 6},
              {1200, y - 20, static_cast<float>(k) * 400 + 6}, Rgb{90, 90, 100});
    // The dark back wall of the arena, from the stands' top row up to the roof, so that no sky shows
    // above the crowd.
    const std::vector<std::pair<float, float>> rim = FullOutline(-700, 4);
    for (size_t i = 0; i < rim.size(); ++i) {
        const size_t j = (i + 1) % rim.size();
        Wall(m, "matbackwall", rim[j].first, rim[j].second, rim[i].first, rim[i].second, kStandsTop - 2, y, 0,
             1, 0, 0);
    }
    // The scoreclock over centre ice: four faces of scores and clock, a frame round them.
    const float cy0 = y - 180, cy1 = y - 90, half = 70;
    auto face = [&](Vec3 p0, Vec3 p1) {
        const int v0 = m.Vertex({p0.x, cy0, p0.z}), v1 = m.Vertex({p0.x, cy1, p0.z}),
                  v2 = m.Vertex({p1.x, cy1, p1.z}), v3 = m.Vertex({p1.x, cy0, p1.z});
        const int t0 = m.Uv(0, 1), t1 = m.Uv(0, 0), t2 = m.Uv(1, 0), t3 = m.Uv(1, 1);
        m.Polygon("matclock", {{v0, t0}, {v1, t1}, {v2, t2}, {v3, t3}});
        m.FaceLast({(p0.x + p1.x) * 0.5f, 0, (p0.z + p1.z) * 0.5f});
    };
    face({-half, 0, -half}, {half, 0, -half});
    face({half, 0, -half}, {half, 0, half});
    face({half, 0, half}, {-half, 0, half});
    face({-half, 0, half}, {-half, 0, -half});
    Block(m, "matgirder", {-half - 4, cy1, -half - 4}, {half + 4, cy1 + 12, half + 4}, Rgb{60, 60, 70});
    Block(m, "matgirder", {-half - 4, cy0 - 14, -half - 4}, {half + 4, cy0, half + 4}, Rgb{60, 60, 70});
    Block(m, "matgirder", {-3, cy1 + 12, -3}, {3, y - 20, 3}, Rgb{90, 90, 100});
    Save(out, Statics(std::string(an::kRoof.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteTexture(w, "texclock", Quantise(ScoreclockPicture(), false));
             WriteMaterial(w, Textured("matclock", "texclock"));
             WriteMaterial(w, Gouraud("matroof", Rgb{30, 30, 38}));
             WriteMaterial(w, Flat("matbackwall", Rgb{26, 26, 34}));
             WriteMaterial(w, Gouraud("matgirder", Rgb{90, 90, 100}));
         }));
    Save(out, Statics(std::string(an::kRoof.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteBench(const Output& out) {
    // Two benches behind the -x boards, the home one at -z and the away one at +z, with the doors' posts;
    // across the ice behind the +x boards the two penalty boxes, built alike in greys.
    Mesh m(an::kBench.geometry);
    // A block behind the boards of a side, `d0`..`d1` deep from their inner face.
    const auto behind = [&m](float side, float d0, float d1, float y1, float z0, float z1, Rgb colour) {
        const float xa = side * (kHalfWidth + d0), xb = side * (kHalfWidth + d1);
        Block(m, "matbench", {std::min(xa, xb), 0, z0}, {std::max(xa, xb), y1, z1}, colour);
    };
    const auto seats = [&](float side, float z0, float z1, Rgb seat, Rgb walls) {
        behind(side, 55, 75, 14, z0, z1, seat);     // the seat
        behind(side, 75, 79, 46, z0, z1, walls);    // the back wall
        behind(side, 4, 75, 40, z0 - 4, z0, walls); // the ends
        behind(side, 4, 75, 40, z1, z1 + 4, walls);
    };
    for (int side : {-1, 1}) {
        seats(-1, side < 0 ? -370.0f : 20.0f, side < 0 ? -20.0f : 370.0f, Rgb{60, 40, 30}, Rgb{40, 50, 90});
        seats(1, side < 0 ? -kBoxOuterZ : kBoxInnerZ, side < 0 ? -kBoxInnerZ : kBoxOuterZ, Rgb{44, 44, 50},
              Rgb{130, 136, 150});
    }
    behind(-1, 4, 79, 2, -kHalfLength * 0.45f, kHalfLength * 0.45f, Rgb{70, 70, 74});
    behind(1, 4, 79, 2, -kBoxOuterZ - 4, kBoxOuterZ + 4, Rgb{70, 70, 74});
    Save(out, Statics(std::string(an::kBench.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteMaterial(w, Gouraud("matbench", Rgb{60, 60, 70}));
         }));
    Save(out, Statics(std::string(an::kBench.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteNet(const Output& out) {
    // The goal: red posts and crossbar on the goal line (z -2 here), the mouth towards -z, the net behind.
    // Its foot follows the frame the puck bounces off (rink units / 10 from the middle of the goal line:
    // wider behind the posts, rounded at the back), so a puck rebounds off the mesh it is seen to meet.
    Mesh m(an::kNet.geometry);
    const float w = 45, h = 30, z0 = -2;
    const Rgb red{210, 30, 30};
    Block(m, "matpost", {-w - 1.5f, 0, z0 - 1.5f}, {-w + 1.5f, h, z0 + 1.5f}, red);
    Block(m, "matpost", {w - 1.5f, 0, z0 - 1.5f}, {w + 1.5f, h, z0 + 1.5f}, red);
    Block(m, "matpost", {-w - 1.5f, h, z0 - 1.5f}, {w + 1.5f, h + 3, z0 + 1.5f}, red);
    // The foot from the right post round the back to the middle; the left half mirrors it.
    const float foot[][2] = {{45.1f, 0}, {55.1f, 20.2f}, {55.0f, 37.2f}, {39.8f, 52.2f}, {14.5f, 57.1f}};
    const float back = foot[4][1];
    // The base frame at the back, white.
    Block(m, "matpost", {-foot[4][0], 0, z0 + back - 2}, {foot[4][0], 2, z0 + back}, Rgb{230, 230, 230});
    // The mesh, each piece seen from both sides: from the foot up to the top, which runs back from the
    // crossbar and falls to 0.4 of its height at the back, no wider than the mouth.
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        const int va = m.Vertex(a), vb = m.Vertex(b), vc = m.Vertex(c), vd = m.Vertex(d);
        const int ta = m.Uv(0, 0.5f), tb = m.Uv(0, 1), tc = m.Uv(1, 1), td = m.Uv(1, 0.5f);
        m.Polygon(an::kNetMaterial, {{va, ta}, {vb, tb}, {vc, tc}, {vd, td}});
        m.Polygon(an::kNetMaterial, {{vd, td}, {vc, tc}, {vb, tb}, {va, ta}});
    };
    auto top = [&](float x, float d) { return Vec3{std::clamp(x, -w, w), h - 0.6f * h * d / back, z0 + d}; };
    for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        for (size_t i = 0; i + 1 < std::size(foot); ++i) {
            const float x0 = sx * foot[i][0], d0 = foot[i][1], x1 = sx * foot[i + 1][0], d1 = foot[i + 1][1];
            quad(top(x0, d0), {x0, 0, z0 + d0}, {x1, 0, z0 + d1}, top(x1, d1));
        }
        // The top, from the middle out to this side.
        for (size_t i = 0; i + 1 < std::size(foot); ++i) {
            const float d0 = foot[i][1], d1 = foot[i + 1][1];
            quad(top(sx * foot[i][0], d0), top(0, d0), top(0, d1), top(sx * foot[i + 1][0], d1));
        }
    }
    // The back between the two halves' last points.
    quad(top(-foot[4][0], back), {-foot[4][0], 0, z0 + back}, {foot[4][0], 0, z0 + back},
         top(foot[4][0], back));
    Save(out, Statics(std::string(an::kNet.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
             WriteMaterial(w, Textured(an::kNetMaterial, "", true));
             WriteMaterial(w, Gouraud("matpost", Rgb{210, 30, 30}));
         }));
    Save(out, Statics(std::string(an::kNet.file) + ".GEO"), ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
}

void WriteSmallPieces(const Output& out) {
    // The puck: a black disc with a lighter rim. By the nets' scale (posts 902 rink units apart for a 6-foot
    // mouth, about 150 units a foot) a 3-inch puck is 38 units across; it is drawn 52 across, since at the
    // broadcast camera even that is a dot of two or three pixels. The rim's grey outlines it against the
    // shadows, the lines and the crowd; the black top stands out on the ice.
    {
        Mesh m(an::kPuck.geometry);
        const int n = 8;
        const float r = 2.6f, h = 1.4f;
        std::vector<int> bottom, rim, top;
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * i / n;
            bottom.push_back(m.Vertex({r * std::sin(a), 0, r * std::cos(a)}, Rgb{70, 70, 78}));
            rim.push_back(m.Vertex({r * std::sin(a), h, r * std::cos(a)}, Rgb{150, 150, 160}));
            top.push_back(m.Vertex({r * std::sin(a), h, r * std::cos(a)}, Rgb{16, 16, 20}));
        }
        const int t = m.Uv(0.5f, 0.5f);
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            m.Polygon("matpuck", {{bottom[i], t}, {rim[i], t}, {rim[j], t}, {bottom[j], t}});
            const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / n;
            m.FaceLast({std::sin(a), 0, std::cos(a)});
        }
        for (int i = 1; i + 1 < n; ++i) {
            m.Polygon("matpuck", {{top[0], t}, {top[i + 1], t}, {top[i], t}});
            m.FaceLast({0, 1, 0});
        }
        Save(out, Statics(std::string(an::kPuck.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 WriteMaterial(w, Gouraud("matpuck", Rgb{20, 20, 24}));
             }));
        Save(out, Statics(std::string(an::kPuck.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    }
    // The puck's shadow when it flies.
    {
        Mesh m(an::kPuckShadow.geometry);
        FloorDisc(m, "matpuckshadow", 0, 0, 3.2f, 8, 0.4f);
        Save(out, Statics(std::string(an::kPuckShadow.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 MaterialDef d = Flat("matpuckshadow", Rgb{60, 70, 90});
                 w.Begin(0x3020);
                 w.String(d.name);
                 w.U32(0);
                 w.Begin(0x3021);
                 w.U8(d.colour.r);
                 w.U8(d.colour.g);
                 w.U8(d.colour.b);
                 w.End();
                 w.End();
             }));
        Save(out, Statics(std::string(an::kPuckShadow.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    }
    // The glare of one lamp on the ice (drawn 100 below its place: its shape is raised by as much).
    {
        Mesh m(an::kLight.geometry);
        const float y = 100.5f;
        const int a = m.Vertex({-45, y, -22}), b = m.Vertex({-45, y, 22}), c = m.Vertex({45, y, 22}),
                  d = m.Vertex({45, y, -22});
        const int ta = m.Uv(0, 1), tb = m.Uv(0, 0), tc = m.Uv(1, 0), td = m.Uv(1, 1);
        m.Polygon(an::kLightMaterial, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
        m.FaceLast({0, 1, 0});
        Save(out, Statics(std::string(an::kLight.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 WriteTexture(w, "texglare", Quantise(GlarePicture(), true));
                 WriteMaterial(w, Textured(an::kLightMaterial, "texglare", true));
             }));
        Save(out, Statics(std::string(an::kLight.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    }
    // The arrow that points at a controlled player off the screen: a flat arrow along +y.
    {
        Mesh m(an::kArrow.geometry);
        const int t = m.Uv(0.5f, 0.5f);
        auto v = [&m](float x, float y) { return m.Vertex({x, y, 0}); };
        const int tip = v(0, 14), l = v(-9, 2), r = v(9, 2), sl = v(-4, 2), sr = v(4, 2), bl = v(-4, -12),
                  br = v(4, -12);
        m.Polygon(an::kArrowMaterial, {{tip, t}, {r, t}, {l, t}});
        m.Polygon(an::kArrowMaterial, {{tip, t}, {l, t}, {r, t}});
        m.Polygon(an::kArrowMaterial, {{sl, t}, {sr, t}, {br, t}, {bl, t}});
        m.Polygon(an::kArrowMaterial, {{bl, t}, {br, t}, {sr, t}, {sl, t}});
        Save(out, Statics(std::string(an::kArrow.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 WriteMaterial(w, Flat(an::kArrowMaterial, Rgb{220, 20, 20}));
             }));
        Save(out, Statics(std::string(an::kArrow.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    }
    // The replay marker and the control rings: textured quads on the ice, their pictures in two halves.
    auto ringQuad = [](const char* geometry, const char* material, float r) {
        Mesh m(geometry);
        FloorQuad(m, material, -r, -r, r, r, 0.6f, 0, 0, 1, 0.5f);
        return m;
    };
    {
        Mesh m = ringQuad(an::kReplayMarker.geometry, an::kReplayMarkerMaterial, 26);
        Save(out, Statics(std::string(an::kReplayMarker.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 WriteTexture(w, "texmarker", Quantise(MarkerPicture(), true));
                 WriteMaterial(w, Textured(an::kReplayMarkerMaterial, "texmarker", true));
             }));
        Save(out, Statics(std::string(an::kReplayMarker.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
    }
    {
        Mesh m = ringQuad(an::kControl.geometry, an::kControlMaterial, 24);
        Save(out, Statics(std::string(an::kControl.file) + ".BIN"), ArtFile([](ChunkWriter& w) {
                 WriteTexture(w, std::string(an::kControlTexture) + "1", Quantise(ControlPicture(1), true));
                 WriteMaterial(w,
                               Textured(an::kControlMaterial, std::string(an::kControlTexture) + "1", true));
             }));
        Save(out, Statics(std::string(an::kControl.file) + ".GEO"),
             ArtFile([&m](ChunkWriter& w) { m.Write(w); }));
        for (int d = 1; d <= an::kControlRings; ++d)
            Save(out, Statics(an::kControlFile + std::to_string(d) + ".BIN"), ArtFile([d](ChunkWriter& w) {
                     WriteTexture(w, an::kControlTexture + std::to_string(d),
                                  Quantise(ControlPicture(d), true));
                 }));
    }
}

} // namespace

void GenerateRink(const Output& out) {
    WriteIce(out);
    WriteEnd(out);
    WriteCentre(out);
    WriteBoards(out);
    WriteGlass(out);
    WriteWalkways(out);
    WriteCrowd(out);
    WriteRoof(out);
    WriteBench(out);
    WriteNet(out);
    WriteSmallPieces(out);
}

} // namespace datagen::art3d
