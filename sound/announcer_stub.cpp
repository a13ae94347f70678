// The announcer before its files and streamer are built: nothing is indexed and nothing is said.
#include "sound/announcer.h"

int32_t AnnouncerInit(AnnouncerPathList) {
    return -1;
}
int32_t AnnouncerBuildCache(AnnouncerPathList, PhraseNode*, const char*) {
    return -1;
}
int32_t AnnouncerAddAndBuild(AnnouncerPathList, AnnouncerPathList, PhraseNode*, const char*) {
    return -1;
}
int32_t QueueAnnouncerPhrases(PhraseNode*) {
    return 0;
}
void AnnouncerStop() {}
void AnnouncerSetVolume(uint16_t) {}
int32_t AnnouncerIsActive() {
    return 0;
}
void AnnouncerShutdown() {}
void AnnouncerTick() {}
