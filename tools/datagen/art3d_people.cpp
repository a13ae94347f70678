// The people of the match: skaters, goalies and the referee as meshes of boxes on a skeleton, posed frame by
// frame for every motion the simulation names; the jerseys, helmets and names of the teams; the players on
// the benches; the cup; and the shadows of every frame.
//
// Model space: the character faces -x, y is up, his right hand side is +z; his skates stand on y = 0. One
// engine unit is a tenth of a foot.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "art3d.h"
#include "frontend_data.h"
#include "match/motion_names.h"
#include "present/scene_art_names.h"

namespace datagen::art3d {

namespace an = ArtNames;

namespace {

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------------------------------------------------
// Rotations

Vec3 RotateY(Vec3 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
Vec3 RotateZ(Vec3 v, float a) { // positive: +x towards +y
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
Vec3 RotateX(Vec3 v, float a) { // positive: +y towards +z
    const float c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// ---------------------------------------------------------------------------------------------------------
// Poses

// What a frame of a motion asks of the body; angles in radians.
struct Pose {
    float crouch = 0.35f;                         // knee bend, 0 straight
    float lean = 0.45f;                           // the upper body bent forward
    float roll = 0.0f;                            // the whole body leaning to its right (+) or left
    float twist = 0.0f;                           // the shoulders turned (+: the right shoulder back)
    float headUp = 0.3f;                          // the head lifted against the lean
    Vec3 foot[2] = {{0, 0, -7}, {0, 0, 7}};       // left and right ankles' ground points; y lifts them
    float footTurn[2] = {0, 0};                   // skates turned outwards
    bool stick = true;                            // the hands on the stick
    Vec3 blade{-34, 0, 12};                       // the stick's blade on (or over) the ice
    Vec3 butt{-4, 44, -4};                        // the stick's top end
    Vec3 hand[2] = {{-6, 26, -14}, {-6, 26, 14}}; // free hands
    float fall = 0.0f;                            // the whole body tipped backwards (+) or forwards (-)
    float fallSide = 0.0f;                        // and to its right (+) or left
    float drop = 0.0f;                            // lowered by
    float bodyTurn = 0.0f;                        // the whole body turned about the vertical
    Vec3 shift{};                                 // the whole body moved by (last)
};

struct Skeleton {
    Vec3 pelvis, waist, chest, neck, head;
    Vec3 up, forward, right; // the upper body's axes
    Vec3 shoulder[2], elbow[2], hand[2];
    Vec3 hip[2], knee[2], ankle[2];
    Vec3 footForward[2];
    Vec3 blade, heel, toe, butt;
    bool stick;
};

// The joint between two bones of lengths a and b from `from` to `to`, bending towards `bend`.
Vec3 Joint(Vec3 from, Vec3 to, float a, float b, Vec3 bend) {
    Vec3 d = to - from;
    float len = Length(d);
    const float reach = a + b - 0.01f;
    if (len > reach) {
        d = d * (reach / len);
        len = reach;
    }
    const Vec3 axis = Normalised(d);
    const float along = (a * a - b * b + len * len) / (2 * len);
    const float out = std::sqrt(std::max(0.0f, a * a - along * along));
    Vec3 side = bend - axis * Dot(bend, axis);
    side = Length(side) > 1e-4f ? Normalised(side) : Vec3{-1, 0, 0};
    return from + axis * along + side * out;
}

Vec3 Reach(Vec3 from, Vec3 to, float length) {
    const Vec3 d = to - from;
    const float l = Length(d);
    return l > length ? from + d * (length / l) : to;
}

Skeleton Build(const Pose& p, bool goalie) {
    Skeleton s;
    constexpr float kThigh = 14, kShin = 13, kAnkle = 3, kUpperArm = 11, kForearm = 10;
    const float hipHeight = kAnkle + (kThigh + kShin) * (1.0f - 0.45f * p.crouch);
    s.pelvis = {0, hipHeight, 0};
    // The upper body: bent forward (towards -x) and to the side.
    Vec3 up = RotateZ({0, 1, 0}, p.lean);
    up = RotateX(up, -p.roll);
    s.up = Normalised(up);
    Vec3 fwd = RotateZ({-1, 0, 0}, p.lean);
    fwd = RotateY(fwd, p.twist);
    s.forward = Normalised(fwd - s.up * Dot(fwd, s.up));
    s.right = Normalised(Cross(s.forward, s.up)) * -1.0f;
    if (s.right.z < 0)
        s.right = s.right * -1.0f;
    const float torso = goalie ? 17 : 16;
    s.waist = s.pelvis + s.up * 4;
    s.chest = s.pelvis + s.up * (torso * 0.7f);
    s.neck = s.pelvis + s.up * (torso + 2);
    const Vec3 headDir = Normalised(s.up + Vec3{0, 1, 0} * p.headUp);
    s.head = s.neck + headDir * 5;
    const float shoulderWidth = goalie ? 10.5f : 9.0f;
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        s.shoulder[i] = s.neck + s.up * -2.0f + s.right * (side * shoulderWidth);
        s.hip[i] = s.pelvis + s.right * (side * 5.0f);
        const Vec3 f = p.foot[i];
        s.ankle[i] = {f.x, kAnkle + f.y, f.z};
        s.knee[i] = Joint(s.hip[i], s.ankle[i], kThigh, kShin, Vec3{-1, 0, side * 0.25f});
        s.footForward[i] = RotateY({-1, 0, 0}, side * p.footTurn[i]);
    }
    s.stick = p.stick;
    if (p.stick) {
        s.blade = p.blade;
        s.butt = p.butt;
        const Vec3 shaft = Normalised(s.butt - s.blade);
        s.heel = s.blade;
        // The blade points away from the body's middle, on the ice.
        Vec3 bladeDir = Normalised(Vec3{s.blade.x, 0, s.blade.z - 2} * -1.0f);
        bladeDir = Normalised(Vec3{-bladeDir.z, 0, bladeDir.x});
        if (bladeDir.x > 0)
            bladeDir = bladeDir * -1.0f;
        s.toe = s.heel + bladeDir * (goalie ? 9.0f : 10.0f);
        const float length = Length(s.butt - s.blade);
        s.hand[0] = Reach(s.shoulder[0], s.blade + shaft * (length * 0.95f), kUpperArm + kForearm);
        s.hand[1] = Reach(s.shoulder[1], s.blade + shaft * (length * 0.55f), kUpperArm + kForearm);
    } else {
        for (int i = 0; i < 2; ++i)
            s.hand[i] = Reach(s.shoulder[i], p.hand[i], kUpperArm + kForearm);
    }
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        s.elbow[i] = Joint(s.shoulder[i], s.hand[i], kUpperArm, kForearm, s.right * side + Vec3{0, -0.6f, 0});
    }

    // The whole body tipped, turned and lowered.
    auto place = [&p](Vec3 v) {
        v = RotateZ(v, -p.fall);
        v = RotateX(v, p.fallSide);
        v = RotateY(v, p.bodyTurn);
        v.y -= p.drop;
        return v + p.shift;
    };
    for (Vec3* v : {&s.pelvis, &s.waist, &s.chest, &s.neck, &s.head, &s.blade, &s.heel, &s.toe, &s.butt})
        *v = place(*v);
    for (int i = 0; i < 2; ++i)
        for (Vec3* v : {&s.shoulder[i], &s.elbow[i], &s.hand[i], &s.hip[i], &s.knee[i], &s.ankle[i]})
            *v = place(*v);
    for (Vec3* v : {&s.up, &s.forward, &s.right, &s.footForward[0], &s.footForward[1]}) {
        Vec3 d = RotateZ(*v, -p.fall);
        d = RotateX(d, p.fallSide);
        *v = RotateY(d, p.bodyTurn);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// The meshes

// A texture region: u0, v0, u1, v1.
struct Region {
    float u0, v0, u1, v1;
};

// COMMON's regions (a 128 x 128 picture in 4 x 4 cells).
constexpr Region Cell(int col, int row) {
    return {col * 0.25f + 0.01f, row * 0.25f + 0.01f, (col + 1) * 0.25f - 0.01f, (row + 1) * 0.25f - 0.01f};
}
constexpr Region kSkin = Cell(0, 0), kPants = Cell(1, 0), kGlove = Cell(2, 0), kBoot = Cell(3, 0);
constexpr Region kSteel = Cell(0, 1), kStick = Cell(1, 1), kPad = Cell(2, 1), kPadTop = Cell(3, 1);
constexpr Region kMask = Cell(0, 2), kGoalieGlove = Cell(1, 2), kStripes = Cell(2, 2),
                 kStripesSide = Cell(3, 2);
constexpr Region kRefPants = Cell(0, 3), kArmband = Cell(1, 3), kRefSkin = Cell(2, 3);
constexpr Region kWhole{0.02f, 0.02f, 0.98f, 0.98f};

// A box round the segment from a to b: half sizes `w` across (along `side`) and `d` the other way. Its four
// long faces take the region (its top at b); the end caps a slice of it.
void Limb(Mesh& m, const std::string& material, Vec3 a, Vec3 b, float wa, float da, float wb, float db,
          Vec3 side, Region r, bool caps = true) {
    const Vec3 axis = Normalised(b - a);
    Vec3 s = side - axis * Dot(side, axis);
    s = Length(s) > 1e-4f ? Normalised(s) : Normalised(Cross(axis, Vec3{0, 0, 1}));
    const Vec3 o = Normalised(Cross(axis, s));
    const Vec3 centre = (a + b) * 0.5f;
    int v[8];
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        v[k] = m.Vertex(a + s * (signs[k][0] * wa) + o * (signs[k][1] * da));
        v[4 + k] = m.Vertex(b + s * (signs[k][0] * wb) + o * (signs[k][1] * db));
    }
    const std::vector<Vec3>& verts = m.Vertices();
    auto quad = [&](int i0, int i1, int i2, int i3, float u0, float v0, float u1, float v1) {
        m.Quad(material, v[i0], v[i1], v[i2], v[i3], u0, v0, u1, v1);
        const Vec3 mid = (verts[static_cast<size_t>(v[i0])] + verts[static_cast<size_t>(v[i2])]) * 0.5f;
        m.FaceLast(mid - centre);
    };
    const float du = (r.u1 - r.u0) * 0.25f;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        // b's corners at the top of the region.
        quad(4 + k, 4 + n, n, k, r.u0 + du * k, r.v0, r.u0 + du * (k + 1), r.v1);
    }
    if (caps) {
        quad(4, 5, 6, 7, r.u0, r.v0, r.u1, r.v0 + (r.v1 - r.v0) * 0.2f);
        quad(3, 2, 1, 0, r.u0, r.v1 - (r.v1 - r.v0) * 0.2f, r.u1, r.v1);
    }
}

// A pyramid: a face with a nose (5 corners).
void Face(Mesh& m, const std::string& material, Vec3 centre, Vec3 fwd, Vec3 up, Vec3 right, Region r) {
    const int c[4] = {
        m.Vertex(centre + up * 2.2f - right * 2.4f), m.Vertex(centre + up * 2.2f + right * 2.4f),
        m.Vertex(centre - up * 2.6f + right * 2.0f), m.Vertex(centre - up * 2.6f - right * 2.0f)};
    const int nose = m.Vertex(centre + fwd * 1.6f - up * 0.4f);
    const int tn = m.Uv((r.u0 + r.u1) * 0.5f, (r.v0 + r.v1) * 0.5f);
    const int tc[4] = {m.Uv(r.u0, r.v0), m.Uv(r.u1, r.v0), m.Uv(r.u1, r.v1), m.Uv(r.u0, r.v1)};
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        m.Polygon(material, {{c[k], tc[k]}, {c[n], tc[n]}, {nose, tn}});
        m.FaceLast(fwd);
    }
}

enum class Kind { Skater, Goalie, Referee };

struct Materials {
    std::string jerseyA, jerseyB, helmet, name, common, refHelmet;
};

// A character's mesh in a pose. The order of the corners never changes with the pose; a skater's corner 2
// is the middle of his stick blade on the ice.
Mesh Character(const Pose& pose, Kind kind, const Materials& mat, const std::string& meshName) {
    Mesh m(meshName);
    const bool goalie = kind == Kind::Goalie;
    const Skeleton s = Build(pose, goalie);
    const Vec3 yAxis{0, 1, 0};

    if (kind != Kind::Referee) {
        // The stick: the blade (6 corners: heel top, heel bottom, middle bottom, middle top, toe bottom, toe
        // top), then the shaft.
        const float bladeHeight = goalie ? 3.5f : 2.0f;
        const Vec3 mid = (s.heel + s.toe) * 0.5f;
        const int hb = 1, mb = 2;
        (void)hb;
        (void)mb;
        const int v0 = m.Vertex(s.heel + yAxis * bladeHeight);
        const int v1 = m.Vertex(s.heel);
        const int v2 = m.Vertex(mid);
        const int v3 = m.Vertex(mid + yAxis * bladeHeight);
        const int v4 = m.Vertex(s.toe);
        const int v5 = m.Vertex(s.toe + yAxis * bladeHeight * 0.8f);
        const Vec3 out = Normalised(Cross(s.toe - s.heel, yAxis));
        for (auto [a, b, c, d] : {std::array<int, 4>{v0, v3, v2, v1}, std::array<int, 4>{v3, v5, v4, v2}}) {
            m.Quad(mat.common, a, b, c, d, kStick.u0, kStick.v0, kStick.u1, kStick.v0 + 0.05f);
            m.FaceLast(out);
            m.Quad(mat.common, d, c, b, a, kStick.u0, kStick.v0, kStick.u1, kStick.v0 + 0.05f);
            m.FaceLast(out * -1.0f);
        }
        const float w = goalie ? 0.9f : 0.6f;
        Limb(m, mat.common, s.heel + yAxis * 1.0f, s.butt, w, w * 1.6f, w, w * 1.6f, s.right, kStick);
        if (goalie) {
            // The goalie stick's wide paddle, flat in the plane of the blade.
            const Vec3 shaft = Normalised(s.butt - s.heel);
            const Vec3 across = Normalised(s.toe - s.heel) * 1.8f;
            const Vec3 base = s.heel + yAxis * 2.0f, top = s.heel + shaft * 22.0f;
            const int a = m.Vertex(base - across), b = m.Vertex(top - across), c = m.Vertex(top + across),
                      d = m.Vertex(base + across);
            const Vec3 face = Normalised(Cross(shaft, across));
            m.Quad(mat.common, a, b, c, d, kStick.u0, kStick.v0, kStick.u1, kStick.v1);
            m.FaceLast(face);
            m.Quad(mat.common, d, c, b, a, kStick.u0, kStick.v0, kStick.u1, kStick.v1);
            m.FaceLast(face * -1.0f);
        }
    }

    // The head: helmet (or mask) and face.
    const Vec3 headUp = Normalised(s.head - s.neck);
    const Vec3 headFwd = Normalised(s.forward - headUp * Dot(s.forward, headUp));
    const Vec3 headRight =
        Normalised(Cross(headUp, headFwd)) * (Cross(headUp, headFwd).z >= 0 ? 1.0f : -1.0f);
    if (kind == Kind::Goalie) {
        Limb(m, mat.common, s.head - headUp * 4.0f, s.head + headUp * 3.5f, 4.2f, 4.4f, 3.8f, 4.0f, headRight,
             kMask);
        Face(m, mat.common, s.head + headFwd * 4.4f - headUp * 0.5f, headFwd, headUp, headRight, kMask);
    } else {
        const std::string helmet = kind == Kind::Referee ? mat.refHelmet : mat.helmet;
        Limb(m, helmet, s.head - headUp * 1.5f, s.head + headUp * 3.8f, 3.8f, 4.2f, 3.4f, 3.8f, headRight,
             kWhole);
        Face(m, mat.common, s.head + headFwd * 3.6f - headUp * 1.6f, headFwd, headUp, headRight,
             kind == Kind::Referee ? kRefSkin : kSkin);
    }

    // The torso: three rings of four corners (waist, chest, shoulders).
    {
        const std::string& jersey = kind == Kind::Referee ? mat.common : mat.jerseyA;
        const Region r = kind == Kind::Referee ? kStripes : kWhole;
        const float wWaist = goalie ? 8.5f : 7.0f, dWaist = goalie ? 6.0f : 4.5f;
        const float wChest = goalie ? 10.5f : 8.5f, dChest = goalie ? 7.5f : 5.5f;
        const float wTop = goalie ? 9.5f : 8.0f, dTop = goalie ? 6.0f : 4.5f;
        const Vec3 levels[3] = {s.waist, s.chest, s.neck - s.up * 1.5f};
        const float ws[3] = {wWaist, wChest, wTop}, ds[3] = {dWaist, dChest, dTop};
        int v[3][4];
        const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 4; ++k)
                v[l][k] =
                    m.Vertex(levels[l] + s.right * (signs[k][0] * ws[l]) + s.forward * (signs[k][1] * ds[l]));
        const std::vector<Vec3>& verts = m.Vertices();
        const Vec3 centre = s.chest;
        const float bands[3] = {r.v1, r.v0 + (r.v1 - r.v0) * 0.45f, r.v0};
        for (int l = 0; l < 2; ++l)
            for (int k = 0; k < 4; ++k) {
                const int n = (k + 1) % 4;
                // Front and back take the picture's middle, the sides its edges.
                const bool front = k == 0 || k == 2;
                const float u0 = front ? r.u0 + (r.u1 - r.u0) * 0.2f : r.u0;
                const float u1 = front ? r.u1 - (r.u1 - r.u0) * 0.2f : r.u0 + (r.u1 - r.u0) * 0.2f;
                m.Quad(jersey, v[l + 1][k], v[l + 1][n], v[l][n], v[l][k], u0, bands[l + 1], u1, bands[l]);
                const Vec3 mid =
                    (verts[static_cast<size_t>(v[l + 1][k])] + verts[static_cast<size_t>(v[l][n])]) * 0.5f;
                m.FaceLast(mid - centre);
            }
        m.Quad(jersey, v[2][0], v[2][1], v[2][2], v[2][3], r.u0, r.v0, r.u1, r.v0 + 0.1f);
        m.FaceLast(s.up);
        m.Quad(jersey, v[0][3], v[0][2], v[0][1], v[0][0], r.u0, r.v1 - 0.1f, r.u1, r.v1);
        m.FaceLast(s.up * -1.0f);
    }

