/*
 * Draws one animation frame of a hockey figure, seen from the side, as a square of palette
 * indices. The sprite name and frame choose a pose made of joint angles, the pose becomes a list
 * of round-ended strokes ordered back to front, and the strokes are tipped, placed on the ice line
 * and painted one over another. The outline comes last because it needs the finished silhouette.
 * Every call builds its own pose, parts and canvas, so frames do not depend on each other.
 */
#include "player_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace datagen {

// These values are stored as pixels and index kSpritePalette, so the two lists must keep the same
// order and length. Background has to stay 0, since a fresh canvas is zero-filled.
enum Colour : uint8_t {
    Background,
    Outline,
    Skin,
    HomeJersey,
    HomeStripe,
    HomePants,
    AwayJersey,
    AwayStripe,
    AwayPants,
    Boot,
    Blade,
    StickWood,
    Tape,
    Pad,
    Mask,
    RefereeDark,
    RefereeLight,
    RefereeBand,
    HomeHelmet,
    AwayHelmet,
};

const SpriteColour kSpritePalette[kSpriteColours] = {
    {0, 0, 0},       {84, 88, 104},   {236, 196, 156}, {214, 40, 44},   {246, 246, 246},
    {170, 60, 60},   {40, 90, 214},   {248, 200, 40},  {60, 76, 160},   {104, 104, 112},
    {208, 216, 228}, {206, 160, 94},  {230, 230, 236}, {244, 236, 210}, {240, 240, 244},
    {96, 96, 104},   {250, 250, 250}, {250, 120, 24},  {196, 44, 48},   {32, 70, 180},
};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kIceLine = 29.5f; // the blades rest here
// A marker rather than an angle: it lies far above any stick angle the poses produce, and figure
// draws a stick only below it.
constexpr float kNoStick = 100.0f;

