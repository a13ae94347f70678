// The sound system's side of the audio driver: the DirectSound object, the audio-driver libraries and their
// voice-driver objects, the global voice numbering and the sound tick's own wheel.
#pragma once

#include <atomic>
#include <cstdint>

#include "audiodrv/audio_driver.h"
#include "base/timer_wheel.h"
#include "shim/windows.h"

// Which audio-driver libraries to load. The game always asks for type 1 (dsaudio); type 12 mixes in
// software with mmxmixer and gives the device's hardware voices to dsaudio.
enum AudioDriverType : uint8_t {
    kNoAudioDriver = 0,
    kDsAudio = 1,
    kDs3dAudio = 2,
    kMmxPair = 12,
};

struct SoundDriverState {
    IDirectSound* directSound = nullptr;
    HMODULE firstLibrary = nullptr;
    HMODULE secondLibrary = nullptr; // type 12: dsaudio beside mmxmixer
    CPlimDrv* firstDriver = nullptr;
    CPlimDrv* secondDriver = nullptr; // type 12: mmxmixer's object
    CPlimDrv* thirdDriver = nullptr;  // the 3D driver's object, which this system never makes
    int32_t softwareVoices = 32;
    int32_t hardwareVoices = 0;
    int32_t totalVoices = 32;
    int32_t noVoice = 32; // the voice number that means no voice was had
    uint8_t secondDriverPresent = 0;
    uint8_t pairLoaded = 0;
    uint8_t threeDLoaded = 0;
    const int16_t* volumeTable = nullptr;
    const int16_t* panTable = nullptr;
    const int16_t* panAttenuationTable = nullptr;
    TimerWheel soundWheel; // advanced by SoundTimerTick; nothing is ever put on it
};

extern SoundDriverState g_SoundDriver;

// 0, 1 (no DirectSound), -1 (level or voice start refused) or -2 (library or factory missing).
int32_t AudioDriverStart(uint8_t type, const char* directory);
int32_t LoadAudioDriver(uint8_t type, const char* directory);
int32_t QueryDirectSoundCaps();
void AudioDriverStop();

// The sound-tick wheel's callback, on the timer thread every tick.
int SoundTimerTick(TimerNode* timer);
// The sequence rate of the sound scripts, 8.8 fixed point (256: one sequence tick per sound tick).
void SetSequenceRate(uint32_t rate);

// Where the sound tick stands, for tests: the ticks it is behind and the sound wheel's current tick.
int32_t SoundTicksMissed();
