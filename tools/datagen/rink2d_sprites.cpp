// The figures of the overhead game: skaters, goalies, the referee, the puck and the trophy, each a small
// solid model turned to eight directions and posed frame by frame, splatted through a depth buffer in an
// oblique view (the ice seen from above and a little from the front) and shaded from the upper left.
#include <algorithm>
#include <cmath>
#include <functional>

#include "rink2d_art.h"
#include "rink2d_sprites.h"

namespace datagen::rink2d {

namespace {

// figure() builds one frame by putting a Splatter on a fresh Picture and passing it to Skater,
// Goalie or Trophy, which describe the body as limbs and ellipsoids in the model's own frame.
// Those solids break down into points that end in Splat, where the turn, the projection, the depth
// test and the shading happen. The parts share the Splatter's depth buffer, so their order hardly
// matters. Outline has to follow them, since it looks for painted pixels beside empty ones. puck()
// needs none of this and paints from a small character map.
constexpr float kPi = 3.14159265f;
constexpr float kDepthScale = 0.6f; // screen rows per unit of depth along the ice

struct Vec3 {
    float u, v, z;
};
Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return Vec3{a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t, a.z + (b.z - a.z) * t};
}

// A colour of the figure: a ramp of eight shades from `base`, or one fixed index.
struct Material {
    int base;
    bool ramp;
};
constexpr Material kJersey{208, true}, kStripe{216, true}, kPants{224, true};
constexpr Material kSkin{200, false}, kBlack{201, false}, kStick{202, false}, kWhite{203, false};
constexpr Material kDark{204, false}, kSilver{205, false}, kGold{207, false};

// Serves one figure at one facing. It keeps a reference to the picture and sizes the depth buffer
// from it once, so the picture must outlive it and keep its size.
class Splatter {
public:
    Splatter(Picture& p, int hotX, int hotY, float facing) : pic_(p), hotX_(hotX), hotY_(hotY) {
        depth_.assign(p.pixels.size(), -1e9f);
        cf_ = std::cos(facing);
        sf_ = std::sin(facing);
    }

    // A point of the model in its own frame (u ahead, v to its left, z up) with its surface normal.
    void Splat(Vec3 p, Vec3 n, Material m, const std::function<Material(Vec3)>& pick = nullptr) {
        const float gx = p.u * cf_ - p.v * sf_;
        const float gy = p.u * sf_ + p.v * cf_;
        const int sx = int(std::floor(hotX_ + gx + 0.5f));
        // Depth and height both move a point up the picture. With the feet at (15, 27) and facing
        // 0, the point u 8.6, v 2.4, z 0.5 lands at x = floor(24.1) = 24 and y = floor(27 - 1.44 -
        // 0.5 + 0.5) = 25.
        const int sy = int(std::floor(hotY_ - gy * kDepthScale - p.z + 0.5f));
        // Poses may reach past the picture: at facing 0 the celebrating skater's stick toe (v 5.5,
        // z 28) comes out at row -4, which must not index the buffers.
        if (!pic_.inside(sx, sy))
            return;
        // Larger is nearer the viewer. Points sharing a pixel differ by 0.6 up for each unit
        // towards the front, and d grows along that line. On a tie the later point paints over the
        // earlier one.
        const float d = -gy + 0.6f * p.z;
        float& best = depth_[size_t(sy) * pic_.width + sx];
        if (d < best)
            return;
        best = d;
        // pick sees the point before the turn, so stripes and faces stay fixed to the body in all
        // eight directions.
        const Material mat = pick ? pick(p) : m;
        if (!mat.ramp) {
            pic_.at(sx, sy) = uint8_t(mat.base);
            return;
        }
        // The normal in the ice's frame, lit from the upper left and above.
        const float nx = n.u * cf_ - n.v * sf_, ny = n.u * sf_ + n.v * cf_, nz = n.z;
        // The small term keeps a zero normal from dividing by zero; such a point gets light 0 and
        // shade 3.
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz) + 1e-6f;
        const float light = (-0.55f * nx + 0.45f * ny + 0.7f * nz) / len;
        // Light runs from about -1 to 1. A normal pointing straight up gives 0.7, so 3.2 + 2.94
        // rounds to shade 6. Without the clamp a surface turned fully away would give -1 and take
        // an index below its ramp, 207 for the jersey.
        const int shade = std::clamp(int(std::lround(3.2f + 4.2f * light)), 0, 7);
        pic_.at(sx, sy) = uint8_t(mat.base + shade);
    }

