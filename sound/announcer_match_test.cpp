// A headless match between the stand-in teams with the announcer's stand-in files behind it: after the first
// goal the commentary calls it, naming the scorer, and the call is heard in the mix on the virtual device;
// the match's phrase cache is written at the team sheets and removed at shutdown. With every level up, as
// a new player's settings have them, the mix never clips and the call stands out over the cheering crowd.
// Each phrase of the files has been said when the streamer starts the one after it, and each voice says all
// its phrases at one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
#include "sound/sound_bank.h"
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

class GoalSink final : public SoundEventSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        const bool firstGoal = code == kSoundGoal && goalFrame < 0 && a;
        if (firstGoal) {
            goalFrame = frame;
            const auto* record = reinterpret_cast<const int32_t*>(a);
            std::copy(record, record + 10, goal);
        }
        const int result = DispatchSoundEvent(code, a, b, c);
        if (firstGoal) // its call waits in the commentary ring behind any call posted before it
            goalRequest = (g_SoundControl.writeIndex + kCommentaryRing - 1) % kCommentaryRing;
        return result;
    }
    void OnPeriodEndSound() override { DispatchSoundEvent(kSoundPeriodEnd, 0, 0, 0); }
    int frame = 0, goalFrame = -1, goalRequest = -1;
    int32_t goal[10] = {};
};

// The root-mean-square level of the left channel over a stretch of the mix.
double Level(const std::vector<int16_t>& mix, double fromSeconds, double seconds) {
    const size_t start = static_cast<size_t>(fromSeconds * dsm::kOutputRate);
    const size_t n = static_cast<size_t>(seconds * dsm::kOutputRate);
    double sum = 0;
    for (size_t i = start; i < start + n && 2 * i < mix.size(); ++i)
        sum += static_cast<double>(mix[2 * i]) * mix[2 * i];
    return std::sqrt(sum / static_cast<double>(n ? n : 1));
}

