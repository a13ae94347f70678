// The menu framework: smoothing, key repeat, time-out, frame tasks, bindings, the pulse, transitions and a
// column menu driven by scripted keys.
#include <gtest/gtest.h>

#include <vector>

#include "engine/display_devices.h"
#include "frontend/front_end.h"
#include "frontend/screen_art.h"
#include "frontend/testing/front_end_fixture.h"
#include "input/controller.h"
#include "input/testing/held_input.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "match/testing/recording_sound_sink.h"

namespace {

using fetest::FrontEndFixture;
using fetest::PixelAt;
using fetest::Rgb8;

constexpr uint32_t kUp = 1u << 0, kDown = 1u << 1, kSelect = 1u << 6, kBack = 1u << 7;

class MenuTest : public FrontEndFixture {
protected:
    void SetUp() override {
        PutCommonArt();
        // A screen of six items in font 1.
        std::map<int, fetest::TextEntry> english;
        for (int id = 10; id < 16; ++id)
            english[id] = {1, std::string(1, char('A' + id - 10)) + "ITEM"};
        PutScreen(50, {{3, {0, "BACK50"}}}, english, {{"BACK50", fetest::BitmapObject(640, 480, 3)}});
        ASSERT_EQ(FrontEnd::AllocBuffers(), 1);
        SetSoundEventSink(&sounds);
    }
    void TearDown() override {
        SetSoundEventSink(nullptr);
        FrontEnd::FreeBuffers();
        EXPECT_TRUE(fatalBoxes.empty()) << fatalBoxes.front();
    }
    // The six items as a column menu with up, down and select bound.
    void BuildColumn() {
        FrontEnd::SetupScreen(50, 3, 6, 0, 0, 0);
        const int ids[6] = {10, 11, 12, 13, 14, 15};
        FrontEnd::AddTextItems(7, ids, 6);
        Menu::Reset(6);
        const int16_t elements[6] = {7, 8, 9, 10, 11, 12};
        Placement::ArrangeColumn(2, 6, 0x1000, elements, 0, 0);
        Menu::BindGlobal(
            0, MenuTests::HeldUp, [](intptr_t) { FrontEnd::HighlightPrevious(2); }, 0);
        Menu::BindGlobal(
            1, MenuTests::HeldDown, [](intptr_t) { FrontEnd::HighlightNext(2); }, 0);
        Menu::BindGlobal(2, MenuTests::PressedSelect, Menu::Choose, 0);
        Menu::BindGlobal(3, MenuTests::PressedBack, Menu::Back, 0);
        FrontEnd::ScreenShown();
    }
    RecordingSoundSink sounds;
};

TEST(SmoothStep, StepsAndSnapsOntoItsTarget) {
    int32_t value = 0, velocity = 0;
    SmoothStep(&value, &velocity, 0x10000, 0, 0xCC, 0x199, 0x8000);
    EXPECT_EQ(value, 0x8000);
    EXPECT_EQ(velocity, 0x18000);
    // Within the tolerances it lands exactly and stops.
    value = 0x10000 - 0xCB;
    velocity = 0x100;
    SmoothStep(&value, &velocity, 0x10000, velocity >> 2, 0xCC, 0x199, 0x8000);
    EXPECT_EQ(value, 0x10000);
    EXPECT_EQ(velocity, 0);
    // From far away it converges at the slowest smoothing too.
    value = -0x20000;
    velocity = 0;
    for (int i = 0; i < 400 && (value != 0x4000 || velocity != 0); ++i)
        SmoothStep(&value, &velocity, 0x4000, velocity >> 2, 0xCC, 0x199, kSmoothingMin);
    EXPECT_EQ(value, 0x4000);
    EXPECT_EQ(velocity, 0);
}

TEST_F(MenuTest, AHeldButtonRepeatsAfterADelayThenQuickly) {
    BuildColumn();
    frameMs = 10;
    script = {{frames + 3, kDown}};
    static std::vector<uint32_t> fired;
    fired.clear();
    Menu::Reset(6);
    Menu::BindGlobal(
        0, MenuTests::HeldDown,
        [](intptr_t) {
            fired.push_back(FrontEndFixture::clockMs);
            if (fired.size() == 5)
                Menu::Choose(0);
        },
        0);
    EXPECT_EQ(Menu::Run(0), MenuState::Chosen);
    ASSERT_EQ(fired.size(), 5u);
    // Fires at once, again after 0.2667 s and then every 0.0667 s (each within two 10 ms frames).
    const int expected[5] = {0, 267, 334, 401, 468};
    int extra = 0;
    for (int k = 1; k < 5; ++k) {
        const int gap = int(fired[k] - fired[0]);
        EXPECT_GE(gap, expected[k] + extra - 1) << k;
        EXPECT_LE(gap, expected[k] + extra + 20) << k;
        extra = gap - expected[k];
    }
    // Each repeat played the move sound but the last, whose choice played the choose sound instead.
    int moves = 0;
    for (const auto& e : sounds.WithCode(155))
        moves += e.a == 6;
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(sounds.Count(155) - moves, 2) << "the whoosh of the column and the choose sound";
}

// A key held down sends its key-down again and again (bit 30 set) until it is let go; the keyboard player
// holds it down throughout, so a menu chooses once a press however long the key is held, and moves again
// and again while an arrow is held.
uint32_t s_heldSelects = 0, s_heldMoves = 0;
inputtest::HeldKey s_heldKey{};
bool s_heldDown = false;
constexpr int kHeldFrames = 100; // two seconds of 20 ms frames

TEST_F(MenuTest, AKeyHeldDownChoosesOnceAndMovesAgainAndAgain) {
    constexpr int kQuote = 0xDE; // the keypad player's third button, by its scan code
    struct Case {
        const char* what;
        inputtest::HeldKey key;
        uint32_t selects;
        bool moves;
    };
    const Case cases[] = {
        {"Enter", {VK_RETURN, 28}, 1, false},
        {"the ' key", {kQuote, 40}, 1, false},
        {"the keypad's 2", {VK_NUMPAD0 + 2, 80}, 0, true},
    };
    BuildColumn();
    for (const Case& c : cases) {
        s_heldKey = c.key;
        s_heldDown = false;
        s_heldSelects = s_heldMoves = 0;
        const int start = frames;
        g_FrontEndPollControllers = [] {
            FrontEndFixture::clockMs += uint32_t(FrontEndFixture::frameMs);
            inputtest::TypeKey(*g_Keyboard, s_heldKey, s_heldDown);
            s_heldDown = true;
            g_Keyboard->PollPlayers();
            ++FrontEndFixture::frames;
        };
        Menu::Reset(6);
        Menu::BindGlobal(
            0, MenuTests::PressedSelect, [](intptr_t) { ++s_heldSelects; }, 0);
        Menu::BindGlobal(
            1, MenuTests::HeldDown, [](intptr_t) { ++s_heldMoves; }, 0);
        // Ends the menu, the key still held, once the time is up.
        Menu::BindGlobal(
            2, [](int) { return 1; },
            [](intptr_t from) {
                if (FrontEndFixture::frames - int(from) >= kHeldFrames)
                    Menu::Choose(0);
            },
            start);
        EXPECT_EQ(Menu::Run(0), MenuState::Chosen) << c.what;
        EXPECT_GE(frames - start, kHeldFrames) << c.what;
        EXPECT_EQ(s_heldSelects, c.selects) << c.what;
        if (c.moves)
            EXPECT_GE(s_heldMoves, 15u) << c.what << ": at once, after 0.2667 s, then every 0.0667 s";
        else
            EXPECT_EQ(s_heldMoves, 0u) << c.what;
        g_Keyboard->ReleaseHeldKeys();
        g_Keyboard->PollPlayers();
    }
}

TEST_F(MenuTest, IdleMenusTimeOutAndHeldButtonsHoldTheTimeOut) {
    BuildColumn();
    frameMs = 50;
    const uint32_t start = clockMs;
    Menu::Reset(6); // no bindings: nothing a button does ends the menu
    EXPECT_EQ(Menu::Run(30), MenuState::TimedOut);
    EXPECT_GE(clockMs - start, 30000u);
    EXPECT_LE(clockMs - start, 30200u);
    EXPECT_EQ(Menu::Result(MenuState::TimedOut), 1);
    // A button held from 10 s to 25 s: the 30 s of idleness count from its release.
    const int now = frames;
    script = {{now + 200, kDown}, {now + 500, 0}};
    const uint32_t again = clockMs;
    EXPECT_EQ(Menu::Run(30), MenuState::TimedOut);
    EXPECT_GE(clockMs - again, 54900u);
    EXPECT_LE(clockMs - again, 55200u);
}

TEST_F(MenuTest, ScriptedKeysReachTheChosenItem) {
    BuildColumn();
    EXPECT_EQ(g_Menu.At(2).flags & PlacementFlag::Selected, PlacementFlag::Selected)
        << "the first item pulses";
    EXPECT_EQ(g_Menu.At(2).scale, 2 * kFull) << "items start at double size";
    const int f = frames;
    // Down, down, up, down, down: the fourth item (index 3); then select.
    script = {{f + 2, kDown},  {f + 4, 0},  {f + 6, kDown},  {f + 8, 0},  {f + 10, kUp},    {f + 12, 0},
              {f + 14, kDown}, {f + 16, 0}, {f + 18, kDown}, {f + 20, 0}, {f + 22, kSelect}};
    EXPECT_EQ(Menu::Run(0), MenuState::Chosen);
    EXPECT_EQ(g_Menu.selection, 3);
    for (int p = 2; p < 8; ++p)
        EXPECT_EQ((g_Menu.At(p).flags & PlacementFlag::Selected) != 0, p == 5) << p;
    EXPECT_EQ(Menu::Result(g_Menu.state), 1);
    // The items have glided into their column by now: their targets, spaced by the step.
    EXPECT_EQ(g_Menu.At(4).targetY - g_Menu.At(3).targetY, 0x1000);
    EXPECT_EQ(g_Menu.At(2).targetY, (1 - 6) * 0x1000 / 2);

    // Back ends the menu with the back state.
    script = {{frames + 2, kBack}};
    EXPECT_EQ(Menu::Run(0), MenuState::Back);
    EXPECT_EQ(Menu::Result(MenuState::Back), 2);
    // The selected item stays highlighted when the screen is left.
    FrontEnd::LeaveScreen();
    EXPECT_TRUE(g_Menu.At(5).flags & PlacementFlag::Highlighted);
    EXPECT_FALSE(g_Menu.At(5).flags & PlacementFlag::Selected);
}

TEST_F(MenuTest, GlobalBindingsRunFirstAndAResetEndsTheScan) {
    BuildColumn();
    static std::vector<int> order;
    order.clear();
    Menu::Reset(2);
    Menu::BindGlobal(
        0, MenuTests::HeldAny, [](intptr_t) { order.push_back(1); }, 0);
    Menu::BindItem(
        0, 0, MenuTests::HeldAny, [](intptr_t) { order.push_back(2); }, 0);
    Menu::BindItem(
        0, 1, MenuTests::HeldAny,
        [](intptr_t) {
            order.push_back(3);
            Menu::Reset(2); // the menu is rebuilt: nothing more runs in this pass
            Menu::BindItem(
                0, 0, MenuTests::HeldAny,
                [](intptr_t) {
                    order.push_back(5);
                    Menu::Choose(0);
                },
                0);
        },
        0);
    Menu::BindItem(
        0, 2, MenuTests::HeldAny, [](intptr_t) { order.push_back(4); }, 0);
    script = {{frames + 1, kSelect}, {frames + 3, 0}, {frames + 5, kSelect}};
    EXPECT_EQ(Menu::Run(0), MenuState::Chosen);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 5}));
    // Full lists refuse more bindings.
    Menu::Reset(1);
    for (int i = 0; i < kGlobalBindings; ++i)
        EXPECT_EQ(Menu::BindGlobal(i, MenuTests::HeldAny, nullptr, 0), 1);
    EXPECT_EQ(Menu::BindGlobal(99, MenuTests::HeldAny, nullptr, 0), 0);
    EXPECT_EQ(Menu::BindItem(kMenuItems, 0, MenuTests::HeldAny, nullptr, 0), 0);
}

