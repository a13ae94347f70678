// The constants of the match simulation that differ between the two games, in one place. game3d plays
// with kGame3dProfile; game2d's build runs the same code with kGame2dProfile, whose speeds and limits are
// larger (mostly by 59/54) and whose nets are lower.
#pragma once

#include <cstdint>

struct MatchProfile {
    // Speeds, per tick, 16.16.
    int32_t actorFriction; // coasting actors on the ice
    int32_t puckFriction;  // the sliding puck's distance term
    int32_t ratingFactor;  // the rating formulas' speed factor (54 or 59)

    // Puck::Deflect
    int32_t deflectHalveLimit; // up to this speed a deflection halves it
    int32_t deflectCap;        // the speed after a deflection above it
    int32_t deflectLiftK;      // tumble lift (648 + 54 x r) / 100 in game3d
    int32_t deflectBoostLimit; // above this the lift is multiplied by five
    // Puck::Launch
    int32_t launchLiftK; // random 0-15 x k / 100 (16.16 k)
    int32_t launchLiftOffset;
    int32_t launchLiftLimit;
    int32_t launchLiftBase;
    // Puck::BounceOffBoards
    int32_t bounceTumbleSpeed;
    int32_t bounceTumbleLoss;
    // Puck::Physics and the net frame
    int32_t netTestHeight;     // whole units: the frame is tested below it (the net roof)
    int32_t passOverHeight;    // whole units: a puck crossing the mouth above it passes over the net
    int32_t carrierKnockSpeed; // a carrier moving faster than this into the frame loses the puck
    int32_t knockedLooseSpeed;
    int32_t reboundCapLimit; // a rebound from above this speed leaves at the cap
    int32_t reboundCap;
    int32_t innerNetCarryCap;
    // Puck::FreeMotion
    int32_t landingDampLimit; // vertical speed above which a landing damps it
    int32_t stopBounceSpeed;  // below: the puck stays down
    int32_t landingCap;       // above: capped and reported loud
    int32_t netRoofLanding;   // whole units: the roof height a falling puck lands on (+1)
    // Referee
    int32_t refereeSkateInSpeed;
    int32_t refereeSkateAwaySpeed;
    int32_t refereeBraking;
    int32_t refereeTurnStep;
    int32_t refereeSpeedCap;

    // Behaviours that differ.
    bool puckCallbackPerTick; // game3d repeats the puck's per-tick callback; game2d calls it once per frame
    bool bannerCodes2d;       // game2d numbers the scoreclock banner states differently
    bool arenaLights;         // game3d's light show at fights and home wins
    bool ticksFromMatchTimer; // game2d counts a frame's ticks from the 7 ms timer's calls, not the counter
};

constexpr int32_t Fx(double v) {
    return static_cast<int32_t>(v * 65536.0 + (v >= 0 ? 0.5 : -0.5));
}

inline constexpr MatchProfile kGame3dProfile{
    .actorFriction = 17141,
    .puckFriction = 17141,
    .ratingFactor = 54,
    .deflectHalveLimit = Fx(60.0),
    .deflectCap = Fx(17.0),
    .deflectLiftK = 54,
    .deflectBoostLimit = Fx(16.0),
    .launchLiftK = Fx(0.54),
    .launchLiftOffset = Fx(3.0),
    .launchLiftLimit = Fx(37.0),
    .launchLiftBase = Fx(31.0),
    .bounceTumbleSpeed = Fx(75.0),
    .bounceTumbleLoss = Fx(18.0),
    .netTestHeight = 550,
    .passOverHeight = 500,
    .carrierKnockSpeed = Fx(10.1),
    .knockedLooseSpeed = Fx(21.0),
    .reboundCapLimit = Fx(215.0),
    .reboundCap = Fx(91.0),
    .innerNetCarryCap = Fx(10.0),
    .landingDampLimit = Fx(3.0),
    .stopBounceSpeed = 106169,
    .landingCap = Fx(18.0),
    .netRoofLanding = 550,
    .refereeSkateInSpeed = Fx(10.0),
    .refereeSkateAwaySpeed = Fx(16.0),
    .refereeBraking = 185685,
    .refereeTurnStep = 39789,
    .refereeSpeedCap = Fx(16.0),
    .puckCallbackPerTick = true,
    .bannerCodes2d = false,
    .arenaLights = true,
    .ticksFromMatchTimer = false,
};

inline constexpr MatchProfile kGame2dProfile{
    .actorFriction = 18728,
    .puckFriction = 18728,
    .ratingFactor = 59,
    .deflectHalveLimit = Fx(66.0),
    .deflectCap = Fx(19.0),
    .deflectLiftK = 59,
    .deflectBoostLimit = Fx(17.0),
    .launchLiftK = Fx(0.59),
    .launchLiftOffset = Fx(4.0),
    .launchLiftLimit = Fx(41.0),
    .launchLiftBase = Fx(34.0),
    .bounceTumbleSpeed = Fx(82.0),
    .bounceTumbleLoss = Fx(20.0),
    .netTestHeight = 450,
    .passOverHeight = 400,
    .carrierKnockSpeed = Fx(11.03),
    .knockedLooseSpeed = Fx(23.0),
    .reboundCapLimit = Fx(236.0) - 1,
    .reboundCap = Fx(100.0),
    .innerNetCarryCap = Fx(11.0),
    .landingDampLimit = Fx(4.0),
    .stopBounceSpeed = 115999,
    .landingCap = Fx(20.0),
    .netRoofLanding = 450,
    .refereeSkateInSpeed = Fx(11.0),
    .refereeSkateAwaySpeed = Fx(17.0),
    .refereeBraking = 255590,
    .refereeTurnStep = 45641,
    .refereeSpeedCap = Fx(17.0),
    .puckCallbackPerTick = false,
    .bannerCodes2d = true,
    .arenaLights = false,
    .ticksFromMatchTimer = true,
};

// The profile the running simulation uses (game3d's unless a program chooses another).
const MatchProfile& Profile();
void SetMatchProfile(const MatchProfile* profile);
