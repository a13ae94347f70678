// A plain mix kernel, one sample at a time, written straight from the rules of the mix: what the vector
// kernels must match exactly, and the baseline of their benchmark.
#pragma once

#include <cstdint>

#include "audiodrv/mmx/mix_voice.h"

int32_t ReferenceMix(int16_t* dest, MixVoice& voice, int32_t n, int32_t outputChannels, bool store);
