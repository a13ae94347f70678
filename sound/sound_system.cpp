/*
 * Brings the audio driver up and down and runs the sound system's tick. SoundInit registers the
 * tick services and calls AudioDriverStart, which creates DirectSound, loads a driver library and
 * makes its voice drivers; SoundShutdown ends the services first and the driver last. The state
 * shared by these steps is g_SoundDriver, whose voice counts must be settled before the voice
 * tables are sized from them. SoundTimerTick then moves the sound wheel and the sequence wheel
 * forward on the timer thread.
 */
#include "sound/sound_system.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/tick_services.h"
#include "sound/announcer.h"
#include "sound/crowd.h"
#include "sound/music.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_dispatcher.h"
#include "sound/sound_driver.h"
#include "sound/sound_scripts.h"

// Needed before a driver is loaded: DirectSound's cooperative level is set for this window.
HWND g_SoundWindow = nullptr;
std::atomic<uint8_t> g_SoundVoiceUpdate{0};
SoundDriverState g_SoundDriver;

namespace {

char s_dirs[kSoundDirs][256];

// The longest path kept is 255 characters. A longer one leaves the slot empty instead of being cut
// to a different path.
void SetDir(SoundDir which, const char* dir) {
    const size_t length = dir ? std::strlen(dir) : 0;
    if (length >= sizeof s_dirs[which]) {
        s_dirs[which][0] = '\0';
        return;
    }
    std::memcpy(s_dirs[which], dir, length);
    s_dirs[which][length] = '\0';
}

// The audio-driver libraries by type, with the cooperative level each asks for.
struct DriverLibrary {
    const char* name;
    DWORD level;
};
DriverLibrary LibraryOf(uint8_t type) {
    if (type == kDs3dAudio)
        return {"ds3daudio.dll", DSSCL_PRIORITY};
    // Types 4 to 11 ask for the write-primary level, at which DirectSound lets an application
    // write to the primary buffer itself.
    if (type >= 4 && type <= 7)
        return {"rawmixer.dll", DSSCL_WRITEPRIMARY};
    if (type >= 8 && type <= 11)
        return {"softblend.dll", DSSCL_WRITEPRIMARY};
    if (type == kMmxPair)
        return {"mmxmixer.dll", DSSCL_PRIORITY};
    // Any type not matched above gets the plain DirectSound library.
    return {"dsaudio.dll", DSSCL_PRIORITY};
}

// Voices that one driver object may serve at most.
constexpr int32_t kMaxHardwareVoices = 992;

// A library is loaded from the driver directory, except when that lies on a removable disc: code is only
// ever run from the machine's own drives, and a disc's library is looked for beside the program instead.
std::string LibraryPath(const char* directory, const char* name) {
    if (!directory || !*directory)
        return name;
    if (std::strlen(directory) >= 2 && directory[1] == ':') {
        // GetDriveTypeA wants the root with its trailing backslash, so "D:\snd\" is asked about as
        // "D:\".
        const char root[] = {directory[0], ':', '\\', '\0'};
        const UINT kind = GetDriveTypeA(root);
        if (kind == DRIVE_CDROM || kind == DRIVE_REMOVABLE)
            return name;
    }
    // Nothing is put between the two parts, so the directory must end in its own separator.
    return std::string(directory) + name;
}

// Makes one voice-driver object through the library's factory and writes its fields.
CPlimDrv* CreateDriver(HMODULE library, int32_t voices, int32_t first) {
    // Null comes back both when the library lacks the factory and when the factory makes no
    // object. The driver serves voices first to first + voices - 1, and g_SoundDriver.noVoice must
    // already hold its new value, as it is copied here.
    auto create = reinterpret_cast<CPlimDrvFactory>(GetProcAddress(library, kCreateCPlimDrv));
    if (!create)
        return nullptr;
    CPlimDrv* driver = nullptr;
    create(&driver);
    if (driver) {
        driver->voiceCount = voices;
        driver->noVoice = g_SoundDriver.noVoice;
        driver->firstVoice = first;
    }
    return driver;
}

// The object goes back through the library that made it, so that library must still be loaded. The
// caller's pointer is cleared too.
void DestroyDriver(CPlimDrv*& driver, HMODULE library) {
    if (!driver)
        return;
    driver->Shutdown();
    if (auto destroy = reinterpret_cast<CPlimDrvFactory>(GetProcAddress(library, kDestroyCPlimDrv)))
        destroy(&driver);
    driver = nullptr;
}

TimerNode* s_soundTickTimer = nullptr;
// How many ticks the sound wheel is behind the tick count.
std::atomic<int32_t> s_missed{0};
// Sequence ticks per sound tick in 8.8 fixed point: 256 is one for one.
std::atomic<uint32_t> s_sequenceRate{256};
uint32_t s_sequenceClock = 0; // 8.8 fixed point sequence ticks

bool VoicesReady() {
    return g_VoicesTick.load() != 0;
}
bool MusicActive() {
    return g_MusicDriverAlive.load() != 0;
}
bool AnnouncerReady() {
    return g_AnnouncerAlive.load() != 0;
}
bool CrowdActive() {
    return g_CrowdAlive.load() != 0;
}

// What the 16 ms tick services, each behind its flag, in this order; long file reads keep the voices going.
const TickService kSoundServices[] = {{UpdateSound, VoicesReady, true},
                                      {MusicService, MusicActive, false},
                                      {AnnouncerTick, AnnouncerReady, false},
                                      {CrowdAmbience::Tick, CrowdActive, false}};

} // namespace

