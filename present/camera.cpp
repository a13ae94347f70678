/*
 * Moves the eye, the target and the field of view towards their goals and sends each camera
 * situation to its handlers. Camera::Update runs the enter handler on a change and then the update
 * handler, and these write goals and rates into the rigs; a rig's Step advances its channels and
 * hands out the resulting values. In orbit form the eye's x, y and z channels are the centre, and
 * the polar conversion adds the offset. Cameras link themselves into one global list as they are
 * built.
 */
#include "present/camera.h"

#include "base/fixed_math.h"

// Constant-initialised, so cameras with static storage in other files can register during startup
// whatever the order of initialisation.
Camera* g_CameraRegistryHead = nullptr;

namespace {

// Sums and differences wrap as the 32-bit registers they were made for.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t Sin16(int32_t angle) {
    return TableInterpolate(angle);
}
// The cosine is the sine a quarter turn ahead: 0x4000 of the 0x10000 units in a turn.
int32_t Cos16(int32_t angle) {
    return TableInterpolate(angle + 0x4000);
}

} // namespace

// --- SmoothValue -------------------------------------------------------------------------------------------

void SmoothValue::Step(int32_t ticks, bool hold) {
    // A pending cut goes through even in a frame without ticks, and below it overrides both rate
    // and hold.
    if (ticks == 0 && !cutOnce)
        return;
    const int32_t t = hold ? kHoldRate : rate;
    if (cutOnce) {
        value = goal;
        endTangent = 0;
        velocity = 0;
        cutOnce = 0;
        return;
    }
    // Every tick starts a new curve from the present value and speed to the goal and covers only
    // the fraction t of it, so a goal moved in between bends the path without a jump.
    for (int32_t n = 0; n < ticks; ++n) {
        const int32_t p = velocity;
        int32_t q = endTangent;
        int32_t v = value;
        int32_t d;
        if (mode == kPlain) {
            d = Wrap(int64_t(goal) - v);
        } else if (mode == kLarge) {
            // Positions span more than 16 bits of whole units: the curve runs at 1/32 scale so that its
            // products stay inside 64 bits and its velocity inside 32.
            v >>= 5;
            // The end tangent is in full units and must be scaled like the position; p is left
            // alone because the stored velocity is already in 1/32 units.
            q >>= 5;
            d = (goal >> 5) - v;
        } else {
            // The shorter way round; exactly half a turn goes the positive way.
            const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(value - goal) & 0xFFFF);
            // From 0xF000 to 0x1000 u is 0xE000 and d becomes 0x2000: forward through zero.
            d = u < 0x8000 ? -u : 0x10000 - u;
        }
        // The curve is a*t^3 + b*t^2 + p*t; at t = 1 it has moved by d and has the slope q. From
        // rest with d = 100 and t = 0.1, a is -200 and b is 300, so the move is 2.8 and the new
        // velocity 54. That velocity is the slope over the whole curve, so a tick at this rate
        // covers about a tenth of it.
        const int32_t a = Wrap(int64_t(p) + q - 2 * int64_t(d));
        const int32_t b = Wrap(3 * int64_t(d) - 2 * int64_t(p) - q);
        const int32_t move = FixMul(Wrap(int64_t(FixMul(Wrap(int64_t(FixMul(a, t)) + b), t)) + p), t);
        v = Wrap(int64_t(v) + move);
        velocity =
            Wrap(int64_t(FixMul(Wrap(int64_t(FixMul(Wrap(3 * int64_t(a)), t)) + 2 * int64_t(b)), t)) + p);
        if (mode == kAngle)
            value = v & 0xFFFF;
        else if (mode == kLarge)
            value = static_cast<int32_t>(static_cast<uint32_t>(v) << 5);
        else
            value = v;
    }
}

// The goal has to come along, or the next Step would set off again.
void SmoothValue::Stop() {
    goal = value;
    endTangent = 0;
    velocity = 0;
}

