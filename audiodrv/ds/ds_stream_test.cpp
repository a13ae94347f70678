/*
 * Runs a music stream on the simulated DirectSound, takes its ring buffer away again and again,
 * and checks that servicing the stream brings it back. The fixture initialises a voice driver
 * before it opens the stream, because the ring is created from the DirectSound object that Init
 * stores.
 */
#include "audiodrv/ds/ds_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audiodrv/ds/ds_voice_driver.h"
#include "audiodrv/testing/wave_bytes.h"
#include "shim/machine/dsound.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;

class DsStreamTest : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ds_stream_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        music = (dir / "rink.wav").string();
        // 88200 bytes at 22050 bytes a second are 4 s of music, far more than the 40 ticks of 16
        // ms use.
        ASSERT_TRUE(audiotest::WriteBytes(music, audiotest::WaveBytes(audiotest::Bytes(88200, 0x40), 22050)));
        voices.voiceCount = 1;
        voices.noVoice = 1;
        ASSERT_EQ(voices.Init(ds, nullptr, nullptr, nullptr), 0);
        format = shim::test::pcm_format(22050, 1, 8);
        const DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 16384, 0, &format};
        stream = new DsStreamDriver;
        ASSERT_EQ(stream->SetFormat(&desc), 0);
        ASSERT_EQ(stream->Open(), 0);
    }
    void TearDown() override {
        // The stream is null when an earlier assertion ended SetUp.
        if (stream)
            stream->Destroy();
        voices.Shutdown();
        std::filesystem::remove_all(dir);
        DirectSoundFixture::TearDown();
    }
    DWORD RingStatus() {
        DWORD status = 0;
        stream->Ring()->GetStatus(&status);
        return status;
    }

    std::filesystem::path dir;
    std::string music;
    WAVEFORMATEX format{};
    DsPlimDrv voices;
    DsStreamDriver* stream = nullptr;
};

// A lost ring is restored and plays on at the next tick, whether or not that tick has a chunk to write; a
// stopped one stays stopped.
TEST_F(DsStreamTest, ALostRingPlaysOnOnceRestored) {
    stream->refillEnabled = 1;
    ASSERT_EQ(stream->Play(music.c_str(), nullptr, 0), 0);
    stream->Service();
    ASSERT_TRUE(RingStatus() & DSBSTATUS_PLAYING);
    // The loss comes before each tick, so ticks with nothing to refill are covered too.
    for (int tick = 0; tick < 40; ++tick) {
        SCOPED_TRACE(tick);
        dsm::lose_buffers();
        shim::clock::advance(16);
        stream->Service();
        // Comparing both bits at once demands a ring that plays and is no longer lost.
        EXPECT_EQ(RingStatus() & (DSBSTATUS_PLAYING | DSBSTATUS_BUFFERLOST), DWORD{DSBSTATUS_PLAYING});
    }
    stream->Stop();
    dsm::lose_buffers();
    shim::clock::advance(16);
    // This tick may restore the ring, but Stop has cleared the flag that would restart it.
    stream->Service();
    EXPECT_FALSE(RingStatus() & DSBSTATUS_PLAYING);
}

} // namespace
