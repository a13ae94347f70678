// One side of the match: its roster, the six players on the ice, its lines and units, its controllers, and
// the per-tick driver of its players' AI. Fatigue, line changes, faceoff places and period starts live in
// line_change.cpp.
//
// A side is built from the line-up's TeamRecord and its 32 PlayerRecords, parsed into named fields
// (lineup.h). The unit table is copied into the team; every unit-table byte is checked before it is used as
// a roster index (255 and indices without a roster entry are "empty").
#pragma once

#include <cstdint>

#include "match/actor.h"
#include "match/clock_timer.h"
#include "match/lineup.h"
#include "match/onice_slots.h"
#include "match/penalty_box.h"
#include "match/skater.h"

class Team;
class Skater;
struct PlayerRecord;
struct ControllerReading;

// Roster flags.
constexpr uint8_t kRosterBench = 1;
constexpr uint8_t kRosterOnIce = 2;
constexpr uint8_t kRosterInjured = 4;
constexpr uint8_t kRosterShortPenalty = 16;
constexpr uint8_t kRosterLongPenalty = 64;

constexpr uint8_t kNoPlayer = 255;

struct RosterEntry {
    uint8_t flags = kRosterBench;
    uint16_t fatigue = 0; // 0 rested ... 8191 exhausted
    int16_t temper = 0;
    PlayerRecord* record = nullptr; // the line-up's record (the injury mark is written back into it)
    PlayerInfo info;                // the record's fields, parsed
    Team* team = nullptr;
    uint8_t handedness = 0;
    uint8_t hitter = 0;
    uint8_t rosterIndex = 0;
    uint8_t slot = 255;
};

// A controller attached to the team (device and number from the setup's controller entries).
struct TeamController {
    uint32_t device = 0;
    uint8_t number = 0;
    uint8_t flags = 0;
    uint8_t player = 255; // the on-ice slot it steers, 255 none
    uint8_t actions = 8;  // the device's action count (buttons)
    uint8_t cursor = 0;   // the controller-choice cursor
    int32_t stamp = -1;   // RealClock at the last choice
    int32_t lastChoice = INT32_MIN;
    uint8_t nearest[3] = {255, 255, 255};
};

// Unit codes.
constexpr int kUnitFiveMan = 0; // 0-1
constexpr int kUnitFourMan = 2; // 2-3
constexpr int kUnitForward = 4; // 4-7
constexpr int kUnitDefence = 8; // 8-10
constexpr int kNoDefenceUnit = 99;

// Handler results the team acts on.
constexpr int kResultLeftIce = 20;
constexpr int kResultAtBench = 21;
constexpr int kResultPickPlayer = 22;
constexpr int kResultToReceiver = 23;
constexpr int kResultToGoalie = 24;

class Team {
public:
    Team(Match* match, int side);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Line-up and slots.
    void DressLineup();
    void FillSlot(int slot);
    bool SpawnPlayer(int slot, int rosterIndex, bool fromBox);
    int LinePlayer(int role);
    int SparePlayer(int role);
    int PickRestedPlayer();
    bool InCurrentUnit(int rosterIndex) const;
    void RemovePlayer(int slot);
    void ClearIce();
    int SlotRole(int slot) const;
    void AssignRoles(int n);
    void SelectUnit(int code);
    void PlayerForSlot(int slot);
    void SortSlots(int count, int firstSlot);
    void SwapOnIce(int a, int b);
    void RefillSkaters();
    void RestoreLines();
    int OnIceCount() const;

    // The roster index a unit-table byte names, or kNoPlayer when it is empty or names nobody.
    int UnitPlayer(int unitByte) const;
    bool Available(int rosterIndex) const;

    // Per-tick AI and motion.
    void Think();
    void PrepareHandlers();
    void RunHandlers();
    void MovePlayers();
    void AnimatePlayers();
    void ResolveCollisions();

    // Controllers.
    void AddController(uint32_t device, int number, int flags);
    void PruneControllers();
    void ControlPlayer(int slot);
    void GiveControlToSlot(int slot);
    int PickControlledPlayer(int controller);
    // Moves a controller to the player of a slot (255: detaches it).
    void MoveController(int controller, int slot);
    // A human of the side has just pressed button 2 (the end-of-period skip).
    bool SkipRequested() const;
    bool HasHumans() const { return controllerCount > 0; }
    // A controller of the side free to take a player: active, steering nobody and not choosing a line change
    // (-1 when none).
    int FreeController() const;
    // This frame's inputs of a controller (false when the game gives no reading).
    bool ReadInputs(int controller, ControllerReading* out) const;

    // Line changes (line_change.cpp).
    void UpdateFatigue();
    void RestBench();
    void RateUnits();
    // Proposes the units to change to; shows the overlay when they differ from those in use, or always for a
    // human's choice. True when a change is under way.
    bool PlanLineChange(bool manual = false);
    void UpdateChangeOverlay();
    void StartManualChange();
    void LineChangeInput();
    void PollChangeKeys();
    void EndLineChange();
    bool ChangeInProgress() const;
    void CheckLineChange();

    // Faceoffs and period starts (line_change.cpp).
    void PlaceForFaceoff(int spot, int32_t spotX, int32_t spotY);
    void PlaceForPenaltyShot();
    void HoldForFaceoff();
    bool AllAtFaceoff() const;
    Skater* FaceoffTaker() const;
    void WinFaceoff(Skater* taker);
    void ReleaseFaceoffFlags();
    void PlaceAtStart();
    void BeginPeriod();

    void CallOffIce();
    void ResetLocomotion();

    // The rules' questions.
    bool FlagPlayersInZone(uint32_t flag);
    int PlayerBeyondLine(int excludedSlot) const;
    void DefenceHoldLine();
    void SendGoalieToPuck();
    void PickChasers();
    void ResetPlayerFlags();