    void Ellipsoid(Vec3 c, Vec3 r, Material m, const std::function<Material(Vec3)>& pick = nullptr) {
        // Finer than a pixel, so that the turned surface shows no holes. The whole volume is
        // filled and the depth test leaves the front.
        const float step = 0.22f;
        for (float a = -r.u; a <= r.u; a += step)
            for (float b = -r.v; b <= r.v; b += step)
                for (float e = -r.z; e <= r.z; e += step) {
                    const float q = (a * a) / (r.u * r.u) + (b * b) / (r.v * r.v) + (e * e) / (r.z * r.z);
                    if (q > 1.f)
                        continue;
                    // The normal is the ellipsoid's gradient at this point (half of it, as Splat
                    // normalises), so flattened bodies shade correctly. The radii must not be
                    // zero.
                    Splat(Vec3{c.u + a, c.v + b, c.z + e},
                          Vec3{a / (r.u * r.u), b / (r.v * r.v), e / (r.z * r.z)}, m, pick);
                }
    }

    // A limb: a round rod from a to b.
    void Limb(Vec3 a, Vec3 b, float radius, Material m) {
        const float length =
            std::sqrt((b.u - a.u) * (b.u - a.u) + (b.v - a.v) * (b.v - a.v) + (b.z - a.z) * (b.z - a.z));
        // At least two steps, so a limb of no length still draws a ball and the division below is
        // never by zero.
        const int steps = std::max(2, int(length / 0.2f));
        for (int i = 0; i <= steps; ++i) {
            const Vec3 c = lerp(a, b, float(i) / float(steps));
            for (float x = -radius; x <= radius; x += 0.2f)
                for (float y = -radius; y <= radius; y += 0.2f)
                    for (float z = -radius; z <= radius; z += 0.2f)
                        if (x * x + y * y + z * z <= radius * radius)
                            Splat(Vec3{c.u + x, c.v + y, c.z + z}, Vec3{x, y, z}, m);
        }
    }

private:
    Picture& pic_;
    int hotX_, hotY_;
    float cf_ = 1, sf_ = 0;
    std::vector<float> depth_;
};

// A dark edge round the figure, so that it stands out on white ice.
void Outline(Picture& p, uint8_t colour) {
    // Tested on a copy: edge pixels written into p would otherwise count as figure and the outline
    // would spread across the picture.
    Picture copy = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (copy.at(x, y) != 0)
                continue;
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                if (copy.inside(x + dx, y + dy) && copy.at(x + dx, y + dy) != 0 &&
                    copy.at(x + dx, y + dy) != 199)
                    edge = true;
            if (edge)
                p.at(x, y) = colour;
        }
}

