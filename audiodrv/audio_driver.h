// The audio-driver interface: what the games and the two audio-driver libraries (dsaudio, mmxmixer) share.
// Both sides include this one header. The virtual operations are declared in their binding slot order; the
// public fields are written by the game directly; the records are owned by the game and read by the driver.
// No exception and no library type crosses: plain records, raw pointers and 32-bit results.
//
// Units that cross:
// - volume: 0..65535 (the games pass a settings level 0..10 times 6553);
// - pan: a signed byte, -127 left .. 127 right, 0 centre;
// - frequency: half the playback rate in hertz (v plays at 2 x v Hz, clamped to 100..100000 Hz);
// - decibels: hundredths, -10000 (silence) .. 0 (full).
// Voice numbers are global across the driver objects of one game: an object serves first voice ..
// first voice + voice count - 1.
//
// The game's order of calls: create the objects and write their fields; CPlimDrv::Init with the game's
// DirectSound object; per bank CPlimDrv::StopSampleRange, CPlimDrv::SetSampleTable and
// CPlimDrv::AttachOutput; then voices; CPlimDrv::Update every 16 ms tick on the timer thread;
// CPlimDrv::Shutdown and the destroy export at the end. Clip and stream drivers live between Init and
// Shutdown.
#pragma once

#include <atomic>
#include <cstdint>

#include "shim/dsound.h"
#include "shim/mmio.h"

// ---------------------------------------------------------------------------------------------------------
// Records

// One sample of a sound bank. The bank file stores it as a 52-byte record, read field by field; in memory
// the DirectSound buffer is a real pointer in place of the stored 32-bit word.
struct SampleDesc {
    WAVEFORMATEX format{};                // bytes 0-17: the sample's own format
    uint32_t dataOffset = 0;              // byte 20: offset of the data in the bank data (the game's loader)
    uint32_t dataSize = 0;                // byte 24: bytes of data, the size of its buffer
    IDirectSoundBuffer* buffer = nullptr; // byte 28 in the file; created by the game
    uint8_t priority = 0;                 // byte 36: a voice may be taken from a sound of lower priority
    uint8_t bufferInUse = 0;              // byte 37 (dsaudio): 1 while a voice plays the sample's own buffer
    uint8_t loop = 0;                     // byte 38: 1 loops
    uint8_t envelope = 0;                 // byte 39: non-zero shapes the voice volume (dsaudio)
    int16_t attackStep = 0;               // byte 40: hundredths of a decibel per update
    int16_t decayStep = 0;                // byte 42
    int16_t sustainStep = 0;              // byte 44: 0 holds the level
    int16_t releaseStep = 0;              // byte 46
    int16_t sustainLevel = 0;             // byte 48: at most 0
};
constexpr uint32_t kSampleDescBytes = 52;

class CPlimDrv;

// Where a sample's data lies in memory: the sample's buffer memory, locked by the game when it loaded the
// bank and kept locked (mmxmixer mixes straight from it).
struct SampleRange {
    CPlimDrv* owner = nullptr;
    uint8_t* dataStart = nullptr;
    uint8_t* dataEnd = nullptr;
};

// How the wave reader finds a file: filled by the caller, completed by the reader.
struct ClipRequest {
    enum Mode : uint32_t {
        kLooseFile = 0,
        kContainerEntry = 1, // an entry of the named container whose header block is below
        kAtOffset = 3,       // the RIFF header starts at dataOffset of the named file
    };
    uint32_t mode = kLooseFile;
    const uint8_t* containerBlock = nullptr; // mode 1: the container's header block (ReadContainerHeader)
    char containerPath[MAX_PATH] = {};       // mode 1: the container file
    uint32_t dataSize = 0;                   // out: bytes in the WAVE data chunk
    uint32_t dataOffset = 0;                 // mode 3 in: where the RIFF starts; out: the data's file offset
};

class MixVoice;

// One announcer clip, loaded whole. The game reads the byte rate.
struct ClipHandle {
    IDirectSoundBuffer* buffer = nullptr;
    uint8_t* memory = nullptr; // the buffer's memory, locked for the clip's life
    HMMIO file = nullptr;      // closed once loaded
    MixVoice* voice = nullptr; // mmxmixer's voice of the clip
    uint32_t dataSize = 0;
    uint32_t byteRate = 0; // average bytes per second of the clip
};

// ---------------------------------------------------------------------------------------------------------
// Sound-effect voices

// mmxmixer's output mixer; the game writes its blocks-ahead count every sound tick
// before it calls CPlimDrv::Update that many times.
class OutputMixer {
public:
    int32_t blocksAhead = 1;

protected:
    ~OutputMixer() = default;
};

