// The play-script interpreter: the skaters' tactical choices come from the byte code of
// "scripts\SCRIPTS.bin", run from its first byte for one skater at a time. A script branches on the
// situation, sets the skater's target point, builds a list of weighted options and picks one at random;
// the chosen option is an action code (skater.h).
//
// The file is outside input: every read, jump and table entry is checked against its length, and a run
// stops after a bounded number of opcodes, so a bad script ends its run as an end opcode does (the skater
// keeps its action) instead of reading past the image or looping for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Skater;
class Team;
class Match;
struct ScriptOption;

// The receivers a script names for a scripted pass (read by Skater::ScriptedPass).
struct PassReceiverRecord {
    uint8_t first = 0;
    uint8_t second = 255;
    uint8_t mode = 0; // 0 none, 1 one receiver, 2 two receivers
};
extern PassReceiverRecord PassReceivers;

// Mirroring tables.
uint8_t ZoneMirror(uint8_t zone);   // team attacking -y
uint8_t ZoneLaneSwap(uint8_t zone); // roles 1, 3, 7
uint8_t RoleMirror(uint8_t role);   // roles 1, 3, 7

// Opcodes and condition codes of the byte code (the assembler writes the same numbers).
namespace ScriptOp {
enum : uint8_t {
    kEnd = 0,
    kJump = 1,
    kChoose = 2,
    kTest = 3,
    kOptions = 4,
    kZones = 7,
    kPossession = 11,
    kManAdvantage = 12,
    kPlayersOnIce = 13,
    kRoleGroup = 14,
    kPuckZone = 15,
    kTarget = 17,
    kWaitTarget = 18,
    kHold = 19,
    kCue = 20,
    kWeighted = 21,
    kReceivers = 22,
    kHoldWait = 31,
};
enum Condition : uint8_t {
    kInZone = 5,
    kRoleIs = 6,
    kNotInZone = 9,
    kCarrierRole = 10,
    kPressure = 16,
    kPuckPastCentreX = 23,
    kCoach0 = 24, // 24-29: coach settings 0-5
    kPuckPastCentreY = 30,
    kManpowerIs = 32,
    kTeammateMissing = 33,
    kTeammatesToRight = 34,
};
} // namespace ScriptOp

class PlayScript;
// What is wrong with the play scripts a match has read, as the player is told it: a file that could not
// be read, or one whose runs fault. Null when nothing is.
const char* PlayScriptProblem(const PlayScript* scripts);

class PlayScript {
public:
    // Opcodes a single run may execute: far more than any honest script needs, few enough that a looping
    // script costs nothing noticeable.
    static constexpr int kStepLimit = 2048;

    // Reads the whole "scripts\SCRIPTS.bin". A missing file leaves an empty image (every run ends at
    // once and the skaters keep their actions).
    PlayScript();
    explicit PlayScript(std::vector<uint8_t> image);
    void Free();
    void SetPlayer(Skater* skater) { player_ = skater; }
    void SetTeam(Team* team) { team_ = team; }
    void SetMatch(Match* match) { match_ = match; }
    void Run();
    uint8_t Action() const { return action_; }
    bool TeammatesToRight() const;
    size_t Size() const { return image_.size(); }
    // How the last run ended: true when it ran into a bad offset, a bad table entry or the step limit.
    bool LastRunFaulted() const { return faulted_; }
    // Runs that ended so since the scripts were read: a sound file never gives one.
    int FaultedRuns() const { return faultedRuns_; }

    int32_t xHysteresis = 0, yHysteresis = 0; // 16.16, shared by every skater

private:
    // How one step of a run ends: on to the next step, the run over, or the run over with a fault.
    enum class StepEnd { kNext, kStop, kFault };
    void RunOnce();
    StepEnd Step(uint8_t op, size_t at, size_t* pos);
    StepEnd StepTest(size_t* pos);
    StepEnd StepZones(size_t* pos);
    // The branch-table entry that the situation picks for the possession, man-advantage, players-on-ice and
    // role-group steps.
    int BranchEntry(uint8_t op) const;
    StepEnd StepPuckZone(size_t* pos);
    StepEnd StepTarget(size_t* pos);
    StepEnd StepReceivers(size_t* pos);
    bool U8(size_t pos, uint8_t* out) const;
    bool U16(size_t pos, uint16_t* out) const;
    bool Jump(uint16_t target, size_t* pos) const;
    // Result of a condition: held, failed, or the code was unknown (consumed alone).
    enum class Cond { kHeld, kFailed, kUnknown, kBad };
    Cond Evaluate(size_t* pos);
    bool ReadOptions(size_t* pos, bool weighted);
    void ChooseOption(int32_t choicePoint);
    uint8_t WeighOption(const ScriptOption& option) const;
    void Hold(int32_t choicePoint, uint8_t holdAction);
    int SkaterZone() const;
    bool Mirrored() const;
    bool Reversed() const;
    int Pressure() const;

    std::vector<uint8_t> image_;
    Skater* player_ = nullptr;
    Team* team_ = nullptr;
    Match* match_ = nullptr;
    uint8_t action_ = 0;
    uint8_t zones_[4] = {};
    uint8_t zoneCount_ = 0;
    bool faulted_ = false;
    int faultedRuns_ = 0;
};
