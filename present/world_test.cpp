// The world's scene-object interface, its draw queue, the stick point, the camera placement and the match
// display's choices, without a display: the world draws nothing here.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "base/app_state.h"
#include "engine/display_devices.h"
#include "match/actor.h"
#include "match/game_data.h"
#include "match/lineup.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/motion_tables.h"
#include "match/puck.h"
#include "match/testing/recording_sound_sink.h"
#include "match/testing/stand_in_teams.h"
#include "present/frame_render.h"
#include "present/scene_files.h"
#include "present/world.h"

namespace {

// No match art at all.
class NoFiles : public SceneFiles {
public:
    // Both calls fail for every path and leave the outputs alone, so a test that activates the
    // match display runs through the art loading without finding a single file.
    bool Resolve(const std::string&, std::string*) override { return false; }
    bool Load(const std::string&, SceneBytes*) override { return false; }
};

class WorldTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp and destroyed after TearDown, so the world's
    // constructor and destructor run with the earlier file source in place; only what a test body
    // does meets NoFiles.
    void SetUp() override { previous = SetSceneFiles(&files); }
    void TearDown() override { SetSceneFiles(previous); }
    NoFiles files;
    SceneFiles* previous = nullptr;
    World world;
};

// Packs a player's flags word as the simulation hands it over: the kind, the position code and
// roster index each shifted to their own bits, and the away flag. Home is the flag's absence.
uint32_t Player(uint32_t code, bool away = false, uint32_t roster = 0) {
    return kScenePlayer | code << kScenePositionShift | roster << kSceneRosterShift |
           (away ? kSceneFlagAway : 0);
}

// The position code picks a player's model whatever the side: 6 takes the goalie's, while 1, 5 and
// 7 take the skater's.
TEST_F(WorldTest, EachKindIsBoundToItsModel) {
    world.models.player = std::make_unique<AnimatedSceneModel>(kModelPlayer);
    world.models.goalie = std::make_unique<AnimatedSceneModel>(kModelGoalie);
    world.models.referee = std::make_unique<AnimatedSceneModel>(kModelReferee);
    world.models.puck = std::make_unique<SceneModel>();
    world.models.replayMarker = std::make_unique<SceneModel>();
    struct Case {
        uint32_t flags;
        void* model;
    } cases[] = {
        {Player(6), world.models.goalie.get()},       {Player(6, true), world.models.goalie.get()},
        {Player(1), world.models.player.get()},       {Player(5, true), world.models.player.get()},
        {Player(7), world.models.player.get()},       {kSceneReferee, world.models.referee.get()},
        {kScenePuck, world.models.puck.get()},        {kSceneReplayMarker, world.models.replayMarker.get()},
        {kSceneNet, reinterpret_cast<void*>(0x1234)}, {kSceneHudSprite, reinterpret_cast<void*>(0x1234)},
    };
    for (const Case& c : cases) {
        SceneObject o{};
        o.flags = c.flags;
        // A marker address, only compared here. It tells a kind whose model pointer is left as it
        // was (the net and the HUD sprite) from one that is set to null.
        o.model = reinterpret_cast<void*>(0x1234);
        world.BindSceneModel(&o);
        EXPECT_EQ(o.model, c.model) << std::hex << c.flags;
    }
    // Binding also unpacks the roster index from the flags: the 21 packed by Player must come back
    // in the object's own field.
    SceneObject o{};
    o.flags = Player(3, false, 21);
    world.BindSceneModel(&o);
    EXPECT_EQ(o.rosterIndex, 21);
}

TEST_F(WorldTest, RemovingASubmittedObjectTakesItOffTheQueue) {
    SceneObject* a = world.AddSceneObject(kScenePuck);
    SceneObject* b = world.AddSceneObject(kSceneReferee);
    EXPECT_EQ(world.SceneList(), b); // newest first
    world.DrawSceneObject(a, 0);
    world.DrawSceneObject(b, 0);
    // The object is queued at this point, so removal has to take it out of the draw queue as well
    // as the scene list; a pointer left in the queue would be drawn after its object is gone.
    world.RemoveSceneObject(a);
    EXPECT_EQ(world.drawQueue.Count(), 1);
    // Next(0) answers b without using it up, since Next(-1) still answers it once before null. The
    // count is 0 when that walk has ended.
    EXPECT_EQ(world.drawQueue.Next(0), b);
    EXPECT_EQ(world.drawQueue.Next(-1), b);
    EXPECT_EQ(world.drawQueue.Next(-1), nullptr);
    EXPECT_EQ(world.drawQueue.Count(), 0);
    SceneObject stranger{};
    world.RemoveSceneObject(&stranger); // not the world's: left alone
    EXPECT_EQ(world.SceneList(), b);
    EXPECT_EQ(world.FindSceneObject(kSceneReferee), b);
    EXPECT_EQ(world.FindSceneObject(kScenePauseOverlay), nullptr);
}

