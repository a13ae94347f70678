// The commentary scheduler: every 30 game ticks it looks at the oldest commentary request and, when it is due
// and nothing else is said, composes it into announcer phrases and queues them.
#pragma once

#include <cstdint>

#include "base/timer_wheel.h"
#include "sound/announcer.h"

// A home-side call says a player's name as phrase (player id + this), an away-side call as phrase (player
// id).
constexpr int32_t kHomeNameOffset = 5000;

int CommentaryScheduler(TimerNode* timer);
int QueueCommentary(TimerNode* timer);
int CommentaryWait(TimerNode* timer);
// The phrases of the last composed call, linked (their reactions with them).
const PhraseNode* CommentaryPhrases();
// A phrase's crowd reaction, called by the phrase streamer on the timer thread.
void CrowdReaction(int32_t kind);
