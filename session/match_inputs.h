// What the match session connects the match to in both games: the input devices, the wait at a period's
// end, the check of the play scripts the match plays from, and the note of where the program stood when it
// ended.
#pragma once

#include <cstdint>

// Connects the match and the pause test to the input: the keyboard's line-change keys, the controllers
// through the controller manager, the attract-mode bit, and the loop's count of playing passes.
void InstallMatchInputs(uint32_t (*playingPasses)());

// Keys held down as play resumes were pressed for the pause menu (Space chooses there and is the home side's
// line-change key in play): the line change takes them once they have been let go. The session sets them
// aside when play resumes, and lets go of those no longer down at each pass, after the poll.
void SetAsideHeldKeys();
void ForgetReleasedKeys();

// After the period's end: waits until a button is down on one of the nine input devices (1) or the
// commentary is silent (0), polling the controllers meanwhile.
int WaitForEndOfSpeech();

// What is wrong with the current match's play scripts, the first time the session asks (its `reported`
// note is then set); null after that, and when nothing is. Without its scripts the match would play on
// with players who never choose a play: the session tells the player with the fatal check's box.
const char* PlayScriptProblemOnce(bool* reported);

// On the debugger output, at the teardown: where the program stood (the loading screen up, the match loop's
// state with the match's period and clock, or no match), so a headless run that ends it on purpose can tell
// which moment it hit.
void NoteWhereTheProgramEnded(bool loadingScreenUp, uint32_t matchLoopState);