TEST_F(WorldTest, AnySideButHomeIsAway) {
    world.SetPenaltyCount(0, 2);
    world.SetPenaltyCount(1, 3);
    EXPECT_EQ(world.PenaltyCount(1), 3);
    // Side 5 lands in the away slot and replaces the 3 set above, while home keeps its 2.
    world.SetPenaltyCount(5, 4);
    EXPECT_EQ(world.PenaltyCount(0), 2);
    EXPECT_EQ(world.PenaltyCount(1), 4);
}

TEST_F(WorldTest, TheStickPointIsTheCarriersPlaceUntilABladeWasDrawn) {
    world.AddSceneObject(Player(2));
    // The carrier stands between two other players in the list, so neither taking the newest
    // object nor the oldest would give the right answer.
    SceneObject* carrier = world.AddSceneObject(Player(3) | kSceneFlagCarrier);
    world.AddSceneObject(Player(4));
    carrier->x = 120;
    carrier->y = -340;
    int16_t x = 0, y = 0;
    EXPECT_EQ(world.GetStickPoint(&x, &y), 1);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -340);
    // The stick point is in scene units, ten rink units each, with the height in the middle: 12.34
    // becomes x 123, and the third value, -56.78, becomes y -567. The height is not handed back.
    world.stickPoint[0] = 12.34f;
    world.stickPoint[1] = 8.0f;
    world.stickPoint[2] = -56.78f;
    EXPECT_EQ(world.GetStickPoint(&x, &y), 1);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, -567); // truncated towards zero
    // Height decides the answer: with the blade at 8.0 the point is given, at 10.5 the call
    // answers 0.
    world.stickPoint[1] = 10.5f;
    EXPECT_EQ(world.GetStickPoint(&x, &y), 0);
}

TEST_F(WorldTest, TheCameraIsPlacedFromRinkUnitsWithItsAxesSwapped) {
    // Rink units are divided by ten, and the rink's y and z change places: y 2000 becomes the
    // third coordinate, 200, and the height 300 becomes the second, 30.
    world.SetCamera(1000, 2000, 300, 0x1000, 0x2000, 0, 0x10000);
    RigCameraState state{};
    world.CurrentRig()->Camera().GetState(&state);
    EXPECT_FLOAT_EQ(state.position[0], 100.0f);
    EXPECT_FLOAT_EQ(state.position[1], 30.0f);
    EXPECT_FLOAT_EQ(state.position[2], 200.0f);
    // The pitch is negated, so 0x1000 reads 0xF000 in 16 bits, while the heading passes unchanged.
    EXPECT_EQ(uint16_t(state.angles[0]), 0xF000);
    EXPECT_EQ(state.angles[1], 0x2000);
    world.SetCamera(0, 0, 0, 0, 0, 0, 0x10000);
    world.CurrentRig()->Camera().GetState(&state);
    EXPECT_EQ(state.angles[0], 0);
    EXPECT_FLOAT_EQ(world.CurrentRig()->Camera().Camera()->GetNear(), 1.0f);
}

TEST_F(WorldTest, TheDebugFrustumFollowsTheFieldOfViewAndIsResetToTheDefault) {
    // These are globals shared with the other tests, so they are saved here and put back at the
    // end.
    const int savedDebug = FixedFrustumDebug, savedWidth = DisplayWidth, savedHeight = DisplayHeight;
    FixedFrustumDebug = 1;
    DisplayWidth = 640;
    DisplayHeight = 480;
    world.SetCamera(0, 0, 0, 0, 0, 0, 0x10000);
    RigCamera& camera = world.CurrentRig()->Camera();
    // A field of view of 0x10000 is 1.0 in 16.16. The half height follows the display's shape: 0.6
    // * 480 / 640 = 0.45.
    EXPECT_FLOAT_EQ(camera.HalfWidth(), 0.6f);
    EXPECT_FLOAT_EQ(camera.HalfHeight(), 0.45f);
    world.SetCamera(0, 0, 0, 0, 0, 0, 0); // no field of view: the frustum stays
    EXPECT_FLOAT_EQ(camera.HalfHeight(), 0.45f);
    // The reset brings back a fixed default height, 0.5227723, which does not come from the 640 x
    // 480 shape.
    world.CurrentRig()->ResetFrustum();
    EXPECT_FLOAT_EQ(camera.HalfWidth(), 0.6f);
    EXPECT_FLOAT_EQ(camera.HalfHeight(), 0.5227723f);
    FixedFrustumDebug = savedDebug;
    DisplayWidth = savedWidth;
    DisplayHeight = savedHeight;
}

