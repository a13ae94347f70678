// The match session both games run between two passes of the front end: playing, the pause menu and the
// instant replay, the attract mode's way out, and the game setup's state byte that tells the front end how
// the match ended. Each game's display implements MatchScreen; where the two games take different steps,
// MatchSessionSteps names the difference.
#pragma once

#include <cstdint>

class Match;
struct GameSetup;

// The loop's states; the window procedure allows the debug keys only while it is not kLoopLeave.
enum MatchLoopStateValue : uint32_t { kLoopLeave = 0, kLoopPlaying = 1, kLoopPaused = 2, kLoopReplay = 3 };
// Written on every pass in which the display shows the match, and kLoopLeave when the loop ends.
extern uint32_t g_MatchLoopState;
// The playing passes of this match; a pause is honoured once it is above 2.
extern uint32_t g_MatchFrameCounter;

// What a game's display does for the session.
class MatchScreen {
public:
    virtual ~MatchScreen() = default;

    // The match's display comes up (its art loaded when needed) before the match is made.
    virtual void ShowMatch() = 0;
    // A new match for the set-up, in the environment this game gives it; null when it cannot be made.
    virtual Match* NewMatch(const GameSetup& setup) = 0;
    // Once the new match is the running one.
    virtual void MatchMade(const GameSetup& /*setup*/) {}
    // Whether the display shows the match at all: a pass while it does not only polls the controllers.
    virtual bool Showing() { return true; }

    virtual void EnterPauseMenu() = 0;
    // A PauseMenuResult.
    virtual int32_t RunPauseMenu() = 0;
    virtual void LeavePauseMenu() = 0;
    virtual void StartReplay() = 0;
    // True once the viewer has left the replay.
    virtual bool StepReplay() = 0;
    virtual void StopReplay() = 0;

    // A camera that follows play, where the game has one: held still when play pauses (and its hold byte
    // alone at a period's end), let go when play or the replay goes on, and told when the instant replay
    // starts (1) and ends (2).
    virtual void HoldCamera() {}
    virtual void HoldCameraAtPeriodEnd() {}
    virtual void ReleaseCamera() {}
    virtual void CameraReplayMode(int /*mode*/) {}

    // After the match: what the display keeps for it goes (`matchFreed` when the match ended or was
    // abandoned), then the display goes back to the menus'.
    virtual void ReleaseMatchArt(bool /*matchFreed*/) {}
    virtual void ShowMenus() = 0;
};

// The steps in which the two games end a match differently.
struct MatchSessionSteps {
    // After game over: wait for the end of the speech and stop the commentary (else leave at once).
    bool speechAfterGameOver;
    // After a period's end: the final horn when a button cut the speech short, and the crowd's fade after
    // the commentary stops.
    bool hornAndFadeAtPeriodEnd;
    // A pause in attract mode stops the commentary before the match-over sound.
    bool attractStopsCommentary;
    // The loop leaves the state byte at 7 (else it keeps the end state, for the front end's next pass).
    bool quitStateAtEnd;
};
constexpr MatchSessionSteps kGame3dSession{true, true, false, true};
constexpr MatchSessionSteps kGame2dSession{false, false, true, false};

// The 7 ms match timer's callback counting or not, and whether it does: a match that waits for its calls
// waits only while it counts.
void SetMatchTick(bool on);
bool MatchTickOn();

// One match session; RunMatchSession runs one whole. The steps of a pass are open to the tests: each
// answers the loop state that follows.
class MatchSession {
public:
    MatchSession(MatchScreen& screen, const MatchSessionSteps& steps) : screen_(screen), steps_(steps) {}

    // The match made (when the set-up asks for a new one) and the keyboard ready for play.
    void Begin();
    // One pass of the loop by its state.
    void Pass();
    uint32_t AfterTick(int phase);
    uint32_t AfterPauseMenu(int32_t answer);
    uint32_t AfterReplayStep(bool viewerLeft);
    // The way out: the match freed when it is over, the display and the keyboard back to the menus.
    void End();

    uint32_t state = kLoopPlaying;
    // The phase the match tick answered when play ended (-1 when the loop left from the menu).
    int endPhase = -1;

private:
    MatchScreen& screen_;
    MatchSessionSteps steps_;
    bool scriptsReported_ = false;
    bool periodEndNoted_ = false;
};

// Runs one match and returns 1.
int RunMatchSession(MatchScreen& screen, const MatchSessionSteps& steps);
