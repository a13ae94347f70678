#include "audiodrv/mmx/mmx_voice_driver.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "audiodrv/voice_records.h"
#include "shim/mmsystem.h"

namespace {

constexpr float kMinFrequency = 100.0f;
constexpr float kMaxFrequency = 100000.0f;
// A new frequency this close to the present one is not applied.
constexpr float kFrequencySlack = 10.0f;
constexpr uint32_t kFirstBlockBytes = 1024;
// The first block with voices waits this long at the start of the output before the output plays, so
// that a whole queue is written ahead of the play cursor when it does.
constexpr uint32_t kStartDelayMs = 1200;
constexpr uint32_t kQueueSlack = 3; // blocks ahead of the play cursor beyond the game's count

// What every object of the library shares.
struct MmxLibrary {
    std::recursive_mutex busy; // the play list's busy flag
    IDirectSound* directSound = nullptr;
    SampleDesc* descs = nullptr;
    SampleRange* ranges = nullptr;
    int32_t sampleCount = 0;
    MixOutput* output = nullptr;
    MmxOutputMixer* mixer = nullptr;
    uint32_t blockBytes = kFirstBlockBytes;
    bool playing = false;   // a voice was added to an empty play list since the mixer's last stop
    bool firstPlay = false; // the output was started since the mixer's last start
};

MmxLibrary& Lib() {
    static MmxLibrary library;
    return library;
}

using Hold = std::lock_guard<std::recursive_mutex>;
using TryHold = std::unique_lock<std::recursive_mutex>;

void FillSilence(void* part, DWORD bytes, uint8_t bits) {
    std::memset(part, bits == 8 ? 0x80 : 0, bytes);
}

} // namespace

MmxOutputMixer* MmxLibraryMixer() {
    return Lib().mixer;
}

IDirectSound* MmxDirectSound() {
    return Lib().directSound;
}

std::recursive_mutex& MmxPlayListBusy() {
    return Lib().busy;
}

// ---------------------------------------------------------------------------------------------------------
// The output mixer