class CPlimDrv {
public:
    virtual int32_t Reserved0(int32_t, int32_t) = 0;
    // Takes the local voice index (not the voice number).
    virtual void ReleaseVoiceBuffer(int32_t localIndex) = 0;
    // Keeps the DirectSound object library-wide and allocates the voices; returns the three decibel tables.
    // 0, or -1 when the voices cannot be allocated.
    virtual int32_t Init(IDirectSound* directSound, const int16_t** volumeTable, const int16_t** panTable,
                         const int16_t** panAttenuationTable) = 0;
    virtual int32_t SetSampleTable(SampleDesc* descs, SampleRange* ranges, int32_t count) = 0;
    virtual void Shutdown() = 0;
    virtual void PlayVoice(int32_t voice) = 0;
    virtual uint16_t GetVoiceFrequency(int32_t voice) = 0;
    virtual void SetVoiceFrequency(int32_t voice, uint16_t halfRate) = 0;
    virtual void SetVoicePan(int32_t voice, int16_t pan) = 0; // hundredths of a decibel
    virtual void SetVoiceVolume(int32_t voice, uint16_t volume, int8_t pan) = 0;
    virtual void SetVoiceGain(int32_t voice, uint32_t gain) = 0; // 16.16, 65536 = unity
    virtual void SetVoiceVolumeRaw(int32_t voice, int16_t level) = 0;
    virtual void SetMasterVolume(uint16_t volume) = 0;
    // A free voice, else one of lower priority taken over, else the no-voice value.
    virtual int32_t AllocVoice(uint8_t priority) = 0;
    // The voice number, or the no-voice value when no buffer could be had.
    virtual int32_t SetupVoice(int32_t voice, int32_t sample) = 0;
    virtual void FreeVoice(int32_t voice) = 0;
    virtual void Update() = 0;
    virtual void LockVoice(int32_t voice) = 0;
    virtual void UnlockVoice(int32_t voice) = 0;
    virtual void StopVoice(int32_t voice) = 0;
    // Bit 0: plays that sample; bit 1: plays any sample; bit 2: locked.
    virtual int32_t VoiceStatus(int32_t voice, int32_t sample) = 0;
    virtual int32_t AttachOutput(const void* unused, IDirectSoundBuffer* output) = 0;
    virtual void StopSampleRange(int32_t count, int32_t first) = 0;
    virtual int32_t Reserved23(int32_t) = 0;
    virtual void Reserved24() = 0;
    virtual void Update3D() = 0;
    virtual void Reserved26(int32_t) = 0;
    virtual void Reserved27(int32_t) = 0;
    virtual void Reserved28(int32_t) = 0;
    virtual void Reserved29(int32_t) = 0;
    virtual void Reserved30(int32_t) = 0;
    virtual void Reserved31(int32_t) = 0;
    virtual void Reserved32(int32_t, int32_t) = 0;
    virtual void Reserved33(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void Reserved34(int32_t) = 0;
    virtual void Reserved35(int32_t, int32_t, int32_t) = 0;
    virtual void Reserved36(int32_t) = 0;
    virtual void Reserved37(int32_t) = 0;
    virtual void Reserved38(int32_t) = 0;
    virtual void Reserved39(int32_t, int32_t, int32_t) = 0;
    virtual void Reserved40(int32_t, int32_t) = 0;
    virtual void Reserved41(int32_t, int32_t) = 0;
    virtual void Reserved42(int32_t, int32_t) = 0;
    virtual void Reserved43(int32_t, int32_t) = 0;
    virtual void Reserved44(int32_t, int32_t) = 0;
    virtual void Reserved45(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void Reserved46(int32_t, int32_t) = 0;
    virtual void Reserved47(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void Reserved48(int32_t, int32_t, int32_t) = 0;
    virtual void Reserved49(int32_t, int32_t) = 0;
    virtual void Reserved50(int32_t, int32_t) = 0;
    virtual void Reserved51(int32_t, int32_t, int32_t) = 0;
    virtual void Reserved52(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void Reserved53(int32_t, int32_t) = 0;

    // Written by the game after creation and before CPlimDrv::Init.
    int32_t voiceCount = 32;
    int32_t noVoice = 32; // what AllocVoice and SetupVoice answer when no voice is had
    int32_t firstVoice = 0;
    // mmxmixer: its output mixer, from CPlimDrv::AttachOutput on; null in dsaudio.
    OutputMixer* mixer = nullptr;

protected:
    ~CPlimDrv() = default; // the destroy export frees the object
};

// The reserved slots, and the operations that a build does not have, do nothing.
class CPlimDrvReservedSlots : public CPlimDrv {
public:
    int32_t Reserved0(int32_t, int32_t) override { return 0; }
    int32_t Reserved23(int32_t) override { return 0; }
    void Reserved24() override {}
    void Update3D() override {}
    void Reserved26(int32_t) override {}
    void Reserved27(int32_t) override {}
    void Reserved28(int32_t) override {}
    void Reserved29(int32_t) override {}
    void Reserved30(int32_t) override {}
    void Reserved31(int32_t) override {}
    void Reserved32(int32_t, int32_t) override {}
    void Reserved33(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved34(int32_t) override {}
    void Reserved35(int32_t, int32_t, int32_t) override {}
    void Reserved36(int32_t) override {}
    void Reserved37(int32_t) override {}
    void Reserved38(int32_t) override {}
    void Reserved39(int32_t, int32_t, int32_t) override {}
    void Reserved40(int32_t, int32_t) override {}
    void Reserved41(int32_t, int32_t) override {}
    void Reserved42(int32_t, int32_t) override {}
    void Reserved43(int32_t, int32_t) override {}
    void Reserved44(int32_t, int32_t) override {}
    void Reserved45(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved46(int32_t, int32_t) override {}
    void Reserved47(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved48(int32_t, int32_t, int32_t) override {}
    void Reserved49(int32_t, int32_t) override {}
    void Reserved50(int32_t, int32_t) override {}
    void Reserved51(int32_t, int32_t, int32_t) override {}
    void Reserved52(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved53(int32_t, int32_t) override {}

protected:
    ~CPlimDrvReservedSlots() = default;
};

// ---------------------------------------------------------------------------------------------------------
// Announcer clips

class CAnnDriver {
public:
    virtual int32_t Reserved0(int32_t, int32_t) = 0;
    virtual void Delete() = 0; // frees the driver object
    virtual ClipHandle* LoadClip(const char* fileName, ClipRequest* request) = 0;
    virtual int32_t PlayClip(ClipHandle* clip) = 0; // 0 when started
    virtual int32_t IsClipPlaying(ClipHandle* clip) = 0;
    virtual void FreeClip(ClipHandle** clip) = 0;         // stops and frees the clip, stores null
    virtual void DeleteClipHandle(ClipHandle** clip) = 0; // frees the handle only, stores null
    virtual void SetClipVolume(ClipHandle* clip, uint16_t volume) = 0;

protected:
    ~CAnnDriver() = default;
};

// ---------------------------------------------------------------------------------------------------------
// The music stream

// The stream's events: 1 the file was opened, 2 playback began, 4 the play position passed the end while
// looping, 6 and then 5 the stream stopped; any other value is a cue id that the play position reached.
using StreamCallback = void (*)(int32_t event);
enum StreamEvent : int32_t {
    kStreamOpened = 1,
    kStreamStarted = 2,
    kStreamLooped = 4,
    kStreamStopped = 5,
    kStreamStopping = 6,
};

class CCDDriver {
public:
    virtual int32_t Open() = 0;
    virtual void Destroy() = 0; // stops, releases the ring and frees the object
    // 0, or 1 when refill is disabled or the file cannot be opened. Flag bit 0: wait for Start.
    virtual int32_t Play(const char* fileName, StreamCallback callback, int32_t flags) = 0;
    virtual void Stop() = 0;
    virtual void Start() = 0;
    virtual void Service() = 0;
    virtual int32_t SetFormat(const DSBUFFERDESC* desc) = 0; // 1 when the ring already exists
    virtual void FadeOut(int32_t milliseconds) = 0;
    virtual void SetVolume(uint16_t volume) = 0;
    virtual int32_t Status() = 0; // bit 0 playing, bit 1 a file is open
    virtual int32_t BufferedMs() = 0;
    virtual uint32_t UpdatePlayPosition() = 0;
    virtual int32_t SuspendRefill(int32_t milliseconds) = 0;
    virtual int32_t CatchUp() = 0;
    virtual int32_t MsUntilCue(int32_t cue) = 0;

    // Written by the game: 1 lets the stream read from disk, 0 holds it (0 after Open); non-zero loop
    // restarts the file at its end. Read by the timer thread's Service, hence atomic (of the same width).
    std::atomic<int32_t> refillEnabled{0};
    std::atomic<int32_t> loop{0};

protected:
    ~CCDDriver() = default;
};

// ---------------------------------------------------------------------------------------------------------
// The exports, looked up by these names. Each takes the address of the caller's object pointer and returns
// 0; a create leaves null there when memory is short.
inline constexpr const char kCreateCPlimDrv[] = "?CreateCPlimDrv@@YAHPAPAVCPlimDrv@@@Z";
inline constexpr const char kDestroyCPlimDrv[] = "?DestroyCPlimDrv@@YAHPAPAVCPlimDrv@@@Z";
inline constexpr const char kCreateCAnnDriver[] = "?CreateCAnnDriver@@YAHPAPAVCAnnDriver@@@Z";
inline constexpr const char kDestroyCAnnDriver[] = "?DestroyCAnnDriver@@YAHPAPAVCAnnDriver@@@Z";
inline constexpr const char kCreateCCDDriver[] = "?CreateCCDDriver@@YAHPAPAVCCDDriver@@@Z";
inline constexpr const char kDestroyCCDDriver[] = "?DestroyCCDDriver@@YAHPAPAVCCDDriver@@@Z";

using CPlimDrvFactory = int (*)(CPlimDrv** driver);
using CAnnDriverFactory = int (*)(CAnnDriver** driver);
using CCDDriverFactory = int (*)(CCDDriver** driver);
