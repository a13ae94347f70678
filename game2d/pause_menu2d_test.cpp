#include "game2d/pause_menu2d.h"

#include <gtest/gtest.h>

#include "game2d/display2d.h"
#include "game2d/shell.h"
#include "game2d/testing/rink_fixture.h"
#include "input/controller.h"
#include "input/testing/held_input.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/testing/match_harness.h"
#include "session/pause_logic.h"
#include "shim/machine/ddraw.h"
#include "shim/mmsystem.h"

namespace {

constexpr int kLanguageFile = 4, kOverlayFile = 2;

// The menu over a rink view whose art holds solid blocks: language entry e is filled with e + 1 at (100, 50)
// (the panel 7 larger, behind the items), the overlay titles at the top. The user plays the away team.
class PauseMenuTest : public game2dtest::RinkTest {
protected:
    void SetUp() override {
        RinkTest::SetUp();
        // Presented by copying, so that the back buffer keeps the page that was shown.
        Display2D::g_Display.fullScreen = 0;
        g_GameData = AllocGameData();
        ASSERT_NE(g_GameData, nullptr);
        Game().SetTeamNumber(0, 1);
        Game().SetChosenTeam(0, 2);
        // The files must be there for their entries to be looked up.
        display->art[kLanguageFile] = game2dtest::Misc();
        display->art[kOverlayFile] = game2dtest::Misc();
        for (int e = 0; e <= 24; ++e)
            Art(kLanguageFile, e, e == 7 || e == 2 ? 120 : 40, e == 7 || e == 2 ? 100 : 10, uint8_t(e + 1));
        Art(kOverlayFile, 35, 40, 8, 150);
        Art(kOverlayFile, 16, 40, 8, 151);
        // No recorded frame: the frozen picture is the page as the test leaves it.
        g_SpriteReplay.Reset();
        FillPage(0);
    }
    void TearDown() override {
        menu().Leave();
        FreeGameData();
        RinkTest::TearDown();
    }

    void Art(int file, int entry, int width, int height, uint8_t value) {
        std::unique_ptr<Bitmap> b = Bitmap::Alloc(0, 100, 50, width, height);
        std::fill(b->pixels.begin(), b->pixels.end(), value);
        display->artBitmaps[{file, entry}] = std::move(b);
    }
    GameSetup& Game() { return g_GameData->setup; }
    CPauseMenu& menu() { return display->pauseMenu; }