TEST_F(MenuTest, FrameTasksCatchUpAndTakeTheHighestFreeSlot) {
    for (FrameTask& t : g_Menu.tasks)
        t = FrameTask{};
    static int calls;
    calls = 0;
    EXPECT_EQ(FrameTasks::Add([](intptr_t) { ++calls; }, 0x1555, 0), 15);
    g_Menu.frameTime = 0x4000; // a quarter of a second
    FrameTasks::RunAll();
    EXPECT_EQ(calls, 3);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(FrameTasks::Add([](intptr_t) {}, 0, 0), 14 - i);
    EXPECT_EQ(FrameTasks::Add([](intptr_t) {}, 0, 0), -1);
    // The animation task steps through its elements and wraps.
    FrameTasks::Remove(15);
    FrameTasks::Remove(3);
    g_Menu.At(9).element = 0;
    EXPECT_EQ(FrameTasks::AddAnimation(9, 41, 3, 0, nullptr), 15);
    EXPECT_EQ(g_Menu.At(9).element, 41);
    std::vector<int> seen;
    for (int k = 0; k < 5; ++k) {
        FrameTasks::Animate(g_Menu.tasks[15].argument);
        seen.push_back(g_Menu.At(9).element);
    }
    EXPECT_EQ(seen, (std::vector<int>{42, 43, 41, 42, 43}));
}

