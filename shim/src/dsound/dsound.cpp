// The DirectSound object and its sound buffers. Every call takes the mixer's lock, so the game's threads
// and the audio device's thread see one consistent state; each call first lets the virtual device catch
// up with the clock, so what changes takes effect at the moment of the call.
#include <cstdlib>
#include <cstring>
#include <new>

#include "dsound_internal.h"

namespace shim::ds {
namespace {

using dsound::Call;
using Guard = std::lock_guard<std::mutex>;

// DSBUFFERDESC holds a pointer, so its size depends on the build; the size of the 32-bit record is
// accepted besides the native one.
bool valid_size(DWORD size) {
    return size == sizeof(DSBUFFERDESC) || size == DSBUFFERDESC_SIZE32;
}

// A new buffer holds silence, so one played before it is written is quiet. Sixteen-bit silence is zero,
// which the allocator hands out without a pass over the memory where it is fresh from the system: a sound
// bank writes every buffer whole right after creating it, and would otherwise touch each byte twice.
std::shared_ptr<uint8_t> silent_memory(DWORD bytes, WORD bits) {
    // Eight-bit samples are unsigned with their midpoint at 0x80, so zeroed memory would not be
    // silence and the fill below is needed; clearing it first would be wasted.
    void* memory = bits == 8 ? std::malloc(bytes) : std::calloc(bytes, 1);
    if (!memory)
        return nullptr;
    if (bits == 8)
        std::memset(memory, 0x80, bytes);
    // Making the shared pointer's control block can throw too; turned into null, it reaches the
    // game as DSERR_OUTOFMEMORY, not as an exception out of a COM call.
    try {
        return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(memory), std::free);
    } catch (const std::bad_alloc&) {
        return nullptr; // the shared pointer has freed the memory
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Buffers

SoundBuffer::SoundBuffer(DirectSound* owner, Voice v) : voice(std::move(v)), owner(owner) {}

// Time already passed is played with this buffer still in the mix, then the mixer forgets it under
// the same lock. The voice's share of the memory goes only after the body, once the mixer can no
// longer reach it.
SoundBuffer::~SoundBuffer() {
    Guard guard(lock());
    catch_up_locked();
    remove_buffer(this);
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
    Guard guard(lock());
    if (!caps || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    // CreateSoundBuffer strips DSBCAPS_LOCHARDWARE and duplicates copy those flags, so a buffer
    // does not report both locations.
    caps->dwFlags = voice.flags | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = voice.bytes;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    Guard guard(lock());
    catch_up_locked();
    if (play)
        *play = voice.play_cursor();
    if (write)
        *write = voice.write_cursor();
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
    Guard guard(lock());
    // A null format asks only for the size needed, and then there must be somewhere to put it.
    if (!format) {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    // A shorter record is filled as far as it goes: with a size of 16 the caller gets the first 16
    // bytes and 16 in `written`.
    const DWORD n = size < sizeof(WAVEFORMATEX) ? size : static_cast<DWORD>(sizeof(WAVEFORMATEX));
    const WAVEFORMATEX f = voice.format;
    std::memcpy(format, &f, n);
    if (written)
        *written = n;
    return DS_OK;
}

namespace {

// A control's setting, where the caller gave room for it.
template <class Out, class Setting> HRESULT answer_setting(Out* out, Setting setting) {
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = static_cast<Out>(setting);
    return DS_OK;
}

// A new buffer of `owner` playing `voice`, made, mixed from now on and handed to the caller.
HRESULT hand_out_buffer(DirectSound* owner, Voice voice, LPDIRECTSOUNDBUFFER* out) {
    // The gains must be ready before add_buffer makes the voice visible to the mixer. Both callers
    // already hold the lock, so it is not taken here.
    voice.update_gains();
    auto* created = new (std::nothrow) SoundBuffer(owner, std::move(voice));
    if (!created)
        return DSERR_OUTOFMEMORY;
    add_buffer(created);
    *out = created;
    return DS_OK;
}

} // namespace

// The three settings do not change with time, so reading them needs the lock but no catching up.
HRESULT SoundBuffer::GetVolume(LPLONG volume) {
    Guard guard(lock());
    return answer_setting(volume, voice.volume);
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
    Guard guard(lock());
    return answer_setting(pan, voice.pan);
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
    Guard guard(lock());
    return answer_setting(frequency, voice.frequency);
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
    Guard guard(lock());
    // A one-shot may have reached its end since the last call; catching up first lets it be
    // reported as stopped.
    catch_up_locked();
    if (!status)
        return DSERR_INVALIDPARAM;
    DWORD s = 0;
    if (voice.playing) {
        s |= DSBSTATUS_PLAYING;
        // Stop leaves the looping flag as it was, so it counts only while the buffer plays.
        if (voice.looping)
            s |= DSBSTATUS_LOOPING;
    }
    if (voice.lost)
        s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return DS_OK;
}

HRESULT SoundBuffer::Initialize(IUnknown*, LPCDSBUFFERDESC) {
    return DSERR_ALREADYINITIALIZED;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                          LPDWORD bytes2, DWORD flags) {
    Guard guard(lock());
    // Besides counting the call, this brings the cursors up to the clock, which the write cursor
    // used below depends on.
    if (HRESULT fault = enter(Call::Lock); fault != S_OK)
        return fault;
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    if (voice.lost)
        return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR)
        offset = voice.write_cursor();
    // Only the length is replaced: the offset stays, so a whole-buffer lock from 400 in a
    // 1000-byte buffer gives 600 bytes, then 400 from the start.
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = voice.bytes;
    // The offset is checked against the size before it is subtracted from it below, and offset and
    // length are never added, so large values cannot wrap around.
    if (bytes == 0 || bytes > voice.bytes || offset >= voice.bytes)
        return DSERR_INVALIDPARAM;
    uint8_t* base = voice.memory.get();
    // The first part runs at most to the buffer's end and the rest starts again at its beginning:
    // 200 bytes at 900 of 1000 give 100 at 900 and 100 at 0.
    const DWORD first = bytes < voice.bytes - offset ? bytes : voice.bytes - offset;
    *part1 = base + offset;
    *bytes1 = first;
    const DWORD rest = bytes - first;
    if (part2)
        *part2 = rest ? base : nullptr;
    // A caller that took no second pointer is told of no second part, even where the request
    // wraps.
    if (bytes2)
        *bytes2 = part2 ? rest : 0;
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::Play); fault != S_OK)
        return fault;
    if (!owner)
        return DSERR_UNINITIALIZED;
    if (voice.lost)
        return DSERR_BUFFERLOST;
    // The position is left alone, so a stopped buffer goes on from where it stood, and Play on a
    // playing one changes only whether it loops.
    voice.playing = voice.frames > 0;
    voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
    Guard guard(lock());
    // Time that passed before the call must move the old position, not the new one.
    catch_up_locked();
    if (position >= voice.bytes)
        return DSERR_INVALIDPARAM;
    // Bytes become whole frames, rounded down, in the upper 32 bits with no fraction: byte 4411 of
    // 16-bit mono is frame 2205. The value is widened first, as a DWORD cannot be shifted by 32.
    voice.position = static_cast<uint64_t>(position / voice.format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) {
    // Only the primary buffer takes a format, and the stand-in has none.
    return DSERR_INVALIDCALL;
}

// The three controls: each must have been asked for when the buffer was made, and takes values in a range.
HRESULT SoundBuffer::set_control(dsound::Call call, DWORD control, int64_t value, int64_t low, int64_t high,
                                 LONG* field) {
    Guard guard(lock());
    // The time up to now is mixed with the old setting before the new one is stored.
    if (HRESULT fault = enter(call); fault != S_OK)
        return fault;
    if (!(voice.flags & control))
        return DSERR_CONTROLUNAVAIL;
    // The value comes as 64 bits so that a DWORD frequency of 3,000,000,000 is refused as too high
    // and does not turn negative.
    if (value < low || value > high)
        return DSERR_INVALIDPARAM;
    *field = static_cast<LONG>(value);
    voice.update_gains();
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
    return set_control(Call::SetVolume, DSBCAPS_CTRLVOLUME, volume, DSBVOLUME_MIN, DSBVOLUME_MAX,
                       &voice.volume);
}

HRESULT SoundBuffer::SetPan(LONG pan) {
    return set_control(Call::SetPan, DSBCAPS_CTRLPAN, pan, DSBPAN_LEFT, DSBPAN_RIGHT, &voice.pan);
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
    // The format never changes, so its rate is read without the lock.
    const int64_t hz = frequency == DSBFREQUENCY_ORIGINAL ? voice.format.nSamplesPerSec : frequency;
    // DSBFREQUENCY_ORIGINAL has become the format's own rate before the range check, so
    // GetFrequency afterwards answers that rate, such as 22,050.
    return set_control(Call::SetFrequency, DSBCAPS_CTRLFREQUENCY, hz, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX,
                       &voice.frequency);
}

HRESULT SoundBuffer::Stop() {
    Guard guard(lock());
    // What was due before the stop is still played; the position then stays for a later Play.
    catch_up_locked();
    voice.playing = false;
    return DS_OK;
}

// Lock hands out the buffer's own memory, so there is nothing to copy back and only the pointers
// and lengths are checked.
HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
    Guard guard(lock());
    const uint8_t* begin = voice.memory.get();
    const uint8_t* end = begin + voice.bytes;
    auto inside = [&](LPVOID p, DWORD n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        // A null part passes, for locks that did not wrap. The length is compared with the room
        // left, so 200 bytes at 900 of 1000 are refused.
        return !p || (q >= begin && q <= end && n <= static_cast<DWORD>(end - q));
    };
    if (!part1 || !inside(part1, bytes1) || !inside(part2, bytes2))
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT SoundBuffer::Restore() {
    Guard guard(lock());
    // The play state and the memory are not touched, so the game has to call Play again for a
    // buffer that was stopped.
    voice.lost = false;
    return DS_OK;
}

// ---------------------------------------------------------------------------------------------------------
// The DirectSound object

DirectSound::~DirectSound() {
    {
        Guard guard(lock());
        catch_up_locked();
        // With their owner cleared, the surviving buffers answer DSERR_UNINITIALIZED to Play. This
        // comes after catching up, so they are heard until now.
        orphan_buffers(this);
    }
    // Called with the lock released, as open_output is in DirectSoundCreate; it balances the
    // open_output made for this object.
    close_output();
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) {
    Guard guard(lock());
    // An injected fault comes before the argument checks and leaves *buffer as the caller had it.
    if (HRESULT fault = enter(Call::CreateSoundBuffer); fault != S_OK)
        return fault;
    if (!buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!desc || !valid_size(desc->dwSize))
        return DSERR_INVALIDPARAM;
    // Tested before the format, so a primary buffer described without one still gets this answer.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_UNSUPPORTED;
    if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    const WAVEFORMATEX format = *desc->lpwfxFormat;
    if (!playable_format(format))
        return DSERR_BADFORMAT;

    Voice v;
    v.memory = silent_memory(desc->dwBufferBytes, format.wBitsPerSample);
    if (!v.memory)
        return DSERR_OUTOFMEMORY;
    v.format = format;
    // Only the fixed part of the format is copied, so it must not announce extra bytes behind it.
    v.format.cbSize = 0;
    v.flags = desc->dwFlags & ~(DSBCAPS_LOCHARDWARE);
    v.bytes = desc->dwBufferBytes;
    // playable_format has vouched for the block size, so this does not divide by zero. An
    // incomplete last frame is not counted: 1001 bytes of 16-bit mono are 500 frames.
    v.frames = v.bytes / format.nBlockAlign;
    v.frequency = static_cast<LONG>(format.nSamplesPerSec);
    return hand_out_buffer(this, std::move(v), buffer);
}

HRESULT DirectSound::GetCaps(LPDSCAPS caps) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::GetCaps); fault != S_OK)
        return fault;
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    const dsound::DeviceSpec spec = device_spec();
    // Clearing the record wipes its size as well, so that is saved and put back; fields not set
    // below stay zero.
    const DWORD size = caps->dwSize;
    *caps = DSCAPS{};
    caps->dwSize = size;
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT | (spec.emulated ? DSCAPS_EMULDRIVER : 0);
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    caps->dwMaxHwMixingAllBuffers = spec.hardwareStaticBuffers;
    caps->dwMaxHwMixingStaticBuffers = spec.hardwareStaticBuffers;
    // The free counts repeat the totals and do not fall as buffers are made.
    caps->dwFreeHwMixingAllBuffers = spec.hardwareStaticBuffers;
    caps->dwFreeHwMixingStaticBuffers = spec.hardwareStaticBuffers;
    return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::DuplicateSoundBuffer); fault != S_OK)
        return fault;
    if (!duplicate)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    if (!original)
        return DSERR_INVALIDPARAM;
    // Every IDirectSoundBuffer in the process is one of ours.
    const Voice& from = static_cast<SoundBuffer*>(original)->voice;
    // A fresh voice, not a copy: volume, pan, position and play state start at their defaults, and
    // the rate is the format's. An original at -3000 and 22,050 Hz with 44,100 Hz data gives a
    // duplicate at 0 and 44,100 Hz.
    Voice v;
    v.memory = from.memory;
    v.format = from.format;
    v.flags = from.flags;
    v.bytes = from.bytes;
    v.frames = from.frames;
    v.frequency = static_cast<LONG>(from.format.nSamplesPerSec);
    return hand_out_buffer(this, std::move(v), duplicate);
}

