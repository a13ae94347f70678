/*
 * Plays samples through voice records, each tied to at most one DirectSound buffer. SetupVoice
 * binds a buffer and PlayVoice only asks for a start; Service, run from Update, starts the buffer,
 * steps its envelope and frees the voice when it ends or has been stopped. The records belong to
 * one driver object, while the DirectSound object, sample table, output, keep-alive buffer and
 * lock are shared by the whole library. Init and SetSampleTable have to come before SetupVoice can
 * succeed. The private helpers take no lock themselves and rely on their caller to hold it.
 */
#include "audiodrv/ds/ds_voice_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "audiodrv/voice_records.h"

namespace {

// The envelope starts and ends this far down.
constexpr int32_t kEnvelopeFloor = -6000;
// Rates are held between these two before they reach SetFrequency.
constexpr int32_t kMinFrequency = 100;
constexpr int32_t kMaxFrequency = 100000;

// The keep-alive buffer: 8 silent bytes of 16-bit mono at 22050 Hz, looping, whose frequency each envelope
// step moves down by 10 Hz until it would reach 100 Hz, where it starts again at 22050 Hz.
constexpr DWORD kKeepAliveBytes = 8;
constexpr DWORD kKeepAliveFlags =
    DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
constexpr int32_t kKeepAliveStart = 22000;
constexpr int32_t kKeepAliveStep = 10;
constexpr int32_t kKeepAliveBottom = 100;
constexpr int32_t kKeepAliveRestart = 22050;

// What every object of the library shares.
struct DsLibrary {
    std::recursive_mutex busy; // the update busy word
    IDirectSound* directSound = nullptr;
    SampleDesc* descs = nullptr;
    SampleRange* ranges = nullptr;
    int32_t sampleCount = 0;
    IDirectSoundBuffer* output = nullptr;
    IDirectSoundBuffer* keepAlive = nullptr;
    int32_t keepAliveFrequency = kKeepAliveStart;
    std::atomic<bool> voicesChanged{false}; // set by the first set-up or play, never cleared
};

// The one instance is made on first use, so a table or DirectSound object set through one driver
// object is seen by the others.
DsLibrary& Lib() {
    static DsLibrary library;
    return library;
}

using Hold = std::lock_guard<std::recursive_mutex>;

// A failed status query counts as not playing, which lets Service free the voice.
bool IsPlaying(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    return buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING);
}

void SweepKeepAlive() {
    DsLibrary& lib = Lib();
    lib.keepAliveFrequency -= kKeepAliveStep;
    // Testing for equality is enough because 22000 and 22050 both lie a whole number of 10 Hz
    // steps above 100. A start or step that broke this would let the counter run past the bottom.
    if (lib.keepAliveFrequency == kKeepAliveBottom)
        lib.keepAliveFrequency = kKeepAliveRestart;
    if (lib.keepAlive)
        lib.keepAlive->SetFrequency(static_cast<DWORD>(lib.keepAliveFrequency));
}

void ReleaseKeepAlive() {
    DsLibrary& lib = Lib();
    if (!lib.keepAlive)
        return;
    lib.keepAlive->Stop();
    lib.keepAlive->Release();
    lib.keepAlive = nullptr;
}

void CreateKeepAlive() {
    DsLibrary& lib = Lib();
    if (!lib.directSound)
        return;
    // A 16-bit mono sample is 2 bytes, so 22050 Hz makes 44100 bytes a second and the buffer holds
    // four samples.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kKeepAliveFlags, kKeepAliveBytes, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    // On failure the pointer stays null, which the sweep and the release both accept.
    if (lib.directSound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK || !buffer)
        return;
    void* part1 = nullptr;
    DWORD bytes1 = 0;
    if (buffer->Lock(0, kKeepAliveBytes, &part1, &bytes1, nullptr, nullptr, 0) == DS_OK) {
        std::memset(part1, 0, bytes1);
        buffer->Unlock(part1, bytes1, nullptr, 0);
    }
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    lib.keepAlive = buffer;
}

} // namespace

