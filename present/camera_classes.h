// The seven cameras of the match view. Five follow the play for the presets the player chooses; RFIX orbits
// a point for the instant replay; GENERIC films every special situation (after a goal, the penalty box, a
// faceoff set-up, the overview, the period-start fly-in, a celebration, a fight, the pause) for all presets.
// The director asks a preset camera only for following the play, a ready faceoff and a player leaving the
// ice.
#pragma once

#include "present/camera.h"

// What the five preset cameras share: each follows the play, a ready faceoff and a player leaving the ice in
// its own way, and films a faceoff being set up as it follows the play.
class PresetCamera : public Camera {
public:
    void EnterFollowPlay(CameraDirector& d) override = 0;
    void UpdateFollowPlay(CameraDirector& d) override = 0;
    void EnterFaceoffReady(CameraDirector& d) override = 0;
    void UpdateFaceoffReady(CameraDirector& d) override = 0;
    void EnterLeavingIce(CameraDirector& d) override = 0;
    void UpdateLeavingIce(CameraDirector& d) override = 0;
    void EnterFaceoffSetup(CameraDirector& d) final { EnterFollowPlay(d); }
    void UpdateFaceoffSetup(CameraDirector& d) final { UpdateFollowPlay(d); }
};

class RelToPoiCamera final : public PresetCamera {
public:
    void EnterFollowPlay(CameraDirector& d) override;
    void UpdateFollowPlay(CameraDirector& d) override;
    void EnterFaceoffReady(CameraDirector& d) override;
    void UpdateFaceoffReady(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override;
    const char* Name() const override { return "REL_TO_POI"; }
};

class SideScrollCamera final : public PresetCamera {
public:
    void EnterFollowPlay(CameraDirector& d) override;
    void UpdateFollowPlay(CameraDirector& d) override;
    void EnterFaceoffReady(CameraDirector& d) override;
    void UpdateFaceoffReady(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override;
    const char* Name() const override { return "SIDE_SCROLL"; }
};

class FromPointCamera final : public PresetCamera {
public:
    void EnterFollowPlay(CameraDirector& d) override;
    void UpdateFollowPlay(CameraDirector& d) override;
    void EnterFaceoffReady(CameraDirector& d) override;
    void UpdateFaceoffReady(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override;
    const char* Name() const override { return "FROM_POINT"; }
};

class ZaxxonCamera final : public PresetCamera {
public:
    void EnterFollowPlay(CameraDirector& d) override;
    void UpdateFollowPlay(CameraDirector& d) override;
    void EnterFaceoffReady(CameraDirector& d) override;
    void UpdateFaceoffReady(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override;
    const char* Name() const override { return "ZAXXON"; }
};

class TacticalCamera final : public PresetCamera {
public:
    void EnterFollowPlay(CameraDirector& d) override;
    void UpdateFollowPlay(CameraDirector& d) override;
    void EnterFaceoffReady(CameraDirector& d) override;
    void UpdateFaceoffReady(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override;
    const char* Name() const override { return "TACTICAL"; }
};

// The replay's orbit around the focus, steered through the current preset's elevation, azimuth and distance.
class RFixCamera final : public Camera {
public:
    void EnterAfterGoal(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterIdle(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterPenaltyBox(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterFaceoffReady(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterFollowPlay(CameraDirector& d) override;
    void EnterLeavingIce(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterFaceoffSetup(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterOverview(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterPeriodStart(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterCelebration(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterFight(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterPaused(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterSpare12(CameraDirector& d) override { EnterFollowPlay(d); }
    void EnterSpare13(CameraDirector& d) override { EnterFollowPlay(d); }
    void UpdateAfterGoal(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateIdle(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdatePenaltyBox(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateFaceoffReady(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateFollowPlay(CameraDirector& d) override;
    void UpdateLeavingIce(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateFaceoffSetup(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateOverview(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdatePeriodStart(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateCelebration(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateFight(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdatePaused(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateSpare26(CameraDirector& d) override { UpdateFollowPlay(d); }
    void UpdateSpare27(CameraDirector& d) override { UpdateFollowPlay(d); }
    const char* Name() const override { return "RFIX"; }
};

class GenericCamera final : public Camera {
public:
    void EnterAfterGoal(CameraDirector& d) override;
    void UpdateAfterGoal(CameraDirector& d) override;
    void EnterPenaltyBox(CameraDirector& d) override;
    void UpdatePenaltyBox(CameraDirector& d) override;
    void EnterFaceoffSetup(CameraDirector& d) override;
    void UpdateFaceoffSetup(CameraDirector& d) override;
    void EnterOverview(CameraDirector& d) override;
    void UpdateOverview(CameraDirector& d) override;
    void EnterPaused(CameraDirector& d) override;
    void UpdatePaused(CameraDirector& d) override;
    void EnterPeriodStart(CameraDirector& d) override;
    void UpdatePeriodStart(CameraDirector& d) override;
    void EnterCelebration(CameraDirector& d) override;
    void UpdateCelebration(CameraDirector& d) override;
    void EnterFight(CameraDirector& d) override;
    void UpdateFight(CameraDirector& d) override;
    const char* Name() const override { return "GENERIC"; }

    // The after-goal shot: 0, 1 or 2, gliding from its start to A in `timeLeft` seconds.
    int32_t shot = 0;
    int32_t eyeA[3] = {}, eyeStep[3] = {};
    uint8_t followFocus = 0;
    int32_t targetA[3] = {}, targetStep[3] = {};
    int32_t timeLeft = 0;
    // The penalty-box shot's end of the rink, chosen when it begins.
    int32_t boxEyeY = 0;
    // The way the celebration and fight shots orbit: +1 or -1.
    int32_t orbitDirection = 1;

private:
    void EnterOrbit(CameraDirector& d, int32_t angleRate);
    void UpdateOrbit(CameraDirector& d);
};

// The point (x, y) kept inside the closed polygon of `count` points (the last repeats the first), all 16.16;
// the answer is in whole units shifted back to 16.16.
void ClampToPolygon(int count, const int32_t (*points)[2], int32_t x, int32_t y, int32_t* outX,
                    int32_t* outY);
