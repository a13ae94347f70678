// The on-ice player actor: every skater and goalie of both teams, told apart by the role byte (5 is the
// goalie). It carries the player's ratings turned into speeds, its place in the team, its human controller,
// its play-script state, and two callbacks: the locomotion that moves it every tick and the AI handler
// that decides what it does.
//
// The AI is a two-stage dispatch: SelectHandler maps the highest set bit of the flags word to a behaviour;
// when no flag decides, ChooseAction runs the play scripts and turns the chosen action into a behaviour.
// The behaviours only set intentions (a desired heading, a target speed, a facing target, a target point);
// the locomotion turns them into motion.
#pragma once

#include <cstdint>

#include "match/actor.h"

class Team;
class Skater;
struct RosterEntry;
struct ControllerReading;

// Flags word bits (higher bits win in SelectHandler).
constexpr uint32_t kSkaterNormal = 0x1;
constexpr uint32_t kSkaterRush = 0x2;
constexpr uint32_t kSkaterChase = 0x4;
constexpr uint32_t kSkaterTagUp = 0x8;
constexpr uint32_t kSkaterOffsideMark = 0x10;
constexpr uint32_t kSkaterMarking = 0x20;
constexpr uint32_t kSkaterHuman = 0x40;
constexpr uint32_t kSkaterToBench = 0x80;
constexpr uint32_t kSkaterFighting = 0x100;
constexpr uint32_t kSkaterOneTimer = 0x200;
constexpr uint32_t kSkaterPokeCheck = 0x400;
constexpr uint32_t kSkaterStickCheck = 0x800;
constexpr uint32_t kSkaterFollowThrough = 0x1000;
constexpr uint32_t kSkaterBreakaway = 0x2000;
constexpr uint32_t kSkaterCelebrating = 0x4000;
constexpr uint32_t kSkaterPlayIcedPuck = 0x8000; // goalie: icing or goal-against routine
constexpr uint32_t kSkaterAfterGoal = 0x10000;   // skater: after a goal against; goalie: loose puck
constexpr uint32_t kSkaterWarmup = 0x20000;
constexpr uint32_t kSkaterGoalieCover = 0x40000;
constexpr uint32_t kSkaterCheckingRun = 0x80000; // goalie: holding the post
constexpr uint32_t kSkaterFaceoff = 0x100000;
constexpr uint32_t kSkaterShooting = 0x200000; // goalie: charging
constexpr uint32_t kSkaterDiveSave = 0x400000;
constexpr uint32_t kSkaterToFaceoff = 0x1000000;
constexpr uint32_t kSkaterFalling = 0x2000000;
constexpr uint32_t kSkaterInjured = 0x4000000;
constexpr uint32_t kSkaterOverBoards = 0x8000000;
constexpr uint32_t kSkaterAtBench = 0x10000000;
// Clearing the action bits keeps the flags under this mask (whenever a skater is knocked down).
constexpr uint32_t kKeepWhenKnockedDown = 0xFFC7E1C1;
// The goalie's action bits a check clears.
constexpr uint32_t kGoalieActionBits =
    0x400 | 0x1000 | 0x8000 | 0x10000 | 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000;

constexpr int kRoleGoalie = 5;
constexpr int kRoleExtraAttacker = 6;

// Rush kinds.
constexpr int kRushBreakaway = 45;
constexpr int kRushOneOnOne = 46;
constexpr int kRushCarrier = 47;
constexpr int kRushSupport = 48;
constexpr int kRushLoneDefender = 49;

// Play-script action codes.
enum ScriptAction : uint8_t {
    kActionSkate = 0,
    kActionShoot = 1,
    kActionPass = 2,
    kActionDefend = 3,
    kActionDump = 4,
    kActionForwardPass = 5,
    kActionHold = 6,
    kActionDefendZone = 7,
    kActionClear = 10,
    kActionCoachShot = 11,
    kActionWait = 12,
    kActionScriptedPass = 14,
};

// Shot kinds.
enum ShotKind : int32_t {
    kShotSlap = 3,
    kShotDump = 4,
    kShotOneTimerForehand = 17,
    kShotOneTimerBackhand = 18,
    kShotOneTimerReceive = 19,
    kShotSlapPass = 20,
    kShotOneTimerSwing = 21,
    kShotWristForehand = 22,
    kShotWristBackhand = 23,
    kShotClear = 24,
    kShotRimBackhand = 25,
    kShotRimForehand = 26,
};

// Pass kinds.
enum PassKind : int {
    kPassByLane = 0,
    kPassLifted = 1,
    kPassFlat = 2,
    kPassFromFall = 3, // flat, without the pass animation
};

