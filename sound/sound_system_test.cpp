/*
 * Plays a small generated effect bank through the real audio-driver library on a simulated
 * DirectSound, and compares the output values recorded there with the levels worked out by hand.
 * The fixture writes the bank and sets the directories, but each test calls SoundInit itself, so
 * that it can arm a fault or change a file first. To hear a sound, a test starts recording, asks
 * for the sound, services the voices, moves the manual clock and stops recording, in that order.
 * The sound system's state is global, so tests that loop over cases shut it down, or stop the
 * voice, before the next case.
 */
#include "sound/sound_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/tick_services.h"
#include "base/timer_wheel.h"
#include "match/sound_events.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/machine/kernel_faults.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_driver.h"
#include "sound/testing/sound_test_services.h"
#include "sound_bank_writer.h"

namespace {

namespace dsm = shim::dsound;

// The sound system started on the stand-in DirectSound with the real dsaudio library, and a front-end bank
// of three constant-valued samples in a folder of its own.
class SoundSystemTest : public ::testing::Test {
protected:
    // Leaves everything ready for SoundInit but does not call it. The voice-update switch must be
    // 1, or the UpdateSound calls in the tests would do nothing and the recordings would not hold
    // the sounds asked for.
    void SetUp() override {
        shim::clock::use_manual(0);
        dsm::reset_machine();
        StartSoundTestServices();
        g_SoundVoiceUpdate = 1;
        // Named after the running test, so that no two tests of this fixture share bank files.
        folder = std::filesystem::temp_directory_path() /
                 ("sound_system_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        std::vector<datagen::BankSample> samples(3);
        // One second of a single value per sample: 4000, 8000 and 12000. With a constant wave the
        // value heard tells both which sample plays and how loud, wherever in the sample the
        // recording is read.
        for (int i = 0; i < 3; ++i) {
            samples[i].rate = 44100;
            for (int k = 0; k < 44100; ++k) {
                const int16_t v = static_cast<int16_t>(4000 * (i + 1));
                // Low byte first: 4000 is 0x0FA0 and is stored as A0 0F.
                samples[i].data.push_back(static_cast<uint8_t>(v));
                samples[i].data.push_back(static_cast<uint8_t>(v >> 8));
            }
        }
        header = datagen::bank_header(3);
        data = datagen::bank_data(samples);
        Write("fl98fem.wap", header);
        Write("fl98fem.wax", data);
        SetAudioDriverDir(DSAUDIO_DIR);
        SetSoundEffectsDir((folder.string() + "/").c_str());
    }
    // The buffers are counted after the shutdown and before the machine is reset, so the count
    // shows what the shutdown itself left unreleased.
    void TearDown() override {
        SoundShutdown();
        SetSoundEventSink(nullptr);
        ResetSoundControl();
        EXPECT_EQ(dsm::live_buffers(), 0);
        dsm::reset_machine();
        std::filesystem::remove_all(folder);
        shim::clock::use_real();
    }

    // Writes into the test's own folder unless another is given. The stream is a temporary that
    // closes at the end of the statement, so the file is complete when this returns.
    void Write(const char* name, const datagen::Bytes& bytes, const std::filesystem::path& in = {}) {
        std::ofstream((in.empty() ? folder : in) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder;
    // Kept after SetUp so that a test can cut or alter copies of them and write those as damaged
    // banks.
    datagen::Bytes header, data;
};

TEST_F(SoundSystemTest, StartsWithTheDriverLibraryAndPlaysTheFrontEndBank) {
    ASSERT_EQ(SoundInit(), 0);
    EXPECT_EQ(g_SoundReady.load(), 1);
    ASSERT_NE(g_SoundDriver.firstDriver, nullptr);
    EXPECT_EQ(g_SoundDriver.firstDriver->voiceCount, 32);
    // The voices are numbered 0 to 31, so 32, the first number past them, can stand for "no
    // voice".
    EXPECT_EQ(g_SoundDriver.firstDriver->noVoice, 32);

    SoundEvent(kSoundStartUp, 0, 0, 0);
    EXPECT_EQ(g_AnnouncerAlive.load(), 1);
    // Set 3 is read from the fl98fem pair that SetUp wrote, hence the three samples expected
    // below.
    SoundEvent(kSoundLoadSet, 3, 0, 0);
    ASSERT_EQ(g_BankLoaded.load(), 1);
    ASSERT_EQ(g_SoundBank.sampleCount, 3);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseFrontEnd);

    dsm::start_recording();
    SoundEvent(kSoundMenu, 2, 0, 0); // a menu sound: sample 2 at the full effects volume
    RunLoadStepServices();           // the voices, registered and ready, are serviced as a long load would
    shim::clock::advance(10);
    const std::vector<int16_t> heard = dsm::stop_recording();
    ASSERT_GE(heard.size(), 400u);
    // Left and right alternate in the recording, so values 200 and 201 are the two sides of frame
    // 100. Sample 2 holds 4000 * 3 = 12000.
    EXPECT_NEAR(heard[200], 12000, 2);
    EXPECT_NEAR(heard[201], 12000, 2);
}

TEST_F(SoundSystemTest, VolumeAndPanLowerTheHeardLevelsByTheirDecibels) {
    ASSERT_EQ(SoundInit(), 0);
    SoundEvent(kSoundLoadSet, 3, 0, 0);
    struct Case {
        uint16_t volume;
        int8_t pan;
        double left, right; // decibels below the sample
    };
    // Half the volume is 20 * log10(0.5) = -6.02 dB, a quarter is -12.04 dB. Both table entries
    // named here fit a step of 64: 32768 / 64 = 512, while 63 / 64 rounds down to 0.
    const Case cases[] = {
        {65535, 0, 0, 0},
        {32768, 0, -6.02, -6.02}, // volume table entry 512
        {16384, 0, -12.04, -12.04},
        {32768, 64, -10.07, 0}, // pan 1007 lowers the left; the level gains its 6.02 back
        {65535, -127, 0, -100}, // pan table entry 0: the right side silent
        {63, 0, -100, -100},    // entry 0: silence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << int(c.pan));
        dsm::start_recording();
        PlaySample(0, c.volume, c.pan);
        UpdateSound();
        shim::clock::advance(10);
        const std::vector<int16_t> heard = dsm::stop_recording();
        ASSERT_GE(heard.size(), 402u);
        // Decibels back to a factor: -6.02 gives about 2000, -12.04 about 1000 and -10.07 about
        // 1255.
        const double left = 4000 * std::pow(10.0, c.left / 20);
        const double right = 4000 * std::pow(10.0, c.right / 20);
        // -100 marks silence. The formula would still give 4000 / 100000 = 0.04, so 0 is expected
        // instead.
        EXPECT_NEAR(heard[400], c.left <= -100 ? 0 : left, 4);
        EXPECT_NEAR(heard[401], c.right <= -100 ? 0 : right, 4);
        // Let the voice go before the next case.
        g_SoundBank.descs[0].buffer->Stop();
        UpdateSound();
    }
}

// Driver type 12: mmxmixer mixes the first 32 voices in software into the bank's output buffer; dsaudio
// takes the device's hardware voices after them, when it has any.
TEST_F(SoundSystemTest, DriverType12MixesInSoftwareBesideTheHardwareVoices) {
    struct Case {
        DWORD hardware;
        int32_t total;
    } cases[] = {{0, 32}, {16, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hardware);
        ASSERT_EQ(SoundInit(), 0);
        // Set after SoundInit has started its own driver, so it is the pair started next that
        // finds this number of hardware voices.
        dsm::set_device({c.hardware, false});
        ASSERT_EQ(AudioDriverStart(kMmxPair, DSAUDIO_DIR), 0);
        const SoundDriverState& d = g_SoundDriver;
        EXPECT_EQ(d.pairLoaded, 1);
        EXPECT_EQ(d.totalVoices, c.total);
        ASSERT_NE(d.secondDriver, nullptr);
        EXPECT_EQ(d.secondDriver->voiceCount, 32);
        EXPECT_EQ(d.secondDriver->firstVoice, 0);
        // Both drivers share one voice numbering and so one "no voice" value, the total. With 16
        // hardware voices the software ones are 0 to 31, the hardware ones 32 to 47, and 48 is
        // none; a driver's own count would not do, as 32 is a real voice there.
        EXPECT_EQ(d.secondDriver->noVoice, c.total);
        ASSERT_EQ(d.firstDriver != nullptr, c.hardware > 0);
        if (d.firstDriver) {
            EXPECT_EQ(d.firstDriver->voiceCount, 16);
            EXPECT_EQ(d.firstDriver->firstVoice, 32);
            EXPECT_EQ(d.firstDriver->noVoice, 48);
        }
        SoundEvent(kSoundLoadSet, 3, 0, 0);
        ASSERT_EQ(g_BankLoaded.load(), 1);
        ASSERT_NE(d.secondDriver->mixer, nullptr);

        // The first block waits 1200 ms at the start of the output, then the output plays it.
        dsm::start_recording();
        SoundEvent(kSoundMenu, 2, 0, 0);
        UpdateSound();
        shim::clock::advance(1200);
        for (int tick = 0; tick < 20; ++tick) {
            UpdateSound();
            shim::clock::advance(16);
        }
        const std::vector<int16_t> heard = dsm::stop_recording();
        // Counts matching values instead of reading a fixed place, so the test does not depend on
        // the exact frame where the sound begins. More than 1000 values are over 500 stereo
        // frames.
        size_t loud = 0;
        for (int16_t s : heard)
            loud += std::abs(s - 11998) <= 2; // 12000 at gain 32767
        EXPECT_GT(loud, 1000u);
        // The next case needs a fresh start. After the last case TearDown makes the same two calls
        // again, so both have to bear being repeated.
        SoundShutdown();
        ResetSoundControl();
    }
}

// A bank whose header is unusable is the header's fault alone: the data file, with no room made for its
// samples, is not damaged for that.
TEST_F(SoundSystemTest, ABankCutShortPlaysWhatIsThereAndNamesTheDamagedFile) {
    datagen::Bytes tooMany = header;
    tooMany[24 + 3] = 0x7f; // sample records of two gigabytes
    const datagen::Bytes cutHeader(header.begin(), header.begin() + 40);
    // Sample 2 takes 88,200 bytes, and this removes only its last 500 values. The sample is still
    // expected to be silent from the start, not to play up to the cut.
    const datagen::Bytes cutData(data.begin(), data.end() - 1000);
    const char* const kHeaderDamage = "it is no bank header the game can use; its effects stay silent";
    struct Case {
        const char* what;
        // References to the buffers above and in the fixture, which outlive the table; the banks
        // are not copied.
        const datagen::Bytes& wap;
        const datagen::Bytes& wax;
        const char* damaged; // the file named, with how
        const char* how;
        int32_t samples;
        bool last; // the last sample, whose data the cut data file lacks, plays
    };
    const Case cases[] = {
        {"data cut inside the last sample", header, cutData, "fl98fem.wax",
         "a part of it lies past its end; the samples it leaves out stay silent", 3, false},
        {"header cut short", cutHeader, data, "fl98fem.wap", kHeaderDamage, 0, false},
        {"header asking for more samples than a bank has", tooMany, data, "fl98fem.wap", kHeaderDamage, 0,
         false},
        {"both whole", header, data, nullptr, nullptr, 3, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, because damage is reported once. The two header cases expect the
        // same message about the same file name, and only the folder makes the second one a new
        // file.
        const std::filesystem::path in = folder / std::to_string(n++);
        std::filesystem::create_directories(in);
        Write("fl98fem.wap", c.wap, in);
        Write("fl98fem.wax", c.wax, in);
        SetSoundEffectsDir((in.string() + "/").c_str());
        // The second load follows a full shutdown and reset and must print nothing, so the record
        // of files already named has to outlast both.
        for (int load = 0; load < 2; ++load) {
            ASSERT_EQ(SoundInit(), 0);
            // Capturing starts after SoundInit, so only what the load prints is compared, and it
            // must match in full.
            testing::internal::CaptureStderr();
            SoundEvent(kSoundLoadSet, 3, 0, 0);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said, load == 0 && c.damaged
                                ? (in / c.damaged).string() + " is damaged: " + c.how + "\n"
                                : "")
                << "named once, on the first load";
            // Holds for an unusable header too: the bank then counts as loaded with no samples,
            // and the loop below does not run.
            EXPECT_EQ(g_BankLoaded.load(), 1);
            ASSERT_EQ(g_SoundBank.sampleCount, c.samples);
            for (int32_t i = 0; i < c.samples; ++i) {
                SCOPED_TRACE(i);
                const bool plays = i < 2 || c.last;
                dsm::start_recording();
                PlaySample(i, 65535, 0);
                UpdateSound();
                shim::clock::advance(10);
                const std::vector<int16_t> heard = dsm::stop_recording();
                ASSERT_GE(heard.size(), 402u);
                EXPECT_NEAR(heard[400], plays ? 4000 * (i + 1) : 0, 2);
                // A sample whose data is missing may have no buffer, though PlaySample is still
                // called on it above.
                if (g_SoundBank.descs[i].buffer)
                    g_SoundBank.descs[i].buffer->Stop();
                UpdateSound();
            }
            SoundShutdown();
            ResetSoundControl();
        }
    }
}

// Each case arms its fault just before SoundInit, then checks that events are refused with -1 and
// that a shutdown after the failed start still leaves no DirectSound object, even where one had
// been created before the failure.
TEST_F(SoundSystemTest, FailuresLeaveTheGameSilent) {
    struct Case {
        const char* what;
        void (*arm)();
        int result;
    };
    const Case cases[] = {
        {"no DirectSound", [] { dsm::inject_fault(dsm::Call::DirectSoundCreate, DSERR_NODRIVER, 1); }, 1},
        {"level refused", [] { dsm::inject_fault(dsm::Call::SetCooperativeLevel, DSERR_INVALIDPARAM, 1); },
         -1},
        {"no library", [] { shim::fail_next(shim::KernelCall::LoadLibrary, 1, ERROR_MOD_NOT_FOUND); }, -2},
        {"not in the folder", [] { SetAudioDriverDir("/nonexistent/"); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arm();
        EXPECT_EQ(SoundInit(), c.result);
        EXPECT_EQ(g_SoundReady.load(), 0);
        EXPECT_EQ(SoundEvent(kSoundWhistle, 0, 0, 0), -1);
        SoundShutdown();
        EXPECT_EQ(g_SoundDriver.directSound, nullptr);
        // The last case points the directory elsewhere, so it is put back after each one.
        SetAudioDriverDir(DSAUDIO_DIR);
    }
}

TEST_F(SoundSystemTest, TheSoundTickCatchesUpOneTickPerCallAfterAnEvent) {
    ASSERT_EQ(SoundInit(), 0);
    SoundTickCount = 100;
    // Set by hand, as if an event were still running: the three ticks that follow are then only
    // counted as missed.
    g_SoundEventInProgress = 1;
    for (int i = 0; i < 3; ++i)
        SoundTimerTick(nullptr);
    EXPECT_EQ(SoundTicksMissed(), 3);
    g_SoundEventInProgress = 0;
    // Each call now does its own tick and one missed one, so 3 falls to 2, 1 and 0. The fourth
    // pass shows that the count stays at 0.
    for (int expected : {2, 1, 0, 0}) {
        SoundTimerTick(nullptr);
        ++SoundTickCount;
        EXPECT_EQ(SoundTicksMissed(), expected);
    }
    // The four passes raised the tick count from 100 to 104, and the wheel ends level with it, so
    // no tick was lost.
    EXPECT_EQ(g_SoundDriver.soundWheel.now, 104u);
}

} // namespace
