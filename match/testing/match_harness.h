// A headless match for tests, tools and benchmarks: game data with two small teams, recording sinks for
// sound events, scene objects and camera requests, a manual clock and a fixed 15-bit random source.
#pragma once

#include "match/game_data.h"
#include "match/match.h"
#include "match/testing/recording_scene.h"
#include "match/testing/recording_sound_sink.h"

#include <functional>
#include <memory>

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

// Two teams of 20 skaters (roster 0-19) and two goalies (29, 30) with a complete unit table.
void FillSyntheticTeams(GameData* data);
