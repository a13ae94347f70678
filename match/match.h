// The record of the one running match and its tick: phases, period, play states, clocks, the actor list,
// the rules and the focus of the cameras.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "match/clock_timer.h"
#include "match/rink.h"

class Actor;
class Team;
struct RosterEntry;
struct GameSetup;
class Skater;
class Puck;
class Referee;
class GoalNetPair;
class Scoreclock;
class OnIceSlots;
class PlayScript;
class SceneInterface;
class CameraDirectorInterface;
struct SceneObject;

enum MatchPhase : uint8_t {
    kPhaseGameOver = 0,
    kPhasePaused = 1,
    kPhaseStartPending = 2,
    kPhasePlaying = 3,
    kPhasePeriodOver = 4,
    kPhaseAbandoned = 5,
};

enum PlayState : uint16_t {
    kPlayInPlay = 1,
    kPlayFaceoff = 2,
    kPlayGoal = 4,
    kPlayInjury = 8,
    kPlayPenalty = 16,
    kPlayOffside = 32,
    kPlayTwoLinePass = 64,
    kPlayFrozen = 128,
    kPlayIcing = 256,
    kPlayOutOfPlay = 512,
    kPlayPeriodEnd = 1024,
    kPlayFight = 2048,
    kPlaySkatingToPlaces = 4096,
    kPlayPeriodStart = 8192,
};

// Zone-flag bits.
constexpr uint16_t kZoneIcingMinusY = 1;
constexpr uint16_t kZoneIcingPlusY = 2;
constexpr uint16_t kZoneIcing = 64;
constexpr uint16_t kZoneOffsideMinusY = 128;
constexpr uint16_t kZoneOffsidePlusY = 256;
constexpr uint16_t kZoneOffside = 512;

// The high-resolution counter the tick counts time by (the performance counter in the game, a manual
// counter in tests).
class MatchClockSource {
public:
    virtual ~MatchClockSource() = default;
    virtual int64_t Counter() = 0;
    virtual int64_t Frequency() = 0;
};

// A monotonic counter in nanoseconds.
class SteadyClockSource : public MatchClockSource {
public:
    int64_t Counter() override;
    int64_t Frequency() override { return 1000000000; }
};

// What the match takes from outside: its picture, its cameras, its time, its random source and its input.
struct MatchEnvironment {
    SceneInterface* scene = nullptr;                                      // World or CDisplay
    std::function<std::unique_ptr<CameraDirectorInterface>()> makeCamera; // none in game2d
    MatchClockSource* clock = nullptr;                                    // none: a steady clock
    Rand15Source rand15;                                                  // the C library generator
    std::function<bool()> pauseRequested;                                 // the input's pause request
    std::function<void(void (*)())> installMatchTimer;                    // the 7 ms timer's callback
    // game2d only: the match switches the 7 ms timer on and off itself and waits for its calls. The wait
    // answers false when the timer is not counting, and the frame then goes on with the calls it has.
    std::function<void(bool)> enableMatchTick;
    std::function<bool()> waitForMatchTimer;
};

// A fighting pair: where the two meet, the way the home fighter faces (the away fighter faces the other
// way) and the drift of a fight that moves while the fighters square up.
struct FightRecord {
    int32_t meetX = 0, meetY = 0; // 16.16
    int32_t facing = 0;           // 10-bit
    Skater* home = nullptr;
    Skater* away = nullptr;
    int32_t drift = 0; // facing steps still to turn, signed
};
constexpr int kMaxFights = 5;

struct ActorNode {
    Actor* actor;
    ActorNode* next;
};

class Match {
public:
    explicit Match(int32_t periodLength, MatchEnvironment env = {});
    ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    MatchPhase Tick();
    // The steps of a frame's tick, in the order Tick takes them.
    void ResumeFromStop(const GameSetup* setup);
    void CountFrameTicks();
    void MovePlayersTickByTick();
    void EndPeriodIfOver(const GameSetup* setup);
    void MovePuck();
    int CountTicks();
    // game2d's count: from the 7 ms timer's calls since the last frame, without a cap.
    int CountTicksFromTimer() const;
    void StartGame();
    void StartNextPeriod();
    bool IsPlayState(uint16_t state) const { return playState == state; }
    void SetFocusActor(Actor* actor, int kind, int focusSlot);
    void ResetFocus();
    // The object the view follows: the camera director's focus in game3d, the display's in game2d.
    void FocusView(SceneObject* object);
    void ChooseFocusActor();
    int32_t FocusScore(Skater* player);
    void RemapFocusSlot(int kind, int slotA, int slotB);
    void StepActors();

