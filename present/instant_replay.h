// The instant replay the pause menu starts: the frames of the replay ring played again under the viewer's
// control.
#pragma once

class World;

namespace Replay {
void Start(World& world);
// One replayed frame; nonzero when the viewer leaves.
int Step(World& world);
void Stop(World& world);
// The replay panel's items, submitted each replayed frame.
void DrawPanel(World& world);
} // namespace Replay