IDirectSound* DsDirectSound() {
    Hold hold(Lib().busy);
    return Lib().directSound;
}

int32_t DsKeepAliveFrequency() {
    Hold hold(Lib().busy);
    return Lib().keepAliveFrequency;
}

// ---------------------------------------------------------------------------------------------------------
// Voice records

DsVoice* DsPlimDrv::Find(int32_t voice) {
    return VoiceRecordOf(voices_, count_, firstVoice, voice);
}

const DsVoice* DsPlimDrv::Voice(int32_t voice) const {
    Hold hold(Lib().busy);
    return const_cast<DsPlimDrv*>(this)->Find(voice);
}

// The range check also covers a voice whose number came from a longer table than the present one.
// Callers must expect null.
const SampleDesc* DsPlimDrv::SampleOf(const DsVoice& v) const {
    const DsLibrary& lib = Lib();
    if (!lib.descs || v.sample < 0 || v.sample >= lib.sampleCount)
        return nullptr;
    return &lib.descs[v.sample];
}

// Stops the voice's buffer and gives it back: a duplicate is released, the sample's own buffer is marked
// free. The voice forgets it either way, so nothing can reach a released buffer through it.
void DsPlimDrv::ReleaseBuffer(DsVoice& v) {
    if (!v.buffer)
        return;
    v.buffer->Stop();
    // Comparing pointers is what tells the sample's own buffer from a duplicate, so v.sample must
    // still name the sample the buffer was bound for.
    const SampleDesc* s = SampleOf(v);
    if (s && v.buffer == s->buffer)
        Lib().descs[v.sample].bufferInUse = 0;
    else
        v.buffer->Release();
    v.buffer = nullptr;
}

void DsPlimDrv::Free(DsVoice& v) {
    ReleaseBuffer(v);
    v.priority = 0;
    v.state = DsVoice::kFree;
    v.lock = 0;
    v.phase = DsVoice::kNotStarted;
}

// A voice that has not started yet, or has no envelope, is only marked here and is freed by the
// next Service unless it is locked. An enveloped one stays kPlaying while it fades.
void DsPlimDrv::Stop(DsVoice& v) {
    const SampleDesc* s = SampleOf(v);
    if (v.state == DsVoice::kPlaying && s && s->envelope)
        v.phase = DsVoice::kRelease; // Update fades it out and then stops it
    else if (v.state != DsVoice::kFree)
        v.state = DsVoice::kStopping;
}

// Sets the voice's level plus the pan's compensation (never above 0 dB) when it changed.
void DsPlimDrv::ApplyVolume(DsVoice& v, int32_t compensation) {
    // A level of -800 with a compensation of 500 gives -300, while -100 with 500 would give 400
    // and is held at 0. The caller has checked that the voice has a buffer.
    int32_t value = v.volumeLevel + compensation;
    if (value >= 0)
        value = 0;
    if (value != v.appliedVolume) {
        v.buffer->SetVolume(value);
        v.appliedVolume = value;
    }
}

