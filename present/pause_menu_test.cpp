#include "present/pause_menu.h"

#include <gtest/gtest.h>

#include <memory>

#include "input/controller.h"
#include "input/testing/held_input.h"
#include "match/testing/match_harness.h"
#include "match/testing/recording_scene.h"
#include "present/camera_director.h"
#include "present/replay_ring.h"

namespace {

// A ring of `frames` frames of `objects` players each, written from `startAt` on.
std::unique_ptr<ReplayRing> RingOf(int frames, int objects, uint32_t startAt = 0) {
    auto ring = std::make_unique<ReplayRing>();
    ring->write = startAt;
    SceneObject player;
    for (int f = 0; f < frames; ++f) {
        ring->BeginFrame(nullptr, 0);
        for (int o = 0; o < objects; ++o) {
            player.x = static_cast<int16_t>(f);
            ring->RecordObject(player);
        }
        ring->EndFrame();
    }
    return ring;
}

TEST(PauseMenu, FreezesOnTheLastCompleteFrame) {
    int32_t start, end;
    auto empty = std::make_unique<ReplayRing>();
    EXPECT_FALSE(PauseMenu::FindFrozenFrame(*empty, &start, &end));
    EXPECT_EQ(start, -1);

    auto ring = RingOf(3, 4);
    ASSERT_TRUE(PauseMenu::FindFrozenFrame(*ring, &start, &end));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 17);
    // The stray end the menu appends leaves the frozen frame where it was.
    ring->EndFrame();
    ASSERT_TRUE(PauseMenu::FindFrozenFrame(*ring, &start, &end));
    EXPECT_EQ(end, 18);
    EXPECT_EQ(start, 12);

    // With the write position at 0, the frozen frame ends at entry 1499; a frame across the end is whole.
    auto wrapped = RingOf(1, 4, ReplayRing::kEntries - 6);
    EXPECT_EQ(wrapped->write, 0u);
    ASSERT_TRUE(PauseMenu::FindFrozenFrame(*wrapped, &start, &end));
    EXPECT_EQ(end, 1499);
    EXPECT_EQ(start, 1494);
    auto across = RingOf(1, 4, ReplayRing::kEntries - 3);
    ASSERT_TRUE(PauseMenu::FindFrozenFrame(*across, &start, &end));
    EXPECT_EQ(start, 1497);
    EXPECT_EQ(end, 2);
}

TEST(PauseMenu, MovesWrapAndStepOverTheGoaliePullThatIsNotOffered) {
    struct Case {
        int32_t offer, from, direction, to;
    };
    const Case cases[] = {
        {2, 2, +1, 4}, // only the home pull: the away line is stepped over
        {2, 4, -1, 2}, {1, 3, +1, 5}, {1, 5, -1, 3}, {0, 2, +1, 3},
        {0, 6, +1, 0}, {0, 0, -1, 6}, {1, 6, +1, 0},
    };
    for (const Case& c : cases) {
        PauseMenu m;
        m.Open(c.offer);
        m.item = c.from;
        if (c.direction > 0)
            m.MoveDown();
        else
            m.MoveUp();
        EXPECT_EQ(m.item, c.to) << c.offer << " " << c.from << " " << c.direction;
    }
}

TEST(PauseMenu, KeysAndButtonsResumeReplayToggleAndQuit) {
    MatchHarness h;
    CameraDirector director;
    GameSetup& setup = h.Setup();
    PauseMenu m;
    m.Open(0);
    // Escape, P and Pause resume from any page.
    for (int key : {PauseKey::Escape, PauseKey::P, PauseKey::Pause}) {
        m.page = kPageQuit;
        EXPECT_EQ(m.HandleInput(key, 0, &setup, &director, h.match.get()), kPauseResume);
    }
    EXPECT_EQ(h.sound.Count(kSoundMatchResumed), 3);
    m.Open(0);
    EXPECT_EQ(m.HandleInput(PauseKey::Down, 0, &setup, &director, h.match.get()), kPauseStay);
    EXPECT_EQ(m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get()), kPauseReplay);
    // The goalie pulls toggle their bytes between 3 and 0.
    m.item = 3;
    m.HandleInput(PauseKey::Space, 0, &setup, &director, h.match.get());
    EXPECT_EQ(setup.GoaliePulled(1), kGoaliePulled);
    m.HandleInput(0, PauseButton::Action, &setup, &director, h.match.get());
    EXPECT_EQ(setup.GoaliePulled(1), 0);
    // Quit asks first; its second line goes back, its first ends the match.
    m.item = 6;
    m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get());
    EXPECT_EQ(m.page, kPageQuit);
    EXPECT_EQ(m.item, 1);
    EXPECT_EQ(m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get()), kPauseStay);
    EXPECT_EQ(m.page, kPageMain);
    m.item = 6;
    m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get());
    m.HandleInput(PauseKey::Up, 0, &setup, &director, h.match.get());
    EXPECT_EQ(m.item, 0);
    EXPECT_EQ(m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get()), kPauseResume);
    EXPECT_EQ(h.match->phase, kPhaseAbandoned);
    EXPECT_GE(h.sound.Count(kSoundMenu), 8);
}

