// The constants of the match simulation that differ between the two games, in one place. game3d plays
// with kGame3dProfile; game2d's build runs the same code with kGame2dProfile, whose speeds and limits are
// larger (mostly by 59/54) and whose nets are lower.
#pragma once

#include <cstdint>

struct PlayerInfo;

// The speeds Skater::Skater derives from a player's ratings (16.16 per tick, turn rate raw).
struct SkaterSpeeds {
    int32_t topSpeed, cruiseSpeed, acceleration, turnRate, passSpeed;
    int32_t burstCapBase, burstCapBasePuck; // 0 for goalies
};
SkaterSpeeds Game3dSkaterSpeeds(const PlayerInfo& info, bool goalie);
SkaterSpeeds Game2dSkaterSpeeds(const PlayerInfo& info, bool goalie);

// The two games' motion sequences: game3d plays the motions of its 3D skater art, game2d the frames of
// its sprite animations (animation number << 8 | frame), which are shorter.
namespace SkaterAnims {
void BuildGame3d();
void BuildGame2d();
} // namespace SkaterAnims

struct MatchProfile {
    // Speeds, per tick, 16.16.
    int32_t actorFriction; // coasting actors on the ice
    int32_t puckFriction;  // the sliding puck's distance term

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
    int32_t carrierKnockSpeed; // a carrier faster than this into the frame loses the puck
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

    // Skater locomotion and contact
    int32_t reversalBrake;              // speed lost per tick while reversing
    int32_t strideRateLimit;            // target speed above the speed by more than this: the fast stride
    int32_t hardTurnSpeed;              // above: a hard turn becomes a hockey stop
    int32_t backwardStandSpeed;         // below: a slowing backward skater stands
    int32_t boardBounceCap;             // the speed of a skater turned back off the boards
    int32_t netSlideSpeed;              // the speed after sliding along the net frame
    int32_t puckKnockSpeed;             // a high puck faster than this may knock a skater down
    int32_t faceTeammateSpeed;          // at or above: no turning to a team-mate
    int32_t closingStep1, closingStep2; // closing speeds that make a hit harder
    int32_t throwSpeed;                 // a hit player faster than this is thrown
    int32_t throwLiftK;                 // the thrown player's lift (random + 55 or 70) x k / 100
    // Skater behaviours
    int32_t burstDecay;
    int32_t burstStep;
    int32_t returnBurst;     // added to the top speed of a player skating to its faceoff place
    int32_t returnBurstNear; // the burst once he trots, within 1200 of it: half the far one
    int32_t dropPassSpeed;
    int32_t leadPointFriction; // how much less the lead point's puck covers each step (two ticks)
    int32_t receiveHeadingSpeed;
    int32_t startCheckSlowSpeed;
    int32_t defendZoneSpeed; // a defender moving away faster than this turns to skate backwards
    int32_t pokeLooseSpeed;  // a loose puck faster than this is only deflected by a weak poke
    int32_t pokeLiftK;
    int32_t pokeKnockSpeed; // the speed of a puck poked off its carrier
    int32_t slapLineSpeed;  // a slap shooter slower than this at the line shoots harder
    int32_t rimSpeedFloor, rimSpeedBase, rimSpeedShortHanded; // whole units
    bool rimSpeedRoundsDown; // game2d takes the 128th by a shift (down), game3d by a division (towards zero)
    int32_t fightDownSpeed, fightDownLift;
    int32_t fightApproachDistance; // whole units
    int32_t fightApproachFacingOffset;
    int32_t fightSquareDistance; // whole units
    int32_t benchLineX;          // whole units: where a player reaching the bench is put
    int32_t overBoardsDistance;  // whole units beyond the boards while climbing over
    // Goalies
    int32_t goalieCatchSpeed;     // at or above, a puck from the side cannot be caught
    int32_t goalieCatchHalfSpeed; // from this speed the catch chance is 100 of 256, not 200
    int32_t goalieReboundEventSpeed;
    int32_t goalieLoosePuckSpeed;
    int32_t goalieChallengeSpeed;
    int32_t goalieTurnIgnoreSpeed, goalieStanceSpeed, goalieStrideSpeed;
    int32_t goalieCoverSlow;
    int32_t goaliePlayLooseSpeed;
    int32_t goalieDiveSlow;
    int32_t goalieReboundAdd;
    int32_t goalieTurnStep; // 10-bit angle per tick
    int32_t goalieSaveSpeed1, goalieSaveSpeed2, goalieSaveSpeed3;
    int32_t goalieIcingFrame;   // the frame of the iced-puck sequence at which the goalie holds the puck
    bool goalieHurriesPastHold; // game2d: a goalie at the hold when the icing is waved off plays on past it