void SetAudioDriverDir(const char* dir) {
    SetDir(kAudioDriverDir, dir);
}
void SetSoundEffectsDir(const char* dir) {
    SetDir(kSoundEffectsDir, dir);
}
void SetFrontEndMusicDir(const char* dir) {
    SetDir(kFrontEndMusicDir, dir);
}
void SetRinkMusicDir(const char* dir) {
    SetDir(kRinkMusicDir, dir);
}
void SetGeneralAnnouncerDir(const char* dir) {
    SetDir(kGeneralAnnouncerDir, dir);
}
void SetPlayerAnnouncerDir(const char* dir) {
    SetDir(kPlayerAnnouncerDir, dir);
}

const char* SoundDirectory(SoundDir which) {
    return which >= 0 && which < kSoundDirs ? s_dirs[which] : "";
}

// ---------------------------------------------------------------------------------------------------------
// The audio driver

int32_t QueryDirectSoundCaps() {
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    // If the query fails, hardwareVoices keeps its earlier value. The limit is applied while the
    // count is still unsigned, so a huge one cannot turn negative in the cast.
    if (g_SoundDriver.directSound->GetCaps(&caps) == DS_OK)
        g_SoundDriver.hardwareVoices =
            static_cast<int32_t>(std::min<DWORD>(caps.dwMaxHwMixingStaticBuffers, kMaxHardwareVoices));
    DWORD speakers = 0;
    g_SoundDriver.directSound->GetSpeakerConfig(&speakers);
    return 0;
}

// Answers 0, -1 when the cooperative level is refused, or -2 when a library or a driver object
// cannot be had. DirectSound must exist already unless the type is kNoAudioDriver. After a
// failure, whatever was loaded stays in g_SoundDriver until AudioDriverStop gives it back.
int32_t LoadAudioDriver(uint8_t type, const char* directory) {
    SoundDriverState& d = g_SoundDriver;
    if (d.firstLibrary) {
        FreeLibrary(d.firstLibrary);
        d.firstLibrary = nullptr;
    }
    d.pairLoaded = 0;
    d.threeDLoaded = 0;
    if (type == kNoAudioDriver)
        return 0;
    const DriverLibrary library = LibraryOf(type);
    if (d.directSound->SetCooperativeLevel(g_SoundWindow, library.level) != DS_OK)
        return -1;
    // Must come before the voices are added up below, since it sets hardwareVoices.
    if (type == kMmxPair)
        QueryDirectSoundCaps();
    d.firstLibrary = LoadLibraryA(LibraryPath(directory, library.name).c_str());
    if (!d.firstLibrary)
        return -2;
    if (type == kDs3dAudio) {
        d.threeDLoaded = 1;
    } else if (type >= 4 && type <= 11) {
        // These libraries have no voice objects of their own.
    } else if (type == kMmxPair) {
        // With 32 software and 16 hardware voices the total is 48: the second driver serves 0 to
        // 31, the first 32 to 47, and 48 means no voice. Without hardware voices only the second
        // driver exists.
        d.totalVoices = d.softwareVoices + d.hardwareVoices;
        d.noVoice = d.totalVoices;
        d.secondDriver = CreateDriver(d.firstLibrary, d.softwareVoices, 0);
        if (!d.secondDriver)
            return -2;
        if (d.hardwareVoices > 0) {
            d.secondLibrary = LoadLibraryA(LibraryPath(directory, "dsaudio.dll").c_str());
            if (!d.secondLibrary)
                return -2;
            d.firstDriver = CreateDriver(d.secondLibrary, d.hardwareVoices, d.softwareVoices);
            if (!d.firstDriver)
                return -2;
            d.secondDriverPresent = 1;
        }
        d.pairLoaded = 1;
    } else {
        d.totalVoices = d.softwareVoices + d.hardwareVoices;
        d.noVoice = d.totalVoices;
        d.firstDriver = CreateDriver(d.firstLibrary, d.totalVoices, 0);
        if (!d.firstDriver)
            return -2;
    }
    g_SoundBank.output = nullptr;
    return 0;
}