// A key held down repeats, and a pad's input stays down, pass after pass: the moves repeat, a choice or a
// resume is made once a press. A key held from play into the menu sends only its repeats.
TEST(PauseMenu, AHeldKeyOrButtonChoosesOnceAndAHeldArrowKeepsMoving) {
    using inputtest::HeldKey;
    const HeldKey enter{PauseKey::Enter, 28}, space{PauseKey::Space, 57}, p{PauseKey::P, 25};
    const HeldKey down{PauseKey::Down, 80 | inputtest::kExtended}, keypad8{PauseKey::Keypad8, 72};
    constexpr uint32_t kPadDown = 1u << InputDown, kPadButton = 1u << (InputButton0 + 1);
    constexpr int kPasses = 6;
    struct Case {
        const char* what;
        int32_t from;
        inputtest::Hands hands;
        int32_t page, item, resumes;
        uint8_t awayPulled;
    };
    const Case cases[] = {
        {"Enter held on the quit line", 6, {enter}, kPageQuit, 1, 0, 0},
        {"Space held on the away goalie's line", 3, {space}, kPageMain, 3, 0, kGoaliePulled},
        {"Enter held on the camera line", 5, {enter}, kPageCamera, 0, 0, 0},
        {"Enter held from play on the resume line", 0, {enter, true}, kPageMain, 0, 0, 0},
        {"P held from play", 2, {p, true}, kPageMain, 2, 0, 0},
        {"Enter pressed on the resume line", 0, {enter}, kPageMain, 0, 1, 0},
        {"Down held", 0, {down}, kPageMain, 6, 0, 0},
        {"the keypad's 8 held", 0, {keypad8}, kPageMain, 1, 0, 0},
        {"the pad's button held on the quit line", 6, {{}, false, kPadButton}, kPageQuit, 1, 0, 0},
        // Pulses at the press, after 200 ms and then every 100 ms: passes 0, 2, 3, 4 and 5.
        {"the pad's down held", 0, {{}, false, kPadDown}, kPageMain, 5, 0, 0},
    };
    inputtest::HeldInputs held;
    for (const Case& c : cases) {
        MatchHarness h;
        CameraDirector director;
        PauseMenu m;
        m.Open(kOfferBoth);
        m.item = c.from;
        int resumes = 0;
        for (int pass = 0; pass < kPasses && resumes == 0; ++pass) {
            held.Pass(c.hands, pass);
            resumes += m.TakeInput(&h.Setup(), &director, h.match.get()) == kPauseResume;
        }
        EXPECT_EQ(m.page, c.page) << c.what;
        EXPECT_EQ(m.item, c.item) << c.what;
        EXPECT_EQ(resumes, c.resumes) << c.what;
        EXPECT_EQ(h.Setup().GoaliePulled(1), c.awayPulled) << c.what;
        EXPECT_NE(h.match->phase, kPhaseAbandoned) << c.what;
        held.LetGo();
    }
}

TEST(PauseMenu, TheCameraPageChangesTheCameraAtOnceAndStepsOverEmptyPresets) {
    MatchHarness h;
    CameraDirector director;
    GameSetup& setup = h.Setup();
    PauseMenu m;
    m.Open(0);
    m.item = 5;
    m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get());
    ASSERT_EQ(m.page, kPageCamera);
    EXPECT_EQ(m.item, 0);
    // The pads move on this page with left and right.
    m.HandleInput(0, PauseButton::Right, &setup, &director, h.match.get());
    m.HandleInput(0, PauseButton::Right, &setup, &director, h.match.get());
    EXPECT_EQ(m.item, 2);
    EXPECT_EQ(director.currentPreset, 2);
    EXPECT_EQ(setup.CameraPreset(), 2);
    m.HandleInput(PauseKey::Down, 0, &setup, &director, h.match.get()); // 3 is empty: on to 4
    EXPECT_EQ(m.item, 4);
    EXPECT_EQ(director.currentPreset, 4);
    m.HandleInput(0, PauseButton::Left, &setup, &director, h.match.get()); // back over 3 to 2
    EXPECT_EQ(m.item, 2);
    for (int i = 0; i < 3; ++i)
        m.HandleInput(PauseKey::Up, 0, &setup, &director, h.match.get()); // 1, 0, then round to 5
    EXPECT_EQ(m.item, 5);
    EXPECT_EQ(director.currentPreset, 5);
    // Leaving the page keeps the camera, and the page opens again on it.
    m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get());
    EXPECT_EQ(m.page, kPageMain);
    EXPECT_EQ(director.currentPreset, 5);
    m.item = 5;
    m.HandleInput(PauseKey::Enter, 0, &setup, &director, h.match.get());
    EXPECT_EQ(m.item, 5);
}

} // namespace

