/*
 * Frames the play for the different camera styles by turning the director's focus, possession and
 * clock into goals for its rigs. Enter handlers set the rates and the form of the eye, and update
 * handlers then aim afresh from the current focus. BeginCartesian and FaceoffFocus hold the steps
 * that several views share. GenericCamera also carries state from enter to update, such as the
 * shot's steps and time left, the eye's side at the penalty box and the direction of an orbit, so
 * its update handlers rely on the enter handler having run first. The period start plays keyframes
 * through the director instead of aiming the rigs here.
 */
#include "present/camera_classes.h"

#include <algorithm>
#include <cstdlib>

#include "base/fixed_math.h"
#include "match/game_data.h"
#include "match/puck.h"
#include "present/camera_director.h"

namespace {

// Rates, fractions of the curve per tick.
constexpr int32_t kRate001 = 0x28F;
// The digits in the names are hundredths: 0.04 * 65536 is 2621, or 0xA3D.
constexpr int32_t kRate004 = 0xA3D;
constexpr int32_t kRate005 = 0xCCC;
constexpr int32_t kRate006 = 0xF5C;
constexpr int32_t kRate008 = 0x147A;
constexpr int32_t kRate010 = 0x1999;
// Fields of view.
constexpr int32_t kFov1 = 0x10000;
constexpr int32_t kFov068665 = 0xAFC8;
constexpr int32_t kFov09 = 0xE666;

// Added as unsigned, because an overflow of signed numbers is undefined while this wraps.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : v > high ? high : v;
}

// The start of every Cartesian enter handler: the eye leaves any orbit, then rates, the field of view and
// the pad heading.
void BeginCartesian(CameraDirector& d, int32_t eyeRate, int32_t eyeRateZ, int32_t targetRate, int32_t fovRate,
                    int32_t fovGoal, int32_t padHeading = -1) {
    // Leaving an orbit puts the eye at rest at the point it had reached, so the new goals are
    // approached from there.
    d.eyeRig.ToCartesian();
    d.eyeRig.SetRates(eyeRate, eyeRateZ);
    d.targetRig.SetRates(targetRate);
    d.fovRig.fov.rate = fovRate;
    d.fovRig.fov.Aim(fovGoal);
    d.padHeading = padHeading;
}

// The focus a faceoff-ready shot frames: centre ice, approached slowly, before the period's clock has run.
void FaceoffFocus(CameraDirector& d, int32_t f[3]) {
    // This runs from the update handlers and so replaces the rates their enter handler set. The
    // slow rates stay in force after the clock has started, until other rates are set.
    if (d.ClockAtPeriodStart()) {
        f[0] = f[1] = f[2] = 0;
        d.eyeRig.SetRates(kRate001);
        d.targetRig.SetRates(kRate001);
        d.fovRig.fov.rate = kRate001;
        return;
    }
    f[0] = d.focus[0];
    f[1] = d.focus[1];
    f[2] = d.focus[2];
}

void AimTarget(CameraDirector& d, int32_t x, int32_t y, int32_t z) {
    d.targetRig.AimAt(x, y, z);
}
void AimEye(CameraDirector& d, int32_t x, int32_t y, int32_t z) {
    d.eyeRig.AimAt(x, y, z);
}

} // namespace

// --- REL_TO_POI: behind one end, sliding across with the play ----------------------------------------------

void RelToPoiCamera::EnterFollowPlay(CameraDirector& d) {
    // The eye moves at 0.015 and the target at 0.025, so the view turns to the play before it
    // travels after it.
    BeginCartesian(d, 0x3D7, 0x3D7, 0x666, kRate008, 0xC800);
}