// Answers 0, 1 when DirectSound cannot be created, the code of LoadAudioDriver when that fails, or
// -1 when a driver's Init fails. A running driver is stopped first.
int32_t AudioDriverStart(uint8_t type, const char* directory) {
    SoundDriverState& d = g_SoundDriver;
    if (d.directSound)
        AudioDriverStop();
    if (type != kNoAudioDriver) {
        if (DirectSoundCreate(nullptr, &d.directSound, nullptr) != DS_OK) {
            d.directSound = nullptr;
            return 1;
        }
        if (const int32_t result = LoadAudioDriver(type, directory))
            return result;
        for (CPlimDrv* driver : {d.firstDriver, d.secondDriver})
            if (driver &&
                driver->Init(d.directSound, &d.volumeTable, &d.panTable, &d.panAttenuationTable) != 0)
                return -1;
        // Two wheels are at work here: the tick timer sits on SoundWheel, and its callback
        // advances d.soundWheel, which therefore has to be initialised before the timer is added.
        d.soundWheel.Init();
        if (s_soundTickTimer)
            SoundWheel.Cancel(s_soundTickTimer);
        s_soundTickTimer = SoundWheel.Add(SoundTimerTick, 0);
        // Comes after LoadAudioDriver, because the table of voice owners takes its size from
        // totalVoices.
        SoundSequencesInit();
    }
    FreeSoundBank();
    // One entry per voice. Atomics can be neither copied nor moved, so the table is replaced by a
    // new vector instead of being resized.
    g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(static_cast<size_t>(std::max(d.totalVoices, 0)));
    return 0;
}