void Skater(Splatter& s, const Pose& pose, bool referee) {
    const float phase = pose.phase * 2 * kPi;
    const Material shirt = referee ? kWhite : kJersey;
    const Material pants = referee ? kBlack : kPants;
    const Material socks = referee ? kBlack : kStripe;
    for (int i : {-1, 1}) {
        // The two legs run half a cycle apart.
        const float p = phase + (i < 0 ? kPi : 0.f);
        const float stride = pose.kind == PoseKind::Skate ? std::sin(p) : 0.f;
        // The foot swings 1.9 ahead and behind. It drifts outwards while behind (negative sine)
        // and lifts while moving forward (positive cosine), which makes the push and the recovery
        // of a stride.
        const float fu = 1.9f * stride;
        const float fv =
            float(i) * (1.5f + (pose.kind == PoseKind::Skate ? 0.7f * std::max(0.f, -std::sin(p)) : 0.1f));
        const float lift = pose.kind == PoseKind::Skate ? 0.6f * std::max(0.f, std::cos(p)) : 0.f;
        s.Limb(Vec3{fu - 1.5f, fv, 0.2f + lift}, Vec3{fu + 1.7f, fv, 0.2f + lift}, 0.35f, kSilver);
        s.Limb(Vec3{fu - 1.2f, fv, 1.0f + lift}, Vec3{fu + 1.3f, fv, 1.0f + lift}, 0.65f, kBlack);
        const Vec3 ankle{fu, fv, 1.4f + lift}, hip{0.1f, float(i) * 1.4f, 7.6f};
        // The hip stays put while the ankle moves; the knee is their midpoint, pushed 0.6 ahead
        // where the limbs are drawn so the leg bends forwards.
        const Vec3 knee = lerp(ankle, hip, 0.5f);
        s.Limb(ankle, Vec3{knee.u + 0.6f, knee.v, knee.z}, 0.95f, socks);
        s.Limb(Vec3{knee.u + 0.6f, knee.v, knee.z}, hip, 1.2f, pants);
    }
    s.Ellipsoid(Vec3{0.2f, 0, 8.4f}, Vec3{1.9f, 2.7f, 1.5f}, pants);
    auto shirtPick = [&](Vec3 q) {
        // Upright stripes 1.1 wide, black where the count is odd: v = 0 gives floor(7.27) = 7,
        // black, and v = 1 gives 8, white.
        if (referee)
            return (int(std::floor((q.v + 8.f) / 1.1f)) & 1) ? kBlack : kWhite;
        return q.z > 11.0f && q.z < 11.9f ? kStripe : kJersey;
    };
    const float lean = pose.kind == PoseKind::Celebrate ? 0.f : 0.7f;
    s.Ellipsoid(Vec3{lean, 0, 12.1f}, Vec3{2.0f, 3.0f, 2.8f}, shirt, shirtPick);
    s.Ellipsoid(Vec3{lean, 0, 14.2f}, Vec3{1.8f, 3.5f, 1.3f}, shirt, shirtPick);
    // Arms and gloves; the stick in both hands.
    for (int i : {-1, 1}) {
        Vec3 shoulder{lean, float(i) * 3.1f, 14.0f};
        Vec3 glove{3.4f, float(i) * 1.3f + 0.3f, 10.0f};
        if (pose.kind == PoseKind::Shoot) {
            // Phase 0.25 is the hands' furthest reach ahead, 0.75 the top of the backswing, where
            // the gloves rise from 11 to 13.5.
            const float swing = std::sin(pose.phase * 2 * kPi);
            glove = Vec3{1.5f + 2.0f * swing, float(i) * 1.2f + 2.2f, 11.0f + 2.5f * std::max(0.f, -swing)};
        } else if (pose.kind == PoseKind::Celebrate) {
            glove =
                Vec3{0.8f, float(i) * 2.6f, 19.0f + (i > 0 ? 0.8f * std::sin(pose.phase * 2 * kPi) : 0.f)};
        }
        const Vec3 elbow = lerp(shoulder, glove, 0.5f);
        s.Limb(shoulder, Vec3{elbow.u, elbow.v + float(i) * 0.5f, elbow.z}, 0.85f, shirt);
        s.Limb(Vec3{elbow.u, elbow.v + float(i) * 0.5f, elbow.z}, glove, 0.8f, shirt);
        s.Ellipsoid(glove, Vec3{0.9f, 0.9f, 0.9f}, referee ? kBlack : kPants);
    }
    if (!referee) {
        Vec3 grip{3.5f, 1.6f, 10.0f}, heel{8.6f, 2.4f, 0.5f}, toe{10.6f, 3.1f, 0.5f};
        if (pose.kind == PoseKind::Shoot) {
            const float swing = std::sin(pose.phase * 2 * kPi);
            // The same u and z as the gloves above; change both together or the stick leaves the
            // hands. The heel travels from u -5, z 5.6 in the backswing to u 9, z 0.6 at full
            // reach.
            grip = Vec3{1.5f + 2.0f * swing, 3.2f, 11.0f + 2.5f * std::max(0.f, -swing)};
            heel = Vec3{2.0f + 7.0f * swing, 4.5f - 1.5f * swing, 0.6f + 5.0f * std::max(0.f, -swing)};
            toe = Vec3{heel.u + 1.8f, heel.v + 0.9f, heel.z};
        } else if (pose.kind == PoseKind::Celebrate) {
            grip = Vec3{0.8f, 2.6f, 19.0f};
            heel = Vec3{1.5f, 4.0f, 27.0f};
            toe = Vec3{1.0f, 5.5f, 28.0f};
        }
        s.Limb(grip, heel, 0.42f, kStick);
        s.Limb(heel, toe, 0.5f, kBlack);
    }
    // The head: helmet, and the face where it looks ahead.
    const Vec3 head{lean * 0.6f, 0, 16.8f};
    const Material helmet = referee ? kBlack : kPants;
    s.Ellipsoid(head, Vec3{1.9f, 1.75f, 1.9f}, helmet,
                [&](Vec3 q) { return q.u - head.u > 0.7f && q.z < 17.2f ? kSkin : helmet; });
    if (referee) // the orange armbands
        for (int i : {-1, 1})
            s.Ellipsoid(Vec3{lean, float(i) * 3.3f, 13.2f}, Vec3{0.8f, 0.7f, 0.5f}, Material{193, false});
}

