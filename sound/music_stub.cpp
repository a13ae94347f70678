// Music before its stream is built: no stream is ever made, so every music operation does nothing.
#include "sound/music.h"

int32_t MusicDriverCreate() {
    return 1;
}
void MusicDriverDestroy() {}
void MusicService() {}
int32_t MusicPlay(const char*, StreamCallback, int32_t, int32_t) {
    return 1;
}
void MusicStop() {}
void MusicSetVolume(uint16_t) {}
int32_t MusicStatus() {
    return 0;
}
void MusicSuspendRefill(int32_t) {}
void MusicCatchUp() {}
void MusicEnableRefill() {}
void StartMusicFade(uint16_t, uint16_t) {}
int FrontEndMusicTick(TimerNode*) {
    return -1;
}
int StartRinkMusic(TimerNode*) {
    return -1;
}
int MusicFadeTick(TimerNode*) {
    return -1;
}
void MusicFillBeforeLoad() {}
void MusicHoldRefill() {}
void MusicResumeRefill() {}