// Sets the level without pan compensation. A voice with no buffer just records it.
void DsPlimDrv::SetRaw(DsVoice& v, int32_t level) {
    if (level == v.volumeLevel)
        return;
    if (v.buffer)
        v.buffer->SetVolume(level);
    v.volumeLevel = level;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

int32_t DsPlimDrv::Init(IDirectSound* directSound, const int16_t** volumeTable, const int16_t** panTable,
                        const int16_t** panAttenuationTable) {
    Hold hold(Lib().busy);
    // The object is stored before the records are made, so it stays available even when Init
    // returns -1.
    Lib().directSound = directSound;
    HandOutDecibelTables(volumeTable, panTable, panAttenuationTable);
    return RenewVoiceRecords(voices_, count_, voiceCount, [this](DsVoice& v) { Free(v); }) ? 0 : -1;
}

int32_t DsPlimDrv::SetSampleTable(SampleDesc* descs, SampleRange* ranges, int32_t count) {
    Hold hold(Lib().busy);
    DsLibrary& lib = Lib();
    lib.descs = descs;
    lib.ranges = ranges;
    // A null table or a count below 1 becomes an empty table, so SampleOf and Service need no
    // further check. The caller still gets back the count it passed.
    lib.sampleCount = descs && count > 0 ? count : 0;
    return count;
}

void DsPlimDrv::Shutdown() {
    Hold hold(Lib().busy);
    // With the records gone and voices_ null, a second call has no voices to free. The shared
    // DirectSound object and sample table are left set.
    if (voices_) {
        for (int32_t i = 0; i < count_; ++i)
            if (voices_[i].state != DsVoice::kFree)
                Free(voices_[i]);
        delete[] voices_;
        voices_ = nullptr;
        count_ = 0;
    }
    // The keep-alive buffer belongs to the driver, not to the game: it goes with the voices.
    ReleaseKeepAlive();
}

int32_t DsPlimDrv::AttachOutput(const void*, IDirectSoundBuffer* output) {
    Hold hold(Lib().busy);
    Lib().output = output;
    // Calling again replaces the keep-alive buffer instead of adding a second one. Before Init
    // there is no DirectSound object, and none is made.
    ReleaseKeepAlive();
    CreateKeepAlive();
    return 0;
}

int32_t DsPlimDrv::AllocVoice(uint8_t priority) {
    Hold hold(Lib().busy);
    if (!voices_)
        return noVoice;
    // A free voice is preferred to taking one over. The result stays free until SetupVoice, so a
    // second call before that returns the same number.
    for (int32_t i = 0; i < count_; ++i)
        if (voices_[i].state == DsVoice::kFree)
            return firstVoice + i;
    // The first unlocked voice of lower priority is taken, not the lowest: with priorities 5 and
    // 2, a request at 6 takes the voice at 5. Equal priority does not displace.
    for (int32_t i = 0; i < count_; ++i) {
        DsVoice& v = voices_[i];
        if (!v.lock && v.priority < priority) {
            // Taken over: it starts from nothing, as a free voice would.
            Free(v);
            return firstVoice + i;
        }
    }
    return noVoice;
}

int32_t DsPlimDrv::SetupVoice(int32_t voice, int32_t sample) {
    Hold hold(Lib().busy);
    DsLibrary& lib = Lib();
    DsVoice* v = Find(voice);
    if (!v)
        return noVoice;
    // The old buffer must go before the sample number changes, because ReleaseBuffer uses that
    // number to decide between marking and releasing.
    ReleaseBuffer(*v);
    v->sample = sample;
    const SampleDesc* s = SampleOf(*v);
    IDirectSoundBuffer* buffer = nullptr;
    // Any non-zero bufferInUse sends the voice to a duplicate: 1 means a voice holds the buffer,
    // and 2 is cleared by Service once the buffer has stopped playing.
    if (s && s->buffer && s->bufferInUse == 0) {
        buffer = s->buffer;
        lib.descs[sample].bufferInUse = 1;
    } else if (s && s->buffer && lib.directSound) {
        if (lib.directSound->DuplicateSoundBuffer(s->buffer, &buffer) != DS_OK)
            buffer = nullptr;
    }
    if (!buffer) {
        // The voice is freed on failure, so its earlier sound is lost even though no new one was
        // bound.
        Free(*v);
        return noVoice;
    }
    // Bound at full volume, centre pan and the sample's own rate, whatever the buffer kept from before.
    v->buffer = buffer;
    v->frequency =
        std::clamp<int32_t>(static_cast<int32_t>(s->format.nSamplesPerSec), kMinFrequency, kMaxFrequency);
    buffer->SetVolume(0);
    buffer->SetPan(0);
    buffer->SetFrequency(static_cast<DWORD>(v->frequency));
    v->volumeLevel = 0;
    v->appliedVolume = 0;
    v->envelopeOffset = 0;
    v->pan = 0;
    v->priority = s->priority;
    // Service passes over a set-up voice, so it waits for PlayVoice. It no longer counts as free,
    // but AllocVoice may still take it over for a higher priority.
    v->state = DsVoice::kSetUp;
    v->lock = 0;
    v->phase = DsVoice::kNotStarted;
    lib.voicesChanged = true;
    return voice;
}

void DsPlimDrv::PlayVoice(int32_t voice) {
    Hold hold(Lib().busy);
    DsVoice* v = Find(voice);
    if (!v || !v->buffer)
        return;
    // Nothing sounds until the next Service. Asking again for a voice that is already playing
    // restarts it from the beginning.
    v->state = DsVoice::kStartAsked;
    v->phase = DsVoice::kNotStarted;
    Lib().voicesChanged = true;
}

// A lock keeps AllocVoice from taking the voice and Service from freeing it when it ends or is
// stopped. SetupVoice clears it, so lock after set-up; FreeVoice ignores it.
void DsPlimDrv::LockVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (DsVoice* v = Find(voice))
        v->lock = 1;
}