struct Vec {
    float x, y;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
// The direction of an angle measured from straight down, positive towards the front (right).
Vec down(float angle) {
    // y grows downward, so angle 0 gives (0, 1), straight down, and a quarter turn gives (1, 0),
    // straight ahead.
    return {std::sin(angle), std::cos(angle)};
}

// A stroke with round ends: every point within radius of the segment from a to b. When a equals b
// it is a disc, which is how heads and gloves are made.
struct Part {
    Vec a, b;
    float radius;
    uint8_t colour;
};

struct Team {
    Colour jersey, stripe, pants, helmet;
};

enum class Kind { Skater, Goalie, Referee };

// A side view facing right. Limb angles are from straight down, positive forward; the torso's lean is from
// straight up, positive forward; `turn` tips the whole figure about the hips (positive: forward).
struct Pose {
    float lean = 0.4f;
    float thigh[2] = {0.2f, 0.3f}; // back leg, front leg
    float shin[2] = {0.0f, 0.1f};
    float upperArm[2] = {-0.3f, 0.7f};
    float foreArm[2] = {-0.1f, 1.0f};
    // The shaft's angle from the front hand, also measured from straight down.
    float stick = 0.95f;
    float turn = 0.0f;
    // Height above the ice in pixels, applied when the figure is placed.
    float lift = 0.0f;
};

// p is the position in the animation, from 0 up to but not including 1. Each branch overrides only
// what differs from the default pose. Motions driven by s complete one sine cycle, so the last
// frame leads back into the first.
Pose pose_for(std::string_view family, int number, float p) {
    const float s = std::sin(2 * kPi * p);
    Pose q;
    if (family == "skat") {
        // Odd-numbered variants take a longer stride. The legs swing in opposition: at s = 1 the
        // front thigh is at 0.95 and the back one at -0.25.
        const float stride = number % 2 ? 0.6f : 0.45f;
        q.lean = 0.55f;
        q.thigh[1] = 0.35f + stride * s;
        q.thigh[0] = 0.35f - stride * s;
        q.upperArm[1] = 0.7f + 0.25f * s;
        q.upperArm[0] = -0.5f - 0.25f * s;
        q.stick = 0.95f;
    } else if (family == "shot") {
        q.lean = 0.45f;
        q.thigh[1] = 0.6f, q.thigh[0] = -0.45f;
        // Wind-up, fast swing and follow-through. The pieces meet at their limits, -2.05 at p =
        // 0.45 and 0.9 at p = 0.6, so the stick does not jump; changing one constant means
        // adjusting its neighbour. The arms below are derived from the stick angle and follow it.
        if (p < 0.45f)
            q.stick = 0.95f - 3.0f * (p / 0.45f);
        else if (p < 0.6f)
            q.stick = -2.05f + 2.95f * ((p - 0.45f) / 0.15f);
        else
            q.stick = 0.9f + 1.5f * ((p - 0.6f) / 0.4f);
        q.upperArm[1] = 0.5f + 0.45f * q.stick;
        q.foreArm[1] = 0.6f + 0.6f * q.stick;
        q.upperArm[0] = 0.2f + 0.3f * q.stick;
    } else if (family == "chek") {
        q.lean = 1.0f + 0.15f * s;
        q.thigh[1] = 0.45f + 0.4f * s;
        q.thigh[0] = 0.25f - 0.4f * s;
        q.upperArm[1] = 1.3f, q.foreArm[1] = 1.9f;
        q.upperArm[0] = 0.6f, q.foreArm[0] = 1.4f;
        q.stick = 0.8f;
    } else if (family == "chkd") {
        // A fall is not a loop: the backward tip grows steadily with p. With eight frames the last
        // has p = 0.875 and a turn of about -1.2.
        q.turn = -1.4f * p;
        q.lean = 0.1f - 0.3f * p;
        q.thigh[1] = 0.6f + 0.6f * p, q.thigh[0] = 0.3f + 0.5f * p;
        q.upperArm[1] = 2.4f - 0.4f * s, q.foreArm[1] = 2.6f;
        q.upperArm[0] = 1.8f + 0.4f * s;
        q.stick = 1.5f + p;
    } else if (family == "celb") {
        q.lean = 0.15f;
        q.upperArm[1] = 2.8f, q.foreArm[1] = 3.0f;
        q.upperArm[0] = 2.4f + 0.3f * s, q.foreArm[0] = 2.9f;
        q.stick = 3.1f + 0.25f * s;
        // One hop per cycle, from the ice at p = 0 to 2.5 pixels at p = 0.5 and down again.
        q.lift = 2.5f * std::fabs(std::sin(kPi * p));
        q.thigh[1] = 0.5f, q.thigh[0] = 0.0f;
    } else if (family == "fite") {
        q.lean = 0.25f + 0.1f * s;
        q.upperArm[1] = 1.2f + 0.6f * s, q.foreArm[1] = 1.6f + 0.8f * s;
        q.upperArm[0] = 0.9f - 0.5f * s, q.foreArm[0] = 1.8f;
        q.thigh[1] = 0.4f, q.thigh[0] = -0.3f;
        q.stick = kNoStick; // the gloves and the stick are dropped
    } else if (family == "injr") {
        // About 86 degrees forward, which lays the figure almost flat for the whole animation.
        q.turn = 1.5f;
        q.lean = 0.1f;
        q.thigh[1] = 0.1f + 0.05f * s, q.thigh[0] = 0.0f;
        q.upperArm[1] = 2.0f + 0.2f * s, q.foreArm[1] = 2.2f;
        q.stick = kNoStick;
    } else if (family == "goal") {
        // Odd variants drop and rise once per cycle; squaring the sine eases both ends. At p = 0.5
        // the shins reach 1.4 and -1.4, spread to the sides. Even variants stay up.
        const float drop = number % 2 ? std::pow(std::sin(kPi * p), 2.0f) : 0.0f; // the butterfly
        q.lean = 0.45f;
        q.thigh[1] = 1.0f + 0.3f * drop, q.shin[1] = 0.1f + 1.3f * drop;
        q.thigh[0] = -0.2f - 0.4f * drop, q.shin[0] = -0.1f - 1.3f * drop;
        q.upperArm[1] = 0.9f + 0.9f * s, q.foreArm[1] = 1.4f + 0.8f * s; // the catching glove
        q.upperArm[0] = 0.5f, q.foreArm[0] = 1.2f;                       // the blocker
        q.stick = 0.55f;
    } else if (family == "reff") {
        // Variant 4 holds the arm out near horizontal. The others raise it during the first half
        // of the cycle and rest during the second, where the sine is negative.
        const float signal = number == 4 ? 1.57f : 2.9f * std::max(0.0f, s);
        q.lean = 0.05f;
        q.thigh[1] = 0.12f, q.thigh[0] = -0.08f;
        q.upperArm[1] = 0.2f + signal, q.foreArm[1] = 0.2f + signal;
        q.upperArm[0] = 0.1f, q.foreArm[0] = 0.1f;
        q.stick = kNoStick;
    } else { // "misc": gliding upright, the stick tapping the ice
        q.lean = 0.3f + 0.08f * s;
        q.thigh[1] = 0.15f, q.thigh[0] = -0.05f;
        q.upperArm[1] = 0.45f, q.foreArm[1] = 0.8f;
        q.stick = 0.85f + (number % 3 == 0 ? 0.25f : 0.1f) * s;
    }
    // The shin follows its thigh, bent back by 0.4, so a thigh at 0.95 gives a shin at 0.55. The
    // goalie is left out because his branch sets the shins itself.
    for (int leg = 0; leg < 2; ++leg)
        if (family != "goal")
            q.shin[leg] = q.thigh[leg] - 0.4f;
    return q;
}

// The parts of a figure with its hips at the origin, back to front.
std::vector<Part> figure(const Pose& q, Kind kind, const Team& team) {
    const bool goalie = kind == Kind::Goalie, referee = kind == Kind::Referee;
    const Colour shirt = referee ? RefereeLight : team.jersey;
    const Colour pants = referee ? RefereeDark : team.pants;
    const Colour glove = referee ? Skin : goalie ? Pad : team.pants;
    const float torsoWidth = goalie ? 3.6f : 3.0f;
    std::vector<Part> parts;
    const Vec hip{0, 0};
    // Points from hips to shoulders; with no lean it is (0, -1), since up is negative y.
    const Vec up{std::sin(q.lean), -std::cos(q.lean)};
    const Vec shoulder = hip + up * 8.5f;
    const Vec head = shoulder + up * 3.6f;

    auto leg = [&](int i) {
        const Vec knee = hip + down(q.thigh[i]) * 5.5f;
        const Vec ankle = knee + down(q.shin[i]) * 5.5f;
        parts.push_back({hip, knee, 1.7f, pants});
        parts.push_back({knee, ankle, goalie ? 2.3f : 1.3f, goalie ? Pad : shirt});
        parts.push_back({ankle, ankle + Vec{2.5f, 0.4f}, 1.3f, referee ? RefereeDark : Boot});
        if (!referee)
            parts.push_back({ankle + Vec{-1.8f, 1.9f}, ankle + Vec{4.0f, 1.9f}, 0.5f, Blade});
    };
    // Overwritten by each arm call. The stick below starts from it, so arm(1) must be the last arm
    // drawn.
    Vec hand{};
    auto arm = [&](int i) {
        const Vec elbow = shoulder + down(q.upperArm[i]) * 4.5f;
        hand = elbow + down(q.foreArm[i]) * 4.0f;
        parts.push_back({shoulder, elbow, 1.3f, shirt});
        parts.push_back({elbow, hand, 1.2f, shirt});
        if (referee && i == 1)
            parts.push_back({shoulder + down(q.upperArm[i]) * 2.0f, shoulder + down(q.upperArm[i]) * 3.0f,
                             1.4f, RefereeBand});
        // The goalie's front glove, the catching one, is larger than the back one.
        parts.push_back({hand, hand, goalie ? (i ? 2.6f : 2.0f) : 1.5f, glove});
    };

    // The order of these pushes is the depth order, as later parts paint over earlier ones: back
    // limbs, torso, front leg, head, front arm and finally the stick.
    leg(0);
    arm(0);
    parts.push_back({hip, hip + up * 1.2f, torsoWidth + 0.2f, pants});
    parts.push_back({hip + up * 1.6f, shoulder, torsoWidth, shirt});
    if (referee) {
        // At right angles to the spine, so the shirt's stripes lean with the body.
        const Vec across{-up.y, up.x};
        for (float o : {-1.9f, 0.0f, 1.9f})
            parts.push_back({hip + up * 1.8f + across * o, shoulder + across * o, 0.5f, RefereeDark});
    } else {
        // Slightly wider than the torso, so the band covers the shirt right to its edges.
        parts.push_back({hip + up * 2.6f, hip + up * 3.4f, torsoWidth + 0.05f, team.stripe});
    }
    leg(1);
    if (referee) {
        parts.push_back({head, head, 2.9f, Skin});
        parts.push_back({head + Vec{-0.6f, -1.2f}, head + Vec{0.4f, -1.6f}, 1.9f, RefereeDark}); // hair
    } else {
        parts.push_back({head, head, goalie ? 3.3f : 3.0f, goalie ? Mask : team.helmet});
        if (goalie)
            parts.push_back({head + Vec{1.6f, -1.0f}, head + Vec{1.6f, 1.6f}, 0.5f, Outline}); // cage
        else
            parts.push_back({head + Vec{1.5f, 0.9f}, head + Vec{1.5f, 0.9f}, 1.5f, Skin});
    }
    arm(1);
    if (q.stick < kNoStick) {
        const Vec shaft = down(q.stick);
        const Vec end = hand + shaft * (goalie ? 11.0f : 13.0f);
        parts.push_back({hand - shaft * 2.0f, end, 0.6f, StickWood});
        // The blade is turned about 0.67 from the shaft, so a stick held at 0.9 has its blade
        // exactly level along the ice.
        const Vec blade = down(q.stick + (kPi / 2 - 0.9f));
        parts.push_back({end, end + blade * (goalie ? 5.0f : 4.0f), goalie ? 1.0f : 0.7f, Tape});
        if (goalie)
            parts.push_back({end - shaft * 3.0f, end, 1.0f, StickWood}); // the wide paddle
    }
    return parts;
}

class Canvas {
public:
    void draw(const Part& part) {
        const Vec d = part.b - part.a;
        // Each pixel centre is compared with its nearest point on the segment. Zero length is
        // tested first to avoid dividing by zero, and t then stays 0. The loops visit just the
        // frame's pixels, so anything reaching outside is cut off.
        const float length2 = d.x * d.x + d.y * d.y;
        for (int y = 0; y < kSpriteSide; ++y)
            for (int x = 0; x < kSpriteSide; ++x) {
                const Vec p{x + 0.5f, y + 0.5f};
                float t = length2 > 0 ? ((p.x - part.a.x) * d.x + (p.y - part.a.y) * d.y) / length2 : 0.0f;
                t = std::clamp(t, 0.0f, 1.0f);
                const Vec n = p - (part.a + d * t);
                if (n.x * n.x + n.y * n.y <= part.radius * part.radius)
                    image[y * kSpriteSide + x] = part.colour;
            }
    }
    // A dark line around the figure, so it reads against the ice.
    void outline() {
        // Reads the old image and writes a copy, so new outline pixels do not count as figure for
        // their neighbours and the line stays one pixel thick. It takes only background pixels,
        // leaving the figure itself intact.
        SpriteImage out = image;
        for (int y = 0; y < kSpriteSide; ++y)
            for (int x = 0; x < kSpriteSide; ++x) {
                if (image[y * kSpriteSide + x] != Background)
                    continue;
                const bool edge = (x > 0 && image[y * kSpriteSide + x - 1] != Background) ||
                                  (x < kSpriteSide - 1 && image[y * kSpriteSide + x + 1] != Background) ||
                                  (y > 0 && image[(y - 1) * kSpriteSide + x] != Background) ||
                                  (y < kSpriteSide - 1 && image[(y + 1) * kSpriteSide + x] != Background);
                if (edge)
                    out[y * kSpriteSide + x] = Colour::Outline;
            }
        image = out;
    }
    SpriteImage image{};
};

} // namespace