TEST(MatchDisplay, ScalesDetailAndTextureLevelsFollowTheDisplay) {
    struct Case {
        bool fullScreen;
        int width;
        bool hardware, stretches;
        float x, y;
        // The mask adds up the texture levels in use: 3 is levels 2 and 3, 6 is levels 1 and 2, 7
        // is all three, and 4 is level 1 alone.
        int detail, mask;
    } cases[] = {
        {true, 320, false, true, 1.0f, 1.0f, 2, 3},  {true, 600, false, true, 1.0f, 1.2f, 2, 6},
        {true, 640, false, true, 1.2f, 1.4f, 3, 7},  {true, 800, false, true, 1.4f, 2.0f, 3, 7},
        {true, 1024, true, true, 1.6f, 2.4f, 0, 4},  {false, 1024, false, true, 1.2f, 1.4f, 3, 7},
        {false, 320, false, true, 1.2f, 1.4f, 3, 7}, {true, 1024, false, false, 1.0f, 1.0f, 3, 7},
    };
    // A failure prints only the width, which 320 shares between two rows and 1024 between three;
    // the expected values tell them apart.
    for (const Case& c : cases) {
        const MatchDisplay d = ChooseMatchDisplay(c.fullScreen, c.width, c.hardware, c.stretches);
        EXPECT_FLOAT_EQ(d.scaleX, c.x) << c.width;
        EXPECT_FLOAT_EQ(d.scaleY, c.y) << c.width;
        EXPECT_EQ(d.detail, c.detail) << c.width;
        EXPECT_EQ(d.mask, c.mask) << c.width;
    }
}

TEST_F(WorldTest, TheMatchDisplayTellsTheSoundWhereTheMatchStands) {
    GameData* data = AllocGameData();
    ASSERT_NE(data, nullptr);
    RecordingSoundSink sink;
    SetSoundEventSink(&sink);
    bool first = true;
    for (uint8_t state : {3, 5, 4, 6}) {
        // Each activation is judged by its own events, so those of the previous state are dropped
        // first.
        sink.events.clear();
        data->setup.SetState(state);
        data->setup.SetRecordPeriod(2);
        world.Activate(kActivateMatch);
        // Loading the art, on the first activation only, hands the announcer the teams and their sheets.
        if (std::exchange(first, false)) {
            ASSERT_GE(sink.events.size(), 2u);
            EXPECT_EQ(sink.events[0].code, kSoundTeams);
            EXPECT_EQ(sink.events[1].code, kSoundAnnouncerCache);
            // With the two loading events gone, the checks below use the same indexes for the
            // first activation and the later ones.
            sink.events.erase(sink.events.begin(), sink.events.begin() + 2);
        }
        ASSERT_FALSE(sink.events.empty());
        // Event 68 comes first in every state and carries the period. States 3 and 5 follow it
        // with 72, also with the period, state 4 with 67, and state 6 with nothing.
        EXPECT_EQ(sink.events[0].code, 68);
        EXPECT_EQ(sink.events[0].a, 2);
        if (state == 3 || state == 5) {
            ASSERT_EQ(sink.events.size(), 2u);
            EXPECT_EQ(sink.events[1].code, 72);
            EXPECT_EQ(sink.events[1].a, 2);
        } else if (state == 4) {
            ASSERT_EQ(sink.events.size(), 2u);
            EXPECT_EQ(sink.events[1].code, 67);
        } else {
            EXPECT_EQ(sink.events.size(), 1u);
        }
    }
    world.UnloadArt();
    // The sink is a local of this test while the world lives on in the fixture, so it is detached
    // before it goes out of scope.
    SetSoundEventSink(nullptr);
    FreeGameData();
}

// The match's clock: a count per simulated tick.
class TickClock : public MatchClockSource {
public:
    int64_t Counter() override { return now; }
    // Sixty counts make a second. The counter moves only when the test changes `now`, so the
    // match's time does not depend on the machine's speed.
    int64_t Frequency() override { return 60; }
    int64_t now = 0;
};

// Frames that never wait for their time.
class HurriedClock : public FrameClock {
public:
    // Every reading is 40 ms later than the last, so a loop waiting for a time ends through its
    // own readings and Idle has nothing to do.
    uint32_t Milliseconds() override { return ms += 40; }
    void Idle() override {}
    uint32_t ms = 0;
};

