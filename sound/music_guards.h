// What the game's loaders call around their file reads so that streamed music keeps playing: fill the
// stream's ring as far as it goes, hold its disk refill while the loader reads, let it refill again.
//
//     MusicFillBeforeLoad();
//     MusicHoldRefill();
//     ... the loader's reads ...
//     MusicResumeRefill();
//
// Each does nothing while no music stream exists.
#pragma once

void MusicFillBeforeLoad();
void MusicHoldRefill();
void MusicResumeRefill();