void RelToPoiCamera::UpdateFollowPlay(CameraDirector& d) {
    constexpr int32_t kLead = 0x064EFFFF;   // just under 1615 units
    constexpr int32_t kFarEnd = 0x1CFFFFFF; // just under 7424 units
    // The focus led by five frames of its movement; a jump of the focus (a faceoff's placing) leads far
    // past the rink and is held at its limits.
    const int64_t ledX = int64_t(d.focus[0]) + 5 * int64_t(d.focusVelocity[0]);
    // Limited in 64 bits, before narrowing: a jump of 7000 units in one frame leads by 35000, more
    // than the 32767 whole units that 16.16 can hold.
    const int32_t px = static_cast<int32_t>(std::clamp<int64_t>(ledX, -Fix(3790), Fix(3790)));
    // Counted towards negative y, away from the eye's side in reverse: a larger value means a play
    // nearer the negative end, and the target's y is -q.
    int64_t ahead = -(int64_t(d.focus[1]) + 5 * int64_t(d.focusVelocity[1]));
    int32_t low;
    // Possession shifts the aim by almost 1615 units towards one end, and the lower limit changes
    // with it, so the two have to be adjusted together.
    if (d.possession > 0) {
        ahead += kLead;
        low = -8203;
    } else if (d.possession < 0) {
        ahead -= kLead;
        low = -5914;
    } else {
        low = -7000;
    }
    const int32_t q = static_cast<int32_t>(std::clamp<int64_t>(ahead, Fix(low), kFarEnd));
    // The target follows only about 0.69 of the eye's sideways move, so at the limit of 3790 it
    // stands near 2602 and the view turns back towards the middle.
    AimTarget(d, FixMul(px, 0xAFC8), -q, Add(d.focus[2] / 2, Fix(15)));
    // Either side of zero is divided by its own limit, so k runs from -1 to 1 although the two
    // limits differ.
    const int32_t k = q > 0 ? FixedDiv(q, kFarEnd) : FixedDiv(q, Fix(-low));
    // A cosine over half a turn in each direction: w is -800 units at q = 0 and +800 at both
    // limits. Without possession the eye is thus at y -5359 and height 5292 for q = 0, and at y
    // -14383 and height 6892 for q = 7424, further back and higher.
    const int32_t w = -800 * TableInterpolate(k / 2 + 0x4000);
    int32_t e = Add(Add(Fix(6159), q), w);
    if (d.possession > 0)
        e = Add(e, -Fix(600));
    else if (d.possession < 0)
        e = Add(e, Fix(600));
    AimEye(d, px, -e, Add(Fix(6092), w));
}

void RelToPoiCamera::EnterFaceoffReady(CameraDirector& d) {
    BeginCartesian(d, kRate001, kRate001, 0x666, kRate008, kFov1);
}

void RelToPoiCamera::UpdateFaceoffReady(CameraDirector& d) {
    int32_t f[3];
    FaceoffFocus(d, f);
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, f[0], Add(f[1], -Fix(4000)), Add(f[2], Fix(8000)));
}

void RelToPoiCamera::EnterLeavingIce(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, 0x7AE, kRate010, kFov1);
}

void RelToPoiCamera::UpdateLeavingIce(CameraDirector& d) {
    const int32_t* f = d.focus;
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, f[0], Add(f[1], -Fix(4000)), Add(f[2], Fix(8000)));
}

// --- TACTICAL: high above the play, the rink kept square to the pads ---------------------------------------

namespace {
// The shift for possession comes before the limit, so the aim cannot leave the range: 7500 with
// negative possession becomes 8300 and is held at 7680.
int32_t TacticalY(const CameraDirector& d, int32_t fy) {
    if (d.possession > 0)
        fy = Add(fy, -Fix(800));
    else if (d.possession < 0)
        fy = Add(fy, Fix(800));
    return Clamp(fy, -Fix(7680), Fix(7680));
}
} // namespace

void TacticalCamera::EnterFollowPlay(CameraDirector& d) {
    // Eye and target share one rate, so the two glide together and the steep view keeps its tilt.
    BeginCartesian(d, kRate006, kRate006, kRate006, kRate005, kFov1, 0);
}

void TacticalCamera::UpdateFollowPlay(CameraDirector& d) {
    const int32_t x = FixMul(d.focus[0], 0x8000);
    const int32_t y = TacticalY(d, d.focus[1]);
    AimTarget(d, x, y, 0);
    // The eye stays 1280 units behind the target at a height of 12800. Straight above it, the line
    // of sight would have no heading.
    AimEye(d, x, Add(y, -Fix(1280)), Fix(12800));
}

