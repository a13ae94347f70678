// The front end's sound calls while the game runs without its sound system: nothing plays, so there is
// nothing to guard, set or wait for.
#include "frontend/sound_calls.h"

void MusicFillBeforeLoad() {}
void MusicHoldRefill() {}
void MusicResumeRefill() {}

void SetMusicVolume(int, int) {}
void SetOrganVolume(int, int) {}
void SetEffectsVolume(int, int) {}
void SetAnnouncerVolume(int, int) {}
void SetCrowdVolume(int, int) {}

void PostFrontEndSoundSet() {}
void FrontEndMusicForScreen(int) {}
void PostFrontEndMusicStop(int) {}
int SoundPumpIsBusy() {
    return 0;
}