// --- rigs --------------------------------------------------------------------------------------------------

EyeRig::EyeRig() {
    elevation.SetModeAngle();
    azimuth.SetModeAngle();
}

// Step skips the orbit channels of a Cartesian eye, so a cut set on them then would wait and fire
// when an orbit begins.
void EyeRig::Cut() {
    x.cutOnce = y.cutOnce = z.cutOnce = 1;
    if (polar)
        elevation.cutOnce = azimuth.cutOnce = distance.cutOnce = 1;
}

namespace {
// Rate, mode and a pending cut are kept.
void PlaceAtRest(SmoothValue& channel, int32_t v) {
    channel.value = v;
    channel.goal = v;
    channel.velocity = 0;
    channel.endTangent = 0;
}
} // namespace

// Does nothing for a Cartesian eye, whose speed is thus kept. The point is worked out in full
// before x, y and z, until then the centre, are overwritten.
void EyeRig::ToCartesian() {
    if (!polar)
        return;
    int32_t ex, ey, ez;
    PolarToCartesian(elevation.value, azimuth.value, distance.value, x.value, y.value, z.value, &ex, &ey,
                     &ez);
    PlaceAtRest(x, ex);
    PlaceAtRest(y, ey);
    PlaceAtRest(z, ez);
    polar = 0;
}

// The centre takes the eye's place at distance 0, so the change of form alone does not move the
// view. An orbit already under way is left as it is.
void EyeRig::ToPolar(const int32_t lastEye[3]) {
    if (polar)
        return;
    PlaceAtRest(x, lastEye[0]);
    PlaceAtRest(y, lastEye[1]);
    PlaceAtRest(z, lastEye[2]);
    // The eye sits on the centre: an orbit of the zero offset.
    int32_t e, a, d;
    CartesianToPolar(0, 0, 0, &e, &a, &d);
    PlaceAtRest(elevation, e);
    PlaceAtRest(azimuth, a);
    PlaceAtRest(distance, d);
    polar = 1;
}

void EyeRig::Step(int32_t ticks, bool hold, int32_t out[3]) {
    x.Step(ticks, hold);
    y.Step(ticks, hold);
    z.Step(ticks, hold);
    if (polar) {
        elevation.Step(ticks, hold);
        azimuth.Step(ticks, hold);
        distance.Step(ticks, hold);
        PolarToCartesian(elevation.value, azimuth.value, distance.value, x.value, y.value, z.value, &out[0],
                         &out[1], &out[2]);
        return;
    }
    SetVector3(x.value, y.value, z.value, out);
}

void EyeRig::AimAt(int32_t gx, int32_t gy, int32_t gz) {
    x.Aim(gx);
    y.Aim(gy);
    z.Aim(gz);
}

void EyeRig::SetRates(int32_t r) {
    x.rate = y.rate = z.rate = r;
}

void EyeRig::SetRates(int32_t rxy, int32_t rz) {
    x.rate = y.rate = rxy;
    z.rate = rz;
}

void TargetRig::Cut() {
    x.cutOnce = y.cutOnce = z.cutOnce = 1;
}

void TargetRig::Step(int32_t ticks, bool hold, int32_t out[3]) {
    x.Step(ticks, hold);
    y.Step(ticks, hold);
    z.Step(ticks, hold);
    SetVector3(x.value, y.value, z.value, out);
}

void TargetRig::AimAt(int32_t gx, int32_t gy, int32_t gz) {
    x.Aim(gx);
    y.Aim(gy);
    z.Aim(gz);
}

void TargetRig::SetRates(int32_t r) {
    x.rate = y.rate = z.rate = r;
}

void FovRig::Step(int32_t ticks, bool hold, int32_t* out) {
    fov.Step(ticks, hold);
    *out = fov.value;
}

// --- polar conversion --------------------------------------------------------------------------------------

