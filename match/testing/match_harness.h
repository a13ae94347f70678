// A headless match for tests, tools and benchmarks: game data with two small teams, recording sinks for
// sound events, scene objects and camera requests, a manual clock and a fixed 15-bit random source.
#pragma once

#include <functional>
#include <memory>

#include "match/game_data.h"
#include "match/match.h"
#include "match/testing/recording_scene.h"
#include "match/testing/recording_sound_sink.h"

// A counter that moves only when told to: one count per simulation tick.
class ManualClock : public MatchClockSource {
public:
    int64_t Counter() override { return now; }
    int64_t Frequency() override { return frequency; }
    int64_t now = 0;
    int64_t frequency = 60;
};

struct MatchOptions {
    int periodMinutes = 5;
    uint8_t offside = 0;
    uint8_t icing = 1;
    uint8_t twoLinePass = 0;
    uint32_t seed = 1;
    // game2d's build: its constants, no camera director, ticks counted from the 7 ms timer's calls.
    bool game2d = false;
    // game3d's camera director, when a test wants the real one; a recording camera otherwise.
    std::function<std::unique_ptr<CameraDirectorInterface>()> makeCamera;
    // A program's own view in place of the recording scene.
    SceneInterface* scene = nullptr;
    // Changes the game data (teams, settings) as the set-up left it, before the match is built from it.
    std::function<void(GameData*)> editData;
};

class MatchHarness {
public:
    explicit MatchHarness(const MatchOptions& options = {});
    ~MatchHarness();

    // One displayed frame that took the given number of 1/60 s ticks.
    MatchPhase Frame(int ticks = 1);
    // Frames until the predicate holds (checked after each frame) or the frame limit; whether it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Runs the period start and the opening faceoff until the puck is dropped and play is on.
    bool RunToDrop(int maxFrames = 3000);

    GameSetup& Setup() { return data->setup; }

    GameData* data = nullptr;
    RecordingScene scene;
    RecordingCamera* camera = nullptr;
    RecordingSoundSink sound;
    ManualClock clock;
    CRand15 crt;
    std::unique_ptr<Match> match;
    bool pause = false;
    bool game2d = false;
    int matchTickEnables = 0, matchTickDisables = 0;
};

// Whether the puck has been dropped and the game clock runs: play is on.
bool PuckDropped(const Match& match);
// Sets the puck loose at a point (whole rink units), moving along a heading.
void LoosePuck(int32_t x, int32_t y, int32_t heading, int32_t speed);
// Moves every player of a team to a spot out of the way (across the rink at `y`, near the boards), standing;
// `hold` keeps them there: whatever they decide, they do not move.
void ParkTeam(Team* team, int32_t y, bool hold = true);
// A goal for the home side in play: its first skater carries the puck into the slot and lets it go at the
// away net, with the away side standing still in its other end. The puck crosses the line within a second.
void ShootAtAwayNet();

// Two teams of 20 skaters (roster 0-19) and two goalies (29, 30) with a complete unit table.
void FillSyntheticTeams(GameData* data);
