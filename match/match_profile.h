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
};

constexpr int32_t Fx(double v) {
    return static_cast<int32_t>(v * 65536.0 + (v >= 0 ? 0.5 : -0.5));
}

inline constexpr MatchProfile kGame3dProfile{
    17141,    17141,     54,       Fx(60.0), Fx(17.0), 54,     Fx(16.0), Fx(0.54),
    Fx(3.0),  Fx(37.0),  Fx(31.0), Fx(75.0), Fx(18.0), 550,    500,      Fx(10.1),
    Fx(21.0), Fx(215.0), Fx(91.0), Fx(10.0), Fx(3.0),  106169, Fx(18.0), 550,
    Fx(10.0), Fx(16.0),  185685,   39789,    Fx(16.0), true,   false,    true,
};

inline constexpr MatchProfile kGame2dProfile{
    18728,    18728,         59,        Fx(66.0), Fx(19.0), 59,     Fx(17.0), Fx(0.59),
    Fx(4.0),  Fx(41.0),      Fx(34.0),  Fx(82.0), Fx(20.0), 450,    400,      Fx(11.03),
    Fx(23.0), Fx(236.0) - 1, Fx(100.0), Fx(11.0), Fx(4.0),  115999, Fx(20.0), 450,
    Fx(11.0), Fx(17.0),      255590,    45641,    Fx(17.0), false,  true,     false,
};

// The profile the running simulation uses (game3d's unless a program chooses another).
const MatchProfile& Profile();
void SetMatchProfile(const MatchProfile* profile);
