/*
 * Builds a complete match without a display, steps it by hand and sets up situations on the ice.
 * The constructor fills the game data, installs the sound sink and the profile, and then creates
 * the match from them; Frame moves the manual clock and ticks the match once, and the run helpers
 * repeat that. The data, sink and profile are shared by the whole program, so one harness should
 * live at a time. The puck and team helpers work on the globals and need a built match.
 */
#include "match/testing/match_harness.h"

#include "match/match_profile.h"
#include "match/puck.h"
#include "match/skater.h"
#include "match/team.h"

void FillSyntheticTeams(GameData* data) {
    for (int side = 0; side < 2; ++side) {
        TeamRecord& record = data->Record(side);
        std::memset(record.bytes, 0, sizeof record.bytes);
        record.bytes[53] = 20;
        record.bytes[54] = 2;
        // Entries 6-15 get roster 0-9, two units of five; the loops below give two units of four
        // (0-7), four lines of three (0-11) and three pairs (12-17).
        for (int n = 6; n <= 15; ++n)
            record.SetUnitByte(n, static_cast<uint8_t>(n - 6)); // five-man units
        for (int n = 16; n <= 23; ++n)
            record.SetUnitByte(n, static_cast<uint8_t>(n - 16)); // four-man units
        for (int n = 24; n <= 35; ++n)
            record.SetUnitByte(n, static_cast<uint8_t>(n - 24)); // forward lines
        for (int n = 36; n <= 41; ++n)
            record.SetUnitByte(n, static_cast<uint8_t>(12 + n - 36)); // defence pairs
        record.SetUnitByte(42, 29);
        record.SetUnitByte(43, 30);
        PlayerRecord* players = data->Players(side);
        for (int i = 0; i < 32; ++i) {
            PlayerRecord& p = players[i];
            std::memset(p.bytes, 0, sizeof p.bytes);
            // Side 0 gets 1 to 32 and side 1 gets 101 to 132, so no two players share a number.
            bytes::SetU16(p.bytes + 4, static_cast<uint16_t>(side * 100 + i + 1));
            p.bytes[12] = (i & 1) ? 0x08 : 0;
            for (int r = 63; r <= 82; ++r)
                p.bytes[r] = 60;
            // Bytes 63 and 74 lie inside the range just filled with 60, so they have to be set
            // after the loop.
            p.bytes[63] = static_cast<uint8_t>(i + 2); // jersey number
            p.bytes[74] = 50;
        }
    }
}

MatchHarness::MatchHarness(const MatchOptions& options) : crt(options.seed) {
    data = AllocGameData();
    data->setup.SetMatchDefaults();
    // The setup holds the minutes in a byte while the match below takes the full int, so
    // periodMinutes has to fit in 8 bits for the two to agree.
    data->setup.SetPeriodMinutes(static_cast<uint8_t>(options.periodMinutes));
    data->setup.SetIcingRule(options.icing);
    data->setup.SetOffsideRule(options.offside);
    data->setup.SetTwoLinePassRule(options.twoLinePass);
    FillSyntheticTeams(data);
    // Runs after the synthetic teams are written, which would otherwise wipe the edits, and before
    // the match is built.
    if (options.editData)
        options.editData(data);
    SetSoundEventSink(&sound);
    game2d = options.game2d;
    SetMatchProfile(game2d ? &kGame2dProfile : &kGame3dProfile);
    MatchEnvironment env;
    env.scene = options.scene ? options.scene : &scene;
    if (!game2d && options.makeCamera) {
        env.makeCamera = options.makeCamera;
    } else if (!game2d) {
        // The match side owns the camera; the harness keeps a bare pointer for looking at its
        // records. It stays null for game2d or when the options supply a camera. The lambdas
        // capture `this`, so the harness must not change its address.
        env.makeCamera = [this] {
            auto c = std::make_unique<RecordingCamera>();
            camera = c.get();
            return std::unique_ptr<CameraDirectorInterface>(std::move(c));
        };
    }
    env.enableMatchTick = [this](bool on) { ++(on ? matchTickEnables : matchTickDisables); };
    env.clock = &clock;
    env.rand15 = [this] { return crt.Next(); };
    env.pauseRequested = [this] { return pause; };
    match = std::make_unique<Match>(options.periodMinutes * 60 * kClockSecond, env);
}

MatchHarness::~MatchHarness() {
    // The match goes first, while the data, sink and profile it was built with are still in place.
    match.reset();
    SetSoundEventSink(nullptr);
    FreeGameData();
    SetMatchProfile(nullptr);
}

MatchPhase MatchHarness::Frame(int ticks) {
    clock.now += ticks;
    // The division drops the fraction: one tick gives 2 calls, two give 4, three give 7. The count
    // is set afresh each frame, not added up.
    if (game2d) {
        // About 7 ms per call of the match timer.
        g_MatchTimerCount = static_cast<uint16_t>(ticks * 1667 / 686);
    }
    return match->Tick();
}

bool MatchHarness::RunUntil(const std::function<bool()>& done, int maxFrames) {
    // At least one frame runs even if the predicate already holds; with a limit of 0 it is not
    // asked and the result is false.
    for (int i = 0; i < maxFrames; ++i) {
        Frame();
        if (done())
            return true;
    }
    return false;
}

bool MatchHarness::RunToDrop(int maxFrames) {
    return RunUntil([this] { return PuckDropped(*match); }, maxFrames);
}

bool PuckDropped(const Match& match) {
    return match.playState == kPlayInPlay && match.gameClock.GetState() == 1;
}

void LoosePuck(int32_t x, int32_t y, int32_t heading, int32_t speed) {
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetPosition(ToFixed(x), ToFixed(y), 0);
    g_Puck->SetHeading(heading);
    g_Puck->speed = ToFixed(speed);
    g_Puck->verticalSpeed = 0;
}

void ParkTeam(Team* team, int32_t y, bool hold) {
    for (int s = 0; s < 6; ++s)
        if (Skater* p = team->slots[s]) {
            // The slots stand 600 units apart, from x = -4000 for slot 0 to -1000 for slot 5; an
            // empty slot leaves its gap.
            p->SetPosition(ToFixed(-4000 + 600 * s), ToFixed(y), 0);
            p->speed = 0;
            if (hold)
                p->locomotion = nullptr;
        }
}

void ShootAtAwayNet() {
    // The shooter takes the puck and lets it go, so that the shot is his.
    Skater* shooter = g_HomeTeam->slots[0];
    shooter->SetPosition(ToFixed(0), ToFixed(7000), 0);
    g_Puck->SetCarrier(shooter, g_HomeTeam);
    g_Puck->SetCarrier(nullptr, nullptr);
    // The away side stands still in its other end but may skate again: the play goes on after the goal.
    ParkTeam(g_AwayTeam, -6000, false);
    LoosePuck(0, 8000, 256, 40);
    g_Puck->shotCountdown = kShotCountdown;
}
