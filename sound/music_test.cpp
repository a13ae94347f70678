#include "sound/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/timer_wheel.h"
#include "match/sound_events.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "sound/commentary.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_driver.h"
#include "sound/sound_system.h"
#include "sound/testing/sound_test_services.h"
#include "sound_bank_writer.h"
#include "synth.h"

namespace {

namespace dsm = shim::dsound;
namespace fs = std::filesystem;

// The sound system on the stand-in DirectSound with the real dsaudio library, the front-end set loaded (which
// makes the music stream) and a title tune of a steady 440 Hz tone in a folder of its own.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        shim::clock::use_manual(0);
        dsm::reset_machine();
        StartSoundTestServices();
        GameTickCount = 0;
        g_SoundVoiceUpdate = 1;
        folder =
            fs::temp_directory_path() /
            ("music_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder);
        std::vector<datagen::BankSample> samples(1);
        samples[0].data.assign(400, 0);
        Write("fl98fem.wap", datagen::bank_header(1));
        Write("fl98fem.wax", datagen::bank_data(samples));
        datagen::synth::Signal tone = datagen::synth::sine(seconds, 22050, 440);
        Write("hell.wav", datagen::synth::wave_file(
                              datagen::synth::pcm16(datagen::synth::interleave(tone, tone)), 22050, 2, 16));
        const std::string dir = folder.string() + "/";
        SetAudioDriverDir(DSAUDIO_DIR);
        SetSoundEffectsDir(dir.c_str());
        SetFrontEndMusicDir(dir.c_str());
        SetRinkMusicDir(dir.c_str());
        ASSERT_EQ(SoundInit(), 0);
        if (DriverType() != kDsAudio) {
            ASSERT_EQ(AudioDriverStart(DriverType(), DSAUDIO_DIR), 0);
        }
        SoundEvent(kSoundStartUp, 0, 0, 0);
        SoundEvent(kSoundLoadSet, 3, 0, 0);
        ASSERT_EQ(g_MusicDriverAlive.load(), 1);
    }
    void TearDown() override {
        SoundShutdown();
        SetSoundEventSink(nullptr);
        ResetSoundControl();
        EXPECT_EQ(dsm::live_buffers(), 0);
        dsm::reset_machine();
        fs::remove_all(folder);
        shim::clock::use_real();
    }

    void Write(const char* name, const datagen::Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    virtual uint8_t DriverType() const { return kDsAudio; }

    // `ticks` sound ticks of 16 ms, each serviced as the timer thread would (the voices' update, which mixes
    // in mmxmixer, then the music); the game wheel keeps pace.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            shim::clock::advance(16);
            UpdateSound();
            MusicService();
            GameTickCount = GameTickCount.load() + 1;
            GameWheel.AdvanceTo(GameTickCount.load());
        }
    }

    // The level of each 16 ms of what was heard (left channel, 44100 Hz).
    static std::vector<double> Levels(const std::vector<int16_t>& heard) {
        std::vector<double> levels;
        const size_t window = 2 * 44100 * 16 / 1000;
        for (size_t at = 0; at + window <= heard.size(); at += window) {
            double sum = 0;
            for (size_t i = at; i < at + window; i += 2)
                sum += static_cast<double>(heard[i]) * heard[i];
            levels.push_back(std::sqrt(sum / (window / 2)));
        }
        return levels;
    }

    double seconds = 8.0;
    fs::path folder;
};

// Through dsaudio, whose ring plays itself, and through driver type 12, whose ring mmxmixer mixes as a voice
// of its play list; its first block waits 1200 ms at the start of the output before the output plays.
class MusicDriverTest : public MusicTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    uint8_t DriverType() const override { return GetParam(); }
};

TEST_P(MusicDriverTest, TitleTunePlaysWithoutAGapThroughALoadThatHoldsTheRefill) {
    dsm::start_recording();
    SoundEvent(kSoundFrontEndMusic, 0, 0, 0);
    EXPECT_EQ(g_SoundControl.musicState, kMusicPlaying);
    EXPECT_NE(MusicStatus(), 0);
    if (GetParam() == kMmxPair)
        Run(75); // the output starts
    Run(60);     // about a second of music
    // A loader: fill the ring, hold the refill while it reads (here, a second and a half of game time),
    // then let the stream read again.
    MusicFillBeforeLoad();
    MusicHoldRefill();
    Run(90);
    MusicResumeRefill();
    Run(60);
    const std::vector<double> levels = Levels(dsm::stop_recording());
    ASSERT_GT(levels.size(), 200u);
    // From the first tick that sounds on, every 16 ms holds the tone at its level: no gap, no drop.
    size_t first = 0;
    while (first < levels.size() && levels[first] < 1000)
        ++first;
    ASSERT_LT(first, GetParam() == kMmxPair ? 85u : 10u);
    for (size_t i = first + 1; i < levels.size() - 1; ++i)
        ASSERT_GT(levels[i], 0.8 * levels[first + 5]) << "at " << i * 16 << " ms";
}

