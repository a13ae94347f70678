#include "game2d/replay.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "game2d/cdisplay.h"
#include "game2d/testing/rink_fixture.h"
#include "input/controller.h"
#include "input/testing/held_input.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/testing/match_harness.h"
#include "shim/windows.h"

using game2dtest::RinkTest;

namespace {

using Replay = CSpriteReplay;

// The function keys F1 to F7.
constexpr int kF1 = VK_F1, kF2 = VK_F1 + 1, kF3 = VK_F1 + 2, kF4 = VK_F1 + 3, kF5 = VK_F1 + 4,
              kF6 = VK_F1 + 5, kF7 = VK_F1 + 6;

// One frame of `sprites` visible players, numbered from `first` in their x.
void RecordFrame(Replay& r, int sprites, int first = 0, int viewX = 0, int viewY = 0) {
    r.BeginFrame(viewX, viewY);
    for (int i = 0; i < sprites; ++i) {
        SpriteObject o;
        o.flags = kScenePlayer;
        o.x = static_cast<int16_t>(first + i);
        o.y = -7;
        o.heading = 300;
        o.anim = 0x4F03;
        r.RecordSprite(&o);
    }
    r.EndFrame();
}

// The headers from the oldest to the newest, by walking forward.
std::vector<uint32_t> Frames(const Replay& r) {
    std::vector<uint32_t> out;
    for (uint32_t h = r.frameCount ? r.oldestFrame : Replay::kNoFrame; h != Replay::kNoFrame;
         h = r.NextFrame(h, nullptr))
        out.push_back(h);
    return out;
}

int32_t FrameNumber(const Replay& r, uint32_t header) {
    return static_cast<int32_t>(r.ReadU32(header + 18));
}

TEST(SpriteReplayRing, RecordsOnlyTheVisibleSpritesOfTheKeptKindsAndWalksBothWays) {
    auto r = std::make_unique<Replay>();
    EXPECT_EQ(r->LastRecordType(), -1);
    r->BeginFrame(5, -9);
    SpriteObject player, hidden, shadow, board;
    player.flags = kScenePlayer;
    player.x = 120;
    player.y = -340;
    player.z = 3;
    player.heading = 700;
    player.anim = 0x4F05;
    hidden.flags = kScenePlayer;
    hidden.visible = 0;
    shadow.flags = kSpriteShadow;
    board.flags = kSceneScoreboard;
    for (int i = 0; i < 12; ++i)
        board.payload[i] = static_cast<uint8_t>(i + 1);
    for (const SpriteObject* o : {&player, &hidden, &shadow, &board})
        r->RecordSprite(o);
    EXPECT_EQ(r->LastRecordType(), 1);
    r->EndFrame();
    RecordFrame(*r, 0);
    RecordFrame(*r, 3, 40);

    const std::vector<uint32_t> frames = Frames(*r);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(r->frameCount, 3);
    EXPECT_EQ(r->LastRecordType(), 3);
    uint32_t size = 0;
    EXPECT_EQ(r->NextFrame(frames[0], &size), frames[1]);
    EXPECT_EQ(size, 22u + 2 * 24 + 8);
    EXPECT_EQ(r->NextFrame(frames[1], &size), frames[2]);
    EXPECT_EQ(size, 22u + 8);
    EXPECT_EQ(r->PrevFrame(frames[2]), frames[1]);
    EXPECT_EQ(r->PrevFrame(frames[1]), frames[0]);
    EXPECT_EQ(r->PrevFrame(frames[0]), Replay::kNoFrame);
    EXPECT_EQ(r->ReadByte(frames[0] + 8), 1); // oldest
    EXPECT_EQ(r->ReadByte(frames[0] + 9), 0);
    EXPECT_EQ(r->ReadByte(frames[2] + 9), 1); // newest
    EXPECT_EQ(static_cast<int32_t>(r->ReadU32(frames[0] + 10)), 5);
    EXPECT_EQ(static_cast<int32_t>(r->ReadU32(frames[0] + 14)), -9);
    EXPECT_EQ(FrameNumber(*r, frames[2]), FrameNumber(*r, frames[0]) + 2);

    // The player's pose and the scoreboard's twelve bytes, little-endian.
    const uint32_t p = frames[0] + 22;
    EXPECT_EQ(r->ReadU32(p), 1u);
    EXPECT_EQ(r->ReadU32(p + 4), frames[0]);
    EXPECT_EQ(r->ReadU32(p + 8), uint32_t(kScenePlayer));
    const uint8_t pose[10] = {120, 0, 0xAC, 0xFE, 3, 0, 0xBC, 0x02, 0x05, 0x4F};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r->ReadByte(p + 12 + i), pose[i]) << i;
    EXPECT_EQ(r->ReadU32(p + 24 + 8), uint32_t(kSceneScoreboard));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r->ReadByte(p + 24 + 12 + i), i + 1);
    EXPECT_EQ(r->ReadU32(p + 48), 3u);
    EXPECT_EQ(r->ReadU32(p + 52), p + 24);

    // A sprite outside a frame leaves no record; a frame left open is closed by the next.
    r->RecordSprite(&player);
    r->BeginFrame(0, 0);
    r->RecordSprite(&player);
    RecordFrame(*r, 1);
    EXPECT_EQ(Frames(*r).size(), 5u);
    EXPECT_EQ(r->LastRecordType(), 3);
}