// Check kinds (the checker's substate; they double as the penalty infraction).
enum CheckKind : int32_t {
    kCheckShoulder = 0,
    kCheckBody = 1,
    kCheckHeadOn = 2,
    kCheckFromBehind = 3,
    kCheckStick = 4,
    kCheckPlain = 5,
    kCheckSlowAngled = 6,
};
constexpr int kInfractionHolding = 7;
constexpr int kInfractionGoalie = 8;

// Substates of the behaviours that keep one.
constexpr int32_t kSubstateHook = 30;
constexpr int32_t kSubstateBlock = 31;
constexpr int32_t kSubstateMarking = 9;
constexpr int32_t kSubstateGoalieIcing = 27;
constexpr int32_t kSubstateGoalieAfterGoal = 28;
constexpr int32_t kSubstateGoalieCrease = 29;
constexpr int32_t kSubstateGoalieCharge = 50;

// Fight substates.
enum FightSubstate : int32_t {
    kFightToSpot = 33,
    kFightSquaring = 34,
    kFightExchanging = 35,
    kFightPunching = 36,
    kFightBlocking = 37,
    kFightCircleStart = 38,
    kFightCircling = 39,
    kFightResting = 40,
    kFightReadyToPair = 41,
    kFightHit = 42,
    kFightRecovering = 43,
    kFightDown = 44,
};

using SkaterHandler = int (*)(Skater*);
using SkaterLocomotion = void (*)(Skater*, int ticks);

// One option of a play-script choice.
struct ScriptOption {
    uint8_t code = 0;
    uint8_t weight = 0;
    uint8_t baseWeight = 0;
    ScriptOption* next = nullptr;
};

constexpr int32_t kNoScriptPosition = -1;
constexpr int16_t kNoSlot = -1;

// A scorer of pass lanes (Skater::ChoosePass): the lead point's angle and distance (16.16) and the onside
// range of the receivers.
using PassScorer = int32_t (Skater::*)(int32_t angle, int32_t distance, int32_t low, int32_t high);

class Skater : public Actor {
public:
    Skater(RosterEntry* entry, int side, Team* team, int slot, int role, bool fromPlusXBench);
    ~Skater() override;
    Skater(const Skater&) = delete;
    Skater& operator=(const Skater&) = delete;

    // Virtual slots 1-3.
    void UpdateScene() override;
    int Role() const override { return role; }
    void BounceOffBoards() override;

    void UpdateHandedness();
    // The sprite faces the other way at the bench and while climbing over the boards (game2d only).
    void MirrorAtBench(bool mirrored);
    void UpdateSpeeds();
    void SetSlot(int newSlot);
    void SetController(uint8_t number);
    void DropControl();
    void MarkNearPuck();
    void ClearContacts() { contactCount = 0; }
    void StickPoint(int32_t* outX, int32_t* outY) const;
    void FaceTeammate();
    void UpdateSceneKind();
    // Off to the bench: a celebration, a faceoff place, a warm-up, a goalie's routine after a goal or an
    // icing or his cover of a frozen puck would outrank the way there and keep the player on the ice, so
    // they end here.
    void SendToBench();
    void AddIceTime();
    int FaceoffScore() const;
    int DetectRush();
    bool CheckRush();
    int SelectHandler();
    int CheckHumanControl();
    int ChooseAction();

    int Side() const { return side; }
    bool IsGoalie() const { return role == kRoleGoalie; }
    bool CarriesPuck() const;
    // Rating n (63-82) of the player's record.
    int Rating(int n) const;
    uint16_t Fatigue() const;
    bool Handed() const;   // the handedness flag
    bool IsHitter() const; // the hitter flag
    // The thrust of a frame of `ticks`, as the locomotion adds it to the speed and heading.
    int32_t FrameThrust(int ticks) const;
    // The attacked goal mouth's y (+8600 for a team attacking +y), in whole units.
    int32_t AttackedNetY() const;
    int32_t OwnNetY() const { return -AttackedNetY(); }
    bool AttacksPlusY() const;
    // This frame's inputs of the human controller; false without one.
    bool ReadController(ControllerReading* out) const;
    // Whether the human controller's option byte lets it switch to the goalie.
    bool MaySwitchToGoalie() const;