INSTANTIATE_TEST_SUITE_P(Drivers, MusicDriverTest, ::testing::Values(kDsAudio, kMmxPair),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param == kMmxPair ? std::string("mmxmixer") : std::string("dsaudio");
                         });

TEST_F(MusicTest, FadeTakesNineStepsOfTenTicksThenStopsTheTune) {
    SoundEvent(kSoundFrontEndMusic, 0, 0, 0);
    Run(30);
    ASSERT_NE(MusicStatus(), 0);
    SoundEvent(kSoundFrontEndMusicStop, 0, 0, 0); // fade from the music volume, 65535, by 7281
    EXPECT_EQ(g_SoundControl.musicState, kMusicFading);
    dsm::start_recording();
    Run(89);
    EXPECT_NE(MusicStatus(), 0);
    EXPECT_EQ(g_SoundControl.musicState, kMusicFading);
    Run(2);
    EXPECT_EQ(MusicStatus(), 0);
    EXPECT_EQ(g_SoundControl.musicState, kMusicNone);
    EXPECT_EQ(g_SoundControl.frontEndMusicTimer, nullptr);
    const std::vector<double> levels = Levels(dsm::stop_recording());
    // Each step is quieter than the last.
    for (int step = 1; step < 8; ++step)
        EXPECT_LT(levels[static_cast<size_t>(step * 10 + 5)], levels[static_cast<size_t>(step * 10 - 5)])
            << step;
}

TEST_F(MusicTest, TitleTuneStartsAgainAfterItEnds) {
    fs::remove(folder / "hell.wav");
    datagen::synth::Signal tone = datagen::synth::sine(0.5, 22050, 440);
    Write("hell.wav", datagen::synth::wave_file(datagen::synth::pcm16(datagen::synth::interleave(tone, tone)),
                                                22050, 2, 16));
    SoundEvent(kSoundFrontEndMusic, 0, 0, 0);
    Run(50);
    EXPECT_EQ(MusicStatus(), 0); // half a second, drained and stopped
    Run(12);                     // the front-end tick finds it ended and plays it again
    EXPECT_NE(MusicStatus(), 0);
}

