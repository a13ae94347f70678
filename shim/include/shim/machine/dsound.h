// The sound device behind the DirectSound stand-in, for tests, benchmarks and headless runs. Nothing in the
// game calls these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shim/types.h"

namespace shim::dsound {

// The output every buffer is mixed into: 16-bit stereo at this rate.
constexpr DWORD kOutputRate = 44100;

// Calls whose results tests can replace.
enum class Call {
    DirectSoundCreate,
    SetCooperativeLevel,
    CreateSoundBuffer,
    DuplicateSoundBuffer,
    GetCaps,
    Lock,
    Play,
    SetVolume,
    SetPan,
    SetFrequency,
    Count
};

// What the device reports through IDirectSound::GetCaps.
struct DeviceSpec {
    DWORD hardwareStaticBuffers = 0; // dwMaxHwMixingStaticBuffers
    bool emulated = false;           // DSCAPS_EMULDRIVER: no hardware acceleration at all
};

// Back to a plain device: no faults, no hardware buffers, counts at 0, recording off.
void reset_machine();
void set_device(const DeviceSpec& spec);
// The next `count` calls of `call` answer `result` without doing anything (count < 0: every call).
void inject_fault(Call call, HRESULT result, int count);
// Every existing buffer becomes lost (stops, reports DSBSTATUS_BUFFERLOST, refuses Lock and Play) until
// its Restore.
void lose_buffers();
// How many times `call` was made since the last reset (faulted calls included).
int call_count(Call call);
// Buffers that exist now (created or duplicated and not yet released to 0).
int live_buffers();
// Buffers that play now.
int playing_buffers();

// Headless: mixes up to the clock's present time now (every DirectSound call does so first).
void catch_up();
// Headless: the output frames mixed since the first DirectSound object was created.
uint64_t mixed_frames();

// Keeps every output frame mixed from now on (interleaved left, right) until stop_recording; for tests
// that look at what was heard.
void start_recording();
std::vector<int16_t> stop_recording();

// Mixes `frames` output frames of whatever plays into `out` (interleaved stereo), advancing every cursor
// as the device would: the work of the device, for benchmarks. Headless only.
void mix_for_benchmark(int16_t* out, size_t frames);

} // namespace shim::dsound
