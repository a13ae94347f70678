/*
 * Feeds a sound ring from a WAV file, one chunk per timer tick, and reports cues, loops and stops
 * to a callback. SetFormat must come before Open, which makes the ring; Open leaves refilling off,
 * and Play refuses a file until refillEnabled is set. From then on each Service goes through
 * Refresh, which first primes and starts the ring and later tops it up from the file. When the
 * data ends without looping, a drain counts down the ticks still to be heard and then stops the
 * stream.
 */
#include "audiodrv/stream_driver.h"

#include <algorithm>
#include <cstring>

#include "audiodrv/decibel_tables.h"
#include "audiodrv/sound_file.h"

namespace {

constexpr uint32_t kChunkUnit = 1024;
constexpr uint32_t kChunkRate = 11025;
constexpr int32_t kSilence = -10000;

// Bytes from `from` forward to `to` around a ring of `ring` bytes.
uint32_t Ahead(uint32_t from, uint32_t to, uint32_t ring) {
    // Equal offsets give 0, so a completely full ring measures the same as an empty one. A ring
    // size of 0 also gives 0 rather than dividing by it.
    return ring ? (to + ring - from % ring) % ring : 0;
}

} // namespace

int32_t StreamLatencyMs(IDirectSound* directSound) {
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    return directSound && directSound->GetCaps(&caps) == DS_OK && (caps.dwFlags & DSCAPS_EMULDRIVER)
               ? StreamDriver::kEmulatedLatencyMs
               : StreamDriver::kLatencyMs;
}

uint32_t StreamChunkBytes(uint32_t samplesPerSecond) {
    return std::max<uint32_t>(samplesPerSecond / kChunkRate, 1) * kChunkUnit;
}

StreamDriver::StreamDriver() {
    desc_.dwSize = DSBUFFERDESC_SIZE32;
}

int32_t StreamDriver::SetFormat(const DSBUFFERDESC* desc) {
    Lock lock(busy_);
    // The format is fixed once the ring exists, because Play accepts files by comparing them with
    // ringFormat_.
    if (ringMade_)
        return 1;
    if (!desc || !desc->lpwfxFormat)
        return 1;
    format_ = *desc->lpwfxFormat;
    ringFormat_ = format_;
    desc_.dwSize = DSBUFFERDESC_SIZE32;
    desc_.dwFlags = desc->dwFlags;
    desc_.dwBufferBytes = desc->dwBufferBytes;
    desc_.dwReserved = 0;
    // Points at the stream's own copy, so the caller's format need not outlive this call.
    desc_.lpwfxFormat = &ringFormat_;
    return 0;
}

int32_t StreamDriver::Open() {
    Lock lock(busy_);
    if (ringMade_) {
        ReleaseRing();
        ringMade_ = false;
    }
    fadeTicks_ = fadeStep_ = currentVolume_ = 0;
    // Play and CatchUp refuse and Service does nothing until the caller sets this again.
    refillEnabled = 0;
    primed_ = false;
    latencyMs_ = kLatencyMs;
    if (!desc_.lpwfxFormat || desc_.dwBufferBytes == 0 || !CreateRing(desc_, &latencyMs_))
        return 1;
    ringMade_ = true;
    ringBytes_ = desc_.dwBufferBytes;
    return 0;
}

void StreamDriver::Destroy() {
    {
        // The inner scope gives the lock back before the object, and the mutex in it, is deleted.
        // The ring is released here because its operations belong to the derived class and could
        // no longer be reached from this class's destructor.
        Lock lock(busy_);
        if (state_ != kStopped)
            StopLocked();
        CloseFile();
        ReleaseRing();
        ringMade_ = false;
    }
    delete this;
}

