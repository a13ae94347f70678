#include "shim/dsound.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/mmsystem.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;

using shim::test::pcm_format;

class DirectSoundTest : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        for (IDirectSoundBuffer* b : made)
            b->Release();
        DirectSoundFixture::TearDown();
    }

    // A buffer holding `frames` frames of one constant 16-bit value (mono) at `rate`.
    IDirectSoundBuffer* Constant(int16_t value, DWORD frames, DWORD rate = 44100,
                                 DWORD flags = DSBCAPS_CTRLDEFAULT) {
        WAVEFORMATEX f = pcm_format(rate, 1, 16);
        DSBUFFERDESC d{sizeof(DSBUFFERDESC), flags, frames * 2, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void* p1 = nullptr;
        DWORD n1 = 0;
        EXPECT_EQ(b->Lock(0, frames * 2, &p1, &n1, nullptr, nullptr, 0), DS_OK);
        auto* s = static_cast<int16_t*>(p1);
        for (DWORD i = 0; i < n1 / 2; ++i)
            s[i] = value;
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        made.push_back(b);
        return b;
    }

    std::vector<IDirectSoundBuffer*> made;
};

DWORD PlayCursor(IDirectSoundBuffer* b) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    return play;
}

DWORD Status(IDirectSoundBuffer* b) {
    DWORD s = 0;
    EXPECT_EQ(b->GetStatus(&s), DS_OK);
    return s;
}

// A buffer is silent until written, also where its memory last held another buffer's sound, for small
// buffers and for ones too big to share the heap.
TEST_F(DirectSoundTest, NewBufferHoldsSilenceOfItsFormat) {
    struct Case {
        WORD bits;
        DWORD bytes;
        uint8_t silence;
    } cases[] = {{8, 1000, 0x80}, {16, 1000, 0}, {8, 1 << 20, 0x80}, {16, 1 << 20, 0}};
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            WAVEFORMATEX f = pcm_format(22050, 1, c.bits);
            DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLDEFAULT, c.bytes, 0, &f};
            IDirectSoundBuffer* b = nullptr;
            ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
            void* p = nullptr;
            DWORD n = 0;
            ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
            ASSERT_EQ(n, c.bytes);
            const auto* bytes = static_cast<const uint8_t*>(p);
            EXPECT_EQ(std::count(bytes, bytes + n, c.silence), std::ptrdiff_t(n))
                << c.bits << "-bit, " << c.bytes << " bytes, round " << round;
            std::memset(p, 0x5a, n); // what the next buffer must not hear
            EXPECT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
            b->Release();
        }
    }
}