namespace {

TEST(PauseMenu, RestoresTheFrozenFrameOntoTheLiveObjects) {
    // A frame that runs across the ring's end: its start at 1497, two players and the puck, its end at 1.
    auto ring = std::make_unique<ReplayRing>();
    ring->write = ReplayRing::kEntries - 3;
    RecordingScene scene;
    SceneObject* a = scene.AddSceneObject(kScenePlayer | (1u << 8));
    SceneObject* b = scene.AddSceneObject(kScenePlayer | (2u << 8));
    SceneObject* puck = scene.AddSceneObject(kScenePuck);
    a->x = 10;
    b->x = 20;
    puck->x = 30;
    puck->z = 4;
    ring->BeginFrame(nullptr, 0);
    for (SceneObject* o : {a, b, puck})
        ring->RecordObject(*o);
    ring->EndFrame();
    // Play goes on; then the pause.
    a->x = b->x = puck->x = 999;
    PauseMenu m;
    m.Freeze(*ring);
    EXPECT_EQ(m.frozenStart, 1497);
    EXPECT_EQ(m.frozenEnd, 1);
    EXPECT_EQ(ring->entries[2].type, kEntryFrameEnd);
    scene.RemoveSceneObject(b); // gone meanwhile: skipped
    auto find = [&](uint32_t flags) -> SceneObject* {
        for (SceneObject* o = scene.head; o; o = o->next)
            if (o->flags == flags)
                return o;
        return nullptr;
    };
    scene.BeginFrame();
    m.RestoreFrozenFrame(*ring, scene, find);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(puck->x, 30);
    EXPECT_EQ(puck->z, 4);
    EXPECT_EQ(scene.drawnThisFrame.size(), 2u);
    // Nothing frozen, nothing restored.
    PauseMenu none;
    scene.BeginFrame();
    none.RestoreFrozenFrame(*ring, scene, find);
    EXPECT_TRUE(scene.drawnThisFrame.empty());
}

} // namespace

namespace {

TEST(PauseMenu, PagesShowTheirLinesWithTheSelectionLit) {
    GameSetup setup{};
    PauseMenu m;
    m.Open(0);
    m.item = 2;
    PauseMenuLine lines[PauseMenu::kPanelRows];
    int n = m.PageLines(&setup, lines);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(lines[0].textId, 22);
    EXPECT_EQ(lines[0].colour, kPauseTitleColour);
    EXPECT_EQ(lines[3].textId, 14);
    EXPECT_EQ(lines[3].colour, kPauseSelectedColour);
    EXPECT_EQ(lines[4].textId, 17); // pull the away goalie
    EXPECT_EQ(lines[5].textId, 18);
    EXPECT_EQ(lines[7].textId, 13);
    EXPECT_EQ(lines[7].row, 7);
    // A pulled goalie offers his return; a pull not offered leaves its row empty.
    setup.SetGoaliePulled(1, kGoaliePulled);
    m.goaliePullOffer = 1;
    n = m.PageLines(&setup, lines);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(lines[4].textId, 15);
    EXPECT_EQ(lines[5].textId, 19);
    EXPECT_EQ(lines[5].row, 6);
    m.page = kPageQuit;
    m.item = 1;
    n = m.PageLines(&setup, lines);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(lines[2].textId, 6);
    EXPECT_EQ(lines[2].colour, kPauseSelectedColour);
    m.page = kPageCamera;
    EXPECT_EQ(m.PageLines(&setup, lines), 0);
    EXPECT_EQ(PauseMenu::PanelWidth(4, [](int id) { return id * 10; }), 180);
    EXPECT_EQ(PauseMenu::PanelWidth(1, [](int id) { return id * 10; }), 160);
}

} // namespace