MmxOutputMixer::~MmxOutputMixer() {
    for (Node* node = head_; node;) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

int32_t MmxOutputMixer::Start() {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    lib.firstPlay = false;
    blocksAhead = 1;
    startPending_ = false;
    const float rate = output_ ? output_->rate : 0.0f;
    const uint32_t rateSteps = rate >= 22050.0f && rate < 4.0e9f ? uint32_t(rate) / 22050 : 0;
    lib.blockBytes = std::min<uint32_t>(rateSteps, 1024) * 512 * 4;
    return 0;
}

void MmxOutputMixer::Stop() {
    Hold hold(Lib().busy);
    Lib().playing = false;
}

int32_t MmxOutputMixer::AddVoice(MixVoice* voice) {
    TryHold hold(Lib().busy, std::try_to_lock);
    if (!hold)
        return -1;
    // A voice asked to play again while it is in the list goes on from its one node: a second node would
    // mix it twice in every block.
    for (Node* node = head_; node; node = node->next) {
        if (node->voice == voice) {
            voice->state = MixVoice::kInList;
            return 0;
        }
    }
    Node* node = new (std::nothrow) Node{voice, nullptr, tail_};
    if (!node)
        return -1;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    if (head_ == node)
        Lib().playing = true;
    voice->state = MixVoice::kInList;
    return 0;
}

bool MmxOutputMixer::Unlink(MixVoice* voice) {
    for (Node* node = head_; node; node = node->next) {
        if (node->voice != voice)
            continue;
        (node->previous ? node->previous->next : head_) = node->next;
        (node->next ? node->next->previous : tail_) = node->previous;
        delete node;
        return true;
    }
    return false;
}

int32_t MmxOutputMixer::RemoveVoice(MixVoice* voice) {
    TryHold hold(Lib().busy, std::try_to_lock);
    if (!hold)
        return -1;
    if (!head_)
        return 0;
    Unlink(voice);
    voice->state = MixVoice::kIdle;
    return 0;
}

uint32_t MmxOutputMixer::BlockBytes() const {
    Hold hold(Lib().busy);
    return Lib().blockBytes;
}

bool MmxOutputMixer::Playing() const {
    Hold hold(Lib().busy);
    return Lib().playing;
}

int32_t MmxOutputMixer::ListLength() const {
    Hold hold(Lib().busy);
    int32_t n = 0;
    for (Node* node = head_; node; node = node->next)
        ++n;
    return n;
}

const MixVoice* MmxOutputMixer::ListVoice(int32_t index) const {
    Hold hold(Lib().busy);
    Node* node = head_;
    for (; node && index > 0; --index)
        node = node->next;
    return node && index == 0 ? node->voice : nullptr;
}

// A lost output is stopped and restored; once restored it plays again from its start.
bool MmxOutputMixer::RestoreLost() {
    IDirectSoundBuffer* buffer = output_->buffer;
    buffer->Stop();
    if (buffer->Restore() != DS_OK)
        return false;
    output_->playCursor = 0;
    output_->writePosition = 0;
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    return true;
}

void MmxOutputMixer::Advance(uint32_t bytes) {
    output_->writePosition += bytes;
    if (output_->writePosition >= output_->bufferBytes)
        output_->writePosition = 0;
}

void MmxOutputMixer::StartOutput() {
    startPending_ = false;
    IDirectSoundBuffer* buffer = output_->buffer;
    HRESULT played = buffer->Play(0, 0, DSBPLAY_LOOPING);
    // A restored output must still be started, or it would never play.
    if (played == DSERR_BUFFERLOST && buffer->Restore() == DS_OK)
        played = buffer->Play(0, 0, DSBPLAY_LOOPING);
    // An output that did not start is started again after the next block, as at the first.
    if (played != DS_OK)
        return;
    Lib().firstPlay = true;
    Advance(pendingBytes_);
}

void MmxOutputMixer::MixBlock() {
    MmxLibrary& lib = Lib();
    TryHold hold(lib.busy, std::try_to_lock);
    if (!hold || !lib.playing || !output_ || !output_->buffer)
        return;
    MixOutput& out = *output_;
    IDirectSoundBuffer* buffer = out.buffer;

    // The first block with voices lies at the start of the output until the output starts playing; the
    // timer thread goes on with its other work meanwhile.
    if (startPending_) {
        if (int32_t(timeGetTime() - startDue_) >= 0)
            StartOutput();
        return;
    }

    DWORD status = 0;
    if (buffer->GetStatus(&status) != DS_OK)
        status = 0;
    if ((status & DSBSTATUS_BUFFERLOST) && !RestoreLost())
        return;
    DWORD play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    out.playCursor = play;
    if (!(status & DSBSTATUS_PLAYING)) {
        out.playCursor = 0;
        out.writePosition = 0;
    }

    // Enough is queued at (count + 3) blocks ahead of the play cursor, and never so much that the next
    // block could reach the part not yet played: at 44100 Hz ten blocks and more would lap the ring.
    const uint32_t block = lib.blockBytes;
    if (block == 0 || out.bufferBytes < 2 * block)
        return;
    const uint32_t ahead = out.writePosition >= out.playCursor
                               ? out.writePosition - out.playCursor
                               : out.bufferBytes - out.playCursor + out.writePosition;
    const int64_t wanted = (std::max<int64_t>(blocksAhead, 0) + kQueueSlack) * int64_t(block);
    const int64_t limit = std::min<int64_t>(wanted, int64_t(out.bufferBytes) - 2 * int64_t(block));
    if (int64_t(ahead) > limit)
        return;

    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    const HRESULT locked = buffer->Lock(out.writePosition, block, &part1, &bytes1, &part2, &bytes2, 0);
    if (locked == DSERR_BUFFERLOST) {
        RestoreLost();
        return;
    }
    if (locked != DS_OK || !part1)
        return;

    // Only 16-bit output of one or two channels is mixed; anything else is kept silent rather than left
    // holding what it held.
    const bool mixable = (out.channels == 1 || out.channels == 2) && out.bits == 16;
    if (!head_ || !mixable) {
        FillSilence(part1, bytes1, out.bits);
        buffer->Unlock(part1, bytes1, part2, bytes2);
        Advance(bytes1);
        return;
    }

    auto* dest = static_cast<int16_t*>(part1);
    const int32_t n = int32_t(bytes1 / (2u * out.channels));
    bool first = true;
    for (Node* node = head_; node;) {
        Node* next = node->next;
        MixVoice* voice = node->voice;
        const MixKernel kernel = SelectMixKernel(out.channels, first, *voice);
        first = false;
        if (kernel(dest, *voice, n, scratch_) != 0)
            RemoveVoice(voice); // it ended: idle until CPlimDrv::Update frees it
        node = next;
    }
    // A part left over after whole frames is silent.
    if (const DWORD whole = DWORD(n) * 2u * out.channels; whole < bytes1)
        std::memset(static_cast<uint8_t*>(part1) + whole, 0, bytes1 - whole);

    if (buffer->Unlock(part1, bytes1, part2, bytes2) != DS_OK) {
        DWORD after = 0;
        if (buffer->GetStatus(&after) != DS_OK || !(after & DSBSTATUS_BUFFERLOST))
            return;
        if (buffer->Stop(), buffer->Restore() != DS_OK)
            return;
    }
    if (!lib.firstPlay) {
        startPending_ = true;
        startDue_ = timeGetTime() + kStartDelayMs;
        pendingBytes_ = bytes1;
        return;
    }
    Advance(bytes1);
}

// ---------------------------------------------------------------------------------------------------------
// Voice records

MmxPlimDrv::~MmxPlimDrv() {
    // The library's play list must not keep this object's records.
    if (voices_)
        Shutdown();
}

MixVoice* MmxPlimDrv::Find(int32_t voice) {
    return VoiceRecordOf(voices_, count_, firstVoice, voice);
}

const MixVoice* MmxPlimDrv::Voice(int32_t voice) const {
    Hold hold(Lib().busy);
    return const_cast<MmxPlimDrv*>(this)->Find(voice);
}

void MmxPlimDrv::Free(MixVoice& v) {
    if (Lib().mixer && Lib().mixer->RemoveVoice(&v) != 0)
        return; // the list is busy: a later Update frees it
    v.state = MixVoice::kFree;
    v.lock = 0;
    v.buffer = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

int32_t MmxPlimDrv::Init(IDirectSound* directSound, const int16_t** volumeTable, const int16_t** panTable,
                         const int16_t** panAttenuationTable) {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    lib.directSound = directSound;
    HandOutDecibelTables(volumeTable, panTable, panAttenuationTable);
    const bool made = RenewVoiceRecords(voices_, count_, voiceCount, [this](MixVoice& v) { Free(v); });
    // The output is attached afresh for the next bank.
    if (lib.mixer) {
        lib.mixer->Stop();
        lib.mixer->SetOutput(nullptr);
    }
    delete lib.output;
    lib.output = nullptr;
    return made ? 0 : -1;
}

int32_t MmxPlimDrv::SetSampleTable(SampleDesc* descs, SampleRange* ranges, int32_t count) {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    lib.descs = descs;
    lib.ranges = ranges;
    lib.sampleCount = descs && ranges && count > 0 ? count : 0;
    return count;
}

int32_t MmxPlimDrv::AttachOutput(const void*, IDirectSoundBuffer* output) {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    WAVEFORMATEX format{};
    DWORD written = 0;
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    const bool readable = output && output->GetFormat(&format, sizeof format, &written) == DS_OK &&
                          output->GetCaps(&caps) == DS_OK;
    if (!readable) {
        // Nothing to mix into: the mixer must not keep the buffer it had.
        if (lib.output)
            lib.output->buffer = nullptr;
        if (lib.mixer)
            lib.mixer->Stop();
        return -1;
    }
    if (!lib.output && !(lib.output = new (std::nothrow) MixOutput))
        return -1;
    *lib.output = MixOutput{0,
                            0,
                            caps.dwBufferBytes,
                            float(format.nSamplesPerSec),
                            uint8_t(format.nChannels),
                            uint8_t(format.wBitsPerSample),
                            output};
    if (lib.mixer) {
        lib.mixer->Stop();
        lib.mixer->SetOutput(lib.output);
    } else if (!(lib.mixer = new (std::nothrow) MmxOutputMixer(lib.output))) {
        return -1;
    }
    mixer = lib.mixer;
    lib.mixer->Start();
    return 0;
}

int32_t MmxPlimDrv::AllocVoice(uint8_t priority) {
    Hold hold(Lib().busy);
    for (int32_t i = 0; i < count_; ++i)
        if (voices_[i].state == MixVoice::kFree)
            return firstVoice + i;
    for (int32_t i = 0; i < count_; ++i) {
        MixVoice& v = voices_[i];
        if (v.lock || v.priority >= priority)
            continue;
        // Holding the list, the removal cannot fail: the record leaves the list before it is set up anew.
        if (v.buffer && Lib().mixer)
            Lib().mixer->RemoveVoice(&v);
        return firstVoice + i;
    }
    return noVoice;
}

int32_t MmxPlimDrv::SetupVoice(int32_t voice, int32_t sample) {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    MixVoice* v = Find(voice);
    if (!v || sample < 0 || sample >= lib.sampleCount)
        return noVoice;
    const SampleRange& range = lib.ranges[sample];
    const SampleDesc& desc = lib.descs[sample];
    if (!range.dataStart || range.dataEnd < range.dataStart)
        return noVoice;
    v->sample = sample;
    v->Bind(range.dataStart, uint32_t(std::min<intptr_t>(range.dataEnd - range.dataStart, INT32_MAX)),
            desc.format, desc.buffer);
    v->priority = desc.priority;
    return voice;
}

void MmxPlimDrv::PlayVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (MixVoice* v = Find(voice)) {
        v->readCursor = v->dataStart;
        v->resamplePosition = 0.0f;
        v->state = MixVoice::kStartAsked;
    }
}

void MmxPlimDrv::LockVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (MixVoice* v = Find(voice))
        v->lock = 1;
}