TEST(SpriteReplayRing, AFullRingDropsItsOldestFramesAndTheCursorStaysOnItsFrame) {
    auto r = std::make_unique<Replay>();
    constexpr uint32_t kFrameBytes = 22 + 20 * 24 + 8; // 510
    const int fits = int(Replay::kRingSize / kFrameBytes);
    for (int i = 0; i < fits; ++i)
        RecordFrame(*r, 20, i);
    EXPECT_EQ(r->frameCount, fits);
    EXPECT_EQ(r->freeBytes, Replay::kRingSize - uint32_t(fits) * kFrameBytes);

    // The cursor on the sixth frame; the next frames drop the oldest ones, the cursor stays on its frame.
    std::vector<uint32_t> frames = Frames(*r);
    r->cursor = frames[5];
    r->cursorIndex = 5;
    const int32_t cursorNumber = FrameNumber(*r, r->cursor);
    for (int i = 0; i < 3; ++i)
        RecordFrame(*r, 20, 1000 + i);
    frames = Frames(*r);
    EXPECT_EQ(int(frames.size()), r->frameCount);
    EXPECT_EQ(r->cursor, frames[size_t(r->cursorIndex)]);
    EXPECT_EQ(FrameNumber(*r, r->cursor), cursorNumber);
    EXPECT_LT(r->cursorIndex, 5);
    EXPECT_EQ(r->ReadByte(frames[0] + 8), 1);
    EXPECT_EQ(r->PrevFrame(frames[0]), Replay::kNoFrame);
    uint32_t used = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(FrameNumber(*r, frames[i + 1]), FrameNumber(*r, frames[i]) + 1);
        uint32_t size = 0;
        r->NextFrame(frames[i], &size);
        used += size;
    }
    EXPECT_EQ(used + kFrameBytes + r->freeBytes, Replay::kRingSize);

    // A cursor on the oldest frame moves to the new oldest when that frame is dropped.
    r->cursor = frames[0];
    r->cursorIndex = 0;
    for (int i = 0; i < 12; ++i)
        RecordFrame(*r, 20, 2000 + i);
    EXPECT_EQ(r->cursor, r->oldestFrame);
    EXPECT_EQ(r->cursorIndex, 0);
    // Frames of unequal size keep the ring whole as it wraps many times.
    for (int i = 0; i < 3000; ++i)
        RecordFrame(*r, i % 37, i);
    frames = Frames(*r);
    EXPECT_EQ(int(frames.size()), r->frameCount);
    EXPECT_EQ(frames.back(), r->newestHeader);
    EXPECT_EQ(r->LastRecordType(), 3);
}