TEST_F(WorldTest, EveryActorOfAPlayingMatchIsShownWhereItIs) {
    GameData* data = AllocGameData();
    data->setup.SetMatchDefaults();
    FillStandInLineup(data);
    AnimTables::Init();
    SetMatchProfile(&kGame3dProfile);
    TickClock clock;
    HurriedClock frames;
    FrameClock* previousClock = SetFrameClock(&frames);
    // A fixed seed gives the same random numbers on each run. The environment's lambda holds this
    // generator by reference, so it must outlive the match.
    CRand15 crt(3);
    MatchEnvironment env;
    env.scene = &world;
    env.clock = &clock;
    env.rand15 = [&crt] { return crt.Next(); };
    {
        // The match has a block of its own so that it is destroyed before the world's list is
        // checked for leftover players and before the game data is freed.
        Match match(5 * 60 * kClockSecond, env);
        g_Match = &match;
        for (int frame = 0; frame < 900; ++frame) {
            // Two counts a pass over 900 passes make 1800, which is 30 seconds of match time at 60
            // counts a second.
            clock.now += 2;
            match.Tick();
        }
        int players = 0, pucks = 0, nets = 0;
        for (ActorNode* node = match.actorList; node; node = node->next) {
            const Actor* actor = node->actor;
            if (!actor->scene)
                continue;
            // The actor's scene pointer is looked up by address in the world's list, which proves
            // the object is the world's and still held there.
            bool listed = false;
            for (const SceneObject* o = world.SceneList(); o; o = o->next)
                listed = listed || o == actor->scene;
            EXPECT_TRUE(listed) << "actor type " << int(actor->type);
            const uint32_t kind = actor->scene->Kind();
            switch (actor->type) {
            case kActorSkater:
                EXPECT_EQ(kind, kScenePlayer);
                ++players;
                break;
            case kActorNet:
                EXPECT_EQ(kind, kSceneNet);
                ++nets;
                break;
            case kActorReferee:
                EXPECT_EQ(kind, kSceneReferee);
                break;
            default:
                break;
            }
            if (actor->type == kActorSkater || actor->type == kActorReferee) {
                // The actor's position is reduced to whole units and then cut to 16 bits, the form
                // in which the scene object holds it.
                EXPECT_EQ(actor->scene->x, int16_t(WholeUnits(actor->x))) << int(actor->type);
                EXPECT_EQ(actor->scene->y, int16_t(WholeUnits(actor->y))) << int(actor->type);
            }
        }
        ASSERT_NE(g_Puck, nullptr);
        ASSERT_NE(g_Puck->scene, nullptr);
        for (const SceneObject* o = world.SceneList(); o; o = o->next)
            pucks += o == g_Puck->scene && o->Kind() == kScenePuck ? 1 : 0;
        EXPECT_EQ(pucks, 1);
        EXPECT_EQ(nets, 2);
        // The world shows the players on the ice and no one else (a player in the box may leave a side
        // short), with their side and place.
        int shown = 0, away = 0, goalies = 0;
        for (const SceneObject* o = world.SceneList(); o; o = o->next)
            if (o->Kind() == kScenePlayer) {
                ++shown;
                away += (o->flags & kSceneFlagAway) ? 1 : 0;
                goalies += ((o->flags >> kScenePositionShift) & 7) == kScenePositionGoalie ? 1 : 0;
            }
        // Players counted from the list must equal those counted from the actors, so a player's
        // object left without an actor would show up as a surplus.
        EXPECT_EQ(shown, players);
        EXPECT_GE(players, 10);
        EXPECT_GE(away, 5);
        EXPECT_GE(players - away, 5);
        EXPECT_EQ(goalies, 2);
        // The global is cleared while the match still exists, so that it never points at a
        // destroyed local.
        g_Match = nullptr;
    }
    // The actors took their objects with them.
    for (const SceneObject* o = world.SceneList(); o; o = o->next)
        EXPECT_NE(o->Kind(), kScenePlayer);
    SetMatchProfile(nullptr);
    // The frame clock is a local too, so the previous one goes back before this function ends.
    SetFrameClock(previousClock);
    FreeGameData();
}

TEST(SceneObjectList, FindStopsAtItsIndexOrAtAnIndexBeyondTheCount) {
    SceneObjectList list;
    SceneObject a{}, b{}, c{};
    list.Add(0, &a);
    list.Add(5, &b); // beyond the count of 3
    list.Add(2, &c);
    EXPECT_EQ(list.Find(0), &a);
    // With three nodes the count is 3. The walk for 2 passes index 0, then meets index 5, which is
    // not below 3, and answers b without reaching c.
    EXPECT_EQ(list.Find(2), &b); // the walk stops at the node beyond the count first
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find(0), nullptr);
}

} // namespace
