// The period-start fly-ins: five scripts of camera keyframes and the player that runs them.
#include "match/game_data.h"
#include "match/match.h"
#include "present/camera_director.h"

namespace {

// The nearest 16.16 word of a value. The tables are built at compile time, where lround is not to be had;
// their values lie nowhere near a half, where adding one rounds wrongly.
constexpr int32_t K(double v) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return v >= 0 ? static_cast<int32_t>(v * 65536.0 + 0.5) : -static_cast<int32_t>(-v * 65536.0 + 0.5);
}

// The scripts below combine these bits in three ways: 0x39 sets eye, node target and field of view
// with a jump, 0x19 sets the same three by gliding, and 0x11 sets only eye and field of view.
constexpr uint32_t kSetEye = 0x01;
constexpr uint32_t kAimAtFocus = 0x04;
constexpr uint32_t kAimAtNode = 0x08;
constexpr uint32_t kSetFov = 0x10;
constexpr uint32_t kCut = 0x20;

// Each script ends on the faceoff circle at centre ice.
// The high corner shot that opens A1 and A2.
#define FL_KEY_HIGH_CORNER                                                                                   \
    0x39, {K(3800), K(-10750), K(4740)}, K(0.00999), {K(-1400), K(-3270), K(-3100)}, K(0.03999), K(0.34999), \
        K(0.00999), K(2)
// The low shot from behind the circle that ends A1 and A2: a jump, then a slow pan.
#define FL_KEY_LOW_JUMP                                                                                      \
    0x39, {K(-4236.94778), K(-2349.39758), K(1104.41766)}, K(0.00999), {K(3500), K(0), K(421)}, K(1),        \
        K(0.57799), K(1), K(0.09999)
// Eye and field of view repeat the low jump, so only the target moves, from (3500, 0) to (820,
// 461), at the much lower rate that makes the pan slow.
#define FL_KEY_LOW_PAN                                                                                       \
    0x19, {K(-4236.94778), K(-2349.39758), K(1104.41766)}, K(0.00999), {K(820), K(461), K(421)}, K(0.00699), \
        K(0.57799), K(0.00999), K(3)

// Nodes link by address within their own array, so inserting or removing one means renumbering the
// links and the array size. The third node (0x11) has no aim bits: its target and target rate are
// ignored, and the view keeps the target of the second.
constexpr CameraKeyframe kA1[5] = {
    {FL_KEY_HIGH_CORNER, &kA1[1]},
    {0x19,
     {K(5673.57513), K(-3108.80829), K(2253.88602)},
     K(0.00999),
     {K(0), K(0), K(-1554.40414)},
     K(0.01036),
     K(0.34999),
     K(0.00999),
     K(1.08809),
     &kA1[2]},
    {0x11,
     {K(5906.73575), K(0), K(4585.49223)},
     K(0.00999),
     {},
     K(0.03999),
     K(0.34999),
     K(0.00999),
     K(3),
     &kA1[3]},
    {FL_KEY_LOW_JUMP, &kA1[4]},
    {FL_KEY_LOW_PAN, nullptr},
};

constexpr CameraKeyframe kA2[3] = {
    {FL_KEY_HIGH_CORNER, &kA2[1]},
    {FL_KEY_LOW_JUMP, &kA2[2]},
    {FL_KEY_LOW_PAN, nullptr},
};

constexpr CameraKeyframe kA3[3] = {
    {0x39,
     {K(6956.79797), K(-8252.85896), K(1048.28462)},
     K(0.00999),
     {K(-4059.72046), K(-6728.08131), K(-133.41805)},
     K(0.03999),
     K(0.5108),
     K(0.00999),
     K(1),
     &kA3[1]},
    {0x19,
     {K(4631.51207), K(-10082.59212), K(2153.74841)},
     K(0.00999),
     {K(-19.05972), K(-19.05972), K(-1162.64294)},
     K(0.0089),
     K(0.34999),
     K(0.00999),
     K(0.53368),
     &kA3[2]},
    {0x11,
     {K(1848.79288), K(-4021.60101), K(3106.73444)},
     K(0.00999),
     {},
     K(0.03999),
     K(0.34999),
     K(0.00999),
     K(3.04956),
     nullptr},
};

// Only the eye's y changes between the two nodes, from 3542 to -1545, so the camera slides
// sideways past a fixed target.
constexpr CameraKeyframe kB1[2] = {
    {0x39,
     {K(213.94612), K(3541.99683), K(784.4691)},
     K(0.00999),
     {K(-5206.02219), K(1354.99208), K(166.40254)},
     K(0.00159),
     K(0.80824),
     K(0.00999),
     K(0.57053),
     &kB1[1]},
    {0x19,
     {K(213.94612), K(-1545.1664), K(784.4691)},
     K(0.01268),
     {K(-5206.02219), K(1354.99208), K(166.40254)},
     K(0.01268),
     K(0.80824),
     K(0.00999),
     K(3),
     nullptr},
};