    // Rules (rules.cpp). Once a frame: the period-end skip, the slow updates, the delayed offside and
    // icing, then the faceoff or the stoppage under way.
    int UpdateRules();
    void SkipToPeriodEndIfAsked();
    void RunSlowUpdate();
    void SettleDelayedOffside();
    void UpdateFaceoff();
    void SetUpFaceoff();
    void StartPlayFromFaceoff();
    void WaitForFaceoffPlaces();
    void UpdateStoppage();
    void BeginStoppage();
    void ChooseStoppageFaceoff();
    void CheckZones();
    void OnPuckZoneChange(const GameSetup* setup);
    void UpdateDelayedPenalty();
    int CheckPeriodOver();
    void ChooseFaceoffSpot(int32_t y);
    void DropPuck();
    void PuckInNet(int32_t y);
    void OnPuckTaken(Skater* player);
    void NoteLastTouch(Skater* player);
    void ClearZoneFlags();
    void CallDelayedOffside(bool plusYEnd);
    void CheckPuckFrozen(Skater* holder);
    void PuckOutOfPlay();
    void StopForInjury(Skater* player);
    void OnsideRange(int32_t* low, int32_t* high, const Team* team) const;
    void DecideGoaliePull();
    // Calls of a stoppage: play state, report and scoreclock message.
    void CallOffside();
    void CallIcing();
    void CallTwoLinePass();

    // Penalties, manpower, penalty shots and fights (penalties.cpp).
    bool CallPenalty(const RosterEntry* offender, int infraction, bool againstCarrier, int32_t force);
    void CallPendingPenalties();
    void UpdateStrength();
    void UpdatePenaltyTime();
    void AwardPenaltyShot(int side, int shooterSlot);
    int UpdatePenaltyShot();
    void StartFight(Skater* a, Skater* b);
    void FightSpot(int index);
    void FightDrift(int index);
    bool PenalizeFighters(Skater* a, Skater* b);
    void EndFight();
    // The bookkeeping that ends a fight: the fighters' penalties booked and served, line changes allowed
    // again, the skaters back on their skates.
    void BookFightPenalties();
    void SetStoppageDelay(int32_t delay);
    bool PenaltyShotAwarded() const { return penaltyShotSide != 255; }

    // Helpers.
    void StartStoppageTimer(int32_t delay);
    void DeleteStoppageTimer();
    bool StoppageExpired() const;
    void UpdateGoaliePull();
    void DeleteReferee();
    Team* TeamAttacking(int direction) const;
    SceneInterface* Scene() const { return env.scene; }
    CameraDirectorInterface* Camera() const { return camera.get(); }

    // Fields, in the record's order.
    int32_t periodLength;
    uint8_t phase = kPhaseStartPending;
    uint16_t period = 1;
    uint16_t playState = kPlayInPlay;
    uint16_t zoneFlags = 0;
    int32_t faceoffX = 0, faceoffY = 0;
    uint16_t faceoffSpot = 0;
    int8_t manpower = 0;
    int32_t manAdvantageTime = 0;
    uint8_t puckZone = 3, previousPuckZone = 3;
    uint8_t goalPending = 0;
    uint16_t frozenCount = 0;
    Referee* referee = nullptr;
    int32_t injuryX = 0, injuryY = 0;
    uint16_t tickCounter = 0;
    uint8_t penaltyPending = 0;
    uint8_t penaltyShotSide = 255, penaltyShotShooter = 255;
    uint8_t offendingDirection = 0;
    uint16_t penaltyShotStage = 0;
    int32_t penaltyShotRunning = 0;
    uint8_t fightsAllowed = 0;
    FightRecord fights[kMaxFights];
    uint16_t fightCount = 0;
    bool shootout = false;
    uint8_t lastTouchZone = 3;
    int32_t lastTouchY = 0;
    Team* lastTouchTeam = nullptr;
    int32_t lastTouchY2 = 0;
    Team* lastTouchTeam2 = nullptr;
    ClockTimer gameClock;
    std::unique_ptr<ClockTimer> stoppageTimer;
    int32_t clockNow = 0, clockBefore = 0;
    PlayScript* playScripts = nullptr;
    ActorNode* actorList = nullptr;
    uint16_t focusKind = 0, focusSlot = 0;

    // Slow-update rotation and the pass-origin zone (for the two-line test).
    uint8_t slowUpdateIndex = 0;

    MatchEnvironment env;
    std::unique_ptr<CameraDirectorInterface> camera;
    Actor* focusActor = nullptr;
    int64_t lastCounter = 0;
    std::unique_ptr<SteadyClockSource> ownClock;
};

// The running match and the shared words of its tick.
extern Match* g_Match;
extern uint16_t MatchEndRequested;
extern uint16_t PeriodEndStage;
extern int32_t g_NearPuckDistance;
extern int32_t ChangeThreshold;
extern ClockTimer* RealClock;
extern std::atomic<uint16_t> g_MatchTimerCount;
void MatchTimerTick();

// The delay (16.16 s) and faceoff of each stoppage play state.
int32_t StoppageDelay(uint16_t playState, int period, bool scoresDiffer);