void TacticalCamera::EnterFaceoffReady(CameraDirector& d) {
    BeginCartesian(d, kRate006, kRate006, kRate006, kRate001, kFov1, 0);
}

void TacticalCamera::UpdateFaceoffReady(CameraDirector& d) {
    int32_t f[3];
    FaceoffFocus(d, f);
    const int32_t y = TacticalY(d, f[1]);
    AimTarget(d, f[0], y, 0);
    AimEye(d, f[0], Add(y, -Fix(1280)), Fix(9600));
}

void TacticalCamera::EnterLeavingIce(CameraDirector& d) {
    BeginCartesian(d, kRate006, kRate006, kRate006, kRate005, kFov1, 0);
}

void TacticalCamera::UpdateLeavingIce(CameraDirector& d) {
    const int32_t* f = d.focus;
    // Here the focus is taken as it is, without the shift for possession or the limit of
    // TacticalY.
    AimTarget(d, f[0], f[1], 0);
    AimEye(d, f[0], Add(f[1], -Fix(1280)), Fix(12800));
}

// --- SIDE_SCROLL: from the side boards, leading the play along the rink ------------------------------------

void SideScrollCamera::EnterFollowPlay(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate005, kFov09);
}

void SideScrollCamera::UpdateFollowPlay(CameraDirector& d) {
    const int32_t* f = d.focus;
    d.fovRig.fov.Aim(kFov09);
    // The lead along the rink grows from 0.8 to 1.0 across it.
    const int32_t k = FixedDiv(Add(f[0], Fix(4904)), Fix(9808));
    const int32_t m = Add(0xCCCC, FixMul(0x3333, k));
    // With the factor 1.25 the target's y is 1.0 times the focus at x = -4904 and 1.25 times at x
    // = 4904, while the eye uses 1.25 throughout. For a focus y of 4000 the target is at about
    // 4000 on the far side and 5000 on the near side, with the eye at 5000 in both cases.
    const int32_t lead = FixMul(FixMul(f[1], m), 0x14000);
    // For a focus x above 0 the target stops at 2249 and the eye at 9241, so play close to the
    // eye's side does not push them outwards. At x = -1000 they are at 1249 and 8241, still 6992
    // apart.
    AimTarget(d, std::min(Add(f[0], Fix(2249)), Fix(2249)), Clamp(lead, -Fix(7680), Fix(7680)), f[2]);
    AimEye(d, std::min(Add(f[0], Fix(9241)), Fix(9241)), Clamp(FixMul(f[1], 0x14000), -Fix(6912), Fix(6912)),
           Fix(4597));
}

void SideScrollCamera::EnterFaceoffReady(CameraDirector& d) {
    // The eye's height changes at a quarter of the rate of its sideways move.
    BeginCartesian(d, kRate004, kRate001, kRate004, kRate005, kFov068665);
}

void SideScrollCamera::UpdateFaceoffReady(CameraDirector& d) {
    int32_t f[3];
    FaceoffFocus(d, f);
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, Add(f[0], Fix(4352)), f[1], Add(f[2], Fix(2353)));
}

void SideScrollCamera::EnterLeavingIce(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate001, kRate004, kRate005, kFov068665);
}

void SideScrollCamera::UpdateLeavingIce(CameraDirector& d) {
    const int32_t* f = d.focus;
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, Add(f[0], Fix(4352)), f[1], Add(f[2], Fix(2048)));
}

// --- FROM_POINT: a fixed eye high at the side, turning to the play -----------------------------------------

namespace {
// On the centre line at the positive x side. The eye is aimed here again in each update, so it
// glides in from whatever view came before.
constexpr int32_t kPointEye[3] = {Fix(10790), 0, Fix(6690)};
constexpr int32_t kPadFromSide = 0xC000;
} // namespace

void FromPointCamera::EnterFollowPlay(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate008, kFov1, kPadFromSide);
}

