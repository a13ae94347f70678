#include "sound/music.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "audiodrv/cue_file.h"
#include "audiodrv/sound_file.h"
#include "base/damaged_file.h"
#include "shim/windows.h"
#include "sound/sound_control.h"
#include "sound/sound_driver.h"
#include "sound/sound_system.h"

namespace {

// The music's format: volume control in a software buffer, 16-bit stereo at 22050 Hz, a ring of 512 KB
// (about three seconds).
struct MusicFormat {
    uint32_t flags, channels, samplesPerSecond, bitsPerSample, ringBytes;
};
constexpr MusicFormat kMusicFormat = {0x88, 2, 22050, 16, 524288};

constexpr int32_t kFadePeriod = 10;
constexpr int kOrganTries = 3;
constexpr char kFrontEndTune[] = "hell.wav";
constexpr int32_t kFrontEndCategory = 2;

// The stream is made and destroyed on the main thread while the timer thread services it: the timer thread
// only tries this lock and skips a tick when it is held. Recursive, so that a stream event may call back in.
std::recursive_mutex s_lock;
CCDDriver* s_stream = nullptr;
WAVEFORMATEX s_format{};
DSBUFFERDESC s_desc{};

using Hold = std::lock_guard<std::recursive_mutex>;

void IgnoreEvent(int32_t) {}

bool Alive() {
    return g_MusicDriverAlive.load() != 0;
}

// A tune the stream opened whose data holds not one whole sample: it ends as it starts, unheard.
bool HoldsNoSound(const char* fileName) {
    ClipRequest request;
    WAVEFORMATEX format{};
    return PeekWaveFile(fileName, &format, &request) == 0 &&
           request.dataSize < std::max<uint32_t>(format.nBlockAlign, 1);
}

} // namespace

int32_t MusicDriverCreate() {
    Hold hold(s_lock);
    const MusicFormat& f = kMusicFormat;
    const uint16_t align = static_cast<uint16_t>(f.bitsPerSample / 8 * f.channels);
    s_format = {WAVE_FORMAT_PCM,
                static_cast<WORD>(f.channels),
                f.samplesPerSecond,
                align * f.samplesPerSecond,
                align,
                static_cast<WORD>(f.bitsPerSample),
                18};
    s_desc = {DSBUFFERDESC_SIZE32, f.flags, f.ringBytes, 0, &s_format};
    auto create =
        g_SoundDriver.firstLibrary
            ? reinterpret_cast<CCDDriverFactory>(GetProcAddress(g_SoundDriver.firstLibrary, kCreateCCDDriver))
            : nullptr;
    if (!create) {
        MusicDriverDestroy();
        return 1;
    }
    // The factory destroys the stream the pointer still holds.
    const int result = create(&s_stream);
    if (result != 0 || !s_stream) {
        s_stream = nullptr;
        return result != 0 ? result : 1;
    }
    s_stream->SetFormat(&s_desc);
    const int32_t opened = s_stream->Open();
    if (opened != 0)
        MusicDriverDestroy();
    return opened;
}

void MusicDriverDestroy() {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->Destroy();
    s_stream = nullptr;
}

void MusicService() {
    std::unique_lock<std::recursive_mutex> held(s_lock, std::try_to_lock);
    if (held && s_stream)
        s_stream->Service();
}

int32_t MusicPlay(const char* fileName, StreamCallback callback, int32_t flags, int32_t loop) {
    Hold hold(s_lock);
    if (!s_stream)
        return 1;
    s_stream->loop = loop;
    const int32_t result = s_stream->Play(fileName, callback, flags);
    // A tune that is there but cannot be opened is damaged: the music goes on without it, and the player
    // learns why. A missing one, or a refill held by a load, says nothing.
    if (result != 0 && s_stream->refillEnabled.load() != 0 && fileName) {
        const DWORD attributes = GetFileAttributesA(fileName);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            ReportDamagedFile(fileName, "it is no sound file the music can play; the tune is left out");
    }
    if (result == 0 && HoldsNoSound(fileName))
        ReportDamagedFile(fileName, "it holds no sound; the tune ends as it starts");
    // The stream reads the tune's cue file only for a caller that listens, and cannot say what is wrong with
    // one: the same reading, here, names it.
    if (result == 0 && callback) {
        const char* damage = nullptr;
        LoadCueFile(fileName, &damage);
        if (damage)
            ReportDamagedFile(CueFileName(fileName).c_str(), damage);
    }
    return result;
}