    // The name and number on the back.
    if (kind != Kind::Referee) {
        const float dBack = goalie ? 7.6f : 5.6f;
        const Vec3 c = s.chest + s.forward * -dBack + s.up * 2.5f;
        const float hw = goalie ? 7.0f : 6.0f, hh = goalie ? 6.0f : 5.5f;
        const int a = m.Vertex(c + s.right * hw + s.up * hh), b = m.Vertex(c - s.right * hw + s.up * hh),
                  cc = m.Vertex(c - s.right * hw - s.up * hh), d = m.Vertex(c + s.right * hw - s.up * hh);
        m.Quad(mat.name, a, b, cc, d, 0, 0, 1, 1);
        m.FaceLast(s.forward * -1.0f);
    }

    // The arms: sleeves, forearms and hands.
    for (int i = 0; i < 2; ++i) {
        const Vec3 side = s.right * (i == 0 ? -1.0f : 1.0f);
        const std::string& sleeve = kind == Kind::Referee ? mat.common : mat.jerseyB;
        const Region rs = kind == Kind::Referee ? kStripesSide : kWhole;
        const float arm = goalie ? 3.4f : 2.8f;
        Limb(m, sleeve, s.shoulder[i], s.elbow[i], arm, arm, arm * 0.85f, arm * 0.85f, side, rs);
        const Region rf = kind == Kind::Referee ? (i == 0 ? kArmband : kStripesSide) : kGlove;
        const std::string& fore = kind == Kind::Referee ? mat.common : (goalie ? mat.jerseyB : mat.common);
        Limb(m, fore, s.elbow[i], s.hand[i] - Normalised(s.hand[i] - s.elbow[i]) * 2.5f, arm * 0.85f,
             arm * 0.85f, 2.4f, 2.4f, side, goalie ? kWhole : rf);
        const Vec3 dir = Normalised(s.hand[i] - s.elbow[i]);
        if (goalie && i == 0) // the catching glove
            Limb(m, mat.common, s.hand[i] - dir * 3.0f, s.hand[i] + dir * 4.0f, 5.5f, 3.0f, 5.0f, 2.6f, side,
                 kGoalieGlove);
        else if (goalie) // the blocker
            Limb(m, mat.common, s.hand[i] - dir * 3.0f, s.hand[i] + dir * 3.0f, 2.0f, 5.5f, 2.0f, 5.5f, side,
                 kGoalieGlove);
        else
            Limb(m, mat.common, s.hand[i] - dir * 2.6f, s.hand[i] + dir * 1.6f, 2.4f, 2.2f, 2.2f, 2.0f, side,
                 kind == Kind::Referee ? kRefSkin : kGlove);
    }
    if (goalie) // the top of the chest protector, from shoulder to shoulder
        Limb(m, mat.jerseyB, s.shoulder[0] - s.right * 2.0f + s.up * 1.0f,
             s.shoulder[1] + s.right * 2.0f + s.up * 1.0f, 3.0f, 5.0f, 3.0f, 5.0f, s.up, kWhole);

