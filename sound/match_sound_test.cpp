// A headless period between the stand-in teams with the whole sound system behind it: the stand-in match
// bank in dsaudio on the stand-in DirectSound, the mix recorded on the virtual device. The whistle of each
// stoppage and the horn at the end of the period are heard at the ticks of those events.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/timer_wheel.h"
#include "match/testing/teams_fixture.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_dispatcher.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"
#include "sound/testing/sound_test_services.h"

namespace {

namespace dsm = shim::dsound;
constexpr double kOutputRate = dsm::kOutputRate;

// Forwards the match's events to the sound system and notes the frame of each.
class ListeningSink final : public SoundEventSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        heard.push_back({code, frame});
        return DispatchSoundEvent(code, a, b, c);
    }
    void OnPeriodEndSound() override {
        heard.push_back({kSoundPeriodEnd, frame});
        DispatchSoundEvent(kSoundPeriodEnd, 0, 0, 0);
    }
    struct Event {
        int code, frame;
    };
    std::vector<Event> heard;
    int frame = 0;
};

// The share of a stretch's energy that lies between two frequencies (left channel).
double BandShare(const std::vector<int16_t>& mix, double fromSeconds, double seconds, double low,
                 double high) {
    const size_t n = static_cast<size_t>(seconds * kOutputRate);
    const size_t start = static_cast<size_t>(fromSeconds * kOutputRate);
    if (2 * (start + n) > mix.size())
        return 0;
    double total = 0;
    for (size_t i = 0; i < n; ++i)
        total += std::pow(mix[2 * (start + i)], 2);
    if (total <= 0)
        return 0;
    double band = 0;
    for (size_t k = static_cast<size_t>(low * n / kOutputRate);
         k <= static_cast<size_t>(high * n / kOutputRate); ++k) {
        // Goertzel: the power of DFT bin k.
        const double w = 2 * M_PI * k / n, coefficient = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = mix[2 * (start + i)] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        band += 2 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    }
    return band / (n * total);
}

TEST(MatchSound, WhistlesAndTheHornSoundAtTheTicksOfTheirEvents) {
    StartInstalledSoundServices(INSTALL_DIR "/");

    MatchOptions options;
    options.periodMinutes = 2;
    options.seed = 3; // a period with stoppages
    TeamsMatch m(1, options);
    ASSERT_EQ(SoundInit(), 0);
    ListeningSink sink;
    SetSoundEventSink(&sink);
    // The effects alone: no crowd, commentary or music over them.
    SetCrowdVolume(0, 0);
    SetAnnouncerVolume(0, 0);
    SetMusicVolume(0, 0);
    SetOrganVolume(0, 0);
    // The music stream is made; with the organ off it stays silent.
    ASSERT_EQ(SoundEvent(kSoundLoadSet, 2, 0, 0), 0);
    ASSERT_EQ(g_BankLoaded.load(), 1);

    dsm::start_recording();
    // One frame a tick; the clock moves 1/60 s a frame, and the voices start as the 16 ms tick would.
    auto step = [&sink](int frames) {
        for (int i = 0; i < frames; ++i) {
            UpdateSound();
            const DWORD before = static_cast<DWORD>(sink.frame * 1000 / 60);
            ++sink.frame;
            shim::clock::advance(static_cast<DWORD>(sink.frame * 1000 / 60) - before);
        }
    };
    int frames = 0;
    while (frames < 60 * 60 * 3) {
        const MatchPhase phase = m.h.Frame();
        step(1);
        ++frames;
        if (phase != kPhasePlaying)
            break;
    }
    step(200); // the horn's length
    const std::vector<int16_t> mix = dsm::stop_recording();
    SetSoundEventSink(nullptr);

    std::vector<int> whistles, horns;
    for (const auto& e : sink.heard) {
        if (e.code == kSoundStoppage)
            whistles.push_back(e.frame);
        if (e.code == kSoundPeriodEnd || e.code == kSoundFinalHorn)
            horns.push_back(e.frame);
    }
    ASSERT_FALSE(whistles.empty());
    ASSERT_EQ(horns.size(), 1u);
    auto at = [](int frame) { return std::floor(frame * 1000.0 / 60) / 1000; };
    for (int f : whistles) {
        SCOPED_TRACE(testing::Message() << "whistle at frame " << f);
        EXPECT_GT(BandShare(mix, at(f) + 0.05, 0.4, 2500, 3400), 0.6);
    }
    // Before the first whistle, nothing whistled.
    if (whistles[0] > 40) {
        EXPECT_LT(BandShare(mix, at(whistles[0]) - 0.45, 0.4, 2500, 3400), 0.3);
    }
    EXPECT_GT(BandShare(mix, at(horns[0]) + 0.2, 1.5, 100, 700), 0.8);

    SoundShutdown();
    ResetSoundControl();
    EXPECT_EQ(dsm::live_buffers(), 0);
    shim::clock::use_real();
}

} // namespace