TEST(SpriteReplayRing, AFrameLargerThanHalfTheRingIsCutShort) {
    auto r = std::make_unique<Replay>();
    RecordFrame(*r, 1);
    RecordFrame(*r, 5000);
    RecordFrame(*r, 5000);
    const std::vector<uint32_t> frames = Frames(*r);
    ASSERT_FALSE(frames.empty());
    uint32_t size = 0;
    if (frames.size() >= 2) {
        r->NextFrame(frames[frames.size() - 2], &size);
        EXPECT_LE(size, Replay::kLargestFrame);
    }
    EXPECT_EQ(frames.back(), r->newestHeader);
}

// ---------------------------------------------------------------------------------------------------------
// The viewer over the rink view

class SpriteReplayView : public RinkTest {
protected:
    void SetUp() override {
        RinkTest::SetUp();
        keyboard = std::make_unique<KeyboardDevice>();
        keyboard->buffering = 1;
        savedKeyboard = g_Keyboard;
        g_Keyboard = keyboard.get();
        g_SpriteReplay.Reset();
        g_SpriteReplay.paused = 1;
        g_SpriteReplay.direction = CSpriteReplay::kForward;
    }
    void TearDown() override {
        if (g_SpriteReplay.Playing())
            g_SpriteReplay.Stop();
        g_Keyboard = savedKeyboard;
        RinkTest::TearDown();
    }

    // Live frames of one player skating along x, drawn without being shown; the page after each.
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            display->BeginSpriteFrame();
            SpriteObject* p = Player(static_cast<int16_t>(-1500 + 300 * i), 200);
            p->deleteAfterDrawing = 1;
            display->DrawSprite(p, 0, 0);
            display->DrawSpriteList(0);
            pages.push_back(Page());
        }
    }
    std::vector<uint8_t> Page() {
        std::vector<uint8_t> out;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                out.push_back(Pixel(x, y));
        return out;
    }
    void Key(int vk) { keyboard->KeyDown(WPARAM(vk), 0); }
    int Step(int vk = 0) {
        if (vk)
            Key(vk);
        return g_SpriteReplay.Step();
    }

    std::unique_ptr<KeyboardDevice> keyboard;
    KeyboardDevice* savedKeyboard = nullptr;
    std::vector<std::vector<uint8_t>> pages;
};

TEST_F(SpriteReplayView, TheFrozenFrameRedrawsTheNewestFrameAsItWasDrawn) {
    Play(6);
    display->SetViewOrigin(40, -30);
    FillPage(9);
    g_SpriteReplay.ShowFrozenFrame();
    EXPECT_EQ(Page(), pages.back());
    EXPECT_EQ(g_SpriteReplay.Playing(), 0);
    int x = 0, y = 0;
    display->GetViewOrigin(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, -30);
    EXPECT_EQ(g_SpriteReplay.cursorIndex, 5);
    // Nothing of the replayed frame is left listed or recorded.
    EXPECT_EQ(g_SpriteReplay.frameCount, 6);
    EXPECT_EQ(display->sentinel.spriteLink, nullptr);
}

TEST_F(SpriteReplayView, TheFunctionKeysMoveThroughTheFrames) {
    Play(6);
    g_SpriteReplay.Start();
    EXPECT_EQ(g_SpriteReplay.Playing(), 1);
    EXPECT_EQ(g_SpriteReplay.selected, 3);
    EXPECT_EQ(g_SpriteReplay.cursorIndex, 0);
    struct Case {
        int key;      // before the pass, 0 none
        int index;    // the frame shown next
        bool paused;  // after the pass
        int selected; // after the pass
    };
    const Case cases[] = {
        {0, 0, true, 3},    // paused at the first replay
        {kF4, 1, false, 3}, // play forward
        {0, 2, false, 3},   //
        {kF6, 5, true, 5},  // the newest, backward
        {kF4, 5, true, 3},  // forward from the newest: nothing later, paused there
        {kF2, 4, true, 1},  // one back
        {kF3, 3, false, 2}, // play backward
        {0, 2, false, 2},   //
        {kF1, 0, true, 0},  // the oldest
        {kF3, 0, true, 2},  // backward from the oldest: paused there
        {kF5, 1, true, 4},  // one forward
        {kF5, 2, true, 4},  //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Step(c.key), 0);
        EXPECT_EQ(g_SpriteReplay.paused != 0, c.paused) << c.key;
        EXPECT_EQ(g_SpriteReplay.selected, c.selected) << c.key;
        if (c.paused) {
            EXPECT_EQ(g_SpriteReplay.cursorIndex, c.index) << c.key;
        }
    }
    EXPECT_EQ(Step(VK_ESCAPE), 1);
    g_SpriteReplay.Stop();
    EXPECT_EQ(g_SpriteReplay.Playing(), 0);
}