// A tune whose data holds not one whole sample ends as it starts, however often it is played (as the front
// end's tick plays the title tune again whenever it has ended): it is named once, and the music goes on.
TEST_F(MusicTest, ATuneWithoutSoundIsNamedOnceHoweverOftenItIsPlayed) {
    const struct {
        const char* what;
        datagen::Bytes pcm;
    } cases[] = {{"no data", {}}, {"less than a sample", {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("hell") + (c.pcm.empty() ? "" : "2") + ".wav";
        Write(name.c_str(), datagen::synth::wave_file(c.pcm, 22050, 2, 16));
        testing::internal::CaptureStderr();
        for (int play = 0; play < 3; ++play) {
            ASSERT_EQ(MusicPlay((folder / name).string().c_str(), nullptr, 0, 0), 0);
            Run(5);
            EXPECT_EQ(MusicStatus(), 0) << "it ends as it starts";
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  (folder / name).string() + " is damaged: it holds no sound; the tune ends as it starts\n");
    }
}

// The stand-in title tune, played once and started again by the front end's tick: the stream stops it a
// little ahead of its end and the tick starts it some ticks later. What is heard last before the pause must
// already be quiet, or the stop is a click.
TEST_F(MusicTest, TheTitleTuneHasFadedWhenItsStreamStops) {
    fs::copy_file(INSTALL_DIR "/sound/music/frontend/hell.wav", folder / "hell.wav",
                  fs::copy_options::overwrite_existing);
    dsm::start_recording();
    SoundEvent(kSoundFrontEndMusic, 0, 0, 0);
    bool ended = false;
    for (int tick = 0; tick < 60 * 30 && !(ended && MusicStatus()); ++tick) {
        Run(1);
        ended = ended || MusicStatus() == 0;
    }
    ASSERT_TRUE(ended && MusicStatus()) << "the tune did not end and start again";
    Run(30);
    const std::vector<double> levels = Levels(dsm::stop_recording());
    size_t first = 0;
    while (first < levels.size() && levels[first] < 1000)
        ++first;
    // The pause: the first ten silent ticks in a row after the tune has sounded.
    size_t end = first, silent = 0;
    for (; end < levels.size() && silent < 10; ++end)
        silent = levels[end] == 0 ? silent + 1 : 0;
    ASSERT_EQ(silent, 10u) << "no pause between the two passes";
    ASSERT_LT(end, levels.size()) << "nothing after the pause";
    const size_t pause = end - silent;
    EXPECT_LT(levels[pause - 1], 30) << "heard last, at " << (pause - first) * 16 << " ms of the tune";
    EXPECT_GT(*std::max_element(levels.begin() + static_cast<long>(end), levels.end()), 1000)
        << "the second pass is not heard";
}

TEST_F(MusicTest, OrganPlaysInPlayOnlyAndGivesUpOnAMissingOrDamagedTune) {
    datagen::synth::Signal tone = datagen::synth::sine(1.0, 22050, 330);
    Write("organ01.wav", datagen::synth::wave_file(
                             datagen::synth::pcm16(datagen::synth::interleave(tone, tone)), 22050, 2, 16));
    Write("organ02.wav", datagen::Bytes{'R', 'I', 'F', 'F', 0, 0, 0});
    const char* const names[] = {"organ01.wav"};
    const char* const missing[] = {"nothere.wav"};
    const char* const damaged[] = {"organ02.wav"};
    const std::string damagedSaid =
        (folder / "organ02.wav").string() +
        " is damaged: it is no sound file the music can play; the tune is left out\n";
    const struct {
        int32_t phase;
        const char* const* tunes;
        int32_t state;
        std::string said; // on standard error
    } cases[] = {{kPhaseInPlay, names, kMusicPlaying, ""},
                 {kPhasePeriodBreak, names, kMusicNone, ""},
                 {kPhaseInPlay, missing, kMusicNone, ""},
                 {kPhaseInPlay, damaged, kMusicNone, damagedSaid},
                 {kPhaseInPlay, damaged, kMusicNone, ""}}; // named once
    for (const auto& c : cases) {
        MusicStop();
        g_SoundControl.musicState = kMusicNone;
        g_SoundControl.soundPhase = c.phase;
        g_SoundControl.tuneSets[1] = {c.tunes, 1};
        g_SoundControl.currentTuneSet = 1;
        g_SoundControl.organStartTimer = GameWheel.Add(StartRinkMusic, 1);
        testing::internal::CaptureStderr();
        Run(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(g_SoundControl.organStartTimer, nullptr);
        EXPECT_EQ(g_SoundControl.musicState, c.state);
        EXPECT_EQ(MusicStatus() != 0, c.state == kMusicPlaying);
    }
}

// The organ's stream reads a tune's cue file: one that is there but damaged is named once, on the first play,
// and the tune plays on without the cues it lacks; a missing one, or one that says it has no cues, is not.
TEST_F(MusicTest, OrganNamesADamagedCueFileOnceAndPlaysOn) {
    datagen::synth::Signal tone = datagen::synth::sine(1.0, 22050, 330);
    const datagen::Bytes tune = datagen::synth::wave_file(
        datagen::synth::pcm16(datagen::synth::interleave(tone, tone)), 22050, 2, 16);
    // The cue flag, the array's offset and size, then `tail` bytes of cues.
    auto cues = [](uint32_t flag, uint32_t offset, uint32_t bytes, size_t tail) {
        datagen::Bytes f(36 + tail, 0);
        for (int i = 0; i < 4; ++i) {
            f[24 + i] = static_cast<uint8_t>(flag >> (8 * i));
            f[28 + i] = static_cast<uint8_t>(offset >> (8 * i));
            f[32 + i] = static_cast<uint8_t>(bytes >> (8 * i));
        }
        return f;
    };
    const std::string none = "; the tune plays without its cues\n";
    const struct {
        const char* what;
        bool there;
        datagen::Bytes cueFile;
        std::string said; // after the cue file's name
    } cases[] = {
        {"whole", true, cues(1, 36, 16, 16), ""},
        {"missing", false, {}, ""},
        {"without the cue flag", true, cues(0, 36, 16, 16), ""},
        {"empty", true, {}, " is damaged: shorter than its 36-byte header" + none},
        {"cut inside its header", true, datagen::Bytes(20, 1),
         " is damaged: shorter than its 36-byte header" + none},
        {"an empty cue array", true, cues(1, 36, 0, 16), " is damaged: its cue array is empty" + none},
        {"its array past its end", true, cues(1, 4000, 16, 16),
         " is damaged: its cue array lies past its end" + none},
        {"its array cut short", true, cues(1, 36, 24, 12),
         " is damaged: its cue array runs past its end; the cues past it are left out\n"},
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        names.push_back("tune" + std::to_string(i) + ".wav");
        Write(names.back().c_str(), tune);
        if (cases[i].there)
            Write(("tune" + std::to_string(i) + ".cds").c_str(), cases[i].cueFile);
    }
    g_SoundControl.soundPhase = kPhaseInPlay;
    g_SoundControl.currentTuneSet = 1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const char* const one[] = {names[i].c_str()};
        const std::string cueName = (folder / ("tune" + std::to_string(i) + ".cds")).string();
        for (const std::string& said :
             {cases[i].said.empty() ? "" : cueName + cases[i].said, std::string()}) {
            MusicStop();
            g_SoundControl.musicState = kMusicNone;
            g_SoundControl.tuneSets[1] = {one, 1};
            g_SoundControl.organStartTimer = GameWheel.Add(StartRinkMusic, 1);
            testing::internal::CaptureStderr();
            Run(2);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
            EXPECT_EQ(g_SoundControl.musicState, kMusicPlaying);
            EXPECT_NE(MusicStatus(), 0);
        }
    }
}

// A match left while its organ fades: the front end's title tune that follows is not faded and stopped by
// what was left of that fade.
TEST_F(MusicTest, AFadeLeftInTheMatchDoesNotStopTheTitleTune) {
    datagen::synth::Signal tone = datagen::synth::sine(8.0, 22050, 330);
    Write("organ01.wav", datagen::synth::wave_file(
                             datagen::synth::pcm16(datagen::synth::interleave(tone, tone)), 22050, 2, 16));
    SoundEvent(kSoundLoadSet, 2, 0, 0);
    const char* const names[] = {"organ01.wav"};
    g_SoundControl.tuneSets[1] = {names, 1};
    g_SoundControl.currentTuneSet = 1;
    g_SoundControl.organStartTimer = GameWheel.Add(StartRinkMusic, 1);
    Run(30);
    ASSERT_EQ(g_SoundControl.musicState, kMusicPlaying);
    SoundEvent(kSoundFaceoffWon, 0, 0, 0);
    ASSERT_EQ(g_SoundControl.musicState, kMusicFading);
    // The way out and the front end come before the game wheel runs again.
    SoundEvent(kSoundLoadSet, 3, 0, 0);
    SoundEvent(kSoundFrontEndMusic, 0, 0, 0);
    Run(120);
    EXPECT_NE(MusicStatus(), 0);
    EXPECT_EQ(g_SoundControl.musicState, kMusicPlaying);
    EXPECT_NE(g_SoundControl.frontEndMusicTimer, nullptr);
}

// A call that comes due while the organ is heard waits for a fade first; one that comes after the tune has
// played to its end has nothing to wait for.
TEST_F(MusicTest, OrganIsFadedBeforeACallOnlyWhileItIsHeard) {
    const char* const names[] = {"organ01.wav"};
    const struct {
        double seconds; // of the tune; a second of play passes before the call
        int next;       // the scheduler's next look, in ticks
        int32_t state;
        int32_t composed;
    } cases[] = {{8.0, 60, kMusicFading, 0}, {0.5, 30, kMusicNone, 1}};
    for (const auto& c : cases) {
        datagen::synth::Signal tone = datagen::synth::sine(c.seconds, 22050, 330);
        Write("organ01.wav",
              datagen::synth::wave_file(datagen::synth::pcm16(datagen::synth::interleave(tone, tone)), 22050,
                                        2, 16));
        if (g_SoundControl.musicFadeTimer)
            GameWheel.Cancel(g_SoundControl.musicFadeTimer);
        g_SoundControl.musicFadeTimer = nullptr;
        MusicStop();
        g_SoundControl.musicState = kMusicNone;
        g_SoundControl.soundPhase = kPhaseInPlay;
        g_SoundControl.tuneSets[1] = {names, 1};
        g_SoundControl.currentTuneSet = 1;
        g_SoundControl.organStartTimer = GameWheel.Add(StartRinkMusic, 1);
        Run(2);
        ASSERT_EQ(g_SoundControl.musicState, kMusicPlaying) << c.seconds;
        Run(60);
        EXPECT_EQ(MusicStatus() != 0, c.seconds > 1) << c.seconds;

        CommentaryRequest& r = g_SoundControl.requests[g_SoundControl.writeIndex];
        r = CommentaryRequest{};
        r.kind = 3; // a period call
        r.data[0] = 5;
        r.posted = GameTickCount.load();
        g_SoundControl.writeIndex = (g_SoundControl.writeIndex + 1) % kCommentaryRing;
        g_SoundControl.commentaryRunning = 0;
        EXPECT_EQ(CommentaryScheduler(nullptr), c.next) << c.seconds;
        EXPECT_EQ(g_SoundControl.musicState, c.state) << c.seconds;
        EXPECT_EQ(g_SoundControl.commentaryRunning, c.composed) << c.seconds;
        g_SoundControl.readIndex = g_SoundControl.writeIndex;
    }
}

} // namespace