TEST_F(MenuTest, ButtonWordsFollowTheStateEntries) {
    Controller& k = g_Keyboard->players[0];
    struct Case {
        int entry;
        uint32_t word;
    };
    for (Case c : {Case{0, 0x1}, Case{1, 0x2}, Case{2, 0x4}, Case{3, 0x8}, Case{4, 0}, Case{5, 0},
                   Case{6, 0x50}, Case{7, 0x80}, Case{8, 0x100}, Case{31, 0x80000000u}}) {
        std::fill(std::begin(k.current), std::end(k.current), 0);
        std::fill(std::begin(k.pressed), std::end(k.pressed), 0);
        k.current[c.entry] = k.pressed[c.entry] = 1;
        FrontEnd::ReadButtons();
        EXPECT_EQ(g_Menu.held[0], c.word) << c.entry;
        EXPECT_EQ(g_Menu.pressed[0], c.word) << c.entry;
    }
    // The arrow keys count with the keypad's player while they are on (in the menus they are).
    std::fill(std::begin(k.current), std::end(k.current), 0);
    Controller& arrows = g_Keyboard->players[2];
    arrows.current[InputDown] = 1;
    arrows.enabled = 0; // as in a match
    FrontEnd::ReadButtons();
    EXPECT_EQ(g_Menu.held[0], 0u) << "off";
    arrows.enabled = 1;
    FrontEnd::ReadButtons();
    EXPECT_EQ(g_Menu.held[0], 0x2u);
    arrows.current[InputDown] = 0;
    // Slots without a device, or whose device is absent, read 0.
    k.enabled = 0;
    FrontEnd::ReadButtons();
    EXPECT_EQ(g_Menu.held[0], 0u);
    k.enabled = 1;
    g_GameData->setup.SetControllerDevice(0, 9);
    FrontEnd::ReadButtons();
    EXPECT_EQ(g_Menu.held[0], 0u);
    // The tests: select is any button but the directions, 0x20 and back.
    g_Menu.pressed[1] = 0x80;
    EXPECT_FALSE(MenuTests::PressedSelect(1));
    EXPECT_TRUE(MenuTests::PressedBack(1));
    g_Menu.pressed[1] = 0x100;
    EXPECT_TRUE(MenuTests::PressedSelect(1));
    g_Menu.held[1] = 0x2F;
    EXPECT_FALSE(MenuTests::HeldAny(1));
}

