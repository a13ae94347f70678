#include "present/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/camera_director.h"

namespace {

SmoothValue Channel(int32_t mode, int32_t value, int32_t goal, int32_t rate, int32_t velocity = 0,
                    int32_t endTangent = 0) {
    SmoothValue v;
    v.mode = mode;
    v.value = value;
    v.goal = goal;
    v.rate = rate;
    v.velocity = velocity;
    v.endTangent = endTangent;
    return v;
}

TEST(SmoothValue, StepsTheHermiteCurveInEachMode) {
    struct Case {
        const char* name;
        SmoothValue start;
        int32_t ticks;
        bool hold;
        int32_t value, velocity;
    };
    const Case cases[] = {
        // Forward through 0, never backwards through half a turn: d = +32, half the curve at t = 0.5.
        {"angle wraps through 0", Channel(SmoothValue::kAngle, 0xFFF0, 0x0010, 0x8000), 1, false, 0x0000, 48},
        {"angle lands at rate 1", Channel(SmoothValue::kAngle, 0xFFF0, 0x0010, 0x10000), 1, false, 0x0010, 0},
        // Exactly half a turn goes the positive way.
        {"angle half turn", Channel(SmoothValue::kAngle, 0, 0x8000, 0x8000), 1, false, 0x4000, 0xC000},
        {"angle backwards", Channel(SmoothValue::kAngle, 0x0010, 0xFFF0, 0x10000), 1, false, 0xFFF0, 0},
        // Positions run at 1/32 scale: the five low bits of the value are always clear.
        {"large halfway", Channel(SmoothValue::kLarge, Fix(100), Fix(200), 0x8000), 1, false, Fix(150),
         Fix(150) >> 5},
        {"large drops low bits", Channel(SmoothValue::kLarge, Fix(100) + 31, Fix(100) + 31, 0x8000), 1, false,
         Fix(100), 0},
        {"large lands at rate 1", Channel(SmoothValue::kLarge, Fix(-4000), Fix(9000), 0x10000), 1, false,
         Fix(9000), 0},
        // Rate 1.0 lands exactly on the goal with the end tangent as its speed.
        {"plain lands on goal", Channel(SmoothValue::kPlain, 3, 1000, 0x10000, 7, 5), 1, false, 1000, 5},
        {"no ticks, no change", Channel(SmoothValue::kPlain, 3, 1000, 0x10000), 0, false, 3, 0},
        // Held: the hold rate 0.05 whatever the channel's own.
        {"held rate", Channel(SmoothValue::kPlain, 0, 0x10000, 0x10000), 1, true, 474, 18673},
    };
    for (const Case& c : cases) {
        SmoothValue v = c.start;
        v.Step(c.ticks, c.hold);
        EXPECT_EQ(v.value, c.value) << c.name;
        EXPECT_EQ(v.velocity, c.velocity) << c.name;
    }
}

TEST(SmoothValue, CutJumpsAtOnceAndStartsTheNextGlideAtRest) {
    SmoothValue v = Channel(SmoothValue::kLarge, Fix(10), Fix(500), 0x800, Fix(3) >> 5, Fix(1));
    v.cutOnce = 1;
    v.Step(0, false); // even without ticks
    EXPECT_EQ(v.value, Fix(500));
    EXPECT_EQ(v.velocity, 0);
    EXPECT_EQ(v.endTangent, 0);
    EXPECT_EQ(v.cutOnce, 0);
    // Several ticks are several steps.
    SmoothValue a = Channel(SmoothValue::kLarge, 0, Fix(1000), 0x1000);
    SmoothValue b = a;
    a.Step(3, false);
    for (int i = 0; i < 3; ++i)
        b.Step(1, false);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_GT(a.value, 0);
    // Stop: at rest where it is.
    a.Stop();
    const int32_t at = a.value;
    a.Step(5, false);
    EXPECT_EQ(a.value, at);
}

TEST(PolarToCartesian, OrbitsTheCentre) {
    int32_t x, y, z;
    PolarToCartesian(0, 0, Fix(700), Fix(10), Fix(20), Fix(30), &x, &y, &z);
    EXPECT_EQ(x, Fix(710));
    EXPECT_EQ(y, Fix(20));
    EXPECT_EQ(z, Fix(30));
    PolarToCartesian(0, 0x4000, Fix(700), Fix(10), Fix(20), Fix(30), &x, &y, &z);
    EXPECT_EQ(y, Fix(20 - 700));
    EXPECT_NEAR(x, Fix(10), 0x100);
    PolarToCartesian(0x4000, 0x1234, Fix(700), 0, 0, 0, &x, &y, &z);
    EXPECT_EQ(z, Fix(700));
    EXPECT_NEAR(x, 0, 0x100);
    EXPECT_NEAR(y, 0, 0x100);
    // The inverse, on a point off the axes.
    int32_t e, a, d;
    PolarToCartesian(0x0800, 0x2000, Fix(5000), 0, 0, 0, &x, &y, &z);
    CartesianToPolar(x, y, z, &e, &a, &d);
    EXPECT_NEAR(e, 0x0800, 8);
    EXPECT_NEAR(a, 0x2000, 8);
    EXPECT_NEAR(d, Fix(5000), Fix(2));
}

TEST(EyeRig, SwitchingToAnOrbitKeepsTheEyeWhereItWas) {
    EyeRig rig;
    rig.AimAt(Fix(100), Fix(-200), Fix(300));
    rig.SetRates(0x1000);
    int32_t out[3];
    for (int i = 0; i < 10; ++i)
        rig.Step(1, false, out);
    const int32_t last[3] = {out[0], out[1], out[2]};
    rig.ToPolar(last);
    EXPECT_EQ(rig.polar, 1);
    rig.SetOrbitRates(0x1000);
    rig.Step(1, false, out); // polar goals of zero
    EXPECT_EQ(out[0], last[0]);
    EXPECT_EQ(out[1], last[1]);
    EXPECT_EQ(out[2], last[2]);
    // An orbit out, then back to Cartesian at the eye it gave, at rest.
    rig.distance.value = rig.distance.goal = Fix(1000);
    rig.Step(1, false, out);
    rig.ToCartesian();
    EXPECT_EQ(rig.polar, 0);
    EXPECT_EQ(rig.x.value, out[0]);
    EXPECT_EQ(rig.y.value, out[1]);
    EXPECT_EQ(rig.z.value, out[2]);
    EXPECT_EQ(rig.x.goal, out[0]);
    EXPECT_EQ(rig.x.velocity, 0);
    // A cut in polar mode reaches the orbit channels too; in Cartesian mode it leaves them.
    rig.ToPolar(last);
    rig.Cut();
    EXPECT_EQ(rig.distance.cutOnce, 1);
    rig.ToCartesian();
    rig.distance.cutOnce = 0;
    rig.Cut();
    EXPECT_EQ(rig.distance.cutOnce, 0);
}

// A camera that notes each handler called.
class NotingCamera final : public Camera {
public:
    void EnterAfterGoal(CameraDirector&) override { log.push_back("enter 8"); }
    void EnterFollowPlay(CameraDirector&) override { log.push_back("enter 5"); }
    void EnterPaused(CameraDirector&) override { log.push_back("enter 21"); }
    void UpdateAfterGoal(CameraDirector&) override { log.push_back("update 8"); }
    void UpdateFollowPlay(CameraDirector&) override { log.push_back("update 5"); }
    void UpdatePaused(CameraDirector&) override { log.push_back("update 21"); }
    const char* Name() const override { return "NOTING"; }
    std::vector<std::string> log;
};

TEST(Camera, EntersOnChangeThenUpdatesBySituation) {
    CameraDirector director;
    NotingCamera camera;
    EXPECT_EQ(g_CameraRegistryHead, &camera);
    EXPECT_EQ(camera.next, &director.rfix);
    CameraPreset preset;
    camera.Update(director, &preset, kSituationAfterGoal, 1);
    camera.Update(director, &preset, kSituationAfterGoal, 0);
    camera.Update(director, &preset, kSituationFollowPlay, 1);
    camera.Update(director, &preset, kSituationPaused, 0);
    camera.Update(director, &preset, 23, 1); // no slot: nothing
    const std::vector<std::string> expected = {"enter 8", "update 8", "update 8",
                                               "enter 5", "update 5", "update 21"};
    EXPECT_EQ(camera.log, expected);
    EXPECT_EQ(camera.preset, &preset);
    g_CameraRegistryHead = camera.next;
}

} // namespace