int32_t StreamDriver::Play(const char* fileName, StreamCallback callback, int32_t flags) {
    Lock lock(busy_);
    if (!refillEnabled.load() || !ringMade_ || !fileName)
        return 1;
    // Stopped before callback_ is replaced, so the old tune's stop events go to the old listener.
    // A file refused further down therefore still ends the tune that was playing.
    if (state_ != kStopped)
        StopLocked();
    CloseFile();
    callback_ = callback;
    cues_.clear();
    nextCue_ = 0;
    if (callback)
        cues_ = LoadCueFile(fileName);
    ClipRequest request;
    WAVEFORMATEX wave{};
    HMMIO file = nullptr;
    if (OpenWaveFile(fileName, &file, &wave, &request) != 0) {
        callback_ = nullptr;
        cues_.clear();
        return 1;
    }
    // The ring plays at its own format: a file of another would play at the wrong speed or as noise.
    const uint32_t chunk = StreamChunkBytes(wave.nSamplesPerSec);
    // Prime writes four chunks from offset 0, so they must fit: 8192 bytes at 22050 Hz. The byte
    // rate must not be zero because the drain time is divided by it.
    if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.nChannels != ringFormat_.nChannels ||
        wave.nSamplesPerSec != ringFormat_.nSamplesPerSec ||
        wave.wBitsPerSample != ringFormat_.wBitsPerSample || wave.nAvgBytesPerSec == 0 ||
        chunk * kPrimeChunks > ringBytes_) {
        CloseWaveFile(file);
        callback_ = nullptr;
        cues_.clear();
        return 1;
    }
    // The stream owns the handle from here on; until now it was local, and the refusal above had
    // to close it itself.
    file_ = file;
    format_ = wave;
    dataSize_ = request.dataSize;
    dataOffset_ = request.dataOffset;
    chunkBytes_ = chunk;
    scratch_.assign(chunk, 0);
    state_ = kWaitingForStart;
    primed_ = false;
    ringStarted_ = false;
    writePosition_ = 0;
    draining_ = false;
    // With bit 0 of the flags set, the file stays open but Refresh does nothing until Start is
    // called.
    if (!(flags & 1))
        state_ = kPlaying;
    Event(kStreamOpened);
    return 0;
}

void StreamDriver::Start() {
    Lock lock(busy_);
    if (file_)
        state_ = kPlaying;
}

void StreamDriver::Stop() {
    Lock lock(busy_);
    StopLocked();
}

// The caller holds the lock. The stopping event goes out while the file is still open and the
// stopped event after it is closed; callback_ is cleared last so that both arrive. A second stop
// finds no callback and reports nothing.
void StreamDriver::StopLocked() {
    primed_ = false;
    ringStarted_ = false;
    state_ = kStopped;
    draining_ = false;
    drainTicks_ = 0;
    // A fade belongs to the tune it was started on; the next tune must not be cut by it.
    fadeTicks_ = fadeStep_ = 0;
    if (ringMade_)
        StopRing();
    Event(kStreamStopping);
    cues_.clear();
    nextCue_ = 0;
    CloseFile();
    Event(kStreamStopped);
    callback_ = nullptr;
}

void StreamDriver::CloseFile() {
    if (file_) {
        CloseWaveFile(file_);
        file_ = nullptr;
    }
}

void StreamDriver::SetVolume(uint16_t volume) {
    Lock lock(busy_);
    if (ringMade_ && SetRingGain(volume)) {
        currentVolume_ = 0;
        return;
    }
    const int32_t level = Decibels().volume[VolumeIndex(volume)];
    // A level set during a fade becomes the level the remaining steps go down from.
    if (level != currentVolume_ && ringMade_) {
        SetRingVolume(level);
        currentVolume_ = level;
    }
}

void StreamDriver::FadeOut(int32_t milliseconds) {
    Lock lock(busy_);
    fadeTicks_ = std::max(milliseconds, 0) / kTickMs;
    // 1000 ms is 58 ticks of -51 each. Under 17 ms there are no ticks, but the step of -3000 is
    // not zero, so Service still sees a fade and stops the stream at once.
    fadeStep_ = fadeTicks_ ? kFadeRange / fadeTicks_ : kFadeRange;
}

int32_t StreamDriver::Status() {
    Lock lock(busy_);
    // A stream waiting for Start answers 2; a playing one answers 3, also while it drains.
    return (state_ == kPlaying ? 1 : 0) | (file_ ? 2 : 0);
}

uint32_t StreamDriver::PlayPositionLocked() {
    return ringMade_ && ringBytes_ ? RingPlayPosition() % ringBytes_ : 0;
}

uint32_t StreamDriver::UpdatePlayPositionLocked() {
    if (!ringBytes_)
        return bytesPlayed_;
    // From where the play position was last seen, not from bytes played modulo the ring: a looping stream
    // takes whole passes off bytes played, which would move that lap by the data size every pass.
    const uint32_t play = PlayPositionLocked();
    // With a ring of 32768, going from 30000 to 2000 adds 4768 bytes. This has to run at least
    // once a lap, since a whole lap between two calls adds nothing.
    bytesPlayed_ += Ahead(lastPlay_, play, ringBytes_);
    lastPlay_ = play;
    return bytesPlayed_;
}