// Does nothing without a DirectSound object, so a second call is harmless. Driver objects go
// before the libraries that hold their code, and DirectSound itself is released after both.
void AudioDriverStop() {
    SoundDriverState& d = g_SoundDriver;
    if (!d.directSound)
        return;
    HoldOffVoiceUpdates();
    if (d.firstLibrary) {
        // When both drivers exist, the first came from the second library and the second from the
        // first; a lone driver came from the first library.
        DestroyDriver(d.firstDriver, d.secondDriver ? d.secondLibrary : d.firstLibrary);
        DestroyDriver(d.secondDriver, d.firstLibrary);
        FreeLibrary(d.firstLibrary);
        d.firstLibrary = nullptr;
        if (d.secondLibrary)
            FreeLibrary(d.secondLibrary);
        d.secondLibrary = nullptr;
    }
    // The game holds one reference to each sample buffer: it lets go of that one, and no more.
    FreeSoundBank();
    g_VoiceDrivers.clear();
    SoundSequencesFree();
    if (g_SoundBank.output) {
        g_SoundBank.output->Release();
        g_SoundBank.output = nullptr;
    }
    // The timer is cancelled before the wheel that its callback advances is shut down.
    if (s_soundTickTimer) {
        SoundWheel.Cancel(s_soundTickTimer);
        s_soundTickTimer = nullptr;
    }
    d.soundWheel.Shutdown();
    d.directSound->Release();
    d.directSound = nullptr;
    d.pairLoaded = 0;
    d.threeDLoaded = 0;
    d.secondDriverPresent = 0;
    // LoadAudioDriver adds hardwareVoices to the total for a single driver too but does not query
    // them there, so a count left by the pair would carry over.
    d.hardwareVoices = 0;
    d.totalVoices = d.softwareVoices;
    d.noVoice = d.totalVoices;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up and shutdown

int SoundInit() {
    g_SoundEventInProgress = 0;
    InstallSoundDispatcher();
    // Registered even if the driver then fails to start: each service waits for its own flag, and
    // g_VoicesTick is set only on success.
    for (const TickService& service : kSoundServices)
        RegisterTickService(&service);
    const int result = AudioDriverStart(kDsAudio, SoundDirectory(kAudioDriverDir));
    if (result == 0) {
        g_SoundReady = 1;
        g_VoicesTick = 1;
    }
    return result;
}

void SoundShutdown() {
    g_VoicesTick = 0;
    // The exchange clears the flag before the teardown begins, so the tick's check already fails
    // by then, and a repeated shutdown skips the part.
    if (g_MusicDriverAlive.exchange(0))
        MusicDriverDestroy();
    if (g_AnnouncerAlive.exchange(0))
        AnnouncerShutdown();
    if (g_CrowdAlive.exchange(0))
        CrowdAmbience::Shutdown();
    // Both cache names: a second build of the cache in one run writes the other one.
    for (const char* cache : kAnnouncerCacheFiles)
        DeleteFileA(cache);
    AudioDriverStop();
}

int SoundIsBusy() {
    return MusicStatus() || g_SoundControl.commentaryRunning || CrowdAmbience::IsBusy() ||
                   g_SoundControl.schedulerTimer
               ? 1
               : 0;
}

// Runs the game timers that are due before answering, so a caller polling in a loop keeps them
// moving.
int SoundPumpIsBusy() {
    GameWheel.AdvanceTo(GameTickCount.load());
    return SoundIsBusy();
}

// Leaves out music and crowd, so it can answer 0 while SoundPumpIsBusy still answers 1.
int CommentaryPumpIsBusy() {
    GameWheel.AdvanceTo(GameTickCount.load());
    return g_SoundControl.schedulerTimer || g_SoundControl.commentaryRunning ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The sound tick

int SoundTimerTick(TimerNode*) {
    // While an event runs, or the main thread works on the sequence wheel, the tick falls behind and
    // catches up one tick per call afterwards.
    if (g_SoundEventInProgress.load()) {
        ++s_missed;
        return 0;
    }
    // Only tried, so the timer thread never waits for the main thread here. Once taken, the lock
    // is held to the end of the call, so no callback of the two wheels may call StartSoundScript
    // or StopSequenceGroup, which take the same non-recursive lock.
    std::unique_lock<std::mutex> hold(SequenceLock(), std::try_to_lock);
    if (!hold) {
        ++s_missed;
        return 0;
    }
    const uint32_t tick = SoundTickCount.load();
    // While behind, each call advances two ticks. With 3 missed at tick 100 the wheel goes to 97
    // and 98, at tick 101 to 99 and 100, and at tick 102 to 101 and 102, level again.
    if (s_missed.load() > 0) {
        g_SoundDriver.soundWheel.AdvanceTo(tick - static_cast<uint32_t>(s_missed.load()));
        --s_missed;
    }
    g_SoundDriver.soundWheel.AdvanceTo(tick - static_cast<uint32_t>(s_missed.load()));
    // The low eight bits keep the fraction: at rate 128 the sequence wheel moves one tick on every
    // second call.
    s_sequenceClock += s_sequenceRate.load();
    g_SequenceWheel.AdvanceTo(s_sequenceClock >> 8);
    return 0;
}

// Takes effect at the next tick that runs. A rate of 512 doubles the scripts' speed, and 0 holds
// them where they are.
void SetSequenceRate(uint32_t rate) {
    s_sequenceRate = rate;
}

// The ticks still to be made up, not a running total: catching up lowers it again.
int32_t SoundTicksMissed() {
    return s_missed.load();
}