void FromPointCamera::UpdateFollowPlay(CameraDirector& d) {
    const int32_t* f = d.focus;
    // Only a quarter of the sideways position counts: from x = -4000 to 4000 the target moves from
    // -140 to 1860.
    AimTarget(d, Add(Fix(860), f[0] / 4), Clamp(f[1], -Fix(6567), Fix(6567)), f[2]);
    AimEye(d, kPointEye[0], kPointEye[1], kPointEye[2]);
}

void FromPointCamera::EnterFaceoffReady(CameraDirector& d) {
    // Passing the present goal leaves the field of view as it is; the update handler chooses the
    // new one once it knows the faceoff spot.
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate001, d.fovRig.fov.goal, kPadFromSide);
}

void FromPointCamera::UpdateFaceoffReady(CameraDirector& d) {
    int32_t f[3];
    FaceoffFocus(d, f);
    int32_t fov, ty;
    // Three cases: centre ice, the side away from the eye (negative x) and the eye's own side.
    if (f[0] == 0 && f[1] == 0) {
        fov = 0x18000;
        ty = 0;
    } else if (f[0] < 0) {
        fov = 0x1999A;
        // A sixth, worked as 1000 / 6000 of the value: kept in 64 bits.
        const int32_t sixth = static_cast<int32_t>(1000 * static_cast<int64_t>(f[1]) / 6000);
        // Pulled towards the centre line by a sixth: 6000 becomes 5000 and 3000 becomes 2500. The
        // near side below takes off a fixed 1000 instead, so 3000 becomes 2000.
        ty = f[1] < 0 ? Add(f[1], sixth) : Add(f[1], -sixth);
    } else {
        fov = 0x13333;
        ty = f[1] < 0 ? Add(f[1], Fix(1000)) : Add(f[1], -Fix(1000));
    }
    d.fovRig.fov.Aim(fov);
    if (f[0] == 0 && f[1] == 0)
        AimTarget(d, 0, 0, f[2]);
    else
        AimTarget(d, f[0], ty, Add(f[2], Fix(500)));
    AimEye(d, kPointEye[0], kPointEye[1], kPointEye[2]);
}

void FromPointCamera::EnterLeavingIce(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate001, 0x18000);
}

void FromPointCamera::UpdateLeavingIce(CameraDirector& d) {
    const int32_t* f = d.focus;
    AimTarget(d, f[0], f[1], Add(f[2], Fix(500)));
    AimEye(d, kPointEye[0], kPointEye[1], kPointEye[2]);
}

// --- ZAXXON: diagonal from above a corner, the target kept inside the slot ---------------------------------

namespace {
// Where the diagonal view keeps its target: a closed hexagon around the middle of the rink.
constexpr int32_t kZaxxonPolygon[7][2] = {
    {Fix(-2540), Fix(2760)},
    {Fix(1210), 0x196DFFFF},
    {Fix(2400), Fix(5320)},
    {Fix(2380), Fix(-6000)},
    {Fix(-1260), static_cast<int32_t>(0xE0B60001)},
    {Fix(-2370), Fix(-5990)},
    {Fix(-2540), Fix(2760)},
};
} // namespace

void ZaxxonCamera::EnterFollowPlay(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate005, kFov09);
}

void ZaxxonCamera::UpdateFollowPlay(CameraDirector& d) {
    d.fovRig.fov.Aim(kFov09);
    int32_t cx, cy;
    // The count of 7 includes the repeated first corner, which closes the sixth edge.
    ClampToPolygon(7, kZaxxonPolygon, d.focus[0], d.focus[1], &cx, &cy);
    AimTarget(d, cx, cy, d.focus[2]);
    // The eye keeps its offset from the clamped point and not from the focus, so it stops too when
    // the play leaves the hexagon. Equal offsets in x and y give the diagonal.
    AimEye(d, Add(cx, Fix(7000)), Add(cy, -Fix(7000)), Fix(6645));
}

void ZaxxonCamera::EnterFaceoffReady(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate001, kRate004, kRate004, 0x9C3F);
}