// The same in the band of speech (300 to 3,400 Hz): what a listener follows a voice by.
double SpeechLevel(const std::vector<int16_t>& mix, double fromSeconds, double seconds) {
    const size_t start = static_cast<size_t>(fromSeconds * dsm::kOutputRate);
    const size_t n = static_cast<size_t>(seconds * dsm::kOutputRate);
    // Second-order high and low passes (bilinear, Q 0.707), run from a quarter second before the stretch.
    struct Biquad {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        Biquad(double hz, bool high) {
            const double k = std::tan(M_PI * hz / dsm::kOutputRate), q = M_SQRT1_2, d = 1 + k / q + k * k;
            b0 = high ? 1 / d : k * k / d;
            b1 = high ? -2 / d : 2 * k * k / d;
            b2 = b0;
            a1 = 2 * (k * k - 1) / d;
            a2 = (1 - k / q + k * k) / d;
        }
        double operator()(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    } high(300, true), low(3400, false);
    const size_t lead = std::min<size_t>(start, dsm::kOutputRate / 4);
    double sum = 0;
    for (size_t i = start - lead; i < start + n && 2 * i < mix.size(); ++i) {
        const double y = low(high(mix[2 * i]));
        if (i >= start)
            sum += y * y;
    }
    return std::sqrt(sum / static_cast<double>(n ? n : 1));
}

// Through dsaudio, where each clip plays through a buffer of its own, and through driver type 12, where
// mmxmixer mixes the clips (and the music stream) into the one output buffer.
class AnnouncerMatch : public testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "soundtmp");
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(dir.string().c_str()));

        StartInstalledMatchSound(INSTALL_DIR "/");
        before = g_GameData;
    }
    void TearDown() override {
        SetSoundEventSink(nullptr);
        SoundShutdown();
        EXPECT_FALSE(fs::exists(dir / "soundtmp" / "ancache0.anc"));
        ResetSoundControl();
        m.reset(); // frees the game data it made
        g_GameData = before;
        EXPECT_EQ(dsm::live_buffers(), 0);
        shim::clock::use_real();
        SetCurrentDirectoryA(previous);
        fs::remove_all(dir);
    }

    // Plays a period to its first goal, with the levels given (0..10: crowd, effects, music, organ,
    // announcer), then the sound on to 11 s past the goal's call; the mix is recorded from the team sheets
    // on.
    void PlayToTheGoalCall(int crowd, int effects, int music, int organ, int announcer) {
        MatchOptions options;
        options.periodMinutes = 5;
        options.seed = 37;
        m = std::make_unique<TeamsMatch>(1, options);
        UseDatabaseIds(m->h.data, INSTALL_DIR);
        g_GameData = m->h.data;
        ASSERT_EQ(SoundInit(), 0);
        if (GetParam() != kDsAudio) {
            ASSERT_EQ(AudioDriverStart(GetParam(), INSTALL_DIR "/"), 0);
        }
        SoundEvent(kSoundStartUp, 0, 0, 0);
        SetSoundEventSink(&sink);
        SetCrowdVolume(crowd, 0);
        SetEffectsVolume(effects, 0);
        SetMusicVolume(music, 0);
        SetOrganVolume(organ, 0);
        SetAnnouncerVolume(announcer, 0);
        ASSERT_EQ(SoundEvent(kSoundLoadSet, 2, 0, 0), 0);
        AnnouncerTeamSheets();
        EXPECT_TRUE(fs::exists(dir / "soundtmp" / "ancache0.anc"));
        ASSERT_NE(AnnouncerIndexList(), nullptr);
        EXPECT_EQ(std::string(AnnouncerIndexList()->path), ".\\soundtmp\\ancache0.anc");

        dsm::start_recording();
        // The period starts, as the world posts it: the crowd comes up.
        SoundEvent(kSoundPeriodStart, 1, 0, 0);
        // One frame a game tick: the game wheel moves with the match, and the 16 ms tick services the voices
        // and the announcer.
        auto step = [this](int frames) {
            for (int i = 0; i < frames; ++i)
                AdvanceSoundFrame(sink.frame);
        };
        // The match's own first goal; when it has scored none in a minute, the home side shoots at the away
        // net whenever play is on.
        int nextShot = 60 * 60;
        while (sink.goalFrame < 0 && sink.frame < 60 * 60 * 6) {
            if (m->h.Frame() != kPhasePlaying && sink.frame > 60 * 60)
                break;
            if (sink.frame >= nextShot && PuckDropped(*m->h.match)) {
                ShootAtAwayNet();
                nextShot = sink.frame + 60 * 5;
            }
            step(1);
            if (composedAt < 0 && AnnouncerIsActive())
                lastSpoken = sink.frame;
        }
        ASSERT_GE(sink.goalFrame, 0) << "no goal in the period";
        // The calls posted before the goal's are said first; the goal's is composed when the scheduler takes
        // it from the ring, and handed over to the announcer after its delay.
        while (handedOverAt < 0 ? sink.frame < sink.goalFrame + 60 * 60
                                : sink.frame < handedOverAt + 60 * 11) {
            const SoundControl& sc = g_SoundControl;
            const bool goalIsNext = sc.readIndex == sink.goalRequest;
            step(1);
            if (goalIsNext && readyAt < 0 && !sc.commentaryRunning && sc.musicState == kMusicNone &&
                sink.frame >= sink.goalFrame + 700)
                readyAt = sink.frame;
            if (goalIsNext && sc.readIndex != sink.goalRequest)
                composedAt = sink.frame;
            if (composedAt < 0 && AnnouncerIsActive())
                lastSpoken = sink.frame;
            if (composedAt >= 0 && handedOverAt < 0 && sc.waitTimer) {
                handedOverAt = sink.frame;
                for (const PhraseNode* p = CommentaryPhrases(); p; p = p->next)
                    call.push_back(*p);
            }
        }
        ASSERT_GE(handedOverAt, 0) << "the goal was not called";
        mix = dsm::stop_recording();
        SetSoundEventSink(nullptr);
    }

    // Where a stretch of up to `seconds` before the goal's call starts: after any call before it has ended.
    double BeforeTheCall(double seconds) const {
        const double from = std::max(handedOverAt / 60.0 - seconds, lastSpoken / 60.0 + 0.1);
        EXPECT_LT(from, handedOverAt / 60.0 - 0.4) << "no quiet before the call";
        return from;
    }

    // Of this process alone: other runs of the test may share the machine.
    const fs::path dir = fs::temp_directory_path() / ("announcer_match_test_" + std::to_string(GetParam()) +
                                                      "_" + std::to_string(GetCurrentProcessId()));
    char previous[MAX_PATH] = {};
    GameData* before = nullptr;
    std::unique_ptr<TeamsMatch> m;
    GoalSink sink;
    // The goal's call is due 700 ticks after the goal; from when it is due and the announcer and the music
    // are quiet (ready), the scheduler takes it within 30 ticks (composed) and hands it over 30 ticks later.
    int readyAt = -1, composedAt = -1, handedOverAt = -1;
    int lastSpoken = -1;          // the last tick a call before the goal's was being said
    std::vector<PhraseNode> call; // the goal call as handed over (the goal's time is called after it)
    std::vector<int16_t> mix;
};