    // The pants and the legs.
    Limb(m, mat.common, s.pelvis - s.up * 3.0f, s.waist + s.up * 1.0f, goalie ? 8.0f : 6.5f,
         goalie ? 5.5f : 4.5f, goalie ? 8.5f : 7.0f, goalie ? 6.0f : 4.8f, s.right,
         kind == Kind::Referee ? kRefPants : kPants);
    for (int i = 0; i < 2; ++i) {
        const Vec3 side = s.right * (i == 0 ? -1.0f : 1.0f);
        const Region thigh = kind == Kind::Referee ? kRefPants : kPants;
        Limb(m, mat.common, s.hip[i], s.knee[i], 3.6f, 3.8f, 3.0f, 3.2f, side, thigh);
        if (goalie) {
            // The big leg pads, in front of the shins.
            const Vec3 shin = Normalised(s.ankle[i] - s.knee[i]);
            const Vec3 front = Normalised(s.footForward[i] - shin * Dot(s.footForward[i], shin));
            Limb(m, mat.common, s.knee[i] + shin * -4.0f + front * 1.5f, s.ankle[i] + front * 1.5f, 5.0f,
                 4.0f, 5.0f, 4.0f, side, kPad);
            const Vec3 top = s.knee[i] + shin * -4.0f + front * 1.5f;
            const int a = m.Vertex(top + side * 5.0f + front * 4.0f),
                      b = m.Vertex(top - side * 5.0f + front * 4.0f),
                      c = m.Vertex(top - side * 5.0f + front * 4.0f + shin * -3.0f),
                      d = m.Vertex(top + side * 5.0f + front * 4.0f + shin * -3.0f);
            m.Quad(mat.common, a, b, c, d, kPadTop.u0, kPadTop.v0, kPadTop.u1, kPadTop.v1);
            m.FaceLast(front);
        } else {
            const std::string& sock = kind == Kind::Referee ? mat.common : mat.jerseyB;
            Limb(m, sock, s.knee[i], s.ankle[i] + Vec3{0, 1.5f, 0}, 3.0f, 3.2f, 2.4f, 2.6f, side,
                 kind == Kind::Referee ? kRefPants : kWhole);
        }
        // The skate: the boot and the steel.
        const Vec3 f = s.footForward[i];
        const Vec3 foot = s.ankle[i];
        Limb(m, mat.common, foot - f * 4.0f + Vec3{0, -1.2f, 0}, foot + f * 6.5f + Vec3{0, -1.0f, 0}, 2.2f,
             2.4f, 2.0f, 1.6f, side, kBoot);
        const Vec3 sb = foot + Vec3{0, -2.4f, 0};
        const Vec3 out = Normalised(Cross(f, Vec3{0, 1, 0}));
        if (goalie) { // the goalie's flat steel: a runner pointed at the front
            const int a = m.Vertex(sb - f * 5.0f), b = m.Vertex(sb + f * 8.0f + Vec3{0, -0.6f, 0}),
                      c = m.Vertex(sb - f * 5.0f + Vec3{0, -0.6f, 0});
            const int ta = m.Uv(kSteel.u0, kSteel.v0), tb = m.Uv(kSteel.u1, kSteel.v0),
                      tc = m.Uv(kSteel.u0, kSteel.v1);
            m.Polygon(mat.common, {{a, ta}, {b, tb}, {c, tc}});
            m.FaceLast(out);
        } else {
            const int a = m.Vertex(sb - f * 5.0f), b = m.Vertex(sb + f * 7.0f),
                      c = m.Vertex(sb + f * 7.5f + Vec3{0, -0.6f, 0}),
                      d = m.Vertex(sb - f * 5.0f + Vec3{0, -0.6f, 0});
            m.Quad(mat.common, a, b, c, d, kSteel.u0, kSteel.v0, kSteel.u1, kSteel.v1);
            m.FaceLast(out);
        }
    }
    return m;
}

// ---------------------------------------------------------------------------------------------------------
// The motions

float Wave(float t) {
    return std::sin(2 * kPi * t);
}

// The stride of a skater: the feet push out to the side and back in turn, the body rocks over them.
void Stride(Pose& p, float t, float size, float lean) {
    p.lean = lean;
    p.crouch = 0.45f + 0.1f * size;
    for (int i = 0; i < 2; ++i) {
        const float phase = Wave(t + 0.5f * static_cast<float>(i));
        const float side = i == 0 ? -1.0f : 1.0f;
        const float push = std::max(0.0f, phase);
        p.foot[i] = {-6.0f + 14.0f * size * phase, 2.5f * size * std::max(0.0f, -phase),
                     side * (7.0f + 12.0f * size * push)};
        p.footTurn[i] = 0.5f * size * push;
    }
    p.roll = 0.12f * size * Wave(t);
    p.twist = 0.1f * size * Wave(t);
    p.blade = {-36, 0, 8.0f + 6.0f * Wave(t)};
    p.butt = {-6, 40, -3};
}

// A player leaving the ice climbs over the boards onto the bench. The simulation stops him on the boards'
// inside face, facing the bench, and holds him there; the motion carries his body from the ice behind that
// line, about where he reached the bench, up over the boards and down onto the middle of the seat. By frame:
// where his body is, in rink units beyond the boards' inside face, and how high the climb lifts him (model
// units).
constexpr int kLeaveFrames = 10;
constexpr float kLeaveBody[kLeaveFrames] = {-300, -200, -90, 20, 130, 240, 350, 460, 560, 650};
constexpr float kLeaveLift[kLeaveFrames] = {0, 20, 44, 50, 46, 32, 12, 0, 0, 0};
constexpr float kBoardsClearance = 40.0f; // over the boards' top

// A player coming on climbs from the bench over the boards onto the ice, in the frames the simulation plays
// of his motion. It holds him outside the boards (at 150 rink units beyond their inside face, 20 less a
// frame from frame 7 on) and puts him on the ice 420 inside them at the last; the motion carries his body
// from the seat over the boards so that it moves on steadily through both, and lands where he skates off.
constexpr int kClimbFrames = 12;
// By frame: where the simulation holds him and where his body is, in rink units beyond the boards' inside
// face, and how high the climb lifts him (model units).
constexpr float kClimbHeld[kClimbFrames] = {150, 150, 150, 150, 150, 150, 150, 10, -10, -30, -50, -420};
constexpr float kClimbBody[kClimbFrames] = {650, 570, 480, 390, 300, 200, 100, 0, -100, -200, -310, -420};
constexpr float kClimbLift[kClimbFrames] = {0, 0, 0, 0, 20, 40, 46, 48, 44, 34, 14, 0};

int ClimbFrame(int f) {
    return std::clamp(f, 0, kClimbFrames - 1);
}

// A player climbing over the boards: getting up from the seat or sitting down on it, and over the boards
// (`over` 1) with his skates tucked up, the leading one first, and his stick held up across him.
void ClimbOver(Pose& p, float over, float sitting) {
    p.crouch = 0.35f + 0.55f * sitting + 0.3f * over;
    p.lean = 0.3f + 0.25f * over;
    p.foot[0] = {-6.0f * over, 10.0f * over, -7};
    p.foot[1] = {6.0f * over, 6.0f * over, 7};
    p.blade = {-14, 34, 12};
    p.butt = {-4, 46, -6};
}

// The pose of frame f of n of a skater motion.
Pose SkaterPose(const std::string& name, int f, int n) {
    Pose p;
    const float t = n > 1 ? static_cast<float>(f) / static_cast<float>(n) : 0.0f;
    const float e = n > 1 ? static_cast<float>(f) / static_cast<float>(n - 1) : 0.0f; // 0..1 over the motion
    const std::string kind = name.substr(0, 4);
    const int number = std::atoi(name.c_str() + 4);
    if (kind == "skat") {
        switch (number) {
        case 1: // the stride
            Stride(p, t, 1.0f, 0.55f);
            break;
        case 3: // the fast stride
            Stride(p, t, 1.3f, 0.75f);
            break;
        case 9: // skating backwards: the feet in C-cuts, the body upright
            Stride(p, t, 0.8f, 0.15f);
            for (Vec3& foot : p.foot)
                foot.x = -foot.x;
            p.blade = {-26, 0, 4};
            break;
        case 4:
        case 5:
        case 19:
        case 20: { // turns: leaning in, crossing over
            const float dir = (number == 4 || number == 19) ? -1.0f : 1.0f;
            Stride(p, t, 0.7f, 0.5f);
            p.roll = dir * (0.25f + 0.25f * e);
            p.foot[0].z += dir * 4.0f * Wave(t);
            p.foot[1].z += dir * 4.0f * Wave(t);
            break;
        }
        case 29: { // leaving the ice: up over the boards ahead and down onto the bench beyond them
            const int k = std::clamp(f, 0, kLeaveFrames - 1);
            const float over = std::min(1.0f, kLeaveLift[k] / kBoardsClearance);
            const float sitting = std::max(0.0f, static_cast<float>(k - 6) / 3.0f);
            ClimbOver(p, over, sitting);
            p.shift = {-kLeaveBody[k] / 10.0f, kLeaveLift[k], 0};
            break;
        }
        case 31: { // coming on: up from the bench, over the boards and down onto the ice
            const int k = ClimbFrame(f);
            const float over = std::min(1.0f, kClimbLift[k] / kBoardsClearance);
            const float sitting = std::max(0.0f, 1.0f - static_cast<float>(k) / 3.0f);
            ClimbOver(p, over, sitting);
            p.crouch += 0.3f * static_cast<float>(k == 10); // landing
            p.shift = {-(kClimbHeld[k] - kClimbBody[k]) / 10.0f, kClimbLift[k], 0};
            break;
        }
        case 12:
        case 13: { // the hockey stop: skates turned across, spraying snow
            p.crouch = 0.6f;
            p.lean = 0.3f;
            p.bodyTurn = 0.9f * std::min(1.0f, e * 2.0f);
            p.foot[0] = {2, 0, -9};
            p.foot[1] = {-4, 0, 10};
            p.roll = -0.25f;
            break;
        }
        default: // gliding with the stick on the ice, a slow stride
            Stride(p, t, 0.35f + 0.05f * static_cast<float>(number % 5), 0.45f);
            break;
        }
    } else if (kind == "shot") {
        // A wind-up and a shot: slap shots raise the stick high behind, wrist shots sweep it along the ice.
        const bool slap = number == 1 || number == 2 || number == 8;
        const float windUp = slap ? 0.45f : 0.3f;
        p.crouch = 0.5f;
        p.lean = 0.5f;
        p.foot[0] = {-8, 0, -10};
        p.foot[1] = {6, 0, 9};
        if (e < windUp) {
            const float k = e / windUp;
            p.twist = 0.7f * k;
            p.blade = slap ? Vec3{6 + 26 * k, 8 + 40 * k, 20} : Vec3{-10 + 14 * k, 0, 20};
            p.butt = slap ? Vec3{-8, 38 - 10 * k, -6} : Vec3{-8, 40, -2};
        } else {
            const float k = (e - windUp) / (1 - windUp);
            const float strike = std::min(1.0f, k * 2.0f);
            p.twist = 0.7f - 1.2f * strike;
            p.blade = slap ? Vec3{32 - 70 * strike,
                                  std::max(0.0f, 48 - 60 * strike) + 22 * std::max(0.0f, k - 0.5f) * 2,
                                  20 - 8 * strike}
                           : Vec3{4 - 44 * strike, 10 * std::max(0.0f, k - 0.5f) * 2, 20 - 6 * strike};
            p.butt = {-8 - 6 * strike, 38, -4};
        }
    } else if (kind == "chek") {
        // A check: a lunge with the shoulder into the man.
        const float k = std::sin(kPi * e);
        p.crouch = 0.5f;
        p.lean = 0.5f + 0.35f * k;
        p.twist = -0.5f * k;
        p.foot[0] = {-10.0f * k, 0, -8};
        p.foot[1] = {10.0f * k, 0, 9};
        p.roll = -0.3f * k;
        p.blade = {-30, 0, 14};
    } else if (kind == "chkd") {
        // Being checked: knocked back and down to the ice, and up again at the end.
        const float down = std::min(1.0f, e * 2.2f);
        const float up = number % 3 == 0 ? std::max(0.0f, (e - 0.7f) / 0.3f) : 0.0f;
        const float k = down * (1 - up);
        p.fall = (number % 2 == 0 ? 1.3f : -1.2f) * k;
        p.fallSide = 0.3f * k;
        p.drop = 18.0f * k;
        p.crouch = 0.3f;
        p.lean = 0.2f;
        p.stick = k < 0.4f;
        p.hand[0] = {-10, 30, -16};
        p.hand[1] = {-10, 30, 16};
    } else if (kind == "fite") {
        // Squared up, fists high, trading punches.
        p.stick = false;
        p.crouch = 0.35f;
        p.lean = 0.2f;
        p.foot[0] = {-6, 0, -9};
        p.foot[1] = {6, 0, 9};
        const float punch = std::max(0.0f, Wave(t * 3.0f));
        const float other = std::max(0.0f, -Wave(t * 3.0f));
        p.hand[0] = {-8 - 14 * punch, 42, -6};
        p.hand[1] = {-8 - 14 * other, 42, 6};
        p.twist = 0.3f * (punch - other);
    } else if (kind == "injr") {
        // Lying hurt on the ice, a leg drawn up.
        p.fall = 1.5f;
        p.drop = 26.0f;
        p.stick = false;
        p.hand[0] = {-4, 24, -16};
        p.hand[1] = {-10, 30, 14};
        p.foot[1] = {-8, 4.0f + 3.0f * Wave(t), 8};
        p.crouch = 0.5f;
    } else if (kind == "celb") {
        // A celebration: stick and arms raised, a glide on one knee, a fist pump.
        p.crouch = number == 7 ? 0.85f : 0.3f;
        p.lean = 0.1f;
        p.headUp = 0.6f;
        const float pump = std::max(0.0f, Wave(t * 2.0f));
        p.blade = {-10, 54 + 10 * pump, 18};
        p.butt = {-2, 26, 4};
        if (number == 2 || number == 15) {
            p.stick = false;
            p.hand[0] = {-2, 56, -12};
            p.hand[1] = {-4, 48 + 10 * pump, 12};
        }
    } else { // misc: standing, the faceoff crouch, taps of the stick, looks round
        p.crouch = number == 5 || number == 6 ? 0.7f : 0.25f;
        p.lean = number == 5 || number == 6 ? 0.75f : 0.3f;
        p.blade = {-30.0f - 4.0f * Wave(t), 2.0f * std::max(0.0f, Wave(t * 2.0f)), 8};
        p.twist = 0.15f * Wave(t);
        p.foot[0] = {0, 0, -9};
        p.foot[1] = {0, 0, 9};
    }
    return p;
}

Pose GoaliePose(const std::string& name, int f, int n) {
    Pose p;
    const float t = n > 1 ? static_cast<float>(f) / static_cast<float>(n) : 0.0f;
    const float e = n > 1 ? static_cast<float>(f) / static_cast<float>(n - 1) : 0.0f;
    const int number = std::atoi(name.c_str() + 4);
    // The stance: knees bent, pads together, glove up, stick flat in front.
    p.crouch = 0.7f;
    p.lean = 0.35f;
    p.foot[0] = {0, 0, -10};
    p.foot[1] = {0, 0, 10};
    p.footTurn[0] = p.footTurn[1] = 0.35f;
    p.blade = {-16, 0, 6};
    p.butt = {-10, 28, 10};
    p.stick = true;
    const float k = std::sin(kPi * std::min(1.0f, e * 1.4f));
    switch (number % 6) {
    case 0: // the butterfly: knees to the ice, pads flared
        p.drop = 14.0f * k;
        p.foot[0] = {2, 0, -10 - 10 * k};
        p.foot[1] = {2, 0, 10 + 10 * k};
        break;
    case 1: // a glove save: the glove hand up high
        p.roll = -0.3f * k;
        p.foot[0].z -= 8 * k;
        break;
    case 2: // a blocker save to the right
        p.roll = 0.3f * k;
        p.foot[1].z += 8 * k;
        p.butt = {-8, 28, 14 + 6 * k};
        break;
    case 3: // a kick save
        p.foot[(number / 6) % 2] = {-6 * k, 6 * k, ((number / 6) % 2 ? 1.0f : -1.0f) * (10 + 16 * k)};
        break;
    case 4: // a dive across the crease
        p.fallSide = ((number / 6) % 2 ? 1.0f : -1.0f) * 1.2f * k;
        p.drop = 10 * k;
        break;
    default: // moving in the crease
        p.foot[0].x = 3 * Wave(t);
        p.foot[1].x = -3 * Wave(t);
        break;
    }
    return p;
}

Pose RefereePose(const std::string& name, int f, int n) {
    Pose p;
    const float t = n > 1 ? static_cast<float>(f) / static_cast<float>(n) : 0.0f;
    const float e = n > 1 ? static_cast<float>(f) / static_cast<float>(n - 1) : 0.0f;
    p.stick = false;
    if (name == "reff01") { // dropping the puck: bent down, the arm low
        const float k = std::sin(kPi * e);
        p.crouch = 0.4f + 0.3f * k;
        p.lean = 0.4f + 0.5f * k;
        p.hand[0] = {-10, 20, -12};
        p.hand[1] = {-14 - 4 * k, 30 - 14 * k, 8};
        p.foot[0] = {0, 0, -10};
        p.foot[1] = {0, 0, 10};
    } else if (name == "reff02") { // skating
        Stride(p, t, 0.9f, 0.45f);
        p.stick = false;
        p.hand[0] = {-6 - 6 * Wave(t), 22, -14};
        p.hand[1] = {-6 + 6 * Wave(t), 22, 14};
    } else { // standing, pointing
        p.crouch = 0.2f;
        p.lean = 0.1f;
        p.hand[0] = {-6, 22, -14};
        p.hand[1] = {-18 * std::sin(kPi * e), 30 + 18 * std::sin(kPi * e), 16};
        p.foot[0] = {0, 0, -8};
        p.foot[1] = {0, 0, 8};
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// The pictures

struct TeamColours {
    Rgb main, trim, stripe, helmet, text;
};

Rgb ToRgb(const std::array<uint8_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

// The look of a team's jerseys on one side: the body, its stripes and lettering, and a helmet in the body's
// colour unless the body is light.
TeamColours Colours(const TeamInfo& team, int side) {
    const JerseyLook look = jersey_look(team, side == 0);
    const Rgb helmet = ToRgb(is_light(look.body) ? look.first : look.body);
    return {ToRgb(look.body), ToRgb(look.first), ToRgb(look.second), helmet, ToRgb(look.first)};
}

// The body of a jersey: the colour shaded from the shoulders down, the yoke, the hem's stripes and a crest.
Image JerseyPicture(const TeamColours& c, int size, bool sleeves) {
    Image img(size, size);
    const float s = static_cast<float>(size) / 64.0f;
    for (int y = 0; y < size; ++y) {
        const float f = static_cast<float>(y) / static_cast<float>(size);
        img.Fill(0, y, size, y + 1, Shade(c.main, 1.08f - 0.28f * f));
    }
    // Darker at the left and right edges (the sides of the body).
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::fabs(static_cast<float>(x) / static_cast<float>(size) - 0.5f) * 2.0f;
            if (d > 0.6f)
                img.Set(x, y, Shade(img.At(x, y), 1.0f - 0.35f * (d - 0.6f) / 0.4f));
        }
    const int band = std::max(1, static_cast<int>(4 * s));
    if (sleeves) {
        // The stripes round the elbows and the socks.
        img.Fill(0, static_cast<int>(30 * s), size, static_cast<int>(30 * s) + band, c.trim);
        img.Fill(0, static_cast<int>(30 * s) + band, size, static_cast<int>(30 * s) + 2 * band, c.stripe);
        img.Fill(0, static_cast<int>(30 * s) + 2 * band, size, static_cast<int>(30 * s) + 3 * band, c.trim);
    } else {
        img.Fill(0, 0, size, static_cast<int>(8 * s), Shade(c.trim, 0.95f)); // the yoke
        img.Fill(0, static_cast<int>(46 * s), size, static_cast<int>(46 * s) + band, c.trim);
        img.Fill(0, static_cast<int>(46 * s) + band, size, static_cast<int>(46 * s) + 2 * band, c.stripe);
        img.Fill(0, static_cast<int>(46 * s) + 2 * band, size, static_cast<int>(46 * s) + 3 * band, c.trim);
        if (size >= 32) {
            // The crest on the chest.
            img.Disc(32 * s, 24 * s, 9 * s, c.trim);
            img.Disc(32 * s, 24 * s, 7 * s, c.stripe);
            img.Disc(32 * s, 24 * s, 4 * s, c.trim);
        }
    }
    return img;
}

Image HelmetPicture(const TeamColours& c) {
    Image img(32, 32, c.helmet);
    for (int y = 0; y < 32; ++y)
        img.Fill(0, y, 32, y + 1, Shade(c.helmet, 1.25f - 0.45f * static_cast<float>(y) / 32.0f));
    img.Fill(0, 26, 32, 32, Shade(c.helmet, 0.6f));
    return img;
}

// The back of a jersey with a player's name over his number.
Image NamePicture(const TeamColours& c, const std::string& name, int number) {
    Image img(64, 64, c.main);
    for (int y = 0; y < 64; ++y)
        img.Fill(0, y, 64, y + 1, Shade(c.main, 1.05f - 0.2f * static_cast<float>(y) / 64.0f));
    if (!name.empty()) {
        const int w = Image::TextWidth(name, 1);
        img.Text(std::max(0, (64 - w) / 2), 3, name, 1, c.text);
    }
    const std::string digits = std::to_string(number);
    const int scale = digits.size() > 1 ? 4 : 5;
    const int w = Image::TextWidth(digits, scale);
    img.Text((64 - w) / 2 + 1, 15, digits, scale, Shade(c.trim == c.text ? c.stripe : c.stripe, 0.8f));
    img.Text((64 - w) / 2, 14, digits, scale, c.text);
    return img;
}

// Skin, pants, gloves, skates, steel, stick, the goalie's pads, mask and gloves, the referee's stripes and
// trousers and the orange armband: each in a cell, shaded from top to bottom.
Image CommonPicture() {
    Image img(128, 128);
    auto cell = [&img](int col, int row, Rgb c, float shade = 0.3f) {
        for (int y = 0; y < 32; ++y)
            img.Fill(col * 32, row * 32 + y, col * 32 + 32, row * 32 + y + 1,
                     Shade(c, 1.1f - shade * static_cast<float>(y) / 32.0f));
    };
    cell(0, 0, {232, 186, 150});
    cell(1, 0, {28, 28, 32});
    img.Fill(32 + 14, 0, 32 + 18, 32, Rgb{70, 70, 80}); // the pants' side stripe
    cell(2, 0, {120, 76, 40});
    cell(3, 0, {20, 20, 22});
    cell(0, 1, {200, 205, 215}, 0.1f);
    cell(1, 1, {30, 28, 26});
    img.Fill(32, 40, 64, 44, Rgb{240, 240, 240}); // the tape
    cell(2, 1, {236, 236, 232});
    for (int k = 0; k < 4; ++k)
        img.Fill(64, 36 + k * 7, 96, 38 + k * 7, Rgb{140, 140, 150});
    cell(3, 1, {220, 220, 214});
    cell(0, 2, {240, 240, 240});
    for (int k = 0; k < 32; k += 5)
        img.Fill(0 + k, 64, 1 + k, 96, Rgb{60, 60, 60}); // the cage
    cell(1, 2, {110, 70, 40});
    for (int x = 0; x < 64; ++x)
        if ((x / 5) % 2 == 0)
            img.Fill(64 + x, 64, 65 + x, 96, Rgb{20, 20, 20});
        else
            img.Fill(64 + x, 64, 65 + x, 96, Rgb{245, 245, 245});
    cell(0, 3, {24, 24, 26});
    cell(1, 3, {240, 120, 20});
    cell(2, 3, {226, 180, 144});
    cell(3, 3, {70, 46, 30});
    return img;
}

Image RefereeHelmetPicture() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        img.Fill(0, y, 32, y + 1, Shade(Rgb{26, 26, 30}, 1.3f - 0.4f * static_cast<float>(y) / 32.0f));
    return img;
}

// The centre-ice logo of a team: rings of its colours round its code.
Image LogoPicture(const TeamInfo& team) {
    const TeamColours c = Colours(team, 0);
    const char* code = team.code.c_str();
    Image img(64, 64, Rgb{236, 242, 248});
    img.Disc(32, 32, 31, TeamTrim(team));
    img.Disc(32, 32, 27, c.main);
    img.Ring(32, 32, 22, 2, c.trim);
    const int w = Image::TextWidth(code, 2);
    img.Text(32 - w / 2, 25, code, 2, Rgb{255, 255, 255});
    return img;
}

// ---------------------------------------------------------------------------------------------------------

std::string Anim(const std::string& file) {
    return std::string(an::kAnimations) + file;
}

Materials SkaterMaterials() {
    return {an::kSkaterJerseyA, an::kSkaterJerseyB, an::kSkaterHelmet,
            an::kSkaterName,    an::kSkaterCommon,  ""};
}
Materials GoalieMaterials() {
    return {an::kGoalieJerseyA, an::kGoalieJerseyB, "", an::kGoalieName, an::kGoalieCommon, ""};
}
Materials RefereeMaterials() {
    return {"", "", "", "", an::kRefereeCommon, an::kRefereeHelmet};
}

MaterialDef Textured(const std::string& name) {
    MaterialDef m;
    m.name = name;
    return m;
}

// Every motion of a family: one file per row, each frame the mesh in the row's pose.
template <class PoseOf>
void WriteMotions(const Output& out, const MotionRow* rows, const int* frames, int count, Kind kind,
                  const Materials& mat, const std::string& mesh, const char* extension, PoseOf pose,
                  std::vector<std::vector<std::vector<Vec3>>>* all) {
    for (int r = 0; r < count; ++r) {
        std::vector<std::vector<Vec3>> animation;
        for (int f = 0; f < frames[r]; ++f)
            animation.push_back(
                Character(pose(rows[r].lookupName, f, frames[r]), kind, mat, mesh).Vertices());
        write_file(
            ArtPath(out, Anim(std::string(rows[r].fileName) + extension)),
            ArtFile([&](ChunkWriter& w) { WriteAnimation(w, rows[r].animationName, mesh, animation); }));
        if (all)
            all->push_back(std::move(animation));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Shadows: each frame's silhouette thrown behind the player, 32 x 32 run-length coded.

constexpr float kShadowLength = 64.0f; // the quad behind the player, in engine units
constexpr float kShadowSlant = 0.75f;  // how far a point's height throws its shadow back

// The ice under a frame of a motion, along x of the model: what lies from `from` to `to` is over it. A player
// who leaves the ice stands on the boards' line facing the bench, with the ice behind him; one who comes on
// faces the ice over the boards, their inside face where the simulation holds him in that frame. Other
// motions play on open ice. `lifted`: the climb holds him up off his skates.
struct IceUnder {
    float from = -std::numeric_limits<float>::infinity();
    float to = std::numeric_limits<float>::infinity();
    bool lifted = false;
};

IceUnder IceOfSkaterFrame(const std::string& motion, int f, int n) {
    IceUnder ice;
    if (motion == "skat29")
        ice.from = 0.0f;
    else if (motion == "skat31")
        ice.to = -kClimbHeld[ClimbFrame(f)] / 10.0f;
    else
        return ice;
    ice.lifted = SkaterPose(motion, f, n).shift.y > 0.0f;
    return ice;
}

IceUnder IceOfOpenFrame(const std::string&, int, int) {
    return {};
}

// The silhouette of a frame on the ice: a point throws its shadow, behind it, where both lie over the ice;
// the rest falls on the boards and the bench. A body lifted over the boards throws none unless the whole of
// it and its shadow are over the ice: a few parts of it on their own would leave bits of shadow where nobody
// stands.
std::vector<uint8_t> ShadowFrame(const std::vector<Vec3>& vertices, const IceUnder& ice) {
    uint8_t grid[32][32] = {};
    bool cut = false;
    // Thick dots along every pair of corners of the same part fill the silhouette well enough at 32 x 32:
    // each corner and the points between consecutive corners.
    auto plot = [&grid, &ice, &cut](Vec3 v) {
        const float sx = v.x + v.y * kShadowSlant; // behind the player
        if (v.x < ice.from || sx > ice.to) {
            cut = true;
            return;
        }
        const float sz = v.z;
        const float u = sx / kShadowLength * 32.0f;
        const float w = (32.0f - sz) / kShadowLength * 32.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = static_cast<int>(std::floor(u)) + dx, y = static_cast<int>(std::floor(w)) + dy;
                if (x >= 0 && x < 32 && y >= 0 && y < 32)
                    grid[y][x] = 1;
            }
    };
    for (size_t i = 0; i < vertices.size(); ++i) {
        plot(vertices[i]);
        if (i + 1 < vertices.size() && (i % 4) != 3) {
            for (int k = 1; k < 4; ++k)
                plot(vertices[i] + (vertices[i + 1] - vertices[i]) * (static_cast<float>(k) / 4.0f));
        }
    }
    if (cut && ice.lifted)
        std::fill(&grid[0][0], &grid[0][0] + 32 * 32, uint8_t{0});
    std::vector<uint8_t> runs;
    for (int y = 0; y < 32; ++y) {
        int x = 0;
        while (x < 32) {
            const uint8_t colour = grid[y][x];
            int length = 1;
            while (x + length < 32 && length < 8 && grid[y][x + length] == colour)
                ++length;
            runs.push_back(static_cast<uint8_t>(colour | ((length - 1) << 5)));
            x += length;
        }
    }
    return runs;
}

void WriteShadowStore(const Output& out, const char* idxName, const char* rleName,
                      const std::vector<std::vector<std::vector<Vec3>>>& motions, const MotionRow* rows,
                      IceUnder (*iceOf)(const std::string&, int, int)) {
    Bytes data;
    std::vector<std::vector<uint32_t>> offsets;
    for (size_t m = 0; m < motions.size(); ++m) {
        std::vector<uint32_t> frames;
        const int n = static_cast<int>(motions[m].size());
        for (int f = 0; f < n; ++f) {
            frames.push_back(static_cast<uint32_t>(data.size()));
            const std::vector<uint8_t> runs =
                ShadowFrame(motions[m][static_cast<size_t>(f)], iceOf(rows[m].lookupName, f, n));
            data.insert(data.end(), runs.begin(), runs.end());
        }
        offsets.push_back(std::move(frames));
    }
    Bytes rle;
    put_u32(rle, 0);
    put_u32(rle, static_cast<uint32_t>(data.size()));
    rle.insert(rle.end(), data.begin(), data.end());
    Bytes index;
    const uint32_t records = static_cast<uint32_t>(motions.size()) * 16;
    uint32_t table = records;
    Bytes body;
    for (const auto& frames : offsets) {
        put_u32(body, 0);
        put_u32(body, 0);
        put_u32(body, static_cast<uint32_t>(frames.size()));
        put_u32(body, table);
        table += static_cast<uint32_t>(frames.size()) * 4;
    }
    for (const auto& frames : offsets)
        for (uint32_t o : frames)
            put_u32(body, o);
    put_u32(index, 0);
    put_u32(index, static_cast<uint32_t>(motions.size()));
    put_u32(index, static_cast<uint32_t>(body.size()));
    index.insert(index.end(), body.begin(), body.end());
    write_file(ArtPath(out, idxName), index);
    write_file(ArtPath(out, rleName), rle);
}

// The shadow's colours: 0 left out, 1 the shadow.
std::vector<Rgb> ShadowPalette() {
    std::vector<Rgb> p(256, Rgb{});
    for (int i = 1; i < 32; ++i)
        p[static_cast<size_t>(i)] = Rgb{uint8_t(40 + i), uint8_t(48 + i), uint8_t(70 + i)};
    return p;
}

void WriteShadowArt(const Output& out) {
    const std::vector<Rgb> palette = ShadowPalette();
    Bytes pal;
    for (int i = 0; i < 32; ++i) {
        put_u8(pal, palette[static_cast<size_t>(i)].b);
        put_u8(pal, palette[static_cast<size_t>(i)].g);
        put_u8(pal, palette[static_cast<size_t>(i)].r);
        put_u8(pal, 0);
    }
    write_file(ArtPath(out, an::kShadowPalette), pal);

    // The twelve quads (both windings: a mirrored player's quad is drawn with its x turned round) and the
    // 64 textures and materials of the cache.
    Mesh quads("SHADOWS");
    std::vector<Mesh> meshes;
    for (int j = 0; j < an::kShadowQuads; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, an::kShadowGeometryFormat, j);
        Mesh m(name);
        const std::string material = an::kShadowName + std::to_string(j);
        const int a = m.Vertex({0, 0.2f, -32}), b = m.Vertex({0, 0.2f, 32}),
                  c = m.Vertex({kShadowLength, 0.2f, 32}), d = m.Vertex({kShadowLength, 0.2f, -32});
        const int ta = m.Uv(0, 1), tb = m.Uv(0, 0), tc = m.Uv(1, 0), td = m.Uv(1, 1);
        m.Polygon(material, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
        m.Polygon(material, {{d, td}, {c, tc}, {b, tb}, {a, ta}});
        meshes.push_back(std::move(m));
    }
    IndexedImage blank;
    blank.width = blank.height = 32;
    blank.palette = palette;
    blank.pixels.assign(32 * 32, 0);
    write_file(ArtPath(out, std::string(an::kStatics) + an::kShadow.file + ".BIN"),
               ArtFile([&](ChunkWriter& w) {
                   for (int n = 0; n < an::kShadowMaterials; ++n) {
                       WriteTexture(w, an::kShadowName + std::to_string(n), blank, 8);
                       MaterialDef mat;
                       mat.name = an::kShadowName + std::to_string(n);
                       mat.texture = mat.name;
                       // Round the shadow the frame is empty: the hardware driver leaves those texels out.
                       mat.keyed = true;
                       WriteMaterial(w, mat);
                   }
               }));
    write_file(ArtPath(out, std::string(an::kStatics) + an::kShadow.file + ".GEO"),
               ArtFile([&](ChunkWriter& w) {
                   for (const Mesh& m : meshes)
                       m.Write(w);
               }));
}

// A player sitting on the bench, in his side's jersey and helmet (the loader gives them their textures).
void WriteSeated(const Output& out, const an::Piece& piece, const char* helmet, const char* jersey) {
    Pose p;
    p.stick = false;
    p.lean = 0.2f;
    p.crouch = 0.0f;
    p.hand[0] = {-10, 20, -10};
    p.hand[1] = {-10, 20, 10};
    // Seated: thighs forward, shins down.
    Skeleton s = Build(p, false);
    Mesh m(piece.geometry);
    const float seat = 14.0f;
    const Vec3 lift{0, seat + 3 - s.pelvis.y, 0};
    for (Vec3* v : {&s.pelvis, &s.waist, &s.chest, &s.neck, &s.head})
        *v = *v + lift;
    for (int i = 0; i < 2; ++i) {
        s.shoulder[i] = s.shoulder[i] + lift;
        s.elbow[i] = s.elbow[i] + lift;
        s.hand[i] = Vec3{-12, seat + 6, (i ? 1.0f : -1.0f) * 8};
        s.hip[i] = s.hip[i] + lift;
        s.knee[i] = Vec3{-14, seat + 2, (i ? 1.0f : -1.0f) * 6};
        s.ankle[i] = Vec3{-15, 3, (i ? 1.0f : -1.0f) * 6};
    }
    Limb(m, helmet, s.head - s.up * 1.5f, s.head + s.up * 3.8f, 3.8f, 4.2f, 3.4f, 3.8f, s.right, kWhole);
    Limb(m, jersey, s.pelvis, s.neck - s.up * 1.5f, 7.5f, 5.0f, 8.5f, 5.5f, s.right, kWhole);
    for (int i = 0; i < 2; ++i) {
        const Vec3 side = s.right * (i ? 1.0f : -1.0f);
        Limb(m, jersey, s.shoulder[i], s.elbow[i], 2.8f, 2.8f, 2.4f, 2.4f, side, kWhole);
        Limb(m, "matseatgear", s.elbow[i], s.hand[i], 2.4f, 2.4f, 2.2f, 2.2f, side, kWhole);
        Limb(m, "matseatgear", s.hip[i], s.knee[i], 3.6f, 3.6f, 3.0f, 3.0f, side, kWhole);
        Limb(m, jersey, s.knee[i], s.ankle[i], 3.0f, 3.0f, 2.4f, 2.4f, side, kWhole);
    }
    write_file(ArtPath(out, std::string(an::kStatics) + piece.file + ".BIN"), ArtFile([&](ChunkWriter& w) {
                   WriteMaterial(w, Textured(helmet));
                   WriteMaterial(w, Textured(jersey));
                   MaterialDef gear;
                   gear.name = "matseatgear";
                   gear.colour = {34, 34, 38};
                   WriteMaterial(w, gear);
               }));
    write_file(ArtPath(out, std::string(an::kStatics) + piece.file + ".GEO"),
               ArtFile([&](ChunkWriter& w) { m.Write(w); }));
}

// The cup: a silver bowl on a stand, turning.
void WriteCup(const Output& out) {
    auto build = [](float turn) {
        Mesh m(an::kCupMesh);
        const float rings[][2] = {{0, 7}, {3, 7}, {3, 4}, {14, 3}, {18, 8}, {26, 11}, {27, 9}};
        const int n = 8, levels = static_cast<int>(std::size(rings));
        std::vector<std::vector<int>> v(static_cast<size_t>(levels));
        for (int l = 0; l < levels; ++l)
            for (int k = 0; k < n; ++k) {
                const float a = 2 * kPi * static_cast<float>(k) / n + turn;
                const float shine = 0.75f + 0.25f * std::cos(a - 0.6f);
                v[static_cast<size_t>(l)].push_back(
                    m.Vertex({rings[l][1] * std::cos(a), rings[l][0], rings[l][1] * std::sin(a)},
                             Shade(Rgb{205, 205, 215}, shine + 0.1f * static_cast<float>(l) / levels)));
            }
        const int t = m.Uv(0.5f, 0.5f);
        for (int l = 0; l + 1 < levels; ++l)
            for (int k = 0; k < n; ++k) {
                const int kn = (k + 1) % n;
                const auto& lo = v[static_cast<size_t>(l)];
                const auto& hi = v[static_cast<size_t>(l + 1)];
                m.Polygon("matcup", {{lo[static_cast<size_t>(k)], t},
                                     {hi[static_cast<size_t>(k)], t},
                                     {hi[static_cast<size_t>(kn)], t},
                                     {lo[static_cast<size_t>(kn)], t}});
                const float a = 2 * kPi * (static_cast<float>(k) + 0.5f) / n + turn;
                m.FaceLast({std::cos(a), 0, std::sin(a)});
            }
        return m;
    };
    std::vector<std::vector<Vec3>> frames;
    for (int f = 0; f < an::kCupFrames[0]; ++f)
        frames.push_back(
            build(2 * kPi * static_cast<float>(f) / static_cast<float>(an::kCupFrames[0])).Vertices());
    const Mesh rest = build(0);
    const MotionRow& row = AnimTables::kCupMotions[0];
    write_file(ArtPath(out, Anim(std::string(row.fileName) + ".BIN")), ArtFile([&](ChunkWriter& w) {
                   MaterialDef cup;
                   cup.name = "matcup";
                   cup.colour = {205, 205, 215};
                   cup.flags = kMaterialVertexColours;
                   WriteMaterial(w, cup);
                   rest.Write(w);
                   WriteAnimation(w, row.animationName, an::kCupMesh, frames);
               }));
}

} // namespace

Rgb TeamMain(const TeamInfo& team) {
    return ToRgb(team.primary);
}

Rgb TeamTrim(const TeamInfo& team) {
    return ToRgb(is_light(team.secondary) ? team.trim : team.secondary);
}

void GenerateCharacters(const Output& out) {
    const Materials skater = SkaterMaterials(), goalie = GoalieMaterials(), referee = RefereeMaterials();
    // The characters' meshes in their first poses, their mirror images and their materials.
    Mesh skaterMesh = Character(SkaterPose("misc01", 0, 1), Kind::Skater, skater, an::kSkaterMesh);
    Mesh goalieMesh = Character(GoaliePose("goal02", 0, 1), Kind::Goalie, goalie, an::kGoalieMesh);
    Mesh refereeMesh = Character(RefereePose("reff04", 0, 1), Kind::Referee, referee, an::kRefereeMesh);
    if (skaterMesh.VertexCount() != an::kSkaterVertices || goalieMesh.VertexCount() != an::kGoalieVertices)
        throw std::runtime_error("the character meshes have " + std::to_string(skaterMesh.VertexCount()) +
                                 " and " + std::to_string(goalieMesh.VertexCount()) + " corners");
    auto materials = [](ChunkWriter& w, std::initializer_list<const char*> names) {
        for (const char* n : names)
            WriteMaterial(w, Textured(n));
    };
    write_file(ArtPath(out, Anim(std::string(an::kPlayerMirror) + ".BIN")), ArtFile([&](ChunkWriter& w) {
                   materials(w, {an::kSkaterJerseyA, an::kSkaterJerseyB, an::kSkaterHelmet, an::kSkaterName,
                                 an::kSkaterCommon});
                   skaterMesh.Reversed(an::kPlayerMirror).Write(w);
               }));
    write_file(ArtPath(out, Anim(std::string(an::kGoalieMirror) + ".BIN")), ArtFile([&](ChunkWriter& w) {
                   materials(w, {an::kGoalieJerseyA, an::kGoalieJerseyB, an::kGoalieName, an::kGoalieCommon});
                   goalieMesh.Reversed(an::kGoalieMirror).Write(w);
               }));
    write_file(ArtPath(out, Anim(std::string(an::kSkaterBaseFile) + ".GEO")),
               ArtFile([&](ChunkWriter& w) { skaterMesh.Write(w); }));
    write_file(ArtPath(out, Anim(std::string(an::kGoalieBaseFile) + ".GEO")),
               ArtFile([&](ChunkWriter& w) { goalieMesh.Write(w); }));
    write_file(ArtPath(out, Anim(std::string(an::kRefereeBaseFile) + ".BIN")), ArtFile([&](ChunkWriter& w) {
                   materials(w, {an::kRefereeCommon, an::kRefereeHelmet});
                   refereeMesh.Write(w);
               }));

    // Every motion, and the shadows of their frames.
    std::vector<std::vector<std::vector<Vec3>>> skaterFrames, goalieFrames;
    WriteMotions(out, AnimTables::kSkaterMotions, an::kSkaterFrames, AnimTables::kSkaterRows, Kind::Skater,
                 skater, an::kSkaterMesh, ".GEO", SkaterPose, &skaterFrames);
    WriteMotions(out, AnimTables::kGoalieMotions, an::kGoalieFrames, AnimTables::kGoalieRows, Kind::Goalie,
                 goalie, an::kGoalieMesh, ".GEO", GoaliePose, &goalieFrames);
    WriteMotions(out, AnimTables::kRefereeMotions, an::kRefereeFrames, AnimTables::kRefereeRows,
                 Kind::Referee, referee, an::kRefereeMesh, ".GEO", RefereePose, nullptr);
    WriteCup(out);
    WriteShadowStore(out, an::kPlayerShadowIndex, an::kPlayerShadowRle, skaterFrames,
                     AnimTables::kSkaterMotions, IceOfSkaterFrame);
    WriteShadowStore(out, an::kGoalieShadowIndex, an::kGoalieShadowRle, goalieFrames,
                     AnimTables::kGoalieMotions, IceOfOpenFrame);
    WriteShadowArt(out);

    // The shared textures.
    write_file(ArtPath(out, std::string(an::kCommon) + an::kCommonFile + ".BIN"), ArtFile([](ChunkWriter& w) {
                   WriteTexture(w, an::kCommonTexture, Quantise(CommonPicture(), false));
               }));
    write_file(ArtPath(out, std::string(an::kCommon) + an::kRefereeHelmetFile + ".BIN"),
               ArtFile([](ChunkWriter& w) {
                   WriteTexture(w, an::kRefereeHelmetTexture, Quantise(RefereeHelmetPicture(), false));
               }));

    // Every team's jerseys, helmets, names and centre-ice logo.
    for (const TeamInfo& team : read_league(out)) {
        const char* code = team.code.c_str();
        for (int side = 0; side < 2; ++side) {
            const TeamColours c = Colours(team, side);
            const std::string prefix = std::string(side ? an::kAwayJerseys : an::kHomeJerseys) +
                                       (side ? an::kAwayPrefix : an::kHomePrefix) + code;
            auto upper = [](std::string s) {
                for (char& ch : s)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                return s;
            };
            const std::string texturePrefix =
                upper(std::string(side ? an::kAwayPrefix : an::kHomePrefix) + code);
            const int sizes[3] = {64, 32, 16};
            for (int set = 0; set < 2; ++set)
                for (int level = 0; level < 3; ++level) {
                    const char* suffix = an::kJerseySuffixes[set][level];
                    write_file(ArtPath(out, prefix + suffix + ".BIN"), ArtFile([&](ChunkWriter& w) {
                                   WriteTexture(w, texturePrefix + upper(suffix),
                                                Quantise(JerseyPicture(c, sizes[level], set == 1), false));
                               }));
                }
            write_file(ArtPath(out, prefix + an::kHelmetSuffix + ".BIN"), ArtFile([&](ChunkWriter& w) {
                           WriteTexture(w, texturePrefix + upper(an::kHelmetSuffix),
                                        Quantise(HelmetPicture(c), false));
                       }));
            // The name textures of the players the line-ups give no name: their numbers alone.
            write_file(ArtPath(out, prefix + ".BIN"), ArtFile([&](ChunkWriter& w) {
                           for (int number = 1; number <= 99; ++number)
                               WriteTexture(w, std::to_string(number) + (side ? "A" : "H"),
                                            Quantise(NamePicture(c, "", number), false));
                       }));
        }
        write_file(ArtPath(out, std::string(an::kCentreLogos) + an::kCentreLogoPrefix + code + ".BIN"),
                   ArtFile([&](ChunkWriter& w) {
                       WriteTexture(w, std::string(an::kCentreLogoPrefix) + code,
                                    Quantise(LogoPicture(team), false));
                   }));
    }

    WriteSeated(out, an::kHomeSeated, an::kHomeSeatedHelmet, an::kHomeSeatedJersey);
    WriteSeated(out, an::kAwaySeated, an::kAwaySeatedHelmet, an::kAwaySeatedJersey);
}

} // namespace datagen::art3d