void MmxPlimDrv::UnlockVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (MixVoice* v = Find(voice))
        v->lock = 0;
}

void MmxPlimDrv::StopVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (MixVoice* v = Find(voice))
        v->state = MixVoice::kIdle;
}

int32_t MmxPlimDrv::VoiceStatus(int32_t voice, int32_t sample) {
    Hold hold(Lib().busy);
    const MixVoice* v = Find(voice);
    if (!v)
        return 0;
    int32_t status = 0;
    if (v->sample == sample && (v->state == MixVoice::kStartAsked || v->state == MixVoice::kInList))
        status |= 1;
    if (v->lock)
        status |= 4;
    return status;
}

uint16_t MmxPlimDrv::GetVoiceFrequency(int32_t voice) {
    Hold hold(Lib().busy);
    const MixVoice* v = Find(voice);
    return v ? uint16_t(int32_t(v->frequency) / 2) : 0;
}

void MmxPlimDrv::SetVoiceFrequency(int32_t voice, uint16_t halfRate) {
    Hold hold(Lib().busy);
    MixVoice* v = Find(voice);
    if (!v)
        return;
    const float f = std::clamp(2.0f * float(halfRate), kMinFrequency, kMaxFrequency);
    if (f - kFrequencySlack < v->frequency && f + kFrequencySlack > v->frequency)
        return;
    const MixOutput* out = Lib().output;
    if (!out || !(out->rate > 0.0f))
        return; // no output to play against yet
    v->step = f / out->rate;
    v->frequency = f;
}