TEST_P(AnnouncerMatch, FirstGoalIsCalledWithTheScorersName) {
    // The announcer alone; with the music and organ off the music stream is silent.
    ASSERT_NO_FATAL_FAILURE(PlayToTheGoalCall(0, 0, 0, 0, 10));
    ASSERT_GE(composedAt, sink.goalFrame + 700);
    ASSERT_GE(readyAt, 0);
    EXPECT_LE(composedAt, readyAt + 31);

    // The call names the scorer, whose phrase was found in the match's cache.
    const bool away = sink.goal[0] != 0;
    const auto scorer = static_cast<uint16_t>(sink.goal[1] + (away ? 0 : 5000));
    ASSERT_GE(call.size(), 4u);
    EXPECT_EQ(call[3].phraseId, scorer);
    // Every phrase of the call was found (the ones of this match's players in its cache) and was spoken.
    int32_t spoken = 0;
    for (const PhraseNode& p : call) {
        EXPECT_GT(p.size, 0) << p.phraseId;
        spoken += p.size;
    }
    ASSERT_NE(call[3].index, nullptr);
    EXPECT_EQ(std::string(call[3].index->path), ".\\soundtmp\\ancache0.anc");

    // Silence from the end of any call before it (up to 2 s) until the call, then the voice for the length
    // of its phrases (8-bit at 22050 Hz).
    const double handedOver = handedOverAt / 60.0;
    const double quietFrom = BeforeTheCall(2.0);
    EXPECT_LT(Level(mix, quietFrom, handedOver - 0.2 - quietFrom), 30);
    const double length = spoken / 22050.0;
    EXPECT_GT(length, 1.5);
    int voiced = 0, stretches = 0;
    for (double t = handedOver + 0.1; t < handedOver + length - 0.2; t += 0.25, ++stretches)
        voiced += Level(mix, t, 0.25) > 300;
    EXPECT_GT(voiced, stretches * 6 / 10);
    EXPECT_EQ(AnnouncerIsActive(), 0);
}

TEST_P(AnnouncerMatch, AtFullLevelsTheMixNeverClipsAndTheCallStandsOut) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheGoalCall(10, 10, 10, 10, 10));
    ASSERT_GE(handedOverAt, 0);
    ASSERT_FALSE(mix.empty());
    size_t clipped = 0;
    for (int16_t s : mix)
        clipped += s == 32767 || s == -32768;
    EXPECT_EQ(clipped, 0u) << "the goal at " << sink.goalFrame / 60.0 << " s";

    // The crowd still cheers the goal when the call comes: in the band of speech the call stretch is well
    // above the crowd before it.
    const double handedOver = handedOverAt / 60.0;
    const double crowdFrom = BeforeTheCall(1.5);
    const double crowd = SpeechLevel(mix, crowdFrom, handedOver - 0.1 - crowdFrom);
    const double calling = SpeechLevel(mix, handedOver + 0.2, 1.5);
    EXPECT_GT(crowd, 30) << "the crowd is silent";
    EXPECT_GT(20 * std::log10(calling / crowd), 6.0)
        << "crowd " << crowd << ", call " << calling << " from " << handedOver << " s";
}

