// The kernels that mix one voice of the play list into a block of 16-bit output.
//
// A source sample becomes 16 bits (an 8-bit sample b gives (b - 128) x 256), is scaled by its lane's gain
// g (0..32767) to ((s x g) >> 16) x 2 and is stored (the block's first voice) or added with signed
// saturation (every later voice). Lanes run left, right, left, right on stereo output and over four
// successive samples on mono output. At step 1.0 a voice plays one source frame per output frame from its
// read cursor; at any other step it is resampled to the nearest source frame from its resample position.
// A mono source fills both sides of a stereo output; a stereo source on a mono output plays the mean of
// its two sides.
#pragma once

#include <cstdint>

#include "audiodrv/mmx/mix_voice.h"

// The scratch area every kernel works in: 16-bit samples.
constexpr int32_t kMixScratchSamples = 4096;

// Mixes `voice` into n output samples (mono output) or frames (stereo output) at `dest`; the voice's read
// cursor or resample position moves on. 0 while the voice goes on, -1 when it ended in this block (a store
// kernel then fills the rest of the block with silence).
using MixKernel = int32_t (*)(int16_t* dest, MixVoice& voice, int32_t n, int16_t* scratch);

// The kernel for a voice on an output of 1 or 2 channels, as the block's first voice (store) or a later
// one; null for any other output.
MixKernel SelectMixKernel(int32_t outputChannels, bool store, const MixVoice& voice);

// The four vector routines the kernels are made of, for tests: scale `count` samples of `src` into `dst`
// (one output sample each, or a left and right pair each when duplicating), lane (phase + i) & 3 for
// output sample i, storing or adding.
void MixScaleStore(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase);
void MixScaleAdd(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase);
void MixScaleStorePairs(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4],
                        int32_t phase);
void MixScaleAddPairs(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4],
                      int32_t phase);
