// The DirectSound object and its sound buffers. Every call takes the mixer's lock, so the game's threads
// and the audio device's thread see one consistent state; each call first lets the virtual device catch
// up with the clock, so what changes takes effect at the moment of the call.
#include <cstring>
#include <new>

#include "dsound_internal.h"

namespace shim::ds {
namespace {

using dsound::Call;
using Guard = std::lock_guard<std::mutex>;

// How far ahead of the play cursor a playing buffer's write cursor stands.
constexpr DWORD kWriteLeadMs = 10;

bool valid_size(DWORD size) {
    return size == sizeof(DSBUFFERDESC) || size == DSBUFFERDESC_SIZE32;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Buffers

SoundBuffer::SoundBuffer(DirectSound* owner, Voice v) : voice(std::move(v)), owner(owner) {}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IDirectSoundBuffer || riid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SoundBuffer::AddRef() {
    Guard guard(lock());
    return ++references;
}

ULONG SoundBuffer::Release() {
    {
        Guard guard(lock());
        catch_up_locked();
        if (--references > 0)
            return references;
        remove_buffer(this);
    }
    delete this;
    return 0;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
    Guard guard(lock());
    if (!caps || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    caps->dwFlags = voice.flags | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = voice.bytes;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    Guard guard(lock());
    catch_up_locked();
    const DWORD play_cursor_at = voice.play_cursor();
    DWORD write_cursor = play_cursor_at;
    if (voice.playing) {
        const DWORD lead = voice.frequency * kWriteLeadMs / 1000 * voice.format.nBlockAlign;
        if (lead < voice.bytes)
            write_cursor = (play_cursor_at + lead) % voice.bytes;
    }
    if (play)
        *play = play_cursor_at;
    if (write)
        *write = write_cursor;
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
    Guard guard(lock());
    if (!format) {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    const DWORD n = size < sizeof(WAVEFORMATEX) ? size : static_cast<DWORD>(sizeof(WAVEFORMATEX));
    const WAVEFORMATEX f = voice.format;
    std::memcpy(format, &f, n);
    if (written)
        *written = n;
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
    Guard guard(lock());
    if (!volume)
        return DSERR_INVALIDPARAM;
    *volume = voice.volume;
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
    Guard guard(lock());
    if (!pan)
        return DSERR_INVALIDPARAM;
    *pan = voice.pan;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
    Guard guard(lock());
    if (!frequency)
        return DSERR_INVALIDPARAM;
    *frequency = voice.frequency;
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
    Guard guard(lock());
    catch_up_locked();
    if (!status)
        return DSERR_INVALIDPARAM;
    DWORD s = 0;
    if (voice.playing) {
        s |= DSBSTATUS_PLAYING;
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
    if (HRESULT fault = enter(Call::Lock); fault != S_OK)
        return fault;
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    if (voice.lost)
        return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        offset = voice.play_cursor();
        if (voice.playing) {
            const DWORD lead = voice.frequency * kWriteLeadMs / 1000 * voice.format.nBlockAlign;
            if (lead < voice.bytes)
                offset = (offset + lead) % voice.bytes;
        }
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = voice.bytes;
    if (bytes == 0 || bytes > voice.bytes || offset >= voice.bytes)
        return DSERR_INVALIDPARAM;
    uint8_t* base = voice.memory->data();
    const DWORD first = bytes < voice.bytes - offset ? bytes : voice.bytes - offset;
    *part1 = base + offset;
    *bytes1 = first;
    const DWORD rest = bytes - first;
    if (part2)
        *part2 = rest ? base : nullptr;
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
    voice.playing = voice.frames > 0;
    voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
    Guard guard(lock());
    catch_up_locked();
    if (position >= voice.bytes)
        return DSERR_INVALIDPARAM;
    voice.position = static_cast<uint64_t>(position / voice.format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) {
    // Only the primary buffer takes a format, and the stand-in has none.
    return DSERR_INVALIDCALL;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::SetVolume); fault != S_OK)
        return fault;
    if (!(voice.flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    voice.volume = volume;
    voice.update_gains();
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::SetPan); fault != S_OK)
        return fault;
    if (!(voice.flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    voice.pan = pan;
    voice.update_gains();
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::SetFrequency); fault != S_OK)
        return fault;
    if (!(voice.flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (frequency == DSBFREQUENCY_ORIGINAL)
        frequency = voice.format.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    voice.frequency = frequency;
    return DS_OK;
}

HRESULT SoundBuffer::Stop() {
    Guard guard(lock());
    catch_up_locked();
    voice.playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
    Guard guard(lock());
    const uint8_t* begin = voice.memory->data();
    const uint8_t* end = begin + voice.bytes;
    auto inside = [&](LPVOID p, DWORD n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return !p || (q >= begin && q <= end && n <= static_cast<DWORD>(end - q));
    };
    if (!part1 || !inside(part1, bytes1) || !inside(part2, bytes2))
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT SoundBuffer::Restore() {
    Guard guard(lock());
    voice.lost = false;
    return DS_OK;
}

// ---------------------------------------------------------------------------------------------------------
// The DirectSound object

HRESULT DirectSound::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IDirectSound || riid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IDirectSound*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DirectSound::AddRef() {
    Guard guard(lock());
    return ++references;
}

ULONG DirectSound::Release() {
    {
        Guard guard(lock());
        catch_up_locked();
        if (--references > 0)
            return references;
        // Its buffers fall silent; their memory stays until their own last Release.
        orphan_buffers(this);
    }
    close_output();
    delete this;
    return 0;
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::CreateSoundBuffer); fault != S_OK)
        return fault;
    if (!buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!desc || !valid_size(desc->dwSize))
        return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_UNSUPPORTED;
    if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    const WAVEFORMATEX format = *desc->lpwfxFormat;
    if (!playable_format(format))
        return DSERR_BADFORMAT;

    Voice v;
    v.memory = std::shared_ptr<std::vector<uint8_t>>(new (std::nothrow) std::vector<uint8_t>);
    if (!v.memory)
        return DSERR_OUTOFMEMORY;
    try {
        v.memory->assign(desc->dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    v.format = format;
    v.format.cbSize = 0;
    v.flags = desc->dwFlags & ~(DSBCAPS_LOCHARDWARE);
    v.bytes = desc->dwBufferBytes;
    v.frames = v.bytes / format.nBlockAlign;
    v.frequency = format.nSamplesPerSec;
    v.update_gains();
    auto* created = new (std::nothrow) SoundBuffer(this, std::move(v));
    if (!created)
        return DSERR_OUTOFMEMORY;
    add_buffer(created);
    *buffer = created;
    return DS_OK;
}

HRESULT DirectSound::GetCaps(LPDSCAPS caps) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::GetCaps); fault != S_OK)
        return fault;
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    const dsound::DeviceSpec spec = device_spec();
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
    Voice v;
    v.memory = from.memory;
    v.format = from.format;
    v.flags = from.flags;
    v.bytes = from.bytes;
    v.frames = from.frames;
    v.frequency = from.format.nSamplesPerSec;
    v.update_gains();
    auto* created = new (std::nothrow) SoundBuffer(this, std::move(v));
    if (!created)
        return DSERR_OUTOFMEMORY;
    add_buffer(created);
    *duplicate = created;
    return DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND, DWORD level) {
    Guard guard(lock());
    if (HRESULT fault = enter(Call::SetCooperativeLevel); fault != S_OK)
        return fault;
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
        std::lock_guard<std::mutex> guard(lock());
        if (HRESULT fault = enter(shim::dsound::Call::DirectSoundCreate); fault != S_OK)
            return fault;
    }
    if (device)
        return DSERR_NODRIVER; // only the default device exists
    if (!open_output())
        return DSERR_NODRIVER;
    auto* created = new (std::nothrow) DirectSound;
    if (!created) {
        close_output();
        return DSERR_OUTOFMEMORY;
    }
    *directSound = created;
    return DS_OK;
}