    // The top row of the first block of `value` in column `x`, or -1.
    int TopOf(uint8_t value, int x = 101) {
        for (int y = 0; y < 240; ++y)
            if (Pixel(x, y) == value)
                return y;
        return -1;
    }
};

TEST_F(PauseMenuTest, GoalieItemsOfferedByTheUsersSide) {
    struct Case {
        uint8_t home, user, mode;
        int offer;
    };
    const Case cases[] = {{1, 2, 0, 1}, {1, 1, 0, 2}, {1, 1, 2, 0}, {1, 2, 2, 0}, {1, 2, 1, 1}};
    for (const Case& c : cases) {
        Game().SetTeamNumber(0, c.home);
        Game().SetChosenTeam(0, c.user);
        Game().SetModeWord(static_cast<uint16_t>(c.mode << 8)); // the mode word's high byte
        menu().Enter(*display);
        EXPECT_EQ(menu().goalieOffer, c.offer) << int(c.home) << " " << int(c.user) << " " << int(c.mode);
        EXPECT_EQ(menu().selection, 0);
        EXPECT_EQ(menu().itemCount, 6);
        EXPECT_EQ(menu().redraw, 1);
        menu().Leave();
    }
}

TEST_F(PauseMenuTest, MovesStepOverTheGoalieItemNotOffered) {
    struct Case {
        int offer, from;
        bool down;
        int to;
    };
    const Case cases[] = {
        {2, 2, true, 4},  {2, 4, false, 2}, {1, 3, true, 5}, {1, 5, false, 3}, {0, 2, true, 3},
        {0, 4, false, 3}, {1, 0, false, 5}, {1, 5, true, 0}, {2, 3, false, 2},
    };
    for (const Case& c : cases) {
        menu().goalieOffer = c.offer;
        menu().selection = c.from;
        menu().redraw = 0;
        EXPECT_EQ(menu().HandleInput(c.down ? PauseKey::Down : PauseKey::Up, 0), kPauseStay);
        EXPECT_EQ(menu().selection, c.to) << c.offer << " " << c.from << " " << c.down;
        EXPECT_EQ(menu().redraw, 1);
    }
    // Up and down in one batch (a key and a button) both apply, up first: 4 -> 3 -> 4.
    menu().goalieOffer = 0;
    menu().selection = 4;
    menu().HandleInput(PauseKey::Up, PauseButton::Down);
    EXPECT_EQ(menu().selection, 4);
}

TEST_F(PauseMenuTest, ChoicesOfTheMainPage) {
    MatchHarness match;
    menu().Enter(*display);
    // The third item does nothing and keeps the menu open, without a redraw.
    menu().selection = CPauseMenu::kItemNoAction;
    menu().redraw = 0;
    EXPECT_EQ(menu().HandleInput(PauseKey::Enter, 0), kPauseStay);
    EXPECT_EQ(menu().redraw, 0);
    EXPECT_EQ(menu().page, 0);

    // A goalie item alternates its side's byte between pulled (3) and in net (0); any other value becomes
    // pulled. The away goalie's item comes first.
    struct Toggle {
        int item, side;
        uint8_t before, after;
    };
    const Toggle toggles[] = {{3, 1, 0, 3}, {3, 1, 3, 0}, {4, 0, 5, 3}, {4, 0, 3, 0}};
    for (const Toggle& t : toggles) {
        Game().SetGoaliePulled(t.side, t.before);
        menu().selection = t.item;
        menu().redraw = 0;
        EXPECT_EQ(menu().HandleInput(PauseKey::Space, 0), kPauseStay);
        EXPECT_EQ(Game().GoaliePulled(t.side), t.after) << t.item << " " << int(t.before);
        EXPECT_EQ(menu().redraw, 1);
    }

    menu().selection = CPauseMenu::kItemReplay;
    EXPECT_EQ(menu().HandleInput(PauseKey::Enter, 0), kPauseReplay);
    menu().selection = CPauseMenu::kItemResume;
    EXPECT_EQ(menu().HandleInput(PauseKey::Enter, 0), kPauseResume);
    // A resume key resumes from any item; a button's choice in the same batch wins over it.
    menu().selection = CPauseMenu::kItemNoAction;
    EXPECT_EQ(menu().HandleInput(PauseKey::P, 0), kPauseResume);
    EXPECT_EQ(menu().HandleInput(PauseKey::Escape, PauseButton::Action), kPauseStay);
    EXPECT_EQ(match.match->phase, kPhaseStartPending);
}

TEST_F(PauseMenuTest, QuitPageConfirmsOrGoesBack) {
    MatchHarness match;
    menu().Enter(*display);
    menu().selection = CPauseMenu::kItemQuit;
    EXPECT_EQ(menu().HandleInput(PauseKey::Enter, 0), kPauseStay);
    EXPECT_EQ(menu().page, 1);
    EXPECT_EQ(menu().itemCount, 2);
    EXPECT_EQ(menu().selection, CPauseMenu::kItemNo);
    // "No" goes back to the main page's first item.
    EXPECT_EQ(menu().HandleInput(PauseKey::Enter, 0), kPauseStay);
    EXPECT_EQ(menu().page, 0);
    EXPECT_EQ(menu().selection, 0);
    EXPECT_EQ(menu().itemCount, 6);
    // Escape on the quit page resumes at once and the match goes on.
    menu().selection = CPauseMenu::kItemQuit;
    menu().HandleInput(PauseKey::Enter, 0);
    EXPECT_EQ(menu().HandleInput(PauseKey::Escape, 0), kPauseResume);
    EXPECT_NE(match.match->phase, kPhaseAbandoned);
    // "Yes" resumes with the match abandoned, so that its next tick ends it.
    menu().HandleInput(PauseKey::Up, 0);
    EXPECT_EQ(menu().selection, CPauseMenu::kItemYes);
    EXPECT_EQ(menu().HandleInput(0, PauseButton::Action), kPauseResume);
    EXPECT_EQ(match.match->phase, kPhaseAbandoned);
}

// A key held down repeats, and a pad's input stays down, pass after pass: the moves repeat, a choice or a
// resume is made once a press. A key held from play into the menu sends only its repeats.
TEST_F(PauseMenuTest, AHeldKeyOrButtonChoosesOnceAndAHeldArrowKeepsMoving) {
    using inputtest::HeldKey;
    const HeldKey enter{PauseKey::Enter, 28}, space{PauseKey::Space, 57}, p{PauseKey::P, 25};
    const HeldKey down{PauseKey::Down, 80 | inputtest::kExtended};
    constexpr uint32_t kPadDown = 1u << InputDown, kPadButton = 1u << InputButton0;
    constexpr int kPasses = 4, kQuit = CPauseMenu::kItemQuit, kNo = CPauseMenu::kItemNo;
    struct Case {
        const char* what;
        int from;
        inputtest::Hands hands;
        int page, selection, resumes;
        uint8_t awayPulled;
    };
    const Case cases[] = {
        {"Enter held on the quit item", kQuit, {enter}, 1, kNo, 0, 0},
        {"Space held on the away goalie's item", 3, {space}, 0, 3, 0, kGoaliePulled},
        {"Enter held from play on the resume item", 0, {enter, true}, 0, 0, 0, 0},
        {"P held from play", 2, {p, true}, 0, 2, 0, 0},
        {"Enter pressed on the resume item", 0, {enter}, 0, 0, 1, 0},
        {"Down held", 0, {down}, 0, 4, 0, 0},
        {"the pad's button held on the quit item", kQuit, {{}, false, kPadButton}, 1, kNo, 0, 0},
        // Pulses at the press, after 200 ms and then every 100 ms: passes 0, 2 and 3.
        {"the pad's down held", 0, {{}, false, kPadDown}, 0, 3, 0, 0},
    };
    inputtest::HeldInputs held;
    for (const Case& c : cases) {
        MatchHarness match;
        menu().Enter(*display);
        // The frozen frame's viewer lists the controllers anew.
        held.ListPad();
        menu().goalieOffer = kOfferBoth;
        menu().selection = c.from;
        int resumes = 0;
        for (int pass = 0; pass < kPasses && resumes == 0; ++pass) {
            held.Pass(c.hands, pass);
            resumes += menu().Run(*display) == kPauseResume;
        }
        EXPECT_EQ(menu().page, c.page) << c.what;
        EXPECT_EQ(menu().selection, c.selection) << c.what;
        EXPECT_EQ(resumes, c.resumes) << c.what;
        EXPECT_EQ(Game().GoaliePulled(1), c.awayPulled) << c.what;
        EXPECT_NE(match.match->phase, kPhaseAbandoned) << c.what;
        menu().Leave();
        Game().SetGoaliePulled(1, 0);
        held.LetGo();
    }
}

TEST_F(PauseMenuTest, DrawsItsImagesOnlyAfterAChange) {
    // The frozen picture: a pattern the menu must put back when it leaves.
    FillPage(77);
    menu().Enter(*display);
    const int before = shim::ddraw::presented_frames();
    EXPECT_EQ(menu().Run(*display), kPauseStay);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 1);
    EXPECT_EQ(menu().Run(*display), kPauseStay);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 1);

    // Item 0 selected (entry 23) where its image says, each later item 15 rows below the one before; the
    // user plays away, so the home goalie item is left out: resume, replay, third, away goalie, quit.
    const uint8_t shown[] = {24, 19, 21, 11, 13};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TopOf(shown[i]), 50 + 15 * i) << i;
    EXPECT_EQ(TopOf(17), -1);
    EXPECT_EQ(Pixel(210, 140), 8); // the panel, beside the items
    EXPECT_EQ(Pixel(300, 200), 77);

    menu().MoveDown();
    menu().Run(*display);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 2);
    EXPECT_EQ(TopOf(23), 50);
    EXPECT_EQ(TopOf(20), 65);

    // While the window is away nothing is drawn; the page comes back with it.
    g_DisplaySuspended = g_InactiveRedraw = 1;
    menu().Run(*display);
    menu().Run(*display);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 2);
    g_DisplaySuspended = g_InactiveRedraw = 0;
    menu().Run(*display);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 3);

    menu().Leave();
    EXPECT_EQ(menu().background, nullptr);
    EXPECT_EQ(Pixel(101, 50), 77);
    EXPECT_EQ(Pixel(210, 140), 77);
}

