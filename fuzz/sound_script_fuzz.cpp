// Sound scripts are words a bank could carry: whatever the words, a script plays on voices it was given,
// waits or ends within its loops and words, and stopping its group takes it off the wheel.
#include <atomic>
#include <cstring>
#include <vector>

#include "sound/sound_bank.h"
#include "sound/sound_driver.h"
#include "sound/sound_scripts.h"
#include "sound/testing/recording_voice_driver.h"
#include "sound/testing/sound_test_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingVoiceDriver* recorder = [] {
        StartSoundTestServices();
        auto* r = new RecordingVoiceDriver(4);
        g_SoundDriver.firstDriver = r;
        g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 4;
        g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(4);
        g_SoundBank.descs.assign(2, SampleDesc{});
        g_SoundBank.ranges.assign(2, SampleRange{r, nullptr, nullptr});
        g_SoundBank.sampleCount = 2;
        return r;
    }();
    // What the recorder keeps is per input: kept across a long run it would grow without bound.
    recorder->calls.clear();
    recorder->played.clear();
    recorder->volumeSets.clear();
    recorder->EndAll();
    SoundSequencesInit();
    std::vector<uint16_t> words(size / 2);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 2);
    int32_t owner = 0;
    const uint16_t none = 0;
    StartSoundScript(words.empty() ? &none : words.data(), static_cast<uint32_t>(words.size()), 1, 0, 65535,
                     &owner);
    {
        std::lock_guard<std::mutex> hold(SequenceLock());
        for (uint32_t tick = 0; tick < 64; ++tick)
            g_SequenceWheel.AdvanceTo(tick);
    }
    StopSequenceGroup(1);
    if (owner != 0)
        __builtin_trap();
    SoundSequencesFree();
    return 0;
}