TEST_F(MenuTest, SelectedTextsPulseEveryEighthOfASecond) {
    FrontEnd::BeginScreenTimers(72);
    std::vector<int> drawn;
    for (int k = 0; k < 10; ++k) {
        drawn.push_back(FrontEnd::PulseVariant());
        clockMs += 125;
        FrontEnd::PulseStep();
    }
    EXPECT_EQ(drawn, (std::vector<int>{5, 4, 3, 2, 1, 2, 3, 4, 5, 4}));
    // A transition holds the pulse.
    g_ScreenArt.transitionRunning = true;
    clockMs += 1000;
    FrontEnd::PulseStep();
    g_ScreenArt.transitionRunning = false;
    EXPECT_EQ(FrontEnd::PulseVariant(), 3);
    // A stall longer than the 16.16 range counts as the longest frame, never as a negative time.
    clockMs += 40000;
    EXPECT_EQ(FrameTimer(0), kLongestFrame);
    // A long frame moves the pulse one step a call; what it owes follows a step a call.
    FrontEnd::BeginScreenTimers(72);
    clockMs += 375;
    drawn.clear();
    for (int k = 0; k < 4; ++k) {
        FrontEnd::PulseStep();
        drawn.push_back(FrontEnd::PulseVariant());
    }
    EXPECT_EQ(drawn, (std::vector<int>{4, 3, 2, 2}));
    // Frames of a second each owe no more than a second's steps, however many of them there were.
    for (int k = 0; k < 100; ++k) {
        clockMs += 1000;
        FrontEnd::PulseStep();
    }
    int owed = 0;
    for (int before = FrontEnd::PulseVariant(), k = 0; k < 20; ++k) {
        FrontEnd::PulseStep();
        owed += FrontEnd::PulseVariant() != before;
        before = FrontEnd::PulseVariant();
    }
    EXPECT_EQ(owed, 7);
}