    // Locomotion and steering (skater_locomotion.cpp).
    static void SkateLocomotion(Skater* s, int ticks);
    static void FightLocomotion(Skater* s, int ticks);
    void Turn(int ticks);
    int32_t SteerToTarget();
    // Whether, against the boards, a turn of `turn` from the heading leads farther from the ice than the
    // same turn the other way.
    bool TurnsIntoBoards(int32_t turn) const;
    bool SteerAroundNet();
    void CollideWithNet();
    void SteerAroundGoalie(int32_t speed);
    void PickDeke();
    void HoldBlueLine();
    uint16_t BackwardFacing();
    void StartTurnaround(int32_t towardHeading);
    bool InTurnaround() const;
    bool AtTarget() const;
    bool AtScriptTarget() const;
    bool NearTarget() const;
    void ChooseSkatingAnim();
    void DecayBurst();
    static void PoseStep(int32_t* pose, int32_t* poseSpeed, int32_t target, int32_t targetSpeed,
                         int32_t rate);
    static void FrameFromPose(ActorAnim* anim);
    static void StrideRate(ActorAnim* anim);
    static int SkateToTarget(Skater* s);
    static int HoldPosition(Skater* s);

    // Human control (human_control.cpp).
    static int UserControl(Skater* s);
    static int UserControlWithPuck(Skater* s);
    static int UserSkate(Skater* s);
    static int GoalieUserControl(Skater* s);

    // Shots, one-timers, stick checks, falls and injuries (shots.cpp).
    bool WantsToShoot();
    void StartSlapShot();
    void StartShot();
    int32_t FindDumpAngle() const;
    void TurnForShot();
    bool FindSlapPass(int sideBits);
    void ReleaseShot();
    void SetUpOneTimer(bool scripted);
    void TryCheck();
    void PokeCheckHit(bool byGoalie);
    bool TryHook();
    bool HoldOpponent();
    bool LookForHit();
    void Burst();
    bool TryTakeLoosePuck();
    void KnockDown(const MotionSequence* fall);
    static int StartShotOrDump(Skater* s);
    static int StartDump(Skater* s);
    static int StartClear(Skater* s);
    static int ShootHandler(Skater* s);
    static int OneTimer(Skater* s);
    static int PokeCheck(Skater* s);
    static int StickCheck(Skater* s);
    static int Fall(Skater* s);
    static int LieInjured(Skater* s);
    // Animation callbacks.
    static void ShotFrame(ActorAnim* anim);
    static void OneTimerSwing(ActorAnim* anim);
    static void PokeFrame(ActorAnim* anim);
    static void StickCheckEnd(ActorAnim* anim);
    static void HookFrame(ActorAnim* anim);
    static void FallFrame(ActorAnim* anim);
    static void DownFrame(ActorAnim* anim);
    static void GetUpFrame(ActorAnim* anim);
    static void StaggerFrame(ActorAnim* anim);

    // Passes, defence, positioning and stoppage behaviours (passes.cpp, positioning.cpp).
    int Pass(int kind);
    bool PassTo(Skater* receiver, int kind);
    bool ChoosePass(PassScorer scorer);
    bool ScriptedPass();
    bool PassLaneOpen(int32_t angle, int32_t distance, int32_t low, int32_t high, int32_t cone);
    int32_t ScorePassLane(int32_t angle, int32_t distance, int32_t low, int32_t high);
    int32_t ScoreForwardPass(int32_t angle, int32_t distance, int32_t low, int32_t high);
    // The lead point of a pass at this speed to a receiver: false when the puck cannot reach it.
    bool PassLeadPoint(Skater* receiver, int32_t speed, int32_t* angle, int32_t* distance);
    int32_t ReceiveHeading() const;
    void Shoot(int32_t power);
    void ShootAtTarget(uint8_t pad, int32_t power);
    int Pressure();
    bool ContinueChase();
    void EndChase();
    bool TryIntercept();
    void FollowMarkedOpponent();
    bool CheckOffsidePosition();
    void HoldFaceoffPlace();
    void ResetForStoppage();
    void StartPassAnim();
    static int AwaitPass(Skater* s);
    static int FollowThrough(Skater* s);
    static int Defend(Skater* s);
    static int DefendZone(Skater* s);
    static int WaitForPlay(Skater* s);
    static int MarkOpponent(Skater* s);
    static int Breakaway(Skater* s);
    static int TagUp(Skater* s);
    static int SkateDrill(Skater* s);
    static int FaceoffTake(Skater* s);
    static int FaceoffWait(Skater* s);
    static int SkateToBench(Skater* s);
    static int DumpBeforeChange(Skater* s);
    static int AtBench(Skater* s);
    static int EnterFromBench(Skater* s);
    static int ReturnToPlay(Skater* s);
    static int WarmupSkate(Skater* s);
    static int CelebrateGoal(Skater* s);
    static int AfterGoalAgainst(Skater* s);
    static void PassFrame(ActorAnim* anim);
    static void SwipeFrame(ActorAnim* anim);
    static void BenchFrame(ActorAnim* anim);
    static void ClimbFrame(ActorAnim* anim);
    static void CelebrationFrame(ActorAnim* anim);