TEST_F(DirectSoundTest, LockWrapsIntoTwoPartsAndRefusesWhatDoesNotFit) {
    IDirectSoundBuffer* b = Constant(0, 500); // 1000 bytes
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(900, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 900);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    int outside = 0;
    EXPECT_EQ(b->Unlock(&outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

// Whether or not anyone listens to the mix (unheard, a headless mix only moves the cursors on), the cursors
// move alike.
TEST_F(DirectSoundTest, CursorsFollowTheClockAndOneShotsStopAtTheirEnd) {
    for (const bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "heard" : "unheard");
        if (heard)
            dsm::start_recording();
        IDirectSoundBuffer* once = Constant(1000, 22050, 22050); // one second
        IDirectSoundBuffer* loop = Constant(1000, 22050, 22050);
        ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
        ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

        shim::clock::advance(100);
        EXPECT_EQ(PlayCursor(once), 2205u * 2);
        DWORD play = 0, write = 0;
        once->GetCurrentPosition(&play, &write);
        EXPECT_EQ(write, play + 220 * 2); // 10 ms ahead

        shim::clock::advance(1400); // 1.5 s
        EXPECT_EQ(Status(once), 0u);
        EXPECT_EQ(PlayCursor(once), 0u);
        EXPECT_EQ(Status(loop), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
        EXPECT_EQ(PlayCursor(loop), 11025u * 2);

        // Frequency is the rate the data is read at: doubled, the loop runs through twice as fast.
        ASSERT_EQ(loop->SetFrequency(44100), DS_OK);
        shim::clock::advance(250);
        EXPECT_EQ(PlayCursor(loop), 0u);
        ASSERT_EQ(loop->Stop(), DS_OK);
        shim::clock::advance(250);
        EXPECT_EQ(PlayCursor(loop), 0u);
        EXPECT_EQ(Status(loop), 0u);
        if (heard) {
            EXPECT_FALSE(dsm::stop_recording().empty());
        }
    }
}

// Time the program could not use: held back by a busy machine, the device played on meanwhile, so the
// cursors catch up on it; stopped and continued (Ctrl+Z and fg), the device's thread stood with the program,
// so the sound goes on from where it stood instead of playing out the stop from a loop nobody refilled.
TEST_F(DirectSoundTest, TheDeviceCatchesUpAfterAHoldButNotAfterAStop) {
    struct Case {
        const char* what;
        bool continued;
        DWORD cursorAfter; // bytes into the one-second loop at 22,050 Hz
        size_t heardFrames;
    };
    const Case cases[] = {
        {"held back", false, 2 * (11025 + 2205), 4410 * 6},
        {"stopped", true, 2 * 2205, 4410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirectSoundBuffer* loop = Constant(1000, 22050, 22050);
        ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        dsm::start_recording();
        shim::clock::stand_still(500);
        if (c.continued) {
            ASSERT_EQ(kill(getpid(), SIGCONT), 0);
        }
        dsm::catch_up(); // the first sound call after the hold, the game's next tick
        shim::clock::advance(100);
        EXPECT_EQ(PlayCursor(loop), c.cursorAfter);
        EXPECT_EQ(dsm::stop_recording().size(), 2 * c.heardFrames);
        ASSERT_EQ(loop->Stop(), DS_OK);
    }
}

// On the leaping clock the program's time stands still with the process: a stop and continue between two
// sound calls leaves the time the program did pass between them, so a headless run plays the same sound
// whether or not it was stopped.
TEST_F(DirectSoundTest, OnTheLeapingClockAStopChangesNothing) {
    for (const bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "stopped" : "not stopped");
        shim::clock::use_leaping(0);
        IDirectSoundBuffer* loop = Constant(1000, 22050, 22050);
        ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        dsm::start_recording();
        shim::clock::advance(100);
        if (continued) {
            ASSERT_EQ(kill(getpid(), SIGCONT), 0);
        }
        dsm::catch_up();
        shim::clock::advance(100);
        EXPECT_EQ(PlayCursor(loop), 2u * 4410);
        EXPECT_EQ(dsm::stop_recording().size(), 2u * 8820);
        ASSERT_EQ(loop->Stop(), DS_OK);
    }
}

TEST_F(DirectSoundTest, VolumeAndPanScaleTheMixByTheirDecibels) {
    struct Case {
        LONG volume, pan;
        double left, right; // expected gains
    };
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
        {0, 1000, std::pow(10.0, -0.5), 1.0},
        {-2000, -2000, 0.1, 0.01},
        {0, DSBPAN_RIGHT, 0.0, 1.0},
        {DSBVOLUME_MIN, 0, 0.0, 0.0},
    };
    IDirectSoundBuffer* b = Constant(16000, 4410);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        dsm::start_recording();
        shim::clock::advance(50);
        const std::vector<int16_t> heard = dsm::stop_recording();
        ASSERT_EQ(heard.size(), 2u * 2205);
        EXPECT_NEAR(heard[100], 16000 * c.left, 1.0);
        EXPECT_NEAR(heard[101], 16000 * c.right, 1.0);
    }
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, BuffersAddUpAndTheSumSaturates) {
    IDirectSoundBuffer* a = Constant(20000, 4410);
    IDirectSoundBuffer* b = Constant(20000, 4410);
    IDirectSoundBuffer* c = Constant(-5000, 4410);
    IDirectSoundBuffer* d = Constant(-30000, 4410);
    a->Play(0, 0, DSBPLAY_LOOPING);
    c->Play(0, 0, DSBPLAY_LOOPING);
    dsm::start_recording();
    shim::clock::advance(10);
    b->Play(0, 0, DSBPLAY_LOOPING);
    shim::clock::advance(10);
    // Far past the negative end: a sum that wrapped would come out positive.
    a->Stop();
    b->Stop();
    d->Play(0, 0, DSBPLAY_LOOPING);
    ASSERT_EQ(d->SetFrequency(22050), DS_OK);
    shim::clock::advance(10);
    const std::vector<int16_t> heard = dsm::stop_recording();
    ASSERT_EQ(heard.size(), 2u * 1323);
    EXPECT_EQ(heard[0], 15000);
    EXPECT_EQ(heard[2 * 441 + 2], 32767);
    EXPECT_EQ(heard[2 * 882 + 200], -32768);
    EXPECT_EQ(heard[2 * 882 + 201], -32768);
}

// The power of one frequency in the left channel of a stretch of the mix, under a Hann window.
double Power(const std::vector<int16_t>& mix, size_t from, size_t n, double frequency) {
    const double w = 2 * M_PI * frequency / dsm::kOutputRate, coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n));
        const double s0 = hann * mix[2 * (from + i)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// A 22,050 Hz buffer played into the 44,100 Hz output: its tone comes through at its level, and the mirror
// image that the doubled rate puts at 22,050 Hz minus the tone stays far below hearing next to it.
TEST_F(DirectSoundTest, ResamplingLeavesNoImagesAboveTheSourceBand) {
    const double tones[] = {1000, 3000, 5000, 7000};
    constexpr DWORD kRate = 22050;
    constexpr double kAmplitude = 16000;
    for (double tone : tones) {
        SCOPED_TRACE(testing::Message() << tone << " Hz");
        WAVEFORMATEX f = pcm_format(kRate, 1, 16);
        DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLDEFAULT, kRate * 2, 0, &f}; // one second
        IDirectSoundBuffer* b = nullptr;
        ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        made.push_back(b);
        void* p = nullptr;
        DWORD n = 0;
        ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        for (DWORD i = 0; i < n / 2; ++i)
            static_cast<int16_t*>(p)[i] =
                static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * tone * i / kRate)));
        ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        dsm::start_recording();
        shim::clock::advance(500);
        const std::vector<int16_t> heard = dsm::stop_recording();
        b->Stop();
        const size_t window = dsm::kOutputRate / 4;
        ASSERT_GE(heard.size(), 2 * (dsm::kOutputRate / 10 + window));
        const double signal = Power(heard, dsm::kOutputRate / 10, window, tone);
        const double image = Power(heard, dsm::kOutputRate / 10, window, kRate - tone);
        // A pure tone of amplitude A under the Hann window shows (A n / 4)^2.
        const double expected = std::pow(kAmplitude * static_cast<double>(window) / 4, 2);
        EXPECT_NEAR(10 * std::log10(signal / expected), 0.0, 0.5);
        EXPECT_LT(10 * std::log10(image / signal), -60.0);
    }
}