SpriteImage draw_player_sprite(std::string_view name, int frame, int frameCount, SpriteTeam side) {
    const std::string_view family = name.substr(0, 4);
    // "skat2" splits into "skat" and 2, and a name without digits gives 0. The name needs at least
    // four characters, because substr throws when its start lies past the end.
    const int number = std::atoi(std::string(name.substr(4)).c_str());
    const Kind kind = family == "goal" ? Kind::Goalie : family == "reff" ? Kind::Referee : Kind::Skater;
    const Team team = side == SpriteTeam::Home ? Team{HomeJersey, HomeStripe, HomePants, HomeHelmet}
                                               : Team{AwayJersey, AwayStripe, AwayPants, AwayHelmet};
    // Dividing by the count rather than count - 1 keeps the phase below 1, so a looping animation
    // does not show its first pose twice.
    const float phase = frameCount > 0 ? static_cast<float>(frame) / static_cast<float>(frameCount) : 0.0f;
    const Pose pose = pose_for(family, number, phase);
    std::vector<Part> parts = figure(pose, kind, team);

    // Tip the figure about its hips, then stand it on the ice in the middle of the frame.
    const float c = std::cos(pose.turn), s = std::sin(pose.turn);
    // A plain rotation about the hips, which sit at the origin. It has to come before the bounds
    // are measured, since tipping changes which part is lowest.
    auto tip = [&](Vec v) { return Vec{v.x * c - v.y * s, v.x * s + v.y * c}; };
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (Part& p : parts) {
        p.a = tip(p.a);
        p.b = tip(p.b);
        minX = std::min({minX, p.a.x - p.radius, p.b.x - p.radius});
        maxX = std::max({maxX, p.a.x + p.radius, p.b.x + p.radius});
        maxY = std::max({maxY, p.a.y + p.radius, p.b.y + p.radius});
    }
    // Centres the full width, stick included, and puts the lowest edge on the ice line before
    // adding the lift. Bounds of -6 and 10 have their middle at 2, so the figure moves 2 pixels
    // left of centre. This is worked out anew for every frame.
    const Vec shift{kSpriteSide / 2.0f - (minX + maxX) / 2, kIceLine - maxY - pose.lift};
    Canvas canvas;
    for (Part& p : parts)
        canvas.draw({p.a + shift, p.b + shift, p.radius, p.colour});
    canvas.outline();
    return canvas.image;
}

} // namespace datagen