HRESULT DirectSound::SetCooperativeLevel(HWND, DWORD level) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::SetCooperativeLevel); fault != S_OK)
        return fault;
    // The level is only checked and not kept, so it changes nothing later.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT DirectSound::Compact() {
    return DS_OK;
}

HRESULT DirectSound::GetSpeakerConfig(LPDWORD config) {
    Guard guard(lock());
    if (!config)
        return DSERR_INVALIDPARAM;
    *config = speakers;
    return DS_OK;
}

HRESULT DirectSound::SetSpeakerConfig(DWORD config) {
    Guard guard(lock());
    // Any value is taken, and only GetSpeakerConfig reads it back.
    speakers = config;
    return DS_OK;
}

HRESULT DirectSound::Initialize(const GUID*) {
    return DSERR_ALREADYINITIALIZED;
}

} // namespace shim::ds

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, IUnknown* outer) {
    using namespace shim::ds;
    if (!directSound)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    {
        // The lock is held for this step alone and let go before open_output. The result was
        // cleared earlier, so a fault leaves the caller with null.
        std::lock_guard<std::mutex> guard(lock());
        if (HRESULT fault = enter(shim::dsound::Call::DirectSoundCreate); fault != S_OK)
            return fault;
    }
    if (device)
        return DSERR_NODRIVER; // only the default device exists
    open_output();
    auto* created = new (std::nothrow) DirectSound;
    if (!created) {
        // No object exists whose destructor would close the output, so the opening is undone here.
        close_output();
        return DSERR_OUTOFMEMORY;
    }
    *directSound = created;
    return DS_OK;
}
