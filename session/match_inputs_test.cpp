// A human steering his players as he would at the keyboard: keys handed to the keyboard device as the
// window procedure hands them, the controllers polled before each frame as the match loops poll them, and
// the match reading them through the match inputs. Keyboard player 1, the letter block, plays for the home
// side (attacking +y) with the camera's octant 0: D is +x, W is +y. The keyboard has four buttons; the
// turn-around's button 4 comes from a joystick plugged in through SDL's virtual joysticks.
#include "session/match_inputs.h"

#include <memory>

#include <SDL.h>
#include <gtest/gtest.h>

#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"
#include "shim/machine/clock.h"
#include "shim/machine/desktop.h"
#include "shim/mmsystem.h"
#include "shim/windows.h"
#include "sound/sound_control.h"

namespace {

struct Key {
    WPARAM vk;
    int scan;
};
// Buttons 0-3 of the letter block: Caps Lock, left Shift, left Ctrl, left Alt.
constexpr Key kButton[4] = {{VK_CAPITAL, 58}, {VK_SHIFT, 42}, {VK_CONTROL, 29}, {VK_MENU, 56}};
constexpr Key kRight{'D', 32}, kDown{'X', 45};

class KeyboardPath : public ::testing::Test {
protected:
    void SetUp() override { Begin(1); }
    // The controller manager, and a match in play whose home side the device (1 the letter block, 3 the
    // first joystick) plays for.
    void Begin(uint32_t device) {
        manager = std::make_unique<ControllerManager>();
        g_ControllerManager = manager.get();
        InstallMatchInputs(nullptr);
        m = std::make_unique<PlayMatch>();
        ASSERT_TRUE(m->dropped);
        m->h.Setup().SetControllerTeam(1, 0);
        m->h.Setup().SetControllerDevice(1, device);
        // The match takes on the setup's controllers as it comes back from a pause.
        m->h.pause = true;
        m->h.Frame();
        m->h.pause = false;
        m->h.Frame();
        ASSERT_EQ(g_HomeTeam->controllerCount, 1);
        m->ClearTheIce();
        SetPadOctant(0);
        // More than half a second on: a switch takes the player nearest the puck, not the next of three.
        for (int f = 0; f < 40; ++f)
            Frame();
    }
    void TearDown() override {
        g_ReadControllerInputs = nullptr;
        g_LineChangeKeyDown = nullptr;
        g_InputAttractMode = nullptr;
        g_InputPlayingPasses = nullptr;
        m.reset();
        g_ControllerManager = nullptr;
        manager.reset();
    }

    static void Down(Key k) { g_Keyboard->KeyDown(k.vk, LPARAM(k.scan) << 16); }
    static void Up(Key k) { g_Keyboard->KeyUp(k.vk, LPARAM(k.scan) << 16); }
    // One frame as the match loops run it: the controllers polled, then the match.
    void Frame() {
        g_ControllerManager->Poll();
        m->h.Frame();
    }
    // A key struck: down for one frame, then up.
    void Tap(Key k) {
        Down(k);
        Frame();
        Up(k);
        Frame();
    }
    // The player the keyboard steers, after control is handed to a slot's player, skating again.
    Skater* Steer(int slot) {
        g_HomeTeam->MoveController(0, slot);
        Skater* p = Steered();
        p->locomotion = p->IsGoalie() ? Skater::GoalieLocomotion : Skater::SkateLocomotion;
        return p;
    }
    static Skater* Steered() {
        const int slot = g_HomeTeam->controllers[0].player;
        return slot < 6 ? g_HomeTeam->slots[slot] : nullptr;
    }

