/*
 * Checks the mixing kernels in two ways: small blocks with results worked out by hand, and random
 * voices compared with a plain reference mixer. A test builds a voice over its own bytes, sets its
 * gains and passes it through Mix, which picks the kernel for that voice and output and runs one
 * block. The results are the output samples, the return value (0 or -1) and the read cursor or
 * resample position that the kernel leaves in the voice for the next block. The last test calls
 * the scaling routines directly.
 */
#include "audiodrv/mmx/mix_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "audiodrv/mmx/testing/mix_reference.h"

namespace {

// A voice over `data` (its own bytes, exactly as long as the sample, so that a read past its end shows
// under the address sanitizer) at step 1 and full gain.
MixVoice VoiceOver(const std::vector<uint8_t>& data, uint8_t channels, uint8_t bits, uint8_t loop = 0) {
    // The voice points into data, which must outlive it. Both ways of marking the end are filled
    // in because the kernels differ: at step 1.0 they stop at dataEnd, at other steps they count
    // length / frame size frames.
    MixVoice v;
    v.dataStart = data.data();
    v.dataEnd = data.data() + data.size();
    v.readCursor = v.dataStart;
    v.length = int32_t(data.size());
    v.channels = channels;
    v.bits = bits;
    v.loop = loop;
    v.state = MixVoice::kInList;
    return v;
}

std::vector<uint8_t> Samples16(std::initializer_list<int16_t> values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> Constant16(size_t count, int16_t value) {
    std::vector<int16_t> s(count, value);
    std::vector<uint8_t> bytes(count * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

void SetGain(MixVoice& v, uint16_t gain) {
    // The kernels scale by laneGains and do not look at gain, so the four lanes are what change
    // the sound.
    v.gain = gain;
    for (uint16_t& g : v.laneGains)
        g = gain;
}

int32_t Mix(int16_t* dest, MixVoice& v, int32_t n, int32_t outputChannels, bool store) {
    // Shared by all calls, which is fine because a kernel fills the scratch area before reading it
    // and carries nothing in it from block to block.
    static int16_t scratch[kMixScratchSamples];
    // The kernel is chosen anew for each block from the voice's step and bits. outputChannels must
    // be 1 or 2, since any other value gives a null kernel; n counts frames, so stereo output
    // needs 2 x n samples at dest.
    return SelectMixKernel(outputChannels, store, v)(dest, v, n, scratch);
}

TEST(MixKernels, SamplesAreConvertedAndScaled) {
    // Halving by the shift and doubling again loses the lowest bit: 10000 x 32767 >> 16 is 4999,
    // doubled 9998. The shift rounds down, so -32768 at the same gain gives -16384, doubled
    // -32768. An 8-bit 255 becomes 127 x 256 = 32512, and half gain makes it 16256.
    struct Case {
        uint8_t bits;
        int32_t raw;
        uint16_t gain;
        int16_t expected;
    } cases[] = {
        {16, 10000, 32767, 9998}, {16, 10000, 16384, 5000}, {16, -32768, 32767, -32768},
        {16, 10000, 0, 0},        {8, 128, 32767, 0},       {8, 255, 16384, 16256},
        {8, 0, 16384, -16384},    {8, 0, 32767, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << "-bit " << c.raw << " at gain " << c.gain);
        std::vector<uint8_t> data =
            c.bits == 8 ? std::vector<uint8_t>(8, uint8_t(c.raw)) : Constant16(8, int16_t(c.raw));
        for (int32_t out : {1, 2}) {
            MixVoice v = VoiceOver(data, 1, c.bits);
            SetGain(v, c.gain);
            std::vector<int16_t> dest(16, 7);
            // Eight mono samples or four stereo frames both write 8 output samples, so one
            // expected vector serves both. On mono output the data runs out exactly with the
            // block, which still returns 0: the end would be reported by the next block.
            EXPECT_EQ(Mix(dest.data(), v, 8 / out, out, true), 0);
            EXPECT_EQ(std::vector<int16_t>(dest.begin(), dest.begin() + 8),
                      std::vector<int16_t>(8, c.expected));
            // The sample just past the block must keep its filler value.
            EXPECT_EQ(dest[8], 7);
        }
    }
}

TEST(MixKernels, LaterVoicesAddWithSaturation) {
    const std::vector<uint8_t> loud = Constant16(64, 30000);
    const std::vector<uint8_t> low = Constant16(64, -30000);
    std::vector<int16_t> dest(128);
    MixVoice a = VoiceOver(loud, 1, 16), b = VoiceOver(loud, 1, 16);
    Mix(dest.data(), a, 64, 2, true);
    Mix(dest.data(), b, 64, 2, false);
    // Each voice gives 29998 after scaling, and the sum 59996 is held at 32767 instead of wrapping
    // round to a negative value.
    EXPECT_EQ(dest, std::vector<int16_t>(128, 32767));
    MixVoice c = VoiceOver(low, 1, 16), d = VoiceOver(low, 1, 16);
    // Storing replaces the 32767s from the first half. The two voices then give -30000 each, and
    // -60000 is held at -32768.
    Mix(dest.data(), c, 64, 2, true);
    Mix(dest.data(), d, 64, 2, false);
    EXPECT_EQ(dest, std::vector<int16_t>(128, -32768));
}

// A voice with 100 samples left in a 512-frame stereo block: 100 frames of sound, then silence from the
// first voice or the block left as it was from a later one; the voice has ended either way.
TEST(MixKernels, VoiceEndingInTheBlock) {
    const std::vector<uint8_t> data = Constant16(300, 10000);
    for (bool store : {true, false}) {
        MixVoice v = VoiceOver(data, 1, 16);
        // Frame 200 of 300, at two bytes a frame.
        v.readCursor = v.dataStart + 200 * 2;
        std::vector<int16_t> dest(1024, 5);
        EXPECT_EQ(Mix(dest.data(), v, 512, 2, store), -1);
        // 10000 at full gain is 9998; added to the filler 5 it is 10003. Output samples 198 and
        // 199 are the two sides of the last sounding frame, and 200 is the first one after the
        // end.
        EXPECT_EQ(dest[0], store ? 9998 : 10003);
        EXPECT_EQ(dest[199], store ? 9998 : 10003);
        EXPECT_EQ(dest[200], store ? 0 : 5);
        EXPECT_EQ(dest[1023], store ? 0 : 5);
        EXPECT_EQ(v.readCursor, v.dataEnd);
    }
}

TEST(MixKernels, LoopingVoiceWrapsAsOftenAsTheBlockNeeds) {
    const std::vector<uint8_t> data = Samples16({100, 200, 300});
    MixVoice v = VoiceOver(data, 1, 16, 1);
    // 16384 is half gain, so 100, 200 and 300 come out as 50, 100 and 150.
    SetGain(v, 16384);
    std::vector<int16_t> dest(10);
    EXPECT_EQ(Mix(dest.data(), v, 10, 1, true), 0);
    EXPECT_EQ(dest, (std::vector<int16_t>{50, 100, 150, 50, 100, 150, 50, 100, 150, 50}));
    // Ten samples are three passes of three and one more, so the cursor stands at the second
    // sample, two bytes in.
    EXPECT_EQ(v.readCursor, v.dataStart + 2);
}

// Nearest-sample resampling: positions 0, 0.5, 1.0, 1.5, 2.0, 2.5 read samples 0, 1, 1, 2, 2 and, at the
// last position, the last sample rather than the one past the end.
TEST(MixKernels, ResamplingTakesTheNearestSampleWithinTheData) {
    const std::vector<uint8_t> data = Samples16({1000, 2000, 3000});
    for (uint8_t loop : {0, 1}) {
        MixVoice v = VoiceOver(data, 1, 16, loop);
        // Three samples at step 0.5 give trunc(3 / 0.5) = 6 output samples a pass, so a block of 8
        // needs two more: the loop starts again at position 0, the other voice ends in silence.
        // Position 2.5 would round to sample 3 and is held at 2.
        v.step = 0.5f;
        SetGain(v, 16384);
        std::vector<int16_t> dest(8, 9);
        EXPECT_EQ(Mix(dest.data(), v, 8, 1, true), loop ? 0 : -1);
        const std::vector<int16_t> expected =
            loop ? std::vector<int16_t>{500, 1000, 1000, 1500, 1500, 1500, 500, 1000}
                 : std::vector<int16_t>{500, 1000, 1000, 1500, 1500, 1500, 0, 0};
        EXPECT_EQ(dest, expected);
    }
}

// Nothing to play from a looping voice must not keep the mixer going round for ever.
TEST(MixKernels, LoopingVoiceWithoutAWholeFrameEnds) {
    const std::vector<uint8_t> empty;
    // One byte, half of a 16-bit frame.
    const std::vector<uint8_t> half = {0x40};
    const std::vector<uint8_t> one = Samples16({1000});
    struct Case {
        const std::vector<uint8_t>* data;
        float step;
    } cases[] = {{&empty, 1.0f},
                 {&half, 1.0f},
                 {&empty, 0.7f},
                 {&half, 0.7f},
                 {&one, 2.0f}}; // trunc(1 / 2): no whole output frame per pass
    for (const Case& c : cases) {
        MixVoice v = VoiceOver(*c.data, 1, 16, 1);
        // Step 1.0 reaches the kernel that wraps the read cursor, the other steps reach the
        // resampler; each has its own check that a pass yields something before it loops.
        v.step = c.step;
        std::vector<int16_t> dest(64, 3);
        EXPECT_EQ(Mix(dest.data(), v, 32, 2, true), -1);
        EXPECT_EQ(dest, std::vector<int16_t>(64, 0));
    }
}

// Two sides of a stereo source on a mono output make one sample, their mean; the whole block is written.
TEST(MixKernels, StereoSourceOnMonoOutputPlaysTheMean) {
    // The frames (1000, 3000) and (-2000, 0) have the means 2000 and -1000, which half gain turns
    // into 1000 and -500.
    const std::vector<uint8_t> data = Samples16({1000, 3000, -2000, 0});
    // Both kernels reduce stereo by their own code. At 0.9 there are trunc(2 / 0.9) = 2 output
    // samples, at positions 0 and 0.9, which round to frames 0 and 1, so the expected block is the
    // same.
    for (float step : {1.0f, 0.9f}) {
        MixVoice v = VoiceOver(data, 2, 16);
        v.step = step;
        SetGain(v, 16384);
        std::vector<int16_t> dest(6, 77);
        EXPECT_EQ(Mix(dest.data(), v, 6, 1, true), -1);
        EXPECT_EQ(dest, (std::vector<int16_t>{1000, -500, 0, 0, 0, 0}));
    }
}

// The vector kernels against the plain one, bit for bit, on random voices of every kind: sources, outputs,
// steps, loops, lane gains, cursors and block lengths, over several blocks in a row.
TEST(MixKernels, VectorKernelsMatchThePlainKernel) {
    std::mt19937 random(20261215);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int compared = 0;
    for (int32_t out : {1, 2})
        for (uint8_t channels : {1, 2})
            for (uint8_t bits : {8, 16})
                for (bool pitch1 : {true, false})
                    for (bool store : {true, false})
                        for (uint8_t loop : {0, 1})
                            for (int round = 0; round < 6; ++round) {
                                SCOPED_TRACE(testing::Message()
                                             << "out " << out << " channels " << int(channels) << " bits "
                                             << int(bits) << " pitch1 " << pitch1 << " store " << store
                                             << " loop " << int(loop) << " round " << round);
                                const int frameBytes = channels * bits / 8;
                                // The extra byte may leave an incomplete frame at the end, which
                                // the kernels must pass over. A count of 0 gives voices with
                                // nothing to play.
                                std::vector<uint8_t> data(size_t(pick(0, 900) * frameBytes + pick(0, 1)));
                                for (uint8_t& b : data)
                                    b = uint8_t(pick(0, 255));
                                MixVoice v = VoiceOver(data, channels, bits, loop);
                                for (uint16_t& g : v.laneGains)
                                    g = uint16_t(pick(0, 32767));
                                const int frames = int(data.size()) / frameBytes;
                                // The cursor may also start at the very end, where a voice without
                                // a loop has no sound left.
                                v.readCursor = v.dataStart + (frames ? pick(0, frames) : 0) * frameBytes;
                                if (!pitch1) {
                                    v.step = std::uniform_real_distribution<float>(0.1f, 4.6f)(random);
                                    // Up to two frames past the end, so some voices begin with no
                                    // output frames available.
                                    v.resamplePosition = std::uniform_real_distribution<float>(
                                        0.0f, float(frames) + 2)(random);
                                }
                                // Each mixer moves its own copy on, so both must carry the same
                                // state from block to block.
                                MixVoice w = v;
                                for (int block = 0; block < 3; ++block) {
                                    const int32_t n = pick(1, 1100);
                                    std::vector<int16_t> base(size_t(n) * out);
                                    // Random contents show whether a storing kernel replaces every
                                    // sample and whether an adding one saturates on what was
                                    // there.
                                    for (int16_t& s : base)
                                        s = int16_t(pick(-32768, 32767));
                                    std::vector<int16_t> vec = base, ref = base;
                                    const int32_t a = Mix(vec.data(), v, n, out, store);
                                    const int32_t b = ReferenceMix(ref.data(), w, n, out, store);
                                    // ASSERT leaves the test at the first mismatch, as the later
                                    // blocks start from the state this one left.
                                    ASSERT_EQ(a, b);
                                    ASSERT_EQ(vec, ref);
                                    ASSERT_EQ(v.readCursor, w.readCursor);
                                    // Compared exactly: the position is a float built up by
                                    // repeated addition, so the reference must add the step in the
                                    // same way.
                                    ASSERT_EQ(v.resamplePosition, w.resamplePosition);
                                    ++compared;
                                }
                            }
    // Six two-way choices, 6 rounds and 3 blocks make 1152 comparisons; a loop that silently ran
    // short would show here.
    EXPECT_EQ(compared, 2 * 2 * 2 * 2 * 2 * 2 * 6 * 3);
}

// The vector routines on their own: every lane phase, both ways of storing, lengths around the vector
// width.
TEST(MixKernels, RoutinesKeepTheirLanes) {
    // Four different gains, one of them 0, so a sample scaled by the wrong lane gives a visibly
    // different result.
    const uint16_t lanes[4] = {32767, 16384, 8192, 0};
    const int16_t src[19] = {1000, -1000, 2000, -2000, 4000, 30000, -30000, 1,  2, 3,
                             4,    5,     6,    7,     8,    9,     10,     11, 12};
    // The scaling rule written out again, so that the check does not lean on the code it tests.
    auto scale = [&](int16_t s, int lane) { return int16_t(((int32_t(s) * lanes[lane & 3]) >> 16) * 2); };
    for (int32_t phase = 0; phase < 4; ++phase)
        for (int32_t count : {3, 8, 9, 16, 19}) {
            std::vector<int16_t> one(2 * count, 100), pairs(2 * count, 100);
            MixScaleAdd(one.data(), src, count, lanes, phase);
            MixScaleStorePairs(pairs.data(), src, count, lanes, phase);
            for (int32_t i = 0; i < count; ++i) {
                EXPECT_EQ(one[i], int16_t(std::clamp(100 + scale(src[i], phase + i), -32768, 32767)));
                // A pair uses two lanes, so source sample i starts at lane phase + 2 x i. With
                // phase 1 and i = 1 the left side takes lane 3 (gain 0) and the right side wraps
                // to lane 0: -1000 gives 0 and -1000.
                EXPECT_EQ(pairs[2 * i], scale(src[i], phase + 2 * i));
                EXPECT_EQ(pairs[2 * i + 1], scale(src[i], phase + 2 * i + 1));
            }
            // one is twice as long as needed, so a write past count lands in the vector and shows
            // up here.
            EXPECT_EQ(one[count], 100);
        }
}

} // namespace