uint32_t StreamDriver::UpdatePlayPosition() {
    Lock lock(busy_);
    return UpdatePlayPositionLocked();
}

int32_t StreamDriver::BufferedMsLocked() {
    const uint32_t bytes = Ahead(PlayPositionLocked(), writePosition_, ringBytes_);
    const int64_t ms =
        format_.nAvgBytesPerSec ? static_cast<int64_t>(bytes) * 1000 / format_.nAvgBytesPerSec : 0;
    // Goes negative when little is buffered. At 88200 bytes a second, 129024 bytes last 1462 ms,
    // which leaves 842 after 20 ms of latency and 600 of reserve.
    return static_cast<int32_t>(ms - latencyMs_ - 2 * kReserveMs);
}

int32_t StreamDriver::BufferedMs() {
    Lock lock(busy_);
    return BufferedMsLocked();
}

int32_t StreamDriver::SuspendRefill(int32_t milliseconds) {
    Lock lock(busy_);
    // Compared without sign: a ring that holds less than the latency and the reserve also stops reading.
    if (static_cast<uint32_t>(BufferedMsLocked()) > static_cast<uint32_t>(milliseconds))
        refillEnabled = 0;
    // Also answers 1 when the refill was already held before this call.
    return refillEnabled.load() == 0 ? 1 : 0;
}

int32_t StreamDriver::CatchUp() {
    Lock lock(busy_);
    if (!refillEnabled.load() || state_ == kStopped || !chunkBytes_)
        return -1;
    // Before the first service the whole ring is free; that service writes four chunks at once.
    uint32_t free = primed_ ? Ahead(writePosition_, PlayPositionLocked(), ringBytes_) : ringBytes_;
    int64_t runs = free / chunkBytes_;
    // The priming run does the work of four: an empty ring of 16 chunks needs 13 runs, not 16.
    if (!primed_)
        runs -= kPrimeChunks - 1;
    for (int64_t i = 0; i < runs; ++i)
        Refresh();
    return 0;
}

int32_t StreamDriver::MsUntilCue(int32_t cue) {
    Lock lock(busy_);
    const CueNode* found = nullptr;
    for (const CueNode& node : cues_)
        if (cue == -1 || node.id == cue) {
            found = &node;
            break;
        }
    // Whole bytes per millisecond, 88 for 88200 a second. Below 1000 bytes a second this is 0, and
    // the answer is -1 instead of a division by zero.
    const uint32_t perMs = format_.nAvgBytesPerSec / 1000;
    if (!found || perMs == 0)
        return -1;
    return static_cast<int32_t>((found->position - UpdatePlayPositionLocked()) / perMs);
}

void StreamDriver::Event(int32_t event) {
    if (callback_)
        callback_(event);
}

void StreamDriver::FireDueCue() {
    // Cues fire in list order, at most one per call, so a cue waits behind any earlier entry not
    // yet due. The id is copied and the index moved before the event, because a callback that
    // stops the stream clears the list.
    if (nextCue_ < cues_.size() && cues_[nextCue_].position <= bytesPlayed_) {
        const int32_t id = cues_[nextCue_].id;
        ++nextCue_;
        Event(id);
    }
}

void StreamDriver::Service() {
    if (!refillEnabled.load())
        return;
    Lock lock(busy_, std::try_to_lock);
    if (!lock)
        return; // the main thread works on the stream: this tick's work is done on the next
    // Looked at again under the lock, since the main thread may have held the refill after the
    // first look.
    if (!refillEnabled.load())
        return;
    // A draining stream reads no more and ignores a fade; it only fires cues and counts down,
    // stopping on the service that reaches 0.
    if (draining_) {
        if (callback_) {
            UpdatePlayPositionLocked();
            FireDueCue();
        }
        if (drainTicks_ > 0)
            --drainTicks_;
        if (drainTicks_ == 0)
            StopLocked();
        return;
    }
    // The level is set before it is lowered, so the first tick of a fade repeats the present
    // volume. A fade of 58 ticks sets 58 levels, and the tick after them stops the stream.
    if (fadeStep_ != 0) {
        if (fadeTicks_ <= 0) {
            StopLocked();
            return;
        }
        --fadeTicks_;
        if (ringMade_)
            SetRingVolume(currentVolume_);
        currentVolume_ = std::max(currentVolume_ + fadeStep_, kSilence);
    }
    Refresh();
}

