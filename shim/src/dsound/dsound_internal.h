// The DirectSound stand-in's objects and its mixer, as the parts of the stand-in see them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "com_object.h"
#include "shim/dsound.h"
#include "shim/machine/dsound.h"

namespace shim::ds {

class DirectSound;

// The play state of one buffer: what the mixer reads and advances. Guarded by the mixer's lock.
struct Voice {
    std::shared_ptr<uint8_t> memory; // `bytes` long, shared with duplicates
    WAVEFORMATEX format{};
    DWORD flags = 0;
    DWORD bytes = 0;    // buffer size
    DWORD frames = 0;   // whole frames in the buffer
    LONG frequency = 0; // Hz
    LONG volume = 0;
    LONG pan = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint64_t position = 0; // frames, 32.32 fixed point
    float gain_left = 1.0f, gain_right = 1.0f;

    void update_gains();
    DWORD play_cursor() const;
    DWORD write_cursor() const;
};

class SoundBuffer final : public SimpleComObject<SoundBuffer, IDirectSoundBuffer, IID_IDirectSoundBuffer> {
public:
    SoundBuffer(DirectSound* owner, Voice voice);
    // Leaves the mixer; duplicates keep the memory alive.
    ~SoundBuffer();
    HRESULT GetCaps(LPDSBCAPS caps) override;
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetPan(LPLONG pan) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Initialize(IUnknown* directSound, LPCDSBUFFERDESC desc) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
    HRESULT Restore() override;

    Voice voice;
    DirectSound* owner; // null once the DirectSound object is gone: the buffer then stays silent

private:
    HRESULT set_control(dsound::Call call, DWORD control, int64_t value, int64_t low, int64_t high,
                        LONG* field);
};

class DirectSound final : public SimpleComObject<DirectSound, IDirectSound, IID_IDirectSound> {
public:
    // Its buffers fall silent; their memory stays until their own last Release.
    ~DirectSound();
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override;
    HRESULT GetCaps(LPDSCAPS caps) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT Compact() override;
    HRESULT GetSpeakerConfig(LPDWORD config) override;
    HRESULT SetSpeakerConfig(DWORD config) override;
    HRESULT Initialize(const GUID* driver) override;

private:
    DWORD speakers = DSSPEAKER_STEREO;
};

// ---------------------------------------------------------------------------------------------------------
// The mixer: every buffer of the process, the output device and the capture.

// The lock of every DirectSound object and of the mixer.
std::mutex& lock();

// The mixer's part of a call (with the lock held): catches the virtual device up to the clock first, then
// counts the call and answers a fault injected for it (S_OK when there is none).
HRESULT enter(dsound::Call call);
// Catches the virtual device up to the clock (lock held); nothing with a real device.
void catch_up_locked();

// The output comes up with the first DirectSound object and goes with the last: the sound device, or,
// headless or when no device opens, the virtual device.
void open_output();
void close_output();

void add_buffer(SoundBuffer* buffer);
void remove_buffer(SoundBuffer* buffer);
void orphan_buffers(DirectSound* owner);

// The device's report (GetCaps).
dsound::DeviceSpec device_spec();

// Mixes `frames` frames of every playing voice into `out` (interleaved stereo), advancing them; lock held.
void mix(int16_t* out, size_t frames);

// A format that the mixer can play: PCM, 1 or 2 channels, 8 or 16 bits, a consistent block size.
bool playable_format(const WAVEFORMATEX& format);

} // namespace shim::ds