void ZaxxonCamera::UpdateFaceoffReady(CameraDirector& d) {
    int32_t f[3];
    FaceoffFocus(d, f);
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, Add(f[0], Fix(4352)), Add(f[1], -Fix(4352)), Add(f[2], Fix(2048)));
}

void ZaxxonCamera::EnterLeavingIce(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate001, kRate004, kRate005, kFov068665);
}

void ZaxxonCamera::UpdateLeavingIce(CameraDirector& d) {
    const int32_t* f = d.focus;
    AimTarget(d, f[0], f[1], f[2]);
    AimEye(d, Add(f[0], Fix(4352)), Add(f[1], -Fix(4352)), Add(f[2], Fix(2048)));
}

// Gives a point inside back in whole units, without its fraction, and moves one outside to the
// nearest place found on an edge. The corners must form a convex outline, run clockwise with x to
// the right and y up, and end with the first corner again, because only edges between neighbouring
// entries are tested.
void ClampToPolygon(int count, const int32_t (*points)[2], int32_t x, int32_t y, int32_t* outX,
                    int32_t* outY) {
    const int64_t px = x >> 16, py = y >> 16;
    bool outside = false;
    int64_t bestX = px, bestY = py, bestDistance = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const int32_t ex16 = points[i + 1][0] - points[i][0];
        const int32_t ey16 = points[i + 1][1] - points[i][1];
        const int32_t dx16 = x - points[i][0];
        const int32_t dy16 = y - points[i][1];
        // Each factor keeps 8 fraction bits, so the shift by 16 leaves whole square units. A point
        // left of the edge is outside; one on the edge, or within the rounding, counts as inside.
        const int64_t left = ((int64_t(ex16 >> 8) * (dy16 >> 8)) >> 16);
        const int64_t right = ((int64_t(ey16 >> 8) * (dx16 >> 8)) >> 16);
        if (left <= right)
            continue;
        // Onto the edge's line in whole units, then held on the segment.
        const int64_t x1 = points[i][0] >> 16, y1 = points[i][1] >> 16;
        const int64_t x2 = points[i + 1][0] >> 16, y2 = points[i + 1][1] >> 16;
        const int64_t ex = x2 - x1, ey = y2 - y1;
        const int64_t lengthSquared = ex * ex + ey * ey;
        // The projection and the squared length are both shifted by 16, so their quotient is the
        // share of the edge. This is coarse on short edges: the one from (1210, 6509) to (2400,
        // 5320) has a scale of 43, so the point moves in steps of 1/43 of it.
        const int64_t t = ((px - x1) * ex + (py - y1) * ey) >> 16;
        const int64_t scale = lengthSquared >> 16;
        int64_t qx = x1, qy = y1;
        // An edge shorter than 256 units has a scale of 0 and gives its start point.
        if (scale != 0) {
            qx = x1 + ex * t / scale;
            qy = y1 + ey * t / scale;
        }
        const int64_t fromStart = (qx - x1) * (qx - x1) + (qy - y1) * (qy - y1);
        const int64_t fromEnd = (qx - x2) * (qx - x2) + (qy - y2) * (qy - y2);
        // A point further from the start than the edge is long, and closer to the end, lies past
        // the end and is set on it; the other branch does the same at the start.
        if (fromStart > lengthSquared && fromEnd < fromStart) {
            qx = x2;
            qy = y2;
        } else if (fromEnd > lengthSquared && fromStart < fromEnd) {
            qx = x1;
            qy = y1;
        }
        const int64_t distance = (qx - px) * (qx - px) + (qy - py) * (qy - py);
        // Beyond a corner a point can be outside two edges, and the nearer result wins. The flag
        // also marks the first result, as bestDistance starts at 0 and would otherwise beat
        // everything.
        if (!outside || distance < bestDistance) {
            bestX = qx;
            bestY = qy;
            bestDistance = distance;
            outside = true;
        }
    }
    *outX = static_cast<int32_t>(static_cast<uint32_t>(bestX) << 16);
    *outY = static_cast<int32_t>(static_cast<uint32_t>(bestY) << 16);
}