    // Behaviours that differ.
    bool shotFacesWithOffset; // a shooter faces the net plus the handedness offset (game3d) or the net
    bool puckCallbackPerTick; // game3d repeats the puck's per-tick callback; game2d calls it once per frame
    bool bannerCodes2d;       // game2d numbers the scoreclock banner states differently
    bool arenaLights;         // game3d's light show at fights and home wins
    bool ticksFromMatchTimer; // game2d counts a frame's ticks from the 7 ms timer's calls, not the counter

    // The player's speeds from his ratings (game2d's use 59 where game3d's use 54, and other forms).
    SkaterSpeeds (*skaterSpeeds)(const PlayerInfo& info, bool goalie);
    // The motion sequences the actors play, and the frames the behaviours test in them.
    void (*buildSequences)();
    int32_t releaseFrameForehand; // the clear and the forehand shot
    int32_t releaseFrameBackhand; // the backhand shot
    int32_t releaseFrameSlap;     // the slap shot's release
    int32_t oneTimerContactFrame; // the swing's best frame to meet the puck
    int32_t faceoffDrawSpeed;     // the puck drawn back to a team-mate from a won faceoff

    bool puckAsCup;             // game3d's cup celebration hands the puck over, drawn as the cup
    bool scorerCelebrates;      // game3d's scorer celebrates on his own (state 12) with the camera on him
    bool leanPose;              // game3d leans its models into turns; sprites have no lean
    bool sharpTurnSequences;    // game3d has a gentle and a sharp turn to each side; game2d only one
    bool backStrideFromStill;   // game2d's backward skater at a standstill strides off even into a reversal
    bool spriteDirections;      // game2d shows a player in 64 directions and ignores one-step changes
    bool benchMirrors;          // game2d mirrors the sprite at the bench and over the boards by the side
    bool swingWindupTable;      // game3d times a one-timer's swing from its wind-up frame
    bool quickOneTimerByAngle;  // game2d picks one of five quick one-timers by the angle to the pass
    bool stickCheckQuarterTurn; // game2d's stick check turns the player a quarter at once, not a half at its
                                // end
    bool getUpTurnsRound;       // game2d turns a thrown player round while he gets up, not as he lands
    bool fightWinnerLeaves;     // game2d's winner of a fight leaves the fight as its opponent goes down
};

constexpr int32_t Fx(double v) {
    return static_cast<int32_t>(v * 65536.0 + (v >= 0 ? 0.5 : -0.5));
}

inline constexpr MatchProfile kGame3dProfile{
    .actorFriction = 17141,
    .puckFriction = 17141,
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
    .reversalBrake = 185685,
    .strideRateLimit = Fx(16.0),
    .hardTurnSpeed = Fx(8.0),
    .backwardStandSpeed = Fx(10.0),
    .boardBounceCap = Fx(8.0),
    .netSlideSpeed = Fx(8.0),
    .puckKnockSpeed = Fx(54.0),
    .faceTeammateSpeed = Fx(16.0),
    .closingStep1 = Fx(18.0),
    .closingStep2 = Fx(24.0),
    .throwSpeed = Fx(21.0),
    .throwLiftK = 54,
    .burstDecay = 0x8A3D,
    .burstStep = 0x8A3D7,
    .returnBurst = 0xC6B85,
    .returnBurstNear = 0x635C2,
    .dropPassSpeed = 0x9B851,
    .leadPointFriction = 68564,
    .receiveHeadingSpeed = Fx(54.0),
    .startCheckSlowSpeed = Fx(54.0),
    .defendZoneSpeed = Fx(10.0),
    .pokeLooseSpeed = Fx(64.0),
    .pokeLiftK = 54,
    .pokeKnockSpeed = Fx(21.0),
    .slapLineSpeed = Fx(27.0),
    .rimSpeedFloor = -59,
    .rimSpeedBase = 97,
    .rimSpeedShortHanded = 70,
    .rimSpeedRoundsDown = false,
    .fightDownSpeed = Fx(21.0),
    .fightDownLift = Fx(43.0),
    .fightApproachDistance = 400,
    .fightApproachFacingOffset = 90,
    .fightSquareDistance = 900,
    .benchLineX = -4904,
    .overBoardsDistance = 150,
    .goalieCatchSpeed = 0xACCCC,
    .goalieCatchHalfSpeed = Fx(135.0),
    .goalieReboundEventSpeed = Fx(91.0),
    .goalieLoosePuckSpeed = Fx(10.0),
    .goalieChallengeSpeed = Fx(54.0),
    .goalieTurnIgnoreSpeed = Fx(8.0),
    .goalieStanceSpeed = Fx(16.0),
    .goalieStrideSpeed = Fx(24.0),
    .goalieCoverSlow = 548512,
    .goaliePlayLooseSpeed = Fx(40.0),
    .goalieDiveSlow = 1097024,
    .goalieReboundAdd = Fx(10.0),
    .goalieTurnStep = 43,
    .goalieSaveSpeed1 = Fx(151.0),
    .goalieSaveSpeed2 = Fx(183.0),
    .goalieSaveSpeed3 = Fx(194.0),
    .goalieIcingFrame = 7,
    .goalieHurriesPastHold = false,
    .shotFacesWithOffset = true,
    .puckCallbackPerTick = true,
    .bannerCodes2d = false,
    .arenaLights = true,
    .ticksFromMatchTimer = false,
    .skaterSpeeds = Game3dSkaterSpeeds,
    .buildSequences = SkaterAnims::BuildGame3d,
    .releaseFrameForehand = 4,
    .releaseFrameBackhand = 5,
    .releaseFrameSlap = 6,
    .oneTimerContactFrame = 6,
    .faceoffDrawSpeed = 0x566666,
    .puckAsCup = true,
    .scorerCelebrates = true,
    .leanPose = true,
    .sharpTurnSequences = true,
    .backStrideFromStill = false,
    .spriteDirections = false,
    .benchMirrors = false,
    .swingWindupTable = true,
    .quickOneTimerByAngle = false,
    .stickCheckQuarterTurn = false,
    .getUpTurnsRound = false,
    .fightWinnerLeaves = false,
};

