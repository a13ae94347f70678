// The ways the rest of the game reaches the sound system besides SoundEvent itself: the settings' volume
// posters, the front end's music and sound-set posters, and the match art loader's team sheets.
#pragma once

#include <cstdint>

// Each posts its volume code with the settings level (0..10) times 6553; a level outside that range counts
// as the nearest end. The flag is passed on unused.
void SetCrowdVolume(int level, int flag);
void SetAnnouncerVolume(int level, int flag);
void SetEffectsVolume(int level, int flag);
void SetMusicVolume(int level, int flag);
void SetOrganVolume(int level, int flag);

// The front-end sound set (bank and music), and the front-end tune's stop (1 at once, otherwise a fade).
void PostFrontEndSoundSet();
void PostFrontEndMusicStop(int how);
// The music category of a front-end screen; only the main menu starts the tune.
void FrontEndMusicForScreen(int screen);

// Once per match while its art loads: both sides' player ids to the announcer (its phrase cache) and the
// teams to the commentary (its phrase variants).
void AnnouncerTeamSheets();

// Sorts a zero-terminated list of ids (1..19999) ascending in place, drops repeats and anything outside that
// range, and ends it with 0 again; the number kept. At most `capacity` entries are read.
uint8_t SortUniqueIds(int32_t* ids, int capacity);
