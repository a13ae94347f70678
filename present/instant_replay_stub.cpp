// The instant replay with nothing to show: it ends as soon as it starts.
#include "present/instant_replay.h"

namespace Replay {
void Start(World&) {}
int Step(World&) {
    return 1;
}
void Stop(World&) {}
void DrawPanel(World&) {}
} // namespace Replay