inline constexpr MatchProfile kGame2dProfile{
    .actorFriction = 18728,
    .puckFriction = 18728,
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
    .carrierKnockSpeed = Fx(177.0 / 16),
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
    .reversalBrake = 255590,
    .strideRateLimit = Fx(17.0),
    .hardTurnSpeed = Fx(9.0),
    .backwardStandSpeed = Fx(11.0),
    .boardBounceCap = Fx(9.0),
    .netSlideSpeed = Fx(9.0),
    .puckKnockSpeed = Fx(59.0),
    .faceTeammateSpeed = Fx(17.0),
    .closingStep1 = Fx(20.0),
    .closingStep2 = Fx(27.0),
    .throwSpeed = Fx(23.0),
    .throwLiftK = 59,
    .burstDecay = 0x970A,
    .burstStep = 0x970A3,
    .returnBurst = 0xD91EB,
    .returnBurstNear = 0x6C8F5,
    .dropPassSpeed = 0xA9EB8,
    .leadPointFriction = 74912,
    .receiveHeadingSpeed = Fx(59.0),
    .startCheckSlowSpeed = Fx(59.0),
    .defendZoneSpeed = Fx(11.0),
    .pokeLooseSpeed = Fx(70.0),
    .pokeLiftK = 59,
    .pokeKnockSpeed = Fx(23.0),
    .slapLineSpeed = Fx(29.0),
    .rimSpeedFloor = -64,
    .rimSpeedBase = 106,
    .rimSpeedShortHanded = 76,
    .rimSpeedRoundsDown = true,
    .fightDownSpeed = Fx(23.0),
    .fightDownLift = Fx(47.0),
    .fightApproachDistance = 300,
    .fightApproachFacingOffset = 16,
    .fightSquareDistance = 700,
    .benchLineX = -5304,
    .overBoardsDistance = 400,
    .goalieCatchSpeed = 0xBCCCC,
    .goalieCatchHalfSpeed = Fx(147.0),
    .goalieReboundEventSpeed = Fx(100.0),
    .goalieLoosePuckSpeed = Fx(11.0),
    .goalieChallengeSpeed = Fx(59.0),
    .goalieTurnIgnoreSpeed = Fx(9.0),
    .goalieStanceSpeed = Fx(17.0),
    .goalieStrideSpeed = Fx(26.0),
    .goalieCoverSlow = 599296,
    .goaliePlayLooseSpeed = Fx(44.0),
    .goalieDiveSlow = 1198592,
    .goalieReboundAdd = Fx(11.0),
    .goalieTurnStep = 47,
    .goalieSaveSpeed1 = Fx(165.0),
    .goalieSaveSpeed2 = Fx(200.0),
    .goalieSaveSpeed3 = Fx(212.0),
    .goalieIcingFrame = 2,
    .goalieHurriesPastHold = true,
    .shotFacesWithOffset = false,
    .puckCallbackPerTick = false,
    .bannerCodes2d = true,
    .arenaLights = false,
    .ticksFromMatchTimer = true,
    .skaterSpeeds = Game2dSkaterSpeeds,
    .buildSequences = SkaterAnims::BuildGame2d,
    .releaseFrameForehand = 2,
    .releaseFrameBackhand = 2,
    .releaseFrameSlap = 3,
    .oneTimerContactFrame = 3,
    .faceoffDrawSpeed = 0x5E6666,
    .puckAsCup = false,
    .scorerCelebrates = false,
    .leanPose = false,
    .sharpTurnSequences = false,
    .backStrideFromStill = true,
    .spriteDirections = true,
    .benchMirrors = true,
    .swingWindupTable = false,
    .quickOneTimerByAngle = true,
    .stickCheckQuarterTurn = true,
    .getUpTurnsRound = true,
    .fightWinnerLeaves = true,
};

// The profile the running simulation uses (game3d's unless a program chooses another).
const MatchProfile& Profile();
void SetMatchProfile(const MatchProfile* profile);