TEST_F(DirectSoundTest, ControlsMustBeAskedFor) {
    IDirectSoundBuffer* b = Constant(0, 100, 22050, DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(b->SetVolume(-100), DS_OK);
    EXPECT_EQ(b->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 200u);

    IDirectSoundBuffer* f = Constant(0, 100, 22050);
    EXPECT_EQ(f->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(f->SetFrequency(100001), DSERR_INVALIDPARAM);
    EXPECT_EQ(f->SetFrequency(100), DS_OK);
    EXPECT_EQ(f->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    DWORD hz = 0;
    f->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
}

TEST_F(DirectSoundTest, BadFormatsAndDescriptionsAreRefused) {
    IDirectSoundBuffer* b = nullptr;
    WAVEFORMATEX f = pcm_format(22050, 1, 16);
    DSBUFFERDESC d{DSBUFFERDESC_SIZE32, DSBCAPS_CTRLDEFAULT, 1000, 0, &f};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK); // the 32-bit record size is taken too
    made.push_back(b);

    struct Case {
        const char* what;
        void (*spoil)(WAVEFORMATEX&, DSBUFFERDESC&);
        HRESULT result;
    };
    const Case cases[] = {
        {"not PCM", [](WAVEFORMATEX& w, DSBUFFERDESC&) { w.wFormatTag = 2; }, DSERR_BADFORMAT},
        {"3 channels", [](WAVEFORMATEX& w, DSBUFFERDESC&) { w.nChannels = 3; }, DSERR_BADFORMAT},
        {"12 bits", [](WAVEFORMATEX& w, DSBUFFERDESC&) { w.wBitsPerSample = 12; }, DSERR_BADFORMAT},
        {"block size", [](WAVEFORMATEX& w, DSBUFFERDESC&) { w.nBlockAlign = 4; }, DSERR_BADFORMAT},
        {"rate 50", [](WAVEFORMATEX& w, DSBUFFERDESC&) { w.nSamplesPerSec = 50; }, DSERR_BADFORMAT},
        {"no format", [](WAVEFORMATEX&, DSBUFFERDESC& x) { x.lpwfxFormat = nullptr; }, DSERR_INVALIDPARAM},
        {"too small", [](WAVEFORMATEX&, DSBUFFERDESC& x) { x.dwBufferBytes = 3; }, DSERR_INVALIDPARAM},
        {"record size", [](WAVEFORMATEX&, DSBUFFERDESC& x) { x.dwSize = 16; }, DSERR_INVALIDPARAM},
        {"primary", [](WAVEFORMATEX&, DSBUFFERDESC& x) { x.dwFlags = DSBCAPS_PRIMARYBUFFER; },
         DSERR_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX w = pcm_format(22050, 1, 16);
        DSBUFFERDESC x{sizeof x, DSBCAPS_CTRLDEFAULT, 1000, 0, &w};
        c.spoil(w, x);
        b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(ds->CreateSoundBuffer(&x, &b, nullptr), c.result) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
    }
}

TEST_F(DirectSoundTest, DuplicatesShareMemoryButNotTheirPlayState) {
    IDirectSoundBuffer* original = Constant(8000, 4410);
    ASSERT_EQ(original->SetVolume(-3000), DS_OK);
    ASSERT_EQ(original->SetFrequency(22050), DS_OK);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    made.push_back(copy);
    LONG volume = 1;
    DWORD hz = 0;
    copy->GetVolume(&volume);
    copy->GetFrequency(&hz);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(hz, 44100u);

    // What the original's memory holds is what the duplicate plays.
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(original->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    for (DWORD i = 0; i < n / 2; ++i)
        static_cast<int16_t*>(p)[i] = 12000;
    original->Unlock(p, n, nullptr, 0);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    dsm::start_recording();
    shim::clock::advance(20);
    const std::vector<int16_t> heard = dsm::stop_recording();
    EXPECT_EQ(heard[2 * 200], 12000);
    EXPECT_EQ(Status(original), 0u);
    EXPECT_GT(PlayCursor(copy), 0u);

    // Releasing the original leaves the duplicate's memory alive.
    made.erase(made.begin());
    EXPECT_EQ(original->Release(), 0u);
    shim::clock::advance(20);
    EXPECT_EQ(Status(copy), DSBSTATUS_PLAYING);
}

TEST_F(DirectSoundTest, LostBuffersRefuseWorkUntilRestored) {
    IDirectSoundBuffer* b = Constant(100, 4410);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    dsm::lose_buffers();
    EXPECT_EQ(Status(b), DSBSTATUS_BUFFERLOST);
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    ASSERT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
}

TEST_F(DirectSoundTest, InjectedFaultsAnswerInsteadOfTheCall) {
    dsm::inject_fault(dsm::Call::DirectSoundCreate, DSERR_NODRIVER, 1);
    IDirectSound* other = reinterpret_cast<IDirectSound*>(1);
    EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);

    dsm::inject_fault(dsm::Call::DuplicateSoundBuffer, DSERR_ALLOCATED, -1);
    IDirectSoundBuffer* b = Constant(0, 100);
    IDirectSoundBuffer* copy = nullptr;
    EXPECT_EQ(ds->DuplicateSoundBuffer(b, &copy), DSERR_ALLOCATED);
    EXPECT_EQ(ds->DuplicateSoundBuffer(b, &copy), DSERR_ALLOCATED);
    EXPECT_EQ(dsm::call_count(dsm::Call::DuplicateSoundBuffer), 2);

    dsm::set_device({16, true});
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMaxHwMixingStaticBuffers, 16u);
    EXPECT_TRUE(caps.dwFlags & DSCAPS_EMULDRIVER);
}

TEST_F(DirectSoundTest, BuffersOfAReleasedObjectFallSilent) {
    IDirectSound* second = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);
    WAVEFORMATEX f = pcm_format(22050, 1, 8);
    DSBUFFERDESC d{sizeof d, DSBCAPS_CTRLVOLUME, 100, 0, &f};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(second->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(dsm::playing_buffers(), 0);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_UNINITIALIZED);
    EXPECT_EQ(b->Release(), 0u);
}

// The device's cursors move on whichever thread calls; the 16 ms tick polls from the timer thread while the
// game thread starts, stops and locks the same buffer. On the real clock, so the two truly overlap.
TEST_F(DirectSoundTest, TimerThreadAndGameThreadShareTheBuffers) {
    shim::clock::use_real();
    IDirectSoundBuffer* b = Constant(500, 2205);
    static std::atomic<int> polls{0};
    static IDirectSoundBuffer* polled = nullptr;
    polled = b;
    polls = 0;
    const UINT timer = timeSetEvent(
        1, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            DWORD s = 0, play = 0;
            polled->GetStatus(&s);
            polled->GetCurrentPosition(&play, nullptr);
            ++polls;
        },
        0, TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    for (int i = 0; polls.load() < 20; ++i) {
        b->Play(0, 0, (i & 1) ? DSBPLAY_LOOPING : 0);
        void* p = nullptr;
        DWORD n = 0;
        if (b->Lock(0, 4, &p, &n, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR) == DS_OK)
            b->Unlock(p, n, nullptr, 0);
        b->SetVolume(-(i % 100));
        if (i % 3 == 0)
            b->Stop();
    }
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
}

} // namespace
