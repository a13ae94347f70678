// Teams, roster entries, skaters and the on-ice slot table: the part of them the match core calls.
//
// These are the least the rules, the puck, the referee and the hooks need: roster entries over the
// line-up's player records, on-ice slots holding Skater actors that move, collide with the boards and
// answer the rules' questions (who is beyond a line, who takes the faceoff), the penalty box counts, the
// assist memory and the controller list. The team AI, line changes, faceoff formations and the skater
// behaviours fill in the bodies of team_core.cpp.
#pragma once

#include "match/actor.h"
#include "match/clock_timer.h"

#include <cstdint>

class Team;
class Skater;
struct PlayerRecord;

// Roster flags.
constexpr uint8_t kRosterBench = 1;
constexpr uint8_t kRosterOnIce = 2;
constexpr uint8_t kRosterInjured = 4;
constexpr uint8_t kRosterShortPenalty = 16;
constexpr uint8_t kRosterLongPenalty = 64;

struct RosterEntry {
    uint8_t flags = kRosterBench;
    uint16_t fatigue = 0;
    int16_t temper = 0;
    PlayerRecord* record = nullptr;
    Team* team = nullptr;
    uint8_t handedness = 0;
    uint8_t hitter = 0;
    uint8_t rosterIndex = 0;
    uint8_t slot = 255;
};

// Skater flags the match core reads and writes.
constexpr uint32_t kSkaterChase = 0x4;
constexpr uint32_t kSkaterOffsideMark = 0x10;
constexpr uint32_t kSkaterHuman = 0x40;
constexpr uint32_t kSkaterToBench = 0x80;
constexpr uint32_t kSkaterFighting = 0x100;
constexpr uint32_t kSkaterOneTimer = 0x200;
constexpr uint32_t kSkaterStickCheck = 0x800;
constexpr uint32_t kSkaterPlayIcedPuck = 0x8000;
constexpr uint32_t kSkaterShooting = 0x200000;
constexpr uint32_t kSkaterToFaceoff = 0x1000000;
constexpr uint32_t kSkaterFalling = 0x2000000;
constexpr uint32_t kSkaterOverBoards = 0x8000000;
constexpr uint32_t kSkaterAtBench = 0x10000000;

constexpr int kRoleGoalie = 5;

// A skater or goalie on the ice.
class Skater : public Actor {
public:
    Skater(RosterEntry* entry, Team* team, int slot, int role);
    ~Skater() override;
    void UpdateScene() override;
    int Role() const override { return role; }
    void BounceOffBoards() override;

    // The blade's point in 16.16 rink units, in front of the player along its facing.
    void StickPoint(int32_t* outX, int32_t* outY) const;
    // The faceoff draw score: lower wins (|frame - 5| scaled by puck handling).
    int FaceoffScore() const;
    // The carrier's rush classification (0 none, 1 breakaway, 2 with support, 3 one-on-one, 5 unchanged).
    int DetectRush();
    // Behaviours the match core starts: waiting for a pass in flight, the goalie reading a dump-in.
    void AwaitPass();
    void GoalieReadDumpIn();
    int Side() const;
    bool IsGoalie() const { return role == kRoleGoalie; }

    RosterEntry* entry;
    Team* team;
    uint8_t role;
    uint32_t flags = 0;
    int16_t recovery = 0; // countdown after a touch of the puck
    int32_t faceoffX = 0, faceoffY = 0;
    int16_t substate = 0;
    uint8_t controller = 0; // 1-8 when a human steers the player
};

// A controller attached to the team (device and number from the setup's controller entries).
struct TeamController {
    uint32_t device = 0;
    uint8_t number = 0;
    uint8_t flags = 0;
};

// The team's penalty counts the core reads (the box itself belongs to the penalty rules).
struct PenaltyBox {
    uint8_t shortWaiting = 0;
    uint8_t shortServing = 0;
    uint8_t longServing = 0;
};

class Team {
public:
    Team(Match* match, int side);
    ~Team();

    // Line-up and places.
    void DressLineup();
    void PlaceAtStart();
    void BeginPeriod();
    void ClearIce();
    void CallOffIce();
    void Celebrate(bool cup);
    // Puts a skater of the roster into an on-ice slot; the existing one is removed first.
    Skater* SpawnPlayer(int slot, int rosterIndex, int role);
    void RemovePlayer(int slot);
    int OnIceCount() const;

    // Controllers.
    void PruneControllers();
    void AddController(uint32_t device, int number, int flags);
    bool SkipRequested() const { return false; }

    // Per-tick work.
    void ResolveCollisions();
    void PrepareHandlers();
    void Think();
    void RunHandlers();
    void AnimatePlayers();
    void MovePlayers();
    void UpdateBoxAndZoneTime();
    void BookIceTime() {}
    void PauseClocks();
    void ResumeClocks();

    // The rules' questions.
    bool FlagPlayersInZone(uint32_t flag);
    int PlayerBeyondLine(int excludedSlot) const;
    void SendGoalieToPuck();
    void ResetPlayerFlags();
    void ResetLocomotion() {}
    void DefenceHoldLine() {}

    // Faceoffs.
    void PlaceForFaceoff(int spot, int32_t spotX, int32_t spotY);
    void PlaceForPenaltyShot() {}
    void HoldForFaceoff() {}
    bool AllAtFaceoff() const;
    Skater* FaceoffTaker() const;
    void WinFaceoff(Skater* taker);
    void ReleaseFaceoffFlags();
    bool ChangeInProgress() const { return changeInProgress; }
    void EndLineChange() { changeInProgress = false; }

    // Fatigue and lines (line changes on).
    void UpdateFatigue() {}
    void RateUnits() {}
    void RestBench() {}

    // Scoring and assists.
    void ScoreGoal(int goalFlags);
    void OnGoalAgainst() {}
    void NoteTouch(Skater* player);
    void AgeTouches() {}
    void ClearTouches();

    // Goalie.
    void PullGoalie();
    void ReturnGoalie();
    Skater* Goalie() const;

    uint16_t score = 0;
    uint8_t attackDirection = 0; // 0 attacks +y, 1 attacks -y
    uint8_t teamNumber = 0;
    uint8_t side;
    uint8_t goaliePulledMark = 0;
    uint8_t goaliePulledOnDelayedPenalty = 0;
    RosterEntry* roster[32] = {};
    Skater* slots[6] = {};
    Team* opponent = nullptr;
    PenaltyBox box;
    ClockTimer zoneClock;
    TeamController controllers[8];
    int controllerCount = 0;
    uint8_t assist[3] = {255, 255, 255};
    uint8_t penaltyShotShooter = 255;
    bool lineChangeAllowed = true;
    bool changeInProgress = false;
    Match* match;
};

// The table of objects on the ice (the puck, the nets and the players).
class OnIceSlots {
public:
    static constexpr int kSlots = 15;
    // A free slot for the actor, or 255 when all are taken (the actor then stays out of the table).
    uint8_t Add(Actor* actor);
    void Remove(Actor* actor);
    void Update(bool faceoffPending);
    // The puck's grid zone (Part of the rink's 24).
    uint8_t puckZone = 13;

private:
    Actor* actors_[kSlots] = {};
};

extern Team* g_HomeTeam;
extern Team* g_AwayTeam;
extern OnIceSlots* g_OnIceSlots;
inline Team* TeamOfSide(int side) {
    return side ? g_AwayTeam : g_HomeTeam;
}