// --- RFIX: the replay's orbit ------------------------------------------------------------------------------

void RFixCamera::EnterFollowPlay(CameraDirector& d) {
    d.eyeRig.ToPolar(d.eye);
    d.eyeRig.SetRates(kRate006);
    d.eyeRig.SetOrbitRates(kRate004);
    d.targetRig.SetRates(kRate006);
    d.fovRig.fov.rate = kRate008;
    d.fovRig.fov.Aim(kFov1);
    // This is -0.15 of a turn, the same angle as 0xD99A, since the channel compares angles modulo
    // a turn; it puts the eye below the centre. With a preset, the update handler that follows
    // replaces the three orbit goals.
    d.eyeRig.elevation.Aim(static_cast<int32_t>(0xFFFFD99A));
    d.eyeRig.azimuth.Aim(0x3333);
    d.eyeRig.distance.Aim(Fix(700));
    d.cutOnChange = 1;
}

void RFixCamera::UpdateFollowPlay(CameraDirector& d) {
    const int32_t* f = d.focus;
    const int32_t z = Add(f[2], Fix(380));
    AimTarget(d, f[0], f[1], z);
    AimEye(d, f[0], f[1], z);
    // Without a preset the orbit goals from the enter handler stay.
    if (const CameraPreset* record = preset) {
        d.eyeRig.elevation.Aim(record->elevation);
        d.eyeRig.azimuth.Aim(record->azimuth);
        d.eyeRig.distance.Aim(record->distance);
    }
}

// --- GENERIC -----------------------------------------------------------------------------------------------

namespace {
constexpr int32_t kShotSeconds = 7 * 0x10000;
// The after-goal shots, in rink units: eye A (end), eye B (start), target A, target B.
struct AfterGoalShot {
    // B is where the shot starts and A where it ends, because the time left counts down to 0.
    int32_t eyeA[3], eyeB[3], targetA[3], targetB[3];
};
constexpr AfterGoalShot kAfterGoalShots[3] = {
    {{Fix(835), Fix(-9042), Fix(2558)}, {Fix(-835), Fix(-9042), Fix(2358)}, {}, {}},
    {{Fix(-6000), Fix(-3500), Fix(1400)},
     {Fix(2000), Fix(-4500), Fix(400)},
     {Fix(4000), Fix(-7283), Fix(400)},
     {0, Fix(-7283), Fix(400)}},
    {{Fix(-6000), Fix(-3500), Fix(1400)},
     {Fix(2000), Fix(-4500), Fix(400)},
     {0, Fix(-7283), Fix(400)},
     {0, Fix(-7283), Fix(400)}},
};

constexpr int32_t kOverviewTarget[3] = {Fix(-1400), Fix(-3270), Fix(-3100)};
constexpr int32_t kOverviewEye[3] = {Fix(3800), Fix(-10750), Fix(4740)};
constexpr int32_t kFov0295 = 0x4B85;
} // namespace

