// The music stream both audio-driver libraries build on: one WAV file read from disk chunk by chunk into a
// ring that plays in a loop, with looping or draining at the end of the data, a fade-out, the play position
// and the cue events of the ".cds" file beside the WAV. Each library supplies the ring itself (a DirectSound
// buffer, or memory mixed as a looping voice) through the operations at the bottom.
//
// Threads: Service runs on the timer thread every sound tick; everything else on the main thread. One lock
// per stream is its busy word: Service only tries it and leaves the tick's work to the next tick when the
// main thread holds it; the main thread's operations wait for it. Events are reported with the lock held.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audiodrv/audio_driver.h"
#include "audiodrv/cue_file.h"

// Part of the ring locked for writing: a region that runs past the ring's end wraps into a second part at
// its start.
struct RingRegion {
    uint8_t* part1 = nullptr;
    uint32_t bytes1 = 0;
    uint8_t* part2 = nullptr;
    uint32_t bytes2 = 0;
};

class StreamDriver : public CCDDriver {
public:
    // Events pass the ".cds" cue ids through, so a tick length and the chunk sizes are the stream's own.
    static constexpr int32_t kTickMs = 17;
    static constexpr int32_t kReserveMs = 300;
    static constexpr int32_t kLatencyMs = 20;
    static constexpr int32_t kEmulatedLatencyMs = 150;
    static constexpr int32_t kFadeRange = -3000; // hundredths of a decibel a fade goes down by
    static constexpr int32_t kPrimeChunks = 4;

    enum State : int32_t { kStopped = 0, kPlaying = 1, kWaitingForStart = 4 };

    StreamDriver();
    virtual ~StreamDriver() = default;

    int32_t Open() override;
    void Destroy() override;
    int32_t Play(const char* fileName, StreamCallback callback, int32_t flags) override;
    void Stop() override;
    void Start() override;
    void Service() override;
    int32_t SetFormat(const DSBUFFERDESC* desc) override;
    void FadeOut(int32_t milliseconds) override;
    void SetVolume(uint16_t volume) override;
    int32_t Status() override;
    int32_t BufferedMs() override;
    uint32_t UpdatePlayPosition() override;
    int32_t SuspendRefill(int32_t milliseconds) override;
    int32_t CatchUp() override;
    int32_t MsUntilCue(int32_t cue) override;

    // For tests: bytes of one refill, the ring's size and the next write offset, the fade, the drain.
    uint32_t ChunkBytes() const { return chunkBytes_; }
    uint32_t RingBytes() const { return ringBytes_; }
    uint32_t WritePosition() const { return writePosition_; }
    int32_t FadeTicksLeft() const { return fadeTicks_; }
    int32_t FadeStep() const { return fadeStep_; }
    int32_t CurrentVolume() const { return currentVolume_; }
    int32_t DrainTicksLeft() const { return draining_ ? drainTicks_ : 0; }
    size_t CueCount() const { return cues_.size(); }

protected:
    // The ring of the build. CreateRing makes it from the description (its size is the description's byte
    // count) and answers the latency in ms; ReleaseRing frees it (also when none was made).
    virtual bool CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) = 0;
    virtual void ReleaseRing() = 0;
    // Byte offset in the ring of what is heard now.
    virtual uint32_t RingPlayPosition() = 0;
    virtual bool LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) = 0;
    virtual void UnlockRing(const RingRegion& region) = 0;
    // Plays the ring from its start, looping; false when it cannot be started now (tried again next tick).
    virtual bool StartRing() = 0;
    virtual void StopRing() = 0;
    // Hundredths of a decibel, -10000 .. 0.
    virtual void SetRingVolume(int32_t level) = 0;
    // A build that scales the ring by a linear gain takes the caller's volume here and answers true; its
    // fades then run from level 0 (that gain) down.
    virtual bool SetRingGain(uint16_t volume) {
        (void)volume;
        return false;
    }

private:
    using Lock = std::unique_lock<std::recursive_mutex>;

    void StopLocked();
    // The refill work of a service: prime and start the ring, report the play position, write one chunk.
    void Refresh();
    void Prime();
    // Writes the next `count` bytes of the file into `to`; answers how many came from the file (the rest
    // is silence). Looping goes back to the data start as often as the data ends.
    uint32_t ReadData(uint8_t* to, uint32_t count, bool* ended);
    // One chunk at the write position; at the end of the data (no loop) the stream drains or stops.
    void WriteChunk(uint32_t play);
    void FireDueCue();
    void Event(int32_t event);
    uint32_t PlayPositionLocked();
    uint32_t UpdatePlayPositionLocked();
    int32_t BufferedMsLocked();
    void CloseFile();

    std::recursive_mutex busy_;
    bool ringMade_ = false;
    WAVEFORMATEX format_{};
    WAVEFORMATEX ringFormat_{};
    DSBUFFERDESC desc_{};
    uint32_t ringBytes_ = 0;
    HMMIO file_ = nullptr;
    uint32_t dataSize_ = 0, dataOffset_ = 0;
    uint32_t writePosition_ = 0, bytesRead_ = 0, bytesPlayed_ = 0;
    uint32_t lastPlay_ = 0; // the ring offset bytes played was last brought up to
    uint32_t chunkBytes_ = 0;
    bool primed_ = false;
    bool ringStarted_ = false;
    std::vector<uint8_t> scratch_; // one chunk read from the file
    int32_t state_ = kStopped;
    std::vector<CueNode> cues_;
    size_t nextCue_ = 0;
    StreamCallback callback_ = nullptr;
    int32_t latencyMs_ = kLatencyMs;
    int32_t fadeTicks_ = 0, fadeStep_ = 0, currentVolume_ = 0;
    bool draining_ = false;
    int32_t drainTicks_ = 0;
};

// How far behind the play cursor the device is heard, in ms: an emulated device mixes in software far
// behind the cursor it reports.
int32_t StreamLatencyMs(IDirectSound* directSound);

// Bytes of one refill at a rate: 1024 per whole 11025 Hz, and never less than 1024 so that a slow file
// still moves.
uint32_t StreamChunkBytes(uint32_t samplesPerSecond);
