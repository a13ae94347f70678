// The on-ice player actor: every skater and goalie of both teams, told apart by the role byte (5 is the
// goalie). It carries the player's ratings turned into speeds, its place in the team, its human controller,
// its play-script state, and two callbacks: the locomotion that moves it every tick and the AI handler
// that decides what it does.
//
// The AI is a two-stage dispatch: SelectHandler maps the highest set bit of the flags word to a behaviour;
// when no flag decides, ChooseAction runs the play scripts and turns the chosen action into a behaviour.
#pragma once

#include "match/actor.h"

#include <cstdint>

class Team;
class Skater;
struct RosterEntry;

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
    void UpdateSpeeds();
    // A defenceman skating up the ice near its blue line turns to skate backwards when the play comes at it.
    void HoldBlueLine();
    void SetSlot(int newSlot);
    void SetController(uint8_t number);
    void DropControl();
    void MarkNearPuck();
    bool TakePuck();
    void ClearContacts() { contactCount = 0; }
    void StickPoint(int32_t* outX, int32_t* outY) const;
    void FaceTeammate();
    void UpdateSceneKind();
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

    // Locomotion and steering (the least of them until the full skating is built).
    static void SkateLocomotion(Skater* s, int ticks);
    static void GoalieLocomotion(Skater* s, int ticks);
    void Turn(int ticks);
    int32_t SteerToTarget();
    bool AtTarget() const;
    bool AtScriptTarget() const;
    bool NearTarget() const;
    void ResolveContacts();
    void ApplyImpulse();
    int Pressure() const;
    void ResetForStoppage();
    void ReleaseShot(int32_t targetX, int32_t targetY, bool dump);
    bool PassTo(Skater* receiver, int level);
    void PassLeadPoint(int32_t* outX, int32_t* outY) const;
    Skater* ChoosePass(bool forward);
    bool WantsToShoot() const;
    bool CheckOffsidePosition() const;
    bool ContinueChase();
    Skater* ScriptReceiver(int which) const;
    // Behaviours the match core starts: waiting for a pass in flight, the goalie reading a dump-in.
    void AwaitPass();
    void GoalieReadDumpIn();

    // AI handlers (each returns a result the team acts on: 20-24, else nothing).
    static int SkateToTarget(Skater* s);
    static int HoldPosition(Skater* s);
    static int AtBench(Skater* s);
    static int EnterFromBench(Skater* s);
    static int LieInjured(Skater* s);
    static int Fall(Skater* s);
    static int ReturnToPlay(Skater* s);
    static int ShootHandler(Skater* s);
    static int FaceoffTake(Skater* s);
    static int FaceoffWait(Skater* s);
    static int CheckingRun(Skater* s);
    static int WarmupSkate(Skater* s);
    static int AfterGoalAgainst(Skater* s);
    static int CelebrateGoal(Skater* s);
    static int Breakaway(Skater* s);
    static int FollowThrough(Skater* s);
    static int StickCheck(Skater* s);
    static int PokeCheck(Skater* s);
    static int OneTimer(Skater* s);
    static int FightBehaviour(Skater* s);
    static int SkateToBench(Skater* s);
    static int MarkOpponent(Skater* s);
    static int SkateDrill(Skater* s);
    static int TagUp(Skater* s);
    static int DumpBeforeChange(Skater* s);
    static int Defend(Skater* s);
    static int DefendZone(Skater* s);
    static int WaitForPlay(Skater* s);
    static int StartShotOrDump(Skater* s);
    static int StartDump(Skater* s);
    static int StartClear(Skater* s);
    static int ScriptedPass(Skater* s);
    static int ChaseLoosePuck(Skater* s);
    static int UserControl(Skater* s);
    static int GoalieUserControl(Skater* s);
    static int GoaliePlay(Skater* s);
    static int GoalieDiveSave(Skater* s);
    static int GoalieCharge(Skater* s);
    static int GoalieHoldPost(Skater* s);
    static int GoalieCover(Skater* s);
    static int GoaliePlayLoosePuck(Skater* s);
    static int GoalieStoppage(Skater* s);
    static int GoaliePokeCheck(Skater* s);

    // Fields.
    int32_t visible = 1;
    Skater* fightOpponent = nullptr;
    int16_t fightTimer = 0;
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
    int32_t spinAngle = 0, spinRate = 0;
    uint8_t pressure = 0;
    uint16_t pressureTick = 0;
    int16_t boardCooldown = 0;
    int16_t recovery = 0;      // the puck lockout: while nonzero the player cannot take the puck
    int16_t shotPassDelay = 0; // set to 1024 when the player takes the puck
    int16_t countdown1 = 0, countdown2 = 0, fallTimer = 0, actionTimer = 0;
    uint16_t burstCount = 0;
    int32_t burstSpeed = 0;
    // Speed values (16.16 unless raw).
    int32_t topSpeed = 0, cruiseSpeed = 0, acceleration = 0, weight = 0, thrust = 0, passSpeed = 0;
    int32_t shooting = 0;
    int32_t burstCapBase = 0, burstCapBasePuck = 0;
    int32_t currentTopSpeed = 0, currentCruiseSpeed = 0, burstCap = 0, burstCapPuck = 0;
    int32_t rating74 = 0, rating66 = 0;
    int32_t passIncoming = 0;
    Skater* checkTarget = nullptr;
    int32_t pose = 0;
    int16_t angularSpeed = 0;
    bool backwards = false;
    uint8_t tableSlot = 255; // the slot in the on-ice table (OnIceSlots)
    SkaterLocomotion locomotion = nullptr;
    SkaterHandler handler = nullptr;
};

// A pass in two steps: the puck is let go and headed for the receiver's lead point (the distance to it is
// returned, for the speed), then sent at a speed and marked as coming to the receiver.
int32_t AimPassAt(Skater* receiver);
void SendPass(Skater* receiver, int32_t speed);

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