TEST_F(SpriteReplayView, TheArrowsPanWithinTheirLimitsAndF7FollowsAgain) {
    Play(3);
    display->SetViewOrigin(11, 12);
    g_SpriteReplay.Start();
    Step();
    const int recordedX = g_SpriteReplay.panX;
    for (int i = 0; i < 20; ++i)
        Step(VK_LEFT);
    EXPECT_EQ(g_SpriteReplay.follow, 0);
    EXPECT_EQ(g_SpriteReplay.panX, 66);
    for (int i = 0; i < 20; ++i)
        Step(VK_RIGHT);
    EXPECT_EQ(g_SpriteReplay.panX, -66);
    for (int i = 0; i < 60; ++i)
        Step(VK_UP);
    EXPECT_EQ(g_SpriteReplay.panY, 304);
    for (int i = 0; i < 70; ++i)
        Step(VK_DOWN);
    EXPECT_EQ(g_SpriteReplay.panY, -264);
    Step(kF7);
    EXPECT_EQ(g_SpriteReplay.follow, 1);
    Step();
    EXPECT_EQ(g_SpriteReplay.panX, recordedX);
    g_SpriteReplay.Stop();
    int x = 0, y = 0;
    display->GetViewOrigin(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
}

// A key held down repeats, and a pad's input stays down, pass after pass: the arrows keep panning and F2 and
// F5 keep stepping, but F7 and a pad's button act once a press. Escape held from the pause menu into the
// viewer sends only its repeats.
TEST_F(SpriteReplayView, AHeldKeyOrButtonActsOnceAndHeldMovesRepeat) {
    using inputtest::HeldKey;
    const HeldKey f7{kF7, 65}, f5{kF5, 63}, left{VK_LEFT, 75 | inputtest::kExtended}, escape{VK_ESCAPE, 1};
    constexpr uint32_t kPadRight = 1u << InputRight, kPadButton = 1u << InputButton0;
    constexpr int kPasses = 4;
    struct Case {
        const char* what;
        int selected;
        inputtest::Hands hands;
        int follow, index, panMoved, leave, selectedAfter;
    };
    const Case cases[] = {
        {"F7 held", 3, {f7}, 0, 0, 0, 0, 6},
        {"F5 held", 3, {f5}, 1, 4, 0, 0, 4},
        {"Left held", 3, {left}, 0, 0, 40, 0, 3},
        {"Escape held from the pause menu", 3, {escape, true}, 1, 0, 0, 0, 3},
        {"the pad's button held on F7", 6, {{}, false, kPadButton}, 0, 0, 0, 0, 6},
        // Pulses at the press, after 200 ms and then every 100 ms: passes 0, 2 and 3.
        {"the pad's right held", 3, {{}, false, kPadRight}, 1, 0, 0, 0, 6},
    };
    Play(6);
    inputtest::HeldInputs held;
    for (const Case& c : cases) {
        g_SpriteReplay.paused = 1;
        g_SpriteReplay.Start();
        // The viewer lists the controllers anew.
        held.ListPad();
        g_SpriteReplay.selected = c.selected;
        g_SpriteReplay.panX = 0;
        int leave = 0;
        for (int pass = 0; pass < kPasses && !leave; ++pass) {
            held.Pass(c.hands, pass);
            leave = g_SpriteReplay.Step();
        }
        EXPECT_EQ(g_SpriteReplay.follow, c.follow) << c.what;
        EXPECT_EQ(g_SpriteReplay.cursorIndex, c.index) << c.what;
        EXPECT_EQ(g_SpriteReplay.panX, c.panMoved) << c.what;
        EXPECT_EQ(leave, c.leave) << c.what;
        EXPECT_EQ(g_SpriteReplay.selected, c.selectedAfter) << c.what;
        g_SpriteReplay.Stop();
        held.LetGo();
    }
}

TEST_F(SpriteReplayView, AViewerOverAnEmptyRingShowsNothingAndPauses) {
    FillPage(9);
    g_SpriteReplay.ShowFrozenFrame();
    EXPECT_EQ(Pixel(160, 120), 9);
    g_SpriteReplay.Start();
    for (int key : {0, kF4, kF3, kF6, kF2, kF5, kF1})
        EXPECT_EQ(Step(key), 0);
    EXPECT_EQ(g_SpriteReplay.paused, 1);
    EXPECT_EQ(g_SpriteReplay.cursor, CSpriteReplay::kNoFrame);
    EXPECT_EQ(Step(VK_ESCAPE), 1);
    g_SpriteReplay.Stop();
}

// ---------------------------------------------------------------------------------------------------------
// A match of game2d paused, replayed and resumed plays on exactly as one that was only paused.

struct SimState {
    std::vector<int32_t> values;
    bool operator==(const SimState&) const = default;
};

SimState Snapshot(Match& match) {
    SimState s;
    auto add = [&s](std::initializer_list<int64_t> values) {
        for (int64_t v : values)
            s.values.push_back(static_cast<int32_t>(v));
    };
    for (ActorNode* node = match.actorList; node; node = node->next) {
        const Actor* a = node->actor;
        add({a->x, a->y, a->z, a->speed, a->heading, a->anim.Frame()});
    }
    add({g_Puck->x, g_Puck->y, g_Puck->z, g_Puck->speed, match.gameClock.Value(), match.tickCounter,
         match.phase});
    GameRandom random = g_GameRandom;
    add({random.Next()});
    return s;
}

class ReplayedMatch : public SpriteReplayView {
protected:
    // From the opening faceoff: 200 frames and on until a player has the puck, a pause, `replay` keys in the
    // viewer, then 300 frames.
    SimState Run(const std::vector<int>& replay, SimState* atPause, SimState* afterViewer) {
        display->stickX = display->stickY = 0;
        display->stickFresh = 0;
        g_SpriteReplay.Reset();
        MatchOptions options;
        options.game2d = true;
        options.seed = 11;
        options.scene = display.get();
        MatchHarness h(options);
        EXPECT_TRUE(h.RunToDrop());
        for (int i = 0; i < 200; ++i)
            h.Frame(1 + i % 2);
        // Paused while a player carries the puck: its place on his stick comes from the drawn frame.
        EXPECT_TRUE(h.RunUntil([] { return g_Puck->carrier != nullptr; }, 3000));
        h.pause = true;
        EXPECT_EQ(h.Frame(), kPhasePaused);
        h.pause = false;
        *atPause = Snapshot(*h.match);
        if (!replay.empty()) {
            g_SpriteReplay.ShowFrozenFrame();
            g_SpriteReplay.Start();
            int left = 0;
            for (int key : replay)
                left = Step(key);
            EXPECT_EQ(left, 1);
            g_SpriteReplay.Stop();
        }
        *afterViewer = Snapshot(*h.match);
        for (int i = 0; i < 300; ++i)
            h.Frame(1 + i % 3);
        return Snapshot(*h.match);
    }
};

TEST_F(ReplayedMatch, PausesReplaysAndResumesAsIfOnlyPaused) {
    SimState pausedOnly, pausedOnlyAfter;
    const SimState plain = Run({}, &pausedOnly, &pausedOnlyAfter);
    const std::vector<int> keys = {0,   kF4, 0,       0,     0,   kF6, kF3, 0,        0,
                                   kF2, kF5, VK_LEFT, VK_UP, kF7, kF4, kF1, VK_ESCAPE};
    SimState atPause, afterViewer;
    const SimState replayed = Run(keys, &atPause, &afterViewer);
    EXPECT_GT(g_SpriteReplay.frameCount, 100);
    EXPECT_EQ(afterViewer, atPause);
    EXPECT_EQ(atPause, pausedOnly);
    EXPECT_EQ(replayed, plain);
}

} // namespace