    std::unique_ptr<ControllerManager> manager;
    std::unique_ptr<PlayMatch> m;
};

// Players change slots on the ice at faceoffs (a forward dropped back to defence, the line sorted into its
// slots); the switch button still hands the controller on.
TEST_F(KeyboardPath, Button2SwitchesToTheTeamMateNearestTheLoosePuckAfterASlotChange) {
    Skater* human = Steer(0);
    g_HomeTeam->SwapOnIce(0, 3);
    ASSERT_EQ(Steered(), human);
    Skater* mate = PlayMatch::Home(1);
    PlayMatch::Place(human, -3000, -3000, 256);
    PlayMatch::Place(mate, 0, 700, 256);
    g_Puck->SetPosition(0, 0, 0);
    PlayMatch::RefreshPairs();
    Tap(kButton[2]);
    EXPECT_EQ(Steered(), mate);
    EXPECT_EQ(mate->controller, g_HomeTeam->controllers[0].number);
    EXPECT_EQ(human->controller, 0);
}

// Celebrating, a player moved by the pad skates freely: steered by it at no more than half his top speed,
// bursting while button 3 is held and turning round to skate backwards only on a button the keyboard lacks.
TEST_F(KeyboardPath, ACelebratingPlayerSkatesWhereThePadPointsAndBurstsOnButton3) {
    Skater* human = Steer(1);
    PlayMatch::Place(human, 0, 0, 256);
    human->flags = kSkaterNormal | kSkaterHuman | kSkaterCelebrating;
    human->substate = 11;
    Down(kRight);
    Down(kButton[3]);
    Frame();
    EXPECT_EQ(human->heading2, 0);
    EXPECT_EQ(human->heading3, 0);
    EXPECT_GT(human->burstSpeed, 0);
    EXPECT_LE(human->targetSpeed, human->topSpeed / 2);
    Up(kButton[3]);
    for (int f = 0; f < 30; ++f)
        Frame();
    EXPECT_EQ(human->burstSpeed, 0);
    EXPECT_FALSE(human->backwards);
    EXPECT_LE(AngleApart(human->heading, 0), 4);
    EXPECT_GT(WholeUnits(human->x), 300);
    Up(kRight);
}

// Without the puck, a pad pointing near a loose puck within 2000 snaps the skater's course onto it; beyond
// 2000 the lock-on is dropped and the pad steers alone.
TEST_F(KeyboardPath, ThePadLocksOnToALoosePuckNearItsDirection) {
    Skater* human = Steer(1);
    struct Case {
        int32_t puckX, puckY;
        bool snaps;
    };
    const Case cases[] = {{1200, 500, true}, {1200, -500, true}, {2500, 500, false}, {0, 1200, false}};
    for (const Case& c : cases) {
        PlayMatch::Place(human, 0, 0, 0);
        human->lockOnPuck = false;
        human->checkTarget = nullptr;
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetPosition(ToFixed(c.puckX), ToFixed(c.puckY), 0);
        g_Puck->speed = 0;
        PlayMatch::RefreshPairs();
        const int32_t toPuck = PolarTo(human, g_Puck).angle;
        Down(kRight);
        Frame();
        Up(kRight);
        EXPECT_LE(AngleApart(human->heading2, c.snaps ? toPuck : 0), 2) << c.puckX << "," << c.puckY;
        EXPECT_EQ(human->heading3, 0) << c.puckX << "," << c.puckY; // the body faces where the pad points
    }
}

// Passing with button 2 and striking button 0 while the pass is on its way: the controller follows the
// puck and the receiver gets ready to shoot it first time.
TEST_F(KeyboardPath, Button0AfterAPassHandsTheControllerToTheReceiverForAOneTimer) {
    Skater* human = Steer(1);
    Skater* mate = PlayMatch::Home(2);
    PlayMatch::Place(human, 0, 4000, 256);
    PlayMatch::Place(mate, 0, 6500, 256);
    PlayMatch::GiveTo(human);
    PlayMatch::RefreshPairs();
    Down(kButton[2]);
    Frame();
    Up(kButton[2]);
    ASSERT_EQ(g_Puck->passTarget, mate);
    ASSERT_TRUE(human->flags & kSkaterFollowThrough);
    Tap(kButton[0]);
    EXPECT_EQ(Steered(), mate);
    EXPECT_TRUE(mate->flags & kSkaterOneTimer);
}

// A human goalie holding the puck: behind his net the pad's way into his own end turns back out of it;
// button 1 covers the puck for a faceoff, button 2 passes it.
TEST_F(KeyboardPath, TheGoalieHoldingThePuckTurnsOutOfHisEndCoversItOrPassesIt) {
    Skater* goalie = Steer(5);
    ASSERT_TRUE(goalie->IsGoalie());
    PlayMatch::Place(goalie, 0, -8000, 256);
    PlayMatch::GiveTo(goalie);
    Down(kDown); // towards his own end (-y)
    Frame();
    Up(kDown);
    EXPECT_EQ(goalie->heading3, 1024 - 768);
    PlayMatch::Place(goalie, 0, -8000, 256);
    PlayMatch::GiveTo(goalie);
    Tap(kButton[1]);
    EXPECT_TRUE(goalie->flags & kSkaterGoalieCover);
    EXPECT_GE(m->h.match->frozenCount, 3072);

    goalie->flags = kSkaterNormal | kSkaterHuman;
    Skater* mate = PlayMatch::Home(3);
    PlayMatch::Place(goalie, 0, -8000, 256);
    PlayMatch::Place(mate, 0, -5500, 256);
    PlayMatch::GiveTo(goalie);
    PlayMatch::RefreshPairs();
    Down(kButton[2]);
    Frame();
    Up(kButton[2]);
    EXPECT_NE(g_Puck->carrier, goalie);
    EXPECT_EQ(g_Puck->passTarget, mate);
}

// The line change on the keyboard with its keys held as a player holds them, repeating their key-downs
// frame after frame: the space bar held opens the choice once, a unit key held picks its line, and the
// space bar held again confirms once and starts nothing new until it is let go.
TEST_F(KeyboardPath, HeldLineChangeKeysActOncePerPress) {
    constexpr Key kChange{VK_SPACE, 57}, kSecondLine{'2', 3};
    Team* t = g_HomeTeam;
    m->h.Setup().SetLineChangeRule(1);
    t->lineChangeAllowed = true;
    ASSERT_EQ(t->unitCode, kUnitForward);
    auto hold = [&](Key k, int frames) {
        Down(k);
        Frame();
        for (int f = 1; f < frames; ++f) {
            g_Keyboard->KeyDown(k.vk, LPARAM(k.scan) << 16 | LPARAM(1) << 30);
            Frame();
        }
    };
    hold(kChange, 20);
    EXPECT_EQ(t->manualStage, 1);
    EXPECT_TRUE(t->ChangeInProgress());
    Up(kChange);
    Frame();
    EXPECT_EQ(t->manualStage, 2);
    hold(kSecondLine, 20);
    Up(kSecondLine);
    EXPECT_EQ(t->plannedForward, 5);
    EXPECT_EQ(t->unitCode, kUnitForward) << "nothing put in before the choice is confirmed";
    hold(kChange, 30);
    EXPECT_EQ(t->manualStage, 3);
    EXPECT_FALSE(t->ChangeInProgress());
    EXPECT_EQ(t->unitCode, 5);
    Up(kChange);
    Frame();
    EXPECT_EQ(t->manualStage, 0);
    EXPECT_FALSE(t->ChangeInProgress());
}

// Space chooses in the pause menu and is the home side's line-change key in play: held as play resumes, it
// was pressed for the menu and asks for no change until it is let go and pressed again. The same goes for
// any line-change key held then.
TEST_F(KeyboardPath, AKeyHeldAsPlayResumesAsksForNoLineChangeUntilPressedAgain) {
    constexpr Key kChange{VK_SPACE, 57}, kAwayChange{VK_HOME, 71 | 0x100};
    m->h.Setup().SetLineChangeRule(1);
    struct Case {
        const char* what;
        Key key;
        Team* team;
    };
    const Case cases[] = {{"Space, the home side's", kChange, g_HomeTeam},
                          {"Home, the away side's", kAwayChange, g_AwayTeam}};
    for (const Case& c : cases) {
        Team* t = c.team;
        if (t != g_HomeTeam)
            t->AddController(0, 2, 0x80); // a human on the side, so that its keys count
        t->lineChangeAllowed = true;
        Down(c.key);
        SetAsideHeldKeys();
        auto pass = [&] {
            g_ControllerManager->Poll();
            ForgetReleasedKeys();
            m->h.Frame();
        };
        for (int f = 0; f < 10; ++f)
            pass();
        EXPECT_EQ(t->manualStage, 0) << c.what << " held from the menu";
        Up(c.key);
        pass();
        Down(c.key);
        pass();
        EXPECT_EQ(t->manualStage, 1) << c.what << " pressed again";
        Up(c.key);
        t->EndLineChange();
        pass();
        t->manualStage = 0;
    }
}

// A joystick with eight buttons: its fourth is button 4 of the game (the remap of its button map).
class JoystickPath : public KeyboardPath {
protected:
    void SetUp() override {
        shim::use_sdl_headless(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(device);
        ASSERT_NE(stick, nullptr);
        Begin(3);
    }
    void TearDown() override {
        KeyboardPath::TearDown();
        SDL_JoystickClose(stick);
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        joyGetNumDevs(); // lets the stand-in forget it
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    SDL_Joystick* stick = nullptr;
};

// Button 4 turns a skater heading back to his own end round to face up the ice, and he goes on skating
// backwards that way.
TEST_F(JoystickPath, Button4TurnsASkaterRoundToSkateBackwards) {
    Skater* human = Steer(1);
    PlayMatch::Place(human, 0, 2000, 768, 10);
    g_Puck->SetPosition(ToFixed(3000), ToFixed(-6000), 0);
    SDL_JoystickSetVirtualButton(stick, 3, 1);
    Frame();
    SDL_JoystickSetVirtualButton(stick, 3, 0);
    EXPECT_TRUE(human->backwards);
    EXPECT_TRUE(human->InTurnaround());
    EXPECT_EQ(human->heading3, 256);
    for (int f = 0; f < 60; ++f)
        Frame();
    EXPECT_TRUE(human->backwards);
    EXPECT_LE(AngleApart(human->facing, 256), 8);
    EXPECT_LT(WholeUnits(human->y), 2000);
}

// The wait at a period's end, on the leaping clock: the announcer stops on a timer 300 ms on. Between two
// looks at the buttons and the announcer the wait gives the processor away until the clock has moved, so it
// looks about once a millisecond, not hundreds of times; a button held ends it at once all the same.
uint32_t s_clockReads = 0;
uint32_t CountedMilliseconds() {
    ++s_clockReads;
    return timeGetTime();
}
void CALLBACK SpeechEnds(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    g_SoundControl.commentaryRunning = 0;
}

TEST(SpeechWait, EndsOnAButtonOrInSilenceAndLooksOnceAMillisecond) {
    shim::clock::use_leaping(0);
    ControllerManager manager;
    g_ControllerManager = &manager;
    uint32_t (*const milliseconds)() = g_ControllerMilliseconds;
    g_ControllerMilliseconds = CountedMilliseconds;
    manager.Poll();
    const uint32_t readsAPoll = s_clockReads; // one a keyboard player that is on
    ASSERT_GT(readsAPoll, 0u);

    g_SoundControl.commentaryRunning = 1;
    ASSERT_NE(timeSetEvent(300, 1, SpeechEnds, 0, TIME_ONESHOT), 0u);
    s_clockReads = 0;
    const DWORD start = timeGetTime();
    EXPECT_EQ(WaitForEndOfSpeech(), 0);
    const DWORD waited = timeGetTime() - start;
    EXPECT_GE(waited, 300u);
    EXPECT_LE(waited, 310u);
    EXPECT_LE(s_clockReads / readsAPoll, 310u);

    g_SoundControl.commentaryRunning = 1;
    g_Keyboard->KeyDown(kButton[0].vk, LPARAM(kButton[0].scan) << 16);
    manager.Poll();
    EXPECT_EQ(WaitForEndOfSpeech(), 1);
    EXPECT_EQ(g_SoundControl.commentaryRunning, 1);
    g_Keyboard->KeyUp(kButton[0].vk, LPARAM(kButton[0].scan) << 16);

    g_SoundControl.commentaryRunning = 0;
    g_ControllerManager = nullptr;
    g_ControllerMilliseconds = milliseconds;
    shim::clock::use_real();
}

} // namespace