void DsPlimDrv::UnlockVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (DsVoice* v = Find(voice))
        v->lock = 0;
}

void DsPlimDrv::StopVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (DsVoice* v = Find(voice))
        Stop(*v);
}

int32_t DsPlimDrv::VoiceStatus(int32_t voice, int32_t sample) {
    Hold hold(Lib().busy);
    const DsVoice* v = Find(voice);
    if (!v)
        return 0;
    // A voice in its release fade is still kPlaying and counts as sounding; one that is set up or
    // stopping does not.
    const bool sounding = v->state == DsVoice::kStartAsked || v->state == DsVoice::kPlaying;
    int32_t bits = 0;
    if (sounding && v->sample == sample)
        bits |= 1;
    // The bits add up: a locked voice playing some other sample gives 2 + 4 = 6.
    if (sounding)
        bits |= 2;
    if (v->lock)
        bits |= 4;
    return bits;
}

uint16_t DsPlimDrv::GetVoiceFrequency(int32_t voice) {
    Hold hold(Lib().busy);
    const DsVoice* v = Find(voice);
    // Half of the highest rate is 50000, which fits in 16 bits; 22050 Hz is returned as 11025.
    return v ? static_cast<uint16_t>(v->frequency / 2) : 0;
}

void DsPlimDrv::SetVoiceFrequency(int32_t voice, uint16_t halfRate) {
    Hold hold(Lib().busy);
    DsVoice* v = Find(voice);
    if (!v || !v->buffer)
        return;
    // The doubled value can reach 131070, which is cut to 100000, and 0 is raised to 100 Hz.
    const int32_t f = std::clamp<int32_t>(2 * halfRate, kMinFrequency, kMaxFrequency);
    if (f != v->frequency) {
        v->buffer->SetFrequency(static_cast<DWORD>(f));
        v->frequency = f;
    }
}

void DsPlimDrv::SetVoiceVolume(int32_t voice, uint16_t volume, int8_t pan) {
    Hold hold(Lib().busy);
    DsVoice* v = Find(voice);
    if (!v || !v->buffer)
        return;
    const DecibelTables& tables = Decibels();
    const int32_t panDb = tables.pan[PanIndex(pan)];
    if (panDb != v->pan) {
        v->buffer->SetPan(panDb);
        v->pan = panDb;
    }
    // The volume is looked up and applied even when the pan is unchanged, since the same pan may
    // come with a new level.
    v->volumeLevel = tables.volume[VolumeIndex(volume)];
    ApplyVolume(*v, tables.panAttenuation[PanIndex(pan)]);
}