void StreamDriver::Refresh() {
    if (state_ != kPlaying || !file_ || !ringMade_ || draining_)
        return;
    if (!primed_) {
        Prime();
        return;
    }
    if (!ringStarted_) {
        ringStarted_ = StartRing();
        return;
    }
    const uint32_t play = PlayPositionLocked();
    if (callback_) {
        UpdatePlayPositionLocked();
        // Brings the count back into the current pass, so that cue positions compare correctly:
        // 36608 bytes played of a 36000-byte tune become 608.
        if (loop.load() && bytesPlayed_ > dataSize_ && dataSize_) {
            bytesPlayed_ -= dataSize_;
            nextCue_ = 0; // the cues of the next pass, as the play position enters it
            Event(kStreamLooped);
        }
        FireDueCue();
    }
    // When the write position is behind the play position, a chunk must end strictly before it.
    // With play at 4096 and chunks of 2048, writing at 0 is allowed but at 2048 it waits, as it
    // does when both positions are equal.
    if (writePosition_ > play || writePosition_ + chunkBytes_ < play)
        WriteChunk(play);
}

void StreamDriver::Prime() {
    primed_ = true;
    bytesPlayed_ = 0;
    lastPlay_ = 0;
    bytesRead_ = 0;
    for (int i = 0; i < kPrimeChunks && state_ == kPlaying && !draining_; ++i)
        WriteChunk(0);
    // The data may have ended so early that WriteChunk already stopped the stream; the ring must
    // not start then.
    if (state_ != kPlaying)
        return;
    ringStarted_ = StartRing();
    Event(kStreamStarted);
}

uint32_t StreamDriver::ReadData(uint8_t* to, uint32_t count, bool* ended) {
    uint32_t got = 0;
    bool wrapped = false;
    *ended = false;
    while (got < count) {
        // In a loop, one chunk can hold both the end and the start of the data. With 36000 bytes
        // and chunks of 2048, the 18th takes the last 1184 bytes and then 864 from the beginning.
        if (bytesRead_ >= dataSize_) {
            bytesRead_ = 0;
            // A second wrap within one chunk without a byte between them: the data is empty or unreadable.
            if (!loop.load() || wrapped || !file_ ||
                mmioSeek(file_, static_cast<LONG>(dataOffset_), SEEK_SET) < 0) {
                if (loop.load())
                    CloseFile();
                *ended = true;
                break;
            }
            wrapped = true;
            continue;
        }
        // Never asks for more than the data chunk holds, so whatever follows it in the file is not
        // played as sound.
        const uint32_t want = std::min(count - got, dataSize_ - bytesRead_);
        const LONG read = mmioRead(file_, reinterpret_cast<HPSTR>(to + got), static_cast<LONG>(want));
        if (read > 0) {
            got += static_cast<uint32_t>(read);
            bytesRead_ += static_cast<uint32_t>(read);
            wrapped = false;
        }
        if (read != static_cast<LONG>(want))
            bytesRead_ = dataSize_; // the file is shorter than its data chunk says: its data ends here
    }
    // Clears what the previous chunk left in the buffer beyond the bytes just read.
    std::memset(to + got, 0, count - got);
    return got;
}

void StreamDriver::WriteChunk(uint32_t play) {
    RingRegion region;
    // Locked before reading: if the file were read first, a failed lock would lose that chunk from
    // the tune.
    if (!LockRing(writePosition_, chunkBytes_, &region))
        return; // the next tick tries again
    bool ended = false;
    const uint32_t got = ReadData(scratch_.data(), chunkBytes_, &ended);
    const uint32_t first = std::min(region.bytes1, chunkBytes_);
    std::memcpy(region.part1, scratch_.data(), first);
    if (region.part2)
        std::memcpy(region.part2, scratch_.data() + first, std::min(region.bytes2, chunkBytes_ - first));
    UnlockRing(region);
    // Only a full chunk moves the write position. At the end of the data it stays at the start of
    // the last chunk, and the drain adds `got` to it.
    if (!ended) {
        writePosition_ = (writePosition_ + chunkBytes_) % ringBytes_;
        return;
    }
    // The data ends `got` bytes into this chunk: the ring plays on until the play position gets there.
    const uint32_t distance = Ahead(play, writePosition_ + got, ringBytes_);
    // Rounded down to whole ticks: 4000 bytes ahead at 900 bytes a second give 261.
    drainTicks_ = static_cast<int32_t>(static_cast<uint64_t>(distance) * 1000 /
                                       (static_cast<uint64_t>(format_.nAvgBytesPerSec) * kTickMs));
    if (drainTicks_ > 0)
        draining_ = true;
    else
        StopLocked();
}