void Goalie(Splatter& s, const Pose& pose) {
    const float shuffle = 0.5f * std::sin(pose.phase * 2 * kPi);
    // A save lowers the trunk and head by 2.5 but the pads by only 0.75, and sets each foot 1.5
    // wider.
    const float crouch = pose.kind == PoseKind::Save ? 2.5f : 0.f;
    for (int i : {-1, 1}) {
        const float v = float(i) * (2.1f + (pose.kind == PoseKind::Save ? 1.5f : 0.f)) + shuffle;
        s.Limb(Vec3{-0.8f, v, 0.3f}, Vec3{1.4f, v, 0.3f}, 0.55f, kBlack);
        // The 10 keeps fmod's argument positive, as the pads reach below z 0 in a save and a
        // negative remainder would always count as stripe.
        s.Ellipsoid(Vec3{0.8f, v, 3.6f - crouch * 0.3f}, Vec3{1.3f, 1.45f, 3.4f}, kWhite,
                    [&](Vec3 q) { return std::fmod(q.z + 10.f, 2.4f) < 0.6f ? kStripe : kWhite; });
    }
    s.Ellipsoid(Vec3{0.2f, shuffle, 8.4f - crouch}, Vec3{2.1f, 3.2f, 1.7f}, kPants);
    s.Ellipsoid(Vec3{0.6f, shuffle, 11.4f - crouch}, Vec3{2.4f, 3.8f, 2.8f}, kJersey,
                [](Vec3 q) { return q.z > 10.4f && q.z < 11.2f ? kStripe : kJersey; });
    s.Ellipsoid(Vec3{0.6f, shuffle, 13.6f - crouch}, Vec3{2.1f, 4.2f, 1.4f}, kJersey);
    // The catcher on its left, the blocker and the stick on its right.
    s.Ellipsoid(Vec3{2.4f, shuffle - 4.0f, 9.5f - crouch}, Vec3{1.5f, 1.3f, 1.5f}, kStripe);
    s.Ellipsoid(Vec3{2.6f, shuffle + 3.9f, 9.0f - crouch}, Vec3{0.8f, 1.0f, 1.8f}, kStripe);
    // Only the upper end sinks with the body, so the shaft lies flatter in a save while the blade
    // stays at the ice.
    s.Limb(Vec3{2.7f, shuffle + 3.4f, 8.5f - crouch}, Vec3{4.6f, shuffle + 1.8f, 1.2f}, 0.5f, kStick);
    s.Limb(Vec3{4.6f, shuffle + 1.8f, 0.6f}, Vec3{4.9f, shuffle - 1.6f, 0.6f}, 0.55f, kBlack);
    const Vec3 head{0.5f, shuffle, 16.0f - crouch};
    s.Ellipsoid(head, Vec3{2.0f, 1.85f, 2.0f}, kWhite, [&](Vec3 q) {
        if (q.u - head.u > 0.9f && q.z < 16.4f - crouch)
            return kDark; // the mask's cage
        return q.z > head.z + 0.9f ? kPants : kWhite;
    });
}

// Spans z 16 to 24 with nothing beneath it, around the height of a celebrating skater's gloves
// (19).
void Trophy(Splatter& s) {
    s.Limb(Vec3{1.0f, 0, 17.0f}, Vec3{1.0f, 0, 21.0f}, 0.7f, kSilver);
    s.Ellipsoid(Vec3{1.0f, 0, 22.5f}, Vec3{1.7f, 1.7f, 1.5f}, kSilver,
                [](Vec3 q) { return q.z > 23.2f ? kWhite : kSilver; });
    s.Ellipsoid(Vec3{1.0f, 0, 16.6f}, Vec3{1.3f, 1.3f, 0.6f}, kGold);
}

} // namespace

Picture figure(FigureKind kind, const Pose& pose, int direction, int* stickX, int* stickY) {
    Picture p(kFigureWidth, kFigureHeight);
    const float facing = float(direction) * kPi / 4.f;
    Splatter s(p, kFigureHotX, kFigureHotY, facing);
    switch (kind) {
    case FigureKind::Skater:
        Skater(s, pose, false);
        break;
    case FigureKind::Referee:
        Skater(s, pose, true);
        break;
    case FigureKind::Goalie:
        Goalie(s, pose);
        break;
    case FigureKind::Trophy:
        Trophy(s);
        break;
    }
    if (kind != FigureKind::Trophy)
        Outline(p, 204);
    // Where the blade meets the ice, in pixels from the feet (x right, y down).
    const float bladeU = kind == FigureKind::Goalie ? 4.8f : 9.6f,
                bladeV = kind == FigureKind::Goalie ? 0.f : 2.7f;
    // The blade point is about midway between heel and toe of the resting stance; swing and
    // shuffle do not move it. Direction 0 gives a skater 10 and -3.
    const float gx = bladeU * std::cos(facing) - bladeV * std::sin(facing);
    const float gy = bladeU * std::sin(facing) + bladeV * std::cos(facing);
    if (stickX)
        *stickX = int(std::lround(gx));
    if (stickY)
        *stickY = int(std::lround(-gy));
    return p;
}

Picture puck(int frame) {
    Picture p(6, 5);
    // The glint steps through columns 1 to 4 of the second row and repeats every four frames;
    // frame must not be negative, or the column could fall left of the picture.
    const int shine = frame % 4;
    const char* rows[5] = {".####.", "######", "######", ".####.", "......"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[y][x] == '#')
                p.at(x, y) = y == 3 ? 204 : 201;
    p.at(1 + shine, 1) = 205;
    return p;
}

} // namespace datagen::rink2d