void PolarToCartesian(int32_t elevation, int32_t azimuth, int32_t distance, int32_t cx, int32_t cy,
                      int32_t cz, int32_t* x, int32_t* y, int32_t* z) {
    // The distance is split into a horizontal part h and a height: at an elevation of 0x4000 h is
    // about 0 and the whole distance goes into z.
    const int32_t h = FixMul(distance, Cos16(elevation));
    *x = Wrap(int64_t(cx) + FixMul(h, Cos16(azimuth)));
    *y = Wrap(int64_t(cy) - FixMul(h, Sin16(azimuth)));
    *z = Wrap(int64_t(cz) + FixMul(distance, Sin16(elevation)));
}

void CartesianToPolar(int32_t dx, int32_t dy, int32_t dz, int32_t* elevation, int32_t* azimuth,
                      int32_t* length) {
    if (dx == 0 && dy == 0 && dz == 0) {
        *elevation = *azimuth = *length = 0;
        return;
    }
    const int32_t h = FixedLength(dx, dy);
    // y runs against the azimuth (PolarToCartesian subtracts it).
    *azimuth = FixedAtan2(dx, -dy) & 0xFFFF;
    *elevation = FixedAtan2(h, dz) & 0xFFFF;
    *length = FixedLength(h, dz);
}

void SetVector3(int32_t a, int32_t b, int32_t c, int32_t out[3]) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

// --- Camera ------------------------------------------------------------------------------------------------

Camera::Camera() {
    Register(this);
}

// The constructor already does this; linking a camera that is in the list once more would close
// the list into a loop.
void Camera::Register(Camera* camera) {
    camera->next = g_CameraRegistryHead;
    g_CameraRegistryHead = camera;
}

// The preset is stored before any handler runs, because handlers read it from the member.
void Camera::Update(CameraDirector& director, CameraPreset* presetRecord, int32_t situation,
                    int32_t changed) {
    preset = presetRecord;
    if (changed)
        Enter(director, situation);
    switch (situation) {
    case kSituationAfterGoal:
        UpdateAfterGoal(director);
        break;
    case kSituationIdle:
        UpdateIdle(director);
        break;
    case kSituationPenaltyBox:
        UpdatePenaltyBox(director);
        break;
    case kSituationFaceoffReady:
        UpdateFaceoffReady(director);
        break;
    case kSituationFollowPlay:
        UpdateFollowPlay(director);
        break;
    case kSituationLeavingIce:
        UpdateLeavingIce(director);
        break;
    case kSituationFaceoffSetup:
        UpdateFaceoffSetup(director);
        break;
    case kSituationOverview:
        UpdateOverview(director);
        break;
    case kSituationPeriodStart:
        UpdatePeriodStart(director);
        break;
    case kSituationCelebration:
        UpdateCelebration(director);
        break;
    case kSituationFight:
        UpdateFight(director);
        break;
    case kSituationPaused:
        UpdatePaused(director);
        break;
    default:
        break;
    }
}

// A situation needs its case both here and in Update, or one of its two handlers is never called
// from there.
void Camera::Enter(CameraDirector& director, int32_t situation) {
    switch (situation) {
    case kSituationAfterGoal:
        EnterAfterGoal(director);
        break;
    case kSituationIdle:
        EnterIdle(director);
        break;
    case kSituationPenaltyBox:
        EnterPenaltyBox(director);
        break;
    case kSituationFaceoffReady:
        EnterFaceoffReady(director);
        break;
    case kSituationFollowPlay:
        EnterFollowPlay(director);
        break;
    case kSituationLeavingIce:
        EnterLeavingIce(director);
        break;
    case kSituationFaceoffSetup:
        EnterFaceoffSetup(director);
        break;
    case kSituationOverview:
        EnterOverview(director);
        break;
    case kSituationPeriodStart:
        EnterPeriodStart(director);
        break;
    case kSituationCelebration:
        EnterCelebration(director);
        break;
    case kSituationFight:
        EnterFight(director);
        break;
    case kSituationPaused:
        EnterPaused(director);
        break;
    default:
        break;
    }
}