void DsPlimDrv::SetVoicePan(int32_t voice, int16_t pan) {
    Hold hold(Lib().busy);
    DsVoice* v = Find(voice);
    if (!v || !v->buffer)
        return;
    // This pan is already in hundredths of a decibel and skips the table that SetVoiceVolume uses.
    const int32_t p = std::clamp<int32_t>(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
    if (p == v->pan)
        return;
    v->buffer->SetPan(p);
    v->pan = p;
    // Half the pan is given back as level, up to 6 dB: a pan of -800 adds 400, and -3000 adds 600.
    ApplyVolume(*v, std::min(600, std::abs(p / 2)));
}

void DsPlimDrv::SetVoiceGain(int32_t voice, uint32_t gain) {
    Hold hold(Lib().busy);
    DsVoice* v = Find(voice);
    if (!v)
        return;
    // Zero needs its own branch because its logarithm is minus infinity, which has no integer
    // value.
    if (gain == 0) {
        SetRaw(*v, DSBVOLUME_MIN);
        return;
    }
    // 65536 is unity gain and changes nothing; 32768 gives -602, about 6 dB down. The change is
    // added to the present level, so two such calls give -1204.
    const int32_t change = static_cast<int32_t>(std::trunc(2000.0 * std::log10(gain / 65536.0)));
    SetRaw(*v, std::clamp(v->volumeLevel + change, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

void DsPlimDrv::SetVoiceVolumeRaw(int32_t voice, int16_t level) {
    Hold hold(Lib().busy);
    // Levels above 0 become 0 and those below -10000 become -10000.
    if (DsVoice* v = Find(voice))
        SetRaw(*v, std::clamp<int32_t>(level, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

void DsPlimDrv::SetMasterVolume(uint16_t volume) {
    Hold hold(Lib().busy);
    if (Lib().output)
        Lib().output->SetVolume(Decibels().volume[VolumeIndex(volume)]);
}

void DsPlimDrv::FreeVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (DsVoice* v = Find(voice))
        Free(*v);
}

void DsPlimDrv::ReleaseVoiceBuffer(int32_t localIndex) {
    Hold hold(Lib().busy);
    // The index counts from 0 within this object and is not a voice number. The state is left
    // alone, so Service later frees a playing voice that has lost its buffer, once it is unlocked.
    if (voices_ && localIndex >= 0 && localIndex < count_)
        ReleaseBuffer(voices_[localIndex]);
}

// The samples' buffers go away after this (a new bank is coming): every voice on them is let go now, set-up
// and fading voices too, so that none keeps a buffer that is about to be released.
void DsPlimDrv::StopSampleRange(int32_t count, int32_t first) {
    Hold hold(Lib().busy);
    if (!voices_)
        return;
    bool stopped = false;
    for (int32_t i = 0; i < count_; ++i) {
        DsVoice& v = voices_[i];
        // The range stops before first + count: a count of 3 from 10 covers samples 10, 11 and 12.
        if (v.state == DsVoice::kFree || v.sample < first || v.sample >= first + count)
            continue;
        // Service would keep a locked voice and its buffer, so the lock is dropped. The state is
        // set directly because Stop would begin a fade for an enveloped voice.
        v.lock = 0;
        v.state = DsVoice::kStopping;
        stopped = true;
    }
    // Running the service here frees the voices before this call returns instead of at the next
    // tick.
    if (stopped)
        Service();
}

// ---------------------------------------------------------------------------------------------------------
// The per-tick service

void DsPlimDrv::Update() {
    DsLibrary& lib = Lib();
    // This is read before the lock is taken, so it is atomic. Until a voice is first set up or
    // played, a tick costs no more than this test.
    if (!lib.voicesChanged.load())
        return;
    std::unique_lock<std::recursive_mutex> held(lib.busy, std::try_to_lock);
    if (!held)
        return; // another thread works on the voices: this tick's work is done on the next
    Service();
}

void DsPlimDrv::Service() {
    DsLibrary& lib = Lib();
    for (int32_t i = 0; voices_ && i < count_; ++i) {
        DsVoice& v = voices_[i];
        const SampleDesc* s = SampleOf(v);
        switch (v.state) {
        case DsVoice::kStopping:
            if (!v.lock)
                Free(v);
            break;
        case DsVoice::kPlaying:
            if (!v.buffer || !s) {
                if (!v.lock)
                    Free(v);
            } else if (IsPlaying(v.buffer)) {
                if (s->envelope)
                    EnvelopeStep(v, *s);
            } else if (!v.lock) {
                // A sound that has run out frees its voice. A locked one stays kPlaying and keeps
                // its buffer until it is unlocked.
                Free(v);
            }
            break;
        case DsVoice::kStartAsked:
            if (!v.buffer || !s) {
                Free(v);
                break;
            }
            // The level drops to the floor before Play, so the attack does not open with a burst
            // at full volume.
            if (s->envelope) {
                v.phase = DsVoice::kAttack;
                v.buffer->SetVolume(kEnvelopeFloor);
                v.envelopeOffset = kEnvelopeFloor;
            }
            // The sample's own buffer keeps the position where its last user stopped it, so it is
            // rewound first.
            v.buffer->SetCurrentPosition(0);
            v.buffer->Play(0, 0, s->loop == 1 ? DSBPLAY_LOOPING : 0);
            v.state = DsVoice::kPlaying;
            break;
        default:
            break;
        }
    }
    for (int32_t i = 0; i < lib.sampleCount; ++i) {
        SampleDesc& s = lib.descs[i];
        // Only the value 2 is cleared here; a buffer marked 1 is given back by ReleaseBuffer when
        // its voice lets go.
        if (s.bufferInUse == 2 && (!s.buffer || !IsPlaying(s.buffer)))
            s.bufferInUse = 0;
    }
}

// One step of the volume envelope. A step that is not positive (a bad bank) ends its phase at once, so a
// fade never hangs.
void DsPlimDrv::EnvelopeStep(DsVoice& v, const SampleDesc& s) {
    // The offset is added to the voice's level and the sum is kept at or above DirectSound's
    // minimum: -5000 with an offset of -6000 becomes -10000.
    auto apply = [&v] { v.buffer->SetVolume(std::max(v.volumeLevel + v.envelopeOffset, DSBVOLUME_MIN)); };
    switch (v.phase) {
    case DsVoice::kNotStarted:
        v.phase = DsVoice::kAttack;
        v.buffer->SetVolume(kEnvelopeFloor);
        v.envelopeOffset = kEnvelopeFloor;
        break;
    case DsVoice::kAttack:
        // With a step of 1500 the offset goes -4500, -3000, -1500, 0, and the fourth tick moves on
        // to the decay.
        v.envelopeOffset += s.attackStep;
        if (v.envelopeOffset >= 0 || s.attackStep <= 0) {
            v.envelopeOffset = 0;
            v.phase = DsVoice::kDecay;
        }
        apply();
        break;
    case DsVoice::kDecay: {
        // A sustain level above 0 is taken as 0, which keeps the offset from ever raising the
        // voice above its own level.
        const int32_t sustain = std::min<int32_t>(s.sustainLevel, 0);
        v.envelopeOffset -= s.decayStep;
        // With a sustain of -1000 and a step of 300, the fourth tick reaches -1200 and is set back
        // to -1000.
        if (v.envelopeOffset <= sustain || s.decayStep <= 0) {
            v.envelopeOffset = sustain;
            v.phase = DsVoice::kSustain;
        }
        apply();
        break;
    }
    case DsVoice::kSustain:
        if (s.sustainStep != 0) {
            // The offset drifts by the step each tick but stops at 0; a step of 0 holds the level
            // without touching the buffer.
            v.envelopeOffset = std::min(v.envelopeOffset + s.sustainStep, 0);
            apply();
        }
        break;
    case DsVoice::kRelease:
        // The fade starts from the present offset, not from 0: from -3000 a step of 1000 reaches
        // the floor in three ticks. The next Service then frees the voice unless it is locked.
        v.envelopeOffset -= s.releaseStep;
        if (v.envelopeOffset <= kEnvelopeFloor || s.releaseStep <= 0) {
            v.envelopeOffset = kEnvelopeFloor;
            v.state = DsVoice::kStopping;
        }
        apply();
        break;
    default:
        break;
    }
    // Each enveloped voice sweeps the shared frequency once a tick, so two of them move it by 20
    // Hz.
    SweepKeepAlive();
}
