// The commentary before its composers are built: requests stay in the ring, unspoken.
#include "sound/commentary.h"

#include "sound/sound_control.h"

int CommentaryScheduler(TimerNode*) {
    g_SoundControl.schedulerTimer = nullptr;
    return -1;
}
int QueueCommentary(TimerNode*) {
    g_SoundControl.queueTimer = nullptr;
    return -1;
}
int CommentaryWait(TimerNode*) {
    g_SoundControl.waitTimer = nullptr;
    return -1;
}
void CrowdReaction(int32_t) {}