INSTANTIATE_TEST_SUITE_P(Drivers, AnnouncerMatch, ::testing::Values(kDsAudio, kMmxPair),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param == kMmxPair ? std::string("mmxmixer") : std::string("dsaudio");
                         });

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Each clip of the stand-in announcer files: its file's name, its phrase id, its bytes (a RIFF WAVE of
// 8-bit mono with its data right after the format), their size as the index gives it, and the end of its
// data.
template <typename Look> void ForEachStandInClip(Look look) {
    for (const char* name : {"general/generalx.anc", "general/generaln.anc", "players/teamsx.anc",
                             "players/teamsn.anc", "players/ktxbstx.anc", "players/ktxbstn.anc"}) {
        std::ifstream in(std::string(INSTALL_DIR "/sound/announce/") + name,
                         std::ios::binary | std::ios::ate);
        std::vector<uint8_t> file(in ? static_cast<size_t>(in.tellg()) : 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ASSERT_GE(file.size(), 36u) << name;
        const uint32_t count = U32(&file[28]), table = U32(&file[32]);
        ASSERT_LE(table + 12ull * count, file.size()) << name;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = &file[table + 12 * i];
            const uint32_t offset = U32(entry), size = U32(entry + 4), id = entry[10] | entry[11] << 8;
            if (size == 0)
                continue;
            ASSERT_LE(offset + static_cast<uint64_t>(size), file.size()) << name << " phrase " << id;
            const uint8_t* clip = &file[offset];
            ASSERT_EQ(clip[22], 1) << "a mono clip";
            ASSERT_EQ(clip[34], 8) << "of 8-bit samples";
            ASSERT_EQ(std::memcmp(clip + 36, "data", 4), 0) << "right after the format";
            look(std::string(name), static_cast<int>(id), clip, size, std::min(size, 44 + U32(clip + 40)));
        }
    }
}

// The streamer starts the next phrase when it has counted a clip over at 1000/17 ticks a second, and its
// tick is 16 ms: by then the clip's speech is over, so that no phrase talks over the last syllable of the one
// before it.
TEST(StandInAnnouncerFiles, EachPhraseIsOverWhenTheNextOneStarts) {
    std::vector<std::string> overlapping;
    ForEachStandInClip(
        [&](const std::string& name, int id, const uint8_t* clip, uint32_t size, uint32_t end) {
            const uint32_t byteRate = U32(clip + 28);
            const int ticks = static_cast<int>(size * (1000.0 / 17) / byteRate);
            const size_t next = 44 + static_cast<size_t>(ticks) * 16 * byteRate / 1000;
            int loudest = 0;
            for (size_t at = next; at < end; ++at)
                loudest = std::max(loudest, std::abs(clip[at] - 128));
            if (loudest > 1)
                overlapping.push_back(name + " " + std::to_string(id));
        });
    EXPECT_TRUE(overlapping.empty()) << overlapping.size() << " phrases, the first " << overlapping.front();
}

// A voice says every phrase at one level: the calls are made of phrases run together, and a number or a name
// that came out quieter than the words around it would be lost under the crowd. Each clip's loudest sample
// is within 1 dB of the loudest of its file.
TEST(StandInAnnouncerFiles, EachVoiceSaysEveryPhraseAtOneLevel) {
    std::map<std::string, std::map<int, int>> peaks;
    ForEachStandInClip([&](const std::string& name, int id, const uint8_t* clip, uint32_t, uint32_t end) {
        int loudest = 0;
        for (uint32_t at = 44; at < end; ++at)
            loudest = std::max(loudest, std::abs(clip[at] - 128));
        peaks[name][id] = loudest;
    });
    for (const auto& [name, clips] : peaks) {
        int level = 0;
        for (const auto& [id, peak] : clips)
            level = std::max(level, peak);
        std::vector<int> quieter;
        for (const auto& [id, peak] : clips)
            if (20 * std::log10(static_cast<double>(level) / std::max(peak, 1)) > 1.0)
                quieter.push_back(id);
        EXPECT_TRUE(quieter.empty()) << name << ": " << quieter.size() << " phrases under " << level
                                     << ", the first " << quieter.front() << " at "
                                     << clips.at(quieter.front());
    }
}

} // namespace