    // Scoring and assists.
    void ScoreGoal(int goalFlags);
    void OnGoalAgainst();
    void Celebrate(bool longCelebration);
    void GatherAroundFight();
    void NoteTouch(Skater* player);
    void AgeTouches();
    void ClearTouches();
    void AdaptTactics();

    // Penalties (penalties.cpp).
    bool CanTakePenalty() const;
    bool AddPenalty(RosterEntry* entry, int infraction);
    void ServeAll();
    void ReleaseFromBox(RosterEntry* entry);
    // The world's count of the side's penalties: those served, less the penalised players still on the ice.
    void ShowPenaltyCount();
    // Releases the player of the first short penalty early (a man-advantage goal against this side).
    void ReleaseEarly();

    // Penalty and zone clocks.
    void UpdateBoxAndZoneTime();
    void PauseClocks();
    void ResumeClocks();
    void BookIceTime();

    // Goalie.
    void PullGoalie();
    void ReturnGoalie();
    Skater* Goalie() const;
    int32_t TargetNetY() const { return attackDirection == 0 ? 8600 : -8600; } // whole units
    int32_t OwnNetY() const { return -TargetNetY(); }

    Skater* FindByRole(int role) const;
    int RushRole() const;
    int MeanFatigue(int firstSlot, int count) const;
    bool HasPlayer() const { return true; }
    int ShortPenalties() const { return box.shortWaiting + box.shortServing; }
    // The side's manpower as the team sees it (home: the match's; away: its negative).
    int Manpower() const;

    uint16_t score = 0;
    uint8_t attackDirection = 0; // 0 attacks +y, 1 attacks -y
    uint8_t teamNumber = 0;
    uint8_t side;
    uint8_t goaliePulledMark = 0;
    uint8_t goalieChangedMark = 0;
    uint8_t goaliePulledOnDelayedPenalty = 0;
    RosterEntry* roster[32] = {};
    Skater* slots[6] = {};
    uint8_t units[44] = {};  // the unit table (unit-table bytes 0-43), copied from the team record
    uint8_t skaterCount = 0; // roster indices 0 .. skaterCount - 1 (at most 29)
    uint8_t goalieCount = 0; // roster indices 29 .. (at most 3)
    uint8_t forwardLine = 0, defencePair = 0, fourManUnit = 0, fiveManUnit = 0;
    uint8_t unitCode = kUnitForward;
    // The planned line change.
    uint8_t firstUnit = kUnitForward, lastUnit = 7;
    uint8_t plannedForward = kUnitForward, plannedDefence = kUnitDefence;
    uint8_t selectingDefence = 0;
    uint8_t forwardInUse = kUnitForward, defenceInUse = kUnitDefence;
    bool changeShown = false;
    int32_t changeCountdown = 0;
    uint16_t unitFatigue[11] = {};
    PenaltyBox box;
    ClockTimer zoneClock;
    int32_t zoneSecondsBooked = 0;
    uint8_t onIceCount = 0;
    TeamController controllers[8];
    int controllerCount = 0;
    int chooser = -1; // the controller choosing a line change
    uint8_t chooserSlot = 255;
    int32_t celebrationX = 0, celebrationY = 0;
    bool celebrating = false;
    uint8_t assist[3] = {255, 255, 255};
    int32_t assistCountdown = 0;
    Team* opponent = nullptr;
    uint8_t penaltyShotShooter = 255;
    bool lineChangeAllowed = true;
    uint8_t manualStage = 0;
    uint8_t injuredCount = 0;
    uint8_t nearPuckCount = 0; // players marked near the puck this frame
    Match* match;

private:
    bool touchedLast_ = false; // the side touched the puck last (the assist memory runs on)
    bool unitsPutIn_ = false;  // the planned units of the change on show are in
    void CountInjuries();
    void PlaceOnFaceoffTable(int spot, int32_t spotX, int32_t spotY);
    void HandleResult(int slot, int result);
    void ReturnChooser();
    void PutInChosenUnits();
};

// The keyboard of the manual line change, asked by side: key 0 the change key (the space bar for the home
// team; Insert, Delete, Home, End, Page Up or Page Down for the away team), keys 1-7 the unit keys (1-7 for
// the home team, F1-F7 for the away team). The game sets it to its keyboard; none means no keyboard.
using LineChangeKeyQuery = bool (*)(int side, int key);
extern LineChangeKeyQuery g_LineChangeKeyDown;

// A human controller's inputs this frame as the match reads them: bit n of held and pressed (newly pressed
// this frame) is input n (0 up, 1 down, 2 left, 3 right, 6 + k button k); actions is the device's action
// count (8 with at least 8 buttons, 4 with 4-7, else 2).
struct ControllerReading {
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint8_t actions = 8;
};
constexpr int kInputUp = 0, kInputDown = 1, kInputLeft = 2, kInputRight = 3;
constexpr int kInputChangeLines = 12; // button 6
// The controllers, asked by the setup's controller number (1-8) and device. The game sets it to its
// controller manager; none means the match reads no controller.
using ControllerReadQuery = bool (*)(int number, uint32_t device, ControllerReading* out);
extern ControllerReadQuery g_ReadControllerInputs;

// A place on the celebration hexagon (radius 600, times the scale), corner 0-5 (taken modulo 6).
void CelebrationPlace(int corner, int scale, int32_t* dx, int32_t* dy);

// The warm-up loop of the period start: place k (0-7) for a team attacking +y (dir0) or -y.
void WarmupPlace(int k, bool dir0, int32_t* x, int32_t* y);

extern Team* g_HomeTeam;
extern Team* g_AwayTeam;
inline Team* TeamOfSide(int side) {
    return side ? g_AwayTeam : g_HomeTeam;
}
