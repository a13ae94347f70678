// The commentary before its composers are built: requests stay in the ring, unspoken.
#include "sound/commentary.h"

#include "sound/sound_control.h"

int CommentaryScheduler(TimerNode*) {
    Sound.schedulerTimer = nullptr;
    return -1;
}
int QueueCommentary(TimerNode*) {
    Sound.queueTimer = nullptr;
    return -1;
}
int CommentaryWait(TimerNode*) {
    Sound.waitTimer = nullptr;
    return -1;
}
void CrowdReaction(int32_t) {}