// The window can leave and come back between two passes of the menu (both messages handled while it reads
// its keys): the screen given up meanwhile is drawn again all the same.
TEST_F(PauseMenuTest, DrawsAgainAfterAnAbsenceBetweenTwoPasses) {
    ShowWindow(MainWindow, SW_SHOW);
    ASSERT_EQ(GetForegroundWindow(), MainWindow);
    menu().Enter(*display);
    menu().Run(*display);
    const int before = shim::ddraw::presented_frames();
    WndProc(MainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    WndProc(MainWindow, WM_ACTIVATEAPP, FALSE, 0);
    WndProc(MainWindow, WM_ACTIVATEAPP, TRUE, 0);
    WndProc(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_EQ(g_DisplaySuspended, 0);
    menu().Run(*display);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 1);
}

// A menu left standing looks at its input once a refresh of the display, drawn or not, rather than as
// often as the processor allows.
TEST_F(PauseMenuTest, LooksAtItsInputOnceARefresh) {
    menu().Enter(*display);
    const DWORD start = timeGetTime();
    int passes = 0;
    while (timeGetTime() - start < 1000 && passes < 1000) {
        EXPECT_EQ(menu().Run(*display), kPauseStay);
        if (passes == 30)
            menu().MoveDown();
        ++passes;
    }
    EXPECT_GE(passes, 59);
    EXPECT_LE(passes, 61);
}

TEST_F(PauseMenuTest, QuitPageShowsItsPanelAndBothAnswers) {
    FillPage(77);
    menu().Enter(*display);
    menu().selection = CPauseMenu::kItemQuit;
    menu().HandleInput(PauseKey::Enter, 0);
    menu().Run(*display);
    // The panel (entry 2) under the answers, "yes" (entry 3) and then the selected "no" (entry 1) at their
    // stored places, where the later covers the earlier.
    EXPECT_EQ(Pixel(101, 50), 2);
    EXPECT_EQ(Pixel(210, 140), 3);
    EXPECT_EQ(TopOf(24), -1);
}

} // namespace