void GenericCamera::EnterAfterGoal(CameraDirector& d) {
    const bool resumed = d.IsResumedRequest() != 0;
    // A resumed request keeps the shot, its steps and the time left, so the move goes on from
    // where it stopped; the rates and the field of view are set again either way.
    if (!resumed) {
        shot = static_cast<int32_t>(RandomMod(3));
        followFocus = 0;
    }
    d.eyeRig.ToCartesian();
    d.padHeading = -1;
    d.fovRig.fov.rate = kRate001;
    const AfterGoalShot& s = kAfterGoalShots[shot];
    int32_t eyeB[3], targetB[3];
    if (shot == 0) {
        d.fovRig.fov.Aim(0x6B85);
        d.targetRig.SetRates(0x51E);
        d.eyeRig.SetRates(kRate001);
    } else {
        d.fovRig.fov.Aim(0x8000);
        d.targetRig.SetRates(kRate010);
        d.eyeRig.SetRates(kRate010);
    }
    if (!resumed) {
        for (int i = 0; i < 3; ++i) {
            eyeA[i] = s.eyeA[i];
            eyeB[i] = s.eyeB[i];
            targetA[i] = s.targetA[i];
            targetB[i] = s.targetB[i];
        }
        // Set before the steps are worked out: the first shot looks at the focus, has no target
        // points and needs no target steps.
        followFocus = shot == 0 ? 1 : 0;
        timeLeft = kShotSeconds;
        // The shot films the end the puck went in at.
        if (g_Puck && g_Puck->scene && g_Puck->scene->y > 0) {
            eyeA[1] = -eyeA[1];
            eyeB[1] = -eyeB[1];
            targetA[1] = -targetA[1];
            targetB[1] = -targetB[1];
        }
        // Done after the mirroring, since the steps come from the mirrored ends; steps taken
        // earlier would run the wrong way along y.
        for (int i = 0; i < 3; ++i) {
            eyeStep[i] = FixedDiv(eyeB[i] - eyeA[i], timeLeft);
            targetStep[i] = followFocus ? 0 : FixedDiv(targetB[i] - targetA[i], timeLeft);
        }
    }
    if (!d.hold)
        d.CutRigs();
    d.cutOnChange = 1;
}

void GenericCamera::UpdateAfterGoal(CameraDirector& d) {
    // At 7 seconds left the whole way from A is added, which gives B, and at 0 only A remains. In
    // the second shot eye x has a step of 8000 / 7, so it goes from 2000 to -6000.
    AimEye(d, Add(eyeA[0], FixMul(eyeStep[0], timeLeft)), Add(eyeA[1], FixMul(eyeStep[1], timeLeft)),
           Add(eyeA[2], FixMul(eyeStep[2], timeLeft)));
    if (followFocus)
        AimTarget(d, d.focus[0], d.focus[1], Add(d.focus[2], Fix(4)));
    else
        AimTarget(d, Add(targetA[0], FixMul(targetStep[0], timeLeft)),
                  Add(targetA[1], FixMul(targetStep[1], timeLeft)),
                  Add(targetA[2], FixMul(targetStep[2], timeLeft)));
    // While the director holds, the time stands still and so do the eye's goals. The time is
    // reduced after aiming, so this frame still used the old value.
    if (!d.hold) {
        timeLeft -= d.frameTime;
        if (timeLeft <= 0)
            d.SetSituation(kCameraNormalPlay);
    }
}

void GenericCamera::EnterPenaltyBox(CameraDirector& d) {
    BeginCartesian(d, 0x51E, 0x51E, kRate005, kRate001, 0x8000);
    // Chosen once on entry and kept, so the eye does not change ends when the focus crosses the
    // centre line.
    boxEyeY = d.focus[1] > 0 ? Fix(-3000) : Fix(5000);
    AimEye(d, Fix(3904), boxEyeY, Fix(900));
    if (!d.hold)
        d.CutRigs();
    d.cutOnChange = 1;
}

void GenericCamera::UpdatePenaltyBox(CameraDirector& d) {
    AimTarget(d, d.focus[0], d.focus[1], Fix(900));
    AimEye(d, Fix(3904), boxEyeY, Fix(1000));
}

void GenericCamera::EnterFaceoffSetup(CameraDirector& d) {
    BeginCartesian(d, kRate004, kRate004, kRate004, kRate008, 0xCCCC);
    if (!d.hold)
        d.CutRigs();
    d.cutOnChange = 1;
}

void GenericCamera::UpdateFaceoffSetup(CameraDirector& d) {
    const int32_t* f = d.focus;
    const int32_t a = FixMul(std::abs(f[1]), 0x3333);
    int32_t b = a - Fix(3600);
    int32_t c = Fix(6000) - a;
    if (d.faceoffSide == 0) {
        b = -b;
        c = -c;
    }
    // For a focus y of 5000, a is 1000, b is -2600 and c is 5000. With a nonzero side the eye is
    // at about 6600 and the target at 1600; with side 0 both signs turn, giving 1400 and 6400, the
    // same shot from the other direction.
    const int32_t ey = Add(FixMul(f[1], 0xCCCC), -b);
    const int32_t x = Add(f[0], -Fix(400));
    AimEye(d, x, ey, Add(f[2], Fix(3000)));
    AimTarget(d, x, Add(ey, -c), 0);
}