void MusicStop() {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->Stop();
}

void MusicSetVolume(uint16_t volume) {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->SetVolume(volume);
}

int32_t MusicStatus() {
    Hold hold(s_lock);
    return s_stream ? s_stream->Status() : 0;
}

void MusicSuspendRefill(int32_t milliseconds) {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->SuspendRefill(milliseconds);
}

void MusicCatchUp() {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->CatchUp();
}

void MusicEnableRefill() {
    Hold hold(s_lock);
    if (s_stream)
        s_stream->refillEnabled = 1;
}

void MusicFillBeforeLoad() {
    if (!Alive())
        return;
    MusicEnableRefill();
    MusicCatchUp();
}

void MusicHoldRefill() {
    if (Alive())
        MusicSuspendRefill(0);
}

void MusicResumeRefill() {
    if (Alive())
        MusicEnableRefill();
}

// ---------------------------------------------------------------------------------------------------------
// The game wheel's music timers

void StartMusicFade(uint16_t step, uint16_t from) {
    if (g_SoundControl.musicFadeTimer)
        GameWheel.Cancel(g_SoundControl.musicFadeTimer);
    TimerNode* timer = GameWheel.Add(MusicFadeTick, 0);
    g_SoundControl.musicFadeTimer = timer;
    if (timer) {
        timer->data[0].half[0] = step;
        timer->data[0].half[1] = from;
    }
}

int MusicFadeTick(TimerNode* timer) {
    const uint16_t step = timer->data[0].half[0];
    uint16_t volume = timer->data[0].half[1];
    if (volume > step) {
        volume = static_cast<uint16_t>(volume - step);
        timer->data[0].half[1] = volume;
        MusicSetVolume(volume);
        return kFadePeriod;
    }
    MusicStop();
    g_SoundControl.musicFadeTimer = nullptr;
    if (g_SoundControl.frontEndMusicTimer) {
        GameWheel.Cancel(g_SoundControl.frontEndMusicTimer);
        g_SoundControl.frontEndMusicTimer = nullptr;
    }
    g_SoundControl.musicState = kMusicNone;
    return -1;
}

void PlayFrontEndTune() {
    MusicSetVolume(g_SoundControl.musicVolume);
    MusicPlay((std::string(SoundDirectory(kFrontEndMusicDir)) + kFrontEndTune).c_str(), nullptr, 0, 0);
    MusicCatchUp();
}

int FrontEndMusicTick(TimerNode*) {
    if (MusicStatus() == 0)
        PlayFrontEndTune();
    g_SoundControl.frontEndMusicCategory =
        g_SoundControl.frontEndMusicCategory == kFrontEndCategory ? kFrontEndTuneIndex : kFrontEndCategory;
    return kFrontEndMusicPeriod;
}

int StartRinkMusic(TimerNode*) {
    g_SoundControl.organStartTimer = nullptr; // it runs once and is freed
    if (g_SoundControl.soundPhase != kPhaseInPlay)
        return -1;
    const TuneSet& set = g_SoundControl.tuneSets[g_SoundControl.currentTuneSet & 3];
    if (!set.names || set.count == 0)
        return -1;
    const char* tune = set.names[GameTickCount.load() % set.count];
    const std::string path = std::string(SoundDirectory(kRinkMusicDir)) + tune;
    MusicSetVolume(g_SoundControl.organVolume);
    for (int i = 0; i < kOrganTries; ++i)
        if (MusicPlay(path.c_str(), IgnoreEvent, 0, 0) == 0) {
            g_SoundControl.musicState = kMusicPlaying;
            break;
        }
    return -1;
}