// The swipes wait on the clock: a clock that moves a millisecond at each reading.
uint32_t s_ticking = 0;
uint32_t TickingClock() {
    return ++s_ticking;
}

TEST_F(MenuTest, TransitionsByScreenInFullScreenOnly) {
    g_FrontEndMilliseconds = TickingClock;
    SurfaceFillRect(back, nullptr, 255, 255, 255);
    SurfaceFillRect(primary, nullptr, 0, 255, 0);
    FrontEnd::BeginScreenTimers(7);
    Swipe::ForScreen(); // in a window: nothing
    EXPECT_EQ(PixelAt(primary, 5, 5), (Rgb8{0, 252, 0}));
    EXPECT_EQ(sounds.Count(155), 0);

    FullScreen = 1;
    struct Case {
        int screen, lastMain;
        uint8_t kind;
    };
    for (Case c : {Case{7, 0, SwipeKind::Band}, Case{72, 72, SwipeKind::Vertical},
                   Case{15, 72, SwipeKind::Vertical}, Case{35, 72, SwipeKind::Horizontal}}) {
        FrontEnd::BeginScreenTimers(c.screen);
        Swipe::ForScreen();
        EXPECT_EQ(g_ScreenArt.transitionKind, c.kind) << c.screen;
        EXPECT_EQ(g_ScreenArt.lastMainScreen, c.lastMain) << c.screen;
        EXPECT_TRUE(g_ScreenArt.transitionRunning);
        // Covered: the band leaves black, the doors show their picture (red and blue palettes' entry 1 and
        // 3).
        const Rgb8 covered = c.kind == SwipeKind::Band         ? Rgb8{0, 0, 0}
                             : c.kind == SwipeKind::Horizontal ? Rgb8{248, 0, 0}
                                                               : Rgb8{0, 0, 248};
        for (int x : {0, 319, 320, 639})
            EXPECT_EQ(PixelAt(primary, x, 240), covered) << c.screen << " at " << x;
        // Revealing copies the back surface in whole.
        SurfaceFillRect(back, nullptr, 255, 255, 255);
        Swipe::Run(1);
        EXPECT_FALSE(g_ScreenArt.transitionRunning);
        for (int x : {0, 319, 320, 639})
            for (int y : {0, 240, 479})
                EXPECT_EQ(PixelAt(primary, x, y), (Rgb8{248, 252, 248}))
                    << c.screen << " at " << x << "," << y;
    }
    FullScreen = 0;
    EXPECT_EQ(sounds.Count(155), 8);
}

} // namespace
