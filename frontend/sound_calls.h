// What the front end asks of the sound system beside its events: the music load guards around file reads
// (so streamed music keeps playing while a file is read whole), the volume setters, the front-end music of a
// screen, and the wait for queued sounds before a match loads.
#pragma once

#include "match/game_data.h"
#include "sound/music_guards.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"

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

// The game setup's five volumes go to the sound system, in the order it takes them.
inline void ApplyVolumes(const GameSetup& s) {
    SetMusicVolume(s.Volume(kVolumeMusic), 0);
    SetOrganVolume(s.Volume(kVolumeOrgan), 0);
    SetEffectsVolume(s.Volume(kVolumeEffects), 0);
    SetAnnouncerVolume(s.Volume(kVolumeAnnouncer), 0);
    SetCrowdVolume(s.Volume(kVolumeCrowd), 0);
}
