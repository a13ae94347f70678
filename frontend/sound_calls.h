// What the front end asks of the sound system beside its events: the music load guards around file reads
// (so streamed music keeps playing while a file is read whole), the volume setters, the front-end music of a
// screen, and the wait for queued sounds before a match loads.
#pragma once

void MusicFillBeforeLoad();
void MusicHoldRefill();
void MusicResumeRefill();

// Levels 0-10; the flag is passed on unused.
void SetMusicVolume(int level, int flag);
void SetOrganVolume(int level, int flag);
void SetEffectsVolume(int level, int flag);
void SetAnnouncerVolume(int level, int flag);
void SetCrowdVolume(int level, int flag);

void PostFrontEndSoundSet();
void FrontEndMusicForScreen(int screen);
void PostFrontEndMusicStop(int how);
// Advances the game timer wheel, then 1 while sound is still busy.
int SoundPumpIsBusy();

// The guards around one file read: fill the music ring and hold its refill while the read runs.
class MusicLoadGuard {
public:
    MusicLoadGuard() {
        MusicFillBeforeLoad();
        MusicHoldRefill();
    }
    ~MusicLoadGuard() { MusicResumeRefill(); }
    MusicLoadGuard(const MusicLoadGuard&) = delete;
    MusicLoadGuard& operator=(const MusicLoadGuard&) = delete;
};
