// The cameras of the 3D match view and the smoothing that carries the view.
//
// A camera never places the view itself. For the situation the director chose it writes goals and rates
// into three rigs (the eye, the target looked at and the field of view), and the rigs glide towards those
// goals by one cubic (Hermite) step per simulation tick. Cuts, new focus objects and sudden puck moves thus
// become glides, and a goal that moves while a channel is under way keeps the channel's speed.
//
// All values are 16.16 fixed point: positions in rink units (x across, y along, z up), angles as 16-bit
// fractions of a turn, rates as the fraction of the curve that one tick covers.
#pragma once

#include <cstdint>

class CameraDirector;
struct CameraPreset;

// 16.16 product, truncated like the shift of a 64-bit product.
inline int32_t FixMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

constexpr int32_t Fix(int32_t whole) {
    return static_cast<int32_t>(static_cast<uint32_t>(whole) << 16);
}

// One smoothed channel.
struct SmoothValue {
    enum Mode : int32_t { kAngle = 0, kLarge = 1, kPlain = 2 };
    // The hold rate: while the director holds, every channel moves at this rate whatever its own.
    static constexpr int32_t kHoldRate = 0x0CCC;

    int32_t goal = 0;
    int32_t endTangent = 0; // the speed wished for on arrival; cameras always aim with 0
    int32_t value = 0;
    int32_t velocity = 0; // per tick; a large value's velocity is kept in 1/32 units
    int32_t rate = 0;
    int32_t mode = kLarge;
    uint8_t cutOnce = 0;

    void SetModeLarge() { mode = kLarge; }
    void SetModeAngle() { mode = kAngle; }
    void SetModePlain() { mode = kPlain; }
    // Aims the channel: a goal with end tangent 0.
    void Aim(int32_t to) {
        goal = to;
        endTangent = 0;
    }
    // `ticks` Hermite steps towards the goal (none when 0), or the pending cut.
    void Step(int32_t ticks, bool hold);
    // Comes to rest where it is.
    void Stop();
};

// The eye: Cartesian (x, y, z) or an orbit (elevation, azimuth, distance) around the centre (x, y, z).
struct EyeRig {
    EyeRig();

    void Cut();
    // From an orbit to the Cartesian eye it gives, at rest.
    void ToCartesian();
    // From the Cartesian eye to an orbit of zero around `lastEye` (the view's eye), at rest.
    void ToPolar(const int32_t lastEye[3]);
    void Step(int32_t ticks, bool hold, int32_t out[3]);

    // Goals and rates of the three position channels (the centre in polar mode).
    void AimAt(int32_t gx, int32_t gy, int32_t gz);
    void SetRates(int32_t r);
    void SetRates(int32_t rxy, int32_t rz);
    void SetOrbitRates(int32_t r) {
        elevation.rate = r;
        azimuth.rate = r;
        distance.rate = r;
    }

    int32_t polar = 0;
    SmoothValue x, y, z;
    SmoothValue elevation, azimuth, distance;
};

struct TargetRig {
    TargetRig() = default;
    void Cut();
    void Step(int32_t ticks, bool hold, int32_t out[3]);
    void AimAt(int32_t gx, int32_t gy, int32_t gz);
    void SetRates(int32_t r);

    SmoothValue x, y, z;
};

struct FovRig {
    FovRig() { fov.SetModePlain(); }
    void Cut() { fov.cutOnce = 1; }
    void Step(int32_t ticks, bool hold, int32_t* out);

    SmoothValue fov;
};

// The orbit (elevation, azimuth, distance) around (cx, cy, cz) as a point.
void PolarToCartesian(int32_t elevation, int32_t azimuth, int32_t distance, int32_t cx, int32_t cy,
                      int32_t cz, int32_t* x, int32_t* y, int32_t* z);
// The orbit values of an offset; the inverse of PolarToCartesian around the origin.
void CartesianToPolar(int32_t dx, int32_t dy, int32_t dz, int32_t* elevation, int32_t* azimuth,
                      int32_t* length);
void SetVector3(int32_t a, int32_t b, int32_t c, int32_t out[3]);

// Camera situations: what the director chose for this frame.
enum CameraSituationCode : int32_t {
    kSituationFollowPlay = 5,
    kSituationFaceoffReady = 6,
    kSituationLeavingIce = 7,
    kSituationAfterGoal = 8,
    kSituationPenaltyBox = 9,
    kSituationIdle = 10,
    kSituationFaceoffSetup = 14,
    kSituationOverview = 15,
    kSituationPeriodStart = 16,
    kSituationCelebration = 18,
    kSituationFight = 19,
    kSituationPaused = 21,
};

// A camera: one enter and one update handler per situation, in this slot order. Situations without a slot
// have no handler, and the camera does nothing for them. Every handler gets the director whose rigs it aims.
class Camera {
public:
    Camera();
    virtual ~Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    virtual void EnterAfterGoal(CameraDirector&) {}
    virtual void EnterIdle(CameraDirector&) {}
    virtual void EnterPenaltyBox(CameraDirector&) {}
    virtual void EnterFaceoffReady(CameraDirector&) {}
    virtual void EnterFollowPlay(CameraDirector&) {}
    virtual void EnterLeavingIce(CameraDirector&) {}
    virtual void EnterFaceoffSetup(CameraDirector&) {}
    virtual void EnterOverview(CameraDirector&) {}
    virtual void EnterPeriodStart(CameraDirector&) {}
    virtual void EnterCelebration(CameraDirector&) {}
    virtual void EnterFight(CameraDirector&) {}
    virtual void EnterPaused(CameraDirector&) {}
    virtual void EnterSpare12(CameraDirector&) {}
    virtual void EnterSpare13(CameraDirector&) {}
    virtual void UpdateAfterGoal(CameraDirector&) {}
    virtual void UpdateIdle(CameraDirector&) {}
    virtual void UpdatePenaltyBox(CameraDirector&) {}
    virtual void UpdateFaceoffReady(CameraDirector&) {}
    virtual void UpdateFollowPlay(CameraDirector&) {}
    virtual void UpdateLeavingIce(CameraDirector&) {}
    virtual void UpdateFaceoffSetup(CameraDirector&) {}
    virtual void UpdateOverview(CameraDirector&) {}
    virtual void UpdatePeriodStart(CameraDirector&) {}
    virtual void UpdateCelebration(CameraDirector&) {}
    virtual void UpdateFight(CameraDirector&) {}
    virtual void UpdatePaused(CameraDirector&) {}
    virtual void UpdateSpare26(CameraDirector&) {}
    virtual void UpdateSpare27(CameraDirector&) {}
    virtual const char* Name() const = 0;

    // Puts the camera at the front of the registry.
    static void Register(Camera* camera);
    // Keeps the preset; when `changed`, enters the situation first; then its update handler.
    void Update(CameraDirector& director, CameraPreset* preset, int32_t situation, int32_t changed);
    void Enter(CameraDirector& director, int32_t situation);

    Camera* next = nullptr;
    CameraPreset* preset = nullptr;
};

// The registry: every camera built, newest first. The director clears it when it goes.
extern Camera* g_CameraRegistryHead;
