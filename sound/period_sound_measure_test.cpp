// A measure to listen by, run by hand: a whole period between the stand-in teams with every level up, as a
// new player's settings have them, through each audio driver, the mix written as a WAV file beside a log of
// the match's sound events and of every call the announcer was handed (its phrase ids), so that the period
// can be looked at with sox and the calls held against the play:
//   SOUND_MEASURE_DIR=/tmp/period build/sound/sound_system_test --gtest_also_run_disabled_tests
//       --gtest_filter='*PeriodSoundMeasure*'
// SOUND_MEASURE_MINUTES sets the period's length (default 20), SOUND_MEASURE_SEED the match's seed and
// SOUND_MEASURE_LEVELS the levels 0..10 of crowd, effects, music, organ and announcer (default
// "10,10,10,10,10": "10,0,0,0,0" gives the crowd alone).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tick_services.h"
#include "base/timer_wheel.h"
#include "match/testing/teams_fixture.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/windows.h"
#include "sound/announcer.h"
#include "sound/commentary.h"
#include "sound/sound_control.h"
#include "sound/sound_dispatcher.h"
#include "sound/sound_driver.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"
#include "sound/testing/database_ids.h"
#include "sound/testing/sound_test_services.h"

namespace {

namespace dsm = shim::dsound;
namespace fs = std::filesystem;

// Sits between the match and the sound dispatcher: it writes each event to the log under the
// current frame, then passes it on unchanged, so the sounds still play.
class LoggingSink final : public SoundEventSink {
public:
    explicit LoggingSink(std::FILE* log) : log_(log) {}
    // For these three codes a nonzero `a` is taken as the address of ten 32-bit values, which must
    // stay readable during the call; a zero `a` falls through to the plain form with three
    // numbers.
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        std::fprintf(log_, "%d event %d", frame, code);
        if ((code == kSoundGoal || code == kSoundPenalty || code == kSoundPlayerCall) && a) {
            const auto* record = reinterpret_cast<const int32_t*>(a);
            for (int i = 0; i < 10; ++i)
                std::fprintf(log_, " %d", record[i]);
        } else {
            std::fprintf(log_, " %ld %ld %ld", static_cast<long>(a), static_cast<long>(b),
                         static_cast<long>(c));
        }
        std::fprintf(log_, "\n");
        return DispatchSoundEvent(code, a, b, c);
    }
    // The period's end arrives by a method of its own, and is logged and dispatched as an event
    // code so that the log has one form throughout.
    void OnPeriodEndSound() override {
        std::fprintf(log_, "%d event %d\n", frame, kSoundPeriodEnd);
        DispatchSoundEvent(kSoundPeriodEnd, 0, 0, 0);
    }
    int frame = 0;

private:
    std::FILE* log_;
};

// Writes 16-bit stereo PCM behind a 44-byte header. The numbers go out in the machine's own byte
// order, so a valid file needs a little-endian one.
void WriteWave(const fs::path& path, const std::vector<int16_t>& mix) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(mix.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 1,000 stereo frames are 2,000 values or
    // 4,000 bytes, which gives 4,036 here.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(dsm::kOutputRate);
    u32(dsm::kOutputRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(mix.data()), static_cast<std::streamsize>(bytes));
}

// An unset or empty variable gives the fallback, but text that is no number gives 0.
int EnvOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(PeriodSoundMeasure, DISABLED_PlaysAWholePeriodThroughEachDriver) {
    const char* folder = std::getenv("SOUND_MEASURE_DIR");
    const fs::path out = folder && *folder ? fs::path(folder) : fs::temp_directory_path() / "period_sound";
    fs::create_directories(out);
    for (const uint8_t driver : {kDsAudio, kMmxPair}) {
        const std::string name = driver == kDsAudio ? "dsaudio" : "mmxmixer";
        // The process id keeps two runs at the same time out of each other's folder.
        const fs::path dir = fs::temp_directory_path() /
                             ("period_sound_measure_" + name + "_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir);
        fs::create_directories(dir / "soundtmp");
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        // Relative paths resolve inside the fresh folder from here until the old directory is
        // restored at the end of the pass.
        ASSERT_TRUE(SetCurrentDirectoryA(dir.string().c_str()));
        StartInstalledMatchSound(INSTALL_DIR "/");
        GameData* const before = g_GameData;

        MatchOptions options;
        options.periodMinutes = EnvOr("SOUND_MEASURE_MINUTES", 20);
        options.seed = static_cast<uint32_t>(EnvOr("SOUND_MEASURE_SEED", 37));
        auto m = std::make_unique<TeamsMatch>(1, options);
        UseDatabaseIds(m->h.data, INSTALL_DIR);
        g_GameData = m->h.data;
        ASSERT_EQ(SoundInit(), 0);
        if (driver != kDsAudio) {
            ASSERT_EQ(AudioDriverStart(driver, INSTALL_DIR "/"), 0);
        }
        SoundEvent(kSoundStartUp, 0, 0, 0);
        std::FILE* log = std::fopen((out / (name + ".log")).string().c_str(), "w");
        ASSERT_NE(log, nullptr);
        LoggingSink sink(log);
        SetSoundEventSink(&sink);
        const char* levels = std::getenv("SOUND_MEASURE_LEVELS");
        const char* at = levels && *levels ? levels : "10,10,10,10,10";
        // The order of the setters is the order of the levels. A short list leaves the rest at 0:
        // after "10,0,0" the pointer stays on the terminator, where strtol reads 0 for organ and
        // announcer.
        for (auto set :
             {SetCrowdVolume, SetEffectsVolume, SetMusicVolume, SetOrganVolume, SetAnnouncerVolume}) {
            char* end = nullptr;
            set(static_cast<int>(std::strtol(at, &end, 10)), 0);
            at = *end == ',' ? end + 1 : end;
        }
        ASSERT_EQ(SoundEvent(kSoundLoadSet, 2, 0, 0), 0);
        AnnouncerTeamSheets();
        // Recording starts after loading and before the period's first event, so the opening
        // sounds are in the mix.
        dsm::start_recording();
        SoundEvent(kSoundPeriodStart, 1, 0, 0);
        bool handedOver = false;
        auto step = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                AdvanceSoundFrame(sink.frame);
                const bool waiting = g_SoundControl.waitTimer != nullptr;
                // A call is logged on the first frame that finds the wait timer set, not on each
                // frame it stays set: waiting from frame 100 to 130 gives one line, at 100.
                if (waiting && !handedOver) {
                    std::fprintf(log, "%d call", sink.frame);
                    for (const PhraseNode* p = CommentaryPhrases(); p; p = p->next)
                        std::fprintf(log, " %u:%d", p->phraseId, p->size);
                    std::fprintf(log, "\n");
                }
                handedOver = waiting;
            }
        };
        // The cap of 216,000 frames ends the loop even if the phase never leaves playing.
        while (m->h.Frame() == kPhasePlaying && sink.frame < 60 * 60 * 60)
            step(1);
        // Another 360 frames let the sounds of the period's end into the recording.
        step(60 * 6);
        const std::vector<int16_t> mix = dsm::stop_recording();
        // The sink goes before the log is closed, as a later event would write to a closed file.
        SetSoundEventSink(nullptr);
        std::fclose(log);
        WriteWave(out / (name + ".wav"), mix);

        SoundShutdown();
        ResetSoundControl();
        m.reset();
        g_GameData = before;
        shim::clock::use_real();
        // Step out of the folder before it is removed.
        SetCurrentDirectoryA(previous);
        fs::remove_all(dir);
    }
}

} // namespace