void MmxPlimDrv::SetVoiceVolume(int32_t voice, uint16_t volume, int8_t) {
    Hold hold(Lib().busy);
    MixVoice* v = Find(voice);
    if (!v)
        return;
    v->SetVolume(volume);
}

void MmxPlimDrv::SetVoicePan(int32_t, int16_t) {}
void MmxPlimDrv::SetVoiceGain(int32_t, uint32_t) {}
void MmxPlimDrv::SetVoiceVolumeRaw(int32_t, int16_t) {}
void MmxPlimDrv::SetMasterVolume(uint16_t) {}
void MmxPlimDrv::ReleaseVoiceBuffer(int32_t) {}

void MmxPlimDrv::FreeVoice(int32_t voice) {
    Hold hold(Lib().busy);
    if (MixVoice* v = Find(voice))
        Free(*v);
}

void MmxPlimDrv::Update() {
    // The timer thread never waits for the main thread: a busy list is left for the next tick.
    MmxLibrary& lib = Lib();
    TryHold hold(lib.busy, std::try_to_lock);
    if (!hold)
        return;
    for (int32_t i = 0; i < count_; ++i) {
        MixVoice& v = voices_[i];
        if (v.state == MixVoice::kIdle && !v.lock)
            Free(v);
        if (v.state == MixVoice::kStartAsked && lib.mixer) {
            const bool loops = v.sample >= 0 && v.sample < lib.sampleCount && lib.descs[v.sample].loop == 1;
            v.loop = loops ? 1 : 0;
            lib.mixer->AddVoice(&v);
        }
    }
    if (lib.mixer)
        lib.mixer->MixBlock();
}

void MmxPlimDrv::StopSampleRange(int32_t count, int32_t first) {
    Hold hold(Lib().busy);
    bool stopped = false;
    for (int32_t i = 0; i < count_; ++i) {
        MixVoice& v = voices_[i];
        if (v.state == MixVoice::kFree || v.sample < first || int64_t(v.sample) >= int64_t(first) + count)
            continue;
        v.lock = 0;
        StopVoice(firstVoice + i);
        stopped = true;
    }
    if (stopped)
        Update();
}

void MmxPlimDrv::Shutdown() {
    Hold hold(Lib().busy);
    MmxLibrary& lib = Lib();
    if (voices_) {
        for (int32_t i = 0; i < count_; ++i)
            if (voices_[i].state != MixVoice::kFree)
                Free(voices_[i]);
        delete[] voices_;
        voices_ = nullptr;
    }
    count_ = 0;
    if (lib.mixer) {
        lib.mixer->Stop();
        delete lib.mixer;
        lib.mixer = nullptr;
    }
    mixer = nullptr;
    delete lib.output;
    lib.output = nullptr;
    lib.descs = nullptr;
    lib.ranges = nullptr;
    lib.sampleCount = 0;
}