    // Goalies (goalie.cpp).
    static void GoalieLocomotion(Skater* s, int ticks);
    void GoalieMove(bool animate);
    void GoalieStanceAnim();
    void GoalieChoosePosition();
    void GoalieChooseFacing(int32_t puckOut, int32_t puckAngle, int32_t puckDistance);
    void GoalieSetStance(int32_t depth, int32_t puckX, int32_t puckOut);
    bool GoalieChallenge(int32_t puckX, int32_t puckY);
    void GoalieStartCharge();
    bool GoalieSave(int saveSide);
    void GoalieDive(int saveSide);
    bool GoalieTryCatch();
    void GoalieCatchPuck();
    bool GoalieOutletPass();
    void GoalieFreezeCheck();
    void GoalieStartCover();
    void GoalieReadDumpIn();
    static int GoaliePlay(Skater* s);
    static int GoalieDiveSave(Skater* s);
    static int GoalieCharge(Skater* s);
    static int GoalieHoldPost(Skater* s);
    static int GoalieCover(Skater* s);
    static int GoaliePlayLoosePuck(Skater* s);
    static int GoalieStoppage(Skater* s);
    static int GoaliePokeCheck(Skater* s);
    static void GoalieCoverFrame(ActorAnim* anim);
    static void GoalieDiveFrame(ActorAnim* anim);
    static void GoalieChargeFrame(ActorAnim* anim);
    static void GoalieStoppageFrame(ActorAnim* anim);
    static void GoaliePassFrame(ActorAnim* anim);

    // Body contact, checks and puck battles (body_contact.cpp).
    int ResolveContacts();
    bool WinsPuckBattle();
    void TakePuck();
    // One contact with another player, in its phases: pushed apart, the momentum shared, and when this
    // player is checking, the hit's strength, its effect on the other player and the checker's own balance.
    int CollideWith(Skater* other);
    void PushApart(Skater* other, int32_t angle, int32_t distance);
    int32_t ShareMomentum(Skater* other, int32_t angle, int32_t delta, int32_t absDelta);
    int HitStrength(const Skater* other, int32_t angle, int32_t momentum, int32_t absDelta, int sideIndex);
    // A skater hit: falls, is called and reported, perhaps thrown; the answer is his fall time.
    int32_t HitSkater(Skater* other, int strength, int sideIndex, int32_t facingAngle, int32_t angle,
                      int32_t distance, int32_t delta);
    int CallAndReportHit(Skater* other, int strength, int32_t angle, int32_t fallTime, bool stickHit);
    bool ThrowDown(Skater* other, int strength, int sideIndex);
    void MaybeInjure(Skater* other, int strength);
    void StumbleAfterCheck(const Skater* other);
    void CheckGoalie(int strength, int sideIndex, Skater* goalie, int32_t angle);
    void ApplyImpulse();
    void StartCheck(Skater* target);
    void RaiseTemper(int amount, const Skater* other);
    bool TryStartFight(Skater* other);
    static int CheckingRun(Skater* s);
    static void CheckFrame(ActorAnim* anim);

    // Fights (fights.cpp).
    void FightApproach();
    void FightFaceOpponent();
    void FightExchange();
    void FightKnockedDown();
    void SetFightOffset(int32_t distance, int32_t angle);
    void FightCircle();
    void SeekFightPartner();
    static int FightBehaviour(Skater* s);
    static void GloveDropFrame(ActorAnim* anim);
    static void SquaringFrame(ActorAnim* anim);
    static void FightHitFrame(ActorAnim* anim);
    static void FightEndFrame(ActorAnim* anim);