// Here the eye stays put and the target swings, after a still first shot of about a second.
constexpr CameraKeyframe kB2[2] = {
    {0x39,
     {K(-6142.43323), K(-4406.52818), K(2581.60237)},
     K(0.00999),
     {K(-4094.95549), K(0), K(356.08308)},
     K(0.03999),
     K(0.66321),
     K(0.00999),
     K(0.97923),
     &kB2[1]},
    {0x19,
     {K(-6142.43323), K(-4406.52818), K(2581.60237)},
     K(0.00999),
     {K(801.18695), K(0), K(-356.08308)},
     K(0.00594),
     K(0.66321),
     K(0.00999),
     K(5.07419),
     nullptr},
};

#undef FL_KEY_HIGH_CORNER
#undef FL_KEY_LOW_JUMP
#undef FL_KEY_LOW_PAN

// The play state of the teams skating to their places before a faceoff.
constexpr uint16_t kSkatingToPlaces = 0x1000;

// Lets the opening faceoff come at once when the fly-in leaves the teams waiting in their places.
void EndOpeningWait() {
    // The delay is cleared only in this one play state, so a stoppage in another state keeps its
    // own. The pointer tests let a director run without a match.
    if (g_GameData && g_GameData->setup.RecordPeriod() == 1 && g_Match &&
        g_Match->IsPlayState(kSkatingToPlaces))
        g_Match->SetStoppageDelay(0);
}

} // namespace

const CameraKeyframe* CameraScriptStart(int script) {
    switch (script) {
    case kScriptA1:
        return kA1;
    case kScriptA2:
        return kA2;
    case kScriptA3:
        return kA3;
    case kScriptB1:
        return kB1;
    case kScriptB2:
        return kB2;
    default:
        return nullptr;
    }
}

void KeyframePlayer::Start(CameraDirector& d, const CameraKeyframe* script) {
    d.eyeRig.ToCartesian();
    node = script;
    nodeTimeLeft = 0;
    scriptTimeLeft = 0;
    if (!script)
        return;
    // The first node jumps only because its own flags say so (0x39 in all five scripts).
    Apply(d, *script, false);
    nodeTimeLeft = script->duration;
    int32_t total = 0;
    for (const CameraKeyframe* k = script; k; k = k->next)
        total += k->duration;
    // 0x40000 is 4 seconds: the opening wait may end that long before the script does. A2 lasts
    // about 5.1 s, which leaves 1.1 s; B1 lasts about 3.57 s, so it starts negative and Step never
    // ends the wait for it.
    scriptTimeLeft = total - 0x40000;
}

// A part whose bits are clear keeps the goal and rate it had from an earlier node.
void KeyframePlayer::Apply(CameraDirector& d, const CameraKeyframe& key, bool forceCut) {
    const bool cut = forceCut || (key.flags & kCut);
    if ((key.flags & 3) == kSetEye) {
        d.eyeRig.AimAt(key.eye[0], key.eye[1], key.eye[2]);
        d.eyeRig.SetRates(key.eyeRate);
        if (cut)
            d.eyeRig.Cut();
    }
    const uint32_t aim = key.flags & 0xC;
    // The focus is read once, when the node begins; Step does not apply a node again, so the aim
    // does not follow a moving focus.
    if (aim == kAimAtFocus)
        d.targetRig.AimAt(d.focus[0], d.focus[1], d.focus[2]);
    else if (aim == kAimAtNode)
        d.targetRig.AimAt(key.target[0], key.target[1], key.target[2]);
    if (aim != 0) {
        d.targetRig.SetRates(key.targetRate);
        if (cut)
            d.targetRig.Cut();
    }
    if (key.flags & kSetFov) {
        d.fovRig.fov.Aim(key.fov);
        d.fovRig.fov.rate = key.fovRate;
        if (cut)
            d.fovRig.Cut();
    }
}

void KeyframePlayer::Step(CameraDirector& d) {
    if (d.hold)
        return;
    // This request comes one Step after the last node ran out, and is repeated on each further
    // Step.
    if (!node) {
        d.SetSituation(kCameraFaceoff);
    } else if (nodeTimeLeft > 0) {
        nodeTimeLeft -= d.frameTime;
    } else {
        // Overshoot carries into the next node: at 0x444 a frame, a 2 s node ends at -1060, so the
        // following 0.1 s node (6553) starts with 5493. After a long frame the loop passes several
        // nodes, still applying each in turn.
        do {
            node = node->next;
            if (!node)
                break;
            Apply(d, *node, false);
            nodeTimeLeft += node->duration;
        } while (nodeTimeLeft <= 0);
    }
    if (d.ClockAtPeriodStart()) {
        if (scriptTimeLeft == 0) {
            EndOpeningWait();
            scriptTimeLeft = -1;
        } else if (scriptTimeLeft > 0) {
            scriptTimeLeft -= d.frameTime;
            // Stopping at exactly 0 marks the wait as due for the next Step, which then stores -1
            // so that it fires once; a negative value left here would skip it.
            if (scriptTimeLeft < 0)
                scriptTimeLeft = 0;
        }
    }
}