void GenericCamera::EnterOverview(CameraDirector& d) {
    // The target's rate is about 0.001 against 0.025 for the eye, so the view turns far more
    // slowly than it travels.
    BeginCartesian(d, 0x666, 0x666, 0x41, kRate001, kFov0295);
}

void GenericCamera::UpdateOverview(CameraDirector& d) {
    AimTarget(d, kOverviewTarget[0], kOverviewTarget[1], kOverviewTarget[2]);
    AimEye(d, kOverviewEye[0], kOverviewEye[1], kOverviewEye[2]);
}

void GenericCamera::EnterPaused(CameraDirector& d) {
    // Differs from the overview in the target's rate alone, 0.005 here; the goals are shared.
    BeginCartesian(d, 0x666, 0x666, 0x147, kRate001, kFov0295);
}

void GenericCamera::UpdatePaused(CameraDirector& d) {
    UpdateOverview(d);
}

void GenericCamera::EnterPeriodStart(CameraDirector& d) {
    int script;
    // The random number is added to the first script of a group, so the scripts of a group must
    // have consecutive numbers. Without game data the second group is used.
    if (g_GameData && g_GameData->setup.RecordPeriod() == 1)
        script = kScriptA1 + static_cast<int>(RandomMod(3));
    else
        script = kScriptB1 + static_cast<int>(RandomMod(2));
    d.StartKeyframes(CameraScriptStart(script));
}

void GenericCamera::UpdatePeriodStart(CameraDirector& d) {
    d.StepKeyframes();
}

void GenericCamera::EnterOrbit(CameraDirector& d, int32_t angleRate) {
    // The orbit starts with distance 0 at the view's last eye and opens out to the distance the
    // update handler aims at.
    d.eyeRig.ToPolar(d.eye);
    d.targetRig.SetRates(kRate001);
    d.eyeRig.SetRates(kRate001);
    d.eyeRig.distance.rate = kRate001;
    d.eyeRig.elevation.rate = angleRate;
    d.eyeRig.azimuth.rate = angleRate;
    d.fovRig.fov.rate = kRate001;
    d.fovRig.fov.Aim(0x4CCC);
    orbitDirection = RandomMod(2) == 1 ? -1 : 1;
    d.cutOnChange = 1;
}

void GenericCamera::UpdateOrbit(CameraDirector& d) {
    const int32_t* f = d.focus;
    AimTarget(d, f[0], f[1], Add(f[2], Fix(600)));
    // This is the orbit's centre. With elevation 0 the eye ends level with it, 1500 units away and
    // 600 above the target, so it looks slightly down.
    AimEye(d, f[0], f[1], Add(f[2], Fix(1200)));
    d.eyeRig.elevation.Aim(0);
    d.eyeRig.distance.Aim(Fix(1500));
    if (!d.hold) {
        // A turn every 25 seconds; the angle channel takes its goal modulo a turn.
        const int32_t step = orbitDirection * FixMul(d.frameTime, kRate004);
        // The step is added to the goal and not to the value, so the goal turns evenly however far
        // the eye trails. The channel takes the shorter way round, so a goal more than half a turn
        // ahead would draw the eye backwards.
        d.eyeRig.azimuth.Aim(Add(d.eyeRig.azimuth.goal, step) & 0xFFFF);
    }
}

void GenericCamera::EnterCelebration(CameraDirector& d) {
    EnterOrbit(d, kRate001);
}
void GenericCamera::UpdateCelebration(CameraDirector& d) {
    UpdateOrbit(d);
}
void GenericCamera::EnterFight(CameraDirector& d) {
    // The angles cover half of their curve per tick here, against a hundredth for the celebration,
    // so the eye stays much closer to the turning goal.
    EnterOrbit(d, 0x8000);
}
void GenericCamera::UpdateFight(CameraDirector& d) {
    UpdateOrbit(d);
}