    // Fields.
    int32_t visible = 1;
    Skater* fightOpponent = nullptr;
    int16_t fightIndex = 0;                               // the fight record of a fighter
    int32_t targetX = 32000, targetY = 32000;             // 16.16
    int32_t scriptTargetX = 32000, scriptTargetY = 32000; // 16.16
    int32_t faceoffX = 0, faceoffY = 0;                   // 16.16
    int32_t homeX = 0, homeY = 0;                         // 16.16: where an idle player returns
    int16_t dekeHeading = 0, dekeCount = 0;
    int16_t holdTimer = 0;
    int32_t scriptBranch = kNoScriptPosition;
    int32_t resumePoint = kNoScriptPosition;
    uint8_t action = kActionSkate;
    int16_t pushAngle = 0;
    int32_t pushStrength = 0;
    ScriptOption options[15];
    ScriptOption* optionHead = nullptr;
    int32_t iceTimeStamp = 0;
    int32_t iceTimeRemainder = 0;
    int32_t nearPuck = 0;
    int32_t goalieReach = 0;
    RosterEntry* entry;
    Team* team;
    uint8_t side;
    uint8_t controller = 0; // 1-8 when a human steers the player
    uint8_t role;
    int32_t rosterIndex = 0;
    uint32_t flags = kSkaterNormal;
    int32_t substate = 0;
    int32_t work1 = 0, work2 = 0;
    int32_t faceoffTaker = 0;
    int32_t fightSubstate = 0;
    int32_t rushKind = 0;
    int16_t injuryKind = 0;
    int16_t energy = 0; // a fighter's
    int32_t spinAngle = 0, spinRate = 0;
    uint8_t pressure = 0;
    uint16_t pressureTick = 0xFFFF;
    int16_t boardCooldown = 0;
    int16_t recovery = 0;      // the puck lockout: while nonzero the player cannot take the puck
    int16_t shotPassDelay = 0; // set to 1024 when the player takes the puck
    int16_t fromBehind = 0;    // grows with every check attempt; a draw below it charges from behind
    int16_t recentlyHit = 0;
    int16_t fallTimer = 0;
    uint16_t burstCount = 0;
    int32_t burstSpeed = 0;
    int16_t burstRequest = 0;
    // Speed values (16.16 unless raw).
    int32_t topSpeed = 0, cruiseSpeed = 0, acceleration = 0, weight = 0, thrust = 0, passSpeed = 0;
    int32_t shooting = 0;
    int32_t burstCapBase = 0, burstCapBasePuck = 0;
    int32_t currentTopSpeed = 0, currentCruiseSpeed = 0, burstCap = 0, burstCapPuck = 0;
    int32_t rating74 = 0, rating66 = 0;
    int32_t passIncoming = 0;
    int16_t passTargetSlot = kNoSlot; // the slap pass's receiver
    int16_t markedSlot = kNoSlot;     // the opponent a marker or a charging goalie follows
    uint8_t waypointSide = 0;         // the breakaway's side bit
    int32_t shotKind = 0;
    int16_t shotTimer = 0; // counts up by 34 per tick while a shot or one-timer is prepared
    int16_t aimOffset = 0;
    int16_t diveIndex = 0;
    uint16_t heldTick = 0; // the match tick a hook last held this player
    bool injuryRecorded = false;
    Skater* checkTarget = nullptr;
    bool lockOnPuck = false; // a human's lock-on is the loose puck (else the check target)
    int32_t pose = 0, poseSpeed = 0;
    uint16_t shownDirection = 0; // the sprite direction (0-63) last shown
    int16_t angularSpeed = 0;
    int16_t prevHeading = 0;
    bool backwards = false;
    uint8_t tableSlot = 255; // the slot in the on-ice table (OnIceSlots)
    SkaterLocomotion locomotion = nullptr;
    SkaterHandler handler = nullptr;

private:
    // The entry of the team's controller list this player's human controller holds; -1 without one.
    int ControllerIndex() const;
};

// The nearest and second-nearest skaters offered so far; only a distance under the limit counts.
struct NearestTwo {
    explicit NearestTwo(int32_t limit) : nearestD(limit), secondD(limit) {}
    void Offer(Skater* p, int32_t d) {
        if (d < nearestD) {
            second = nearest;
            secondD = nearestD;
            nearest = p;
            nearestD = d;
        } else if (d < secondD) {
            second = p;
            secondD = d;
        }
    }

    Skater* nearest = nullptr;
    Skater* second = nullptr;
    int32_t nearestD, secondD;
};

// Lets the puck go as a pass to a receiver: along an angle at a speed, with the pass countdown running and
// the receiver marked as the one it comes to.
void ReleasePass(Skater* receiver, int32_t angle, int32_t speed);

// The lead point of the last pass computed (16.16), read by Skater::SetUpOneTimer.
extern int32_t g_LastLeadPointX, g_LastLeadPointY;

// The pad directions follow the camera: the camera's heading in eighths of a turn.
extern uint8_t PadOctant;
// Sets PadOctant from the camera's 16-bit heading (65536 a full turn).
void SetPadOctant(int32_t heading);
// The direction nibble of a controller's inputs (1 right, 2 up, 4 left, 8 down) turned by PadOctant.
uint8_t PadToRinkDirection(const ControllerReading& reading);
// The rink angle of a rotated direction nibble, -1 for none.
int32_t PadDirectionAngle(uint8_t nibble);
