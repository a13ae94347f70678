#include "huffman_writer.h"

#include <gtest/gtest.h>

namespace datagen {
namespace {

// Every pair of codes differs within the shorter one's length, and the lengths fill the code space exactly.
void expect_complete_prefix_code(const std::vector<HuffmanCodeWord>& codes) {
    double kraft = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!codes[i].length)
            continue;
        kraft += 1.0 / double(uint64_t(1) << codes[i].length);
        for (size_t j = 0; j < codes.size(); ++j) {
            if (i == j || !codes[j].length || codes[j].length < codes[i].length)
                continue;
            EXPECT_NE(codes[j].bits >> (codes[j].length - codes[i].length), codes[i].bits) << i << " " << j;
        }
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
}

TEST(HuffmanWriter, CodesArePrefixFreeShortForFrequentSymbolsAndLimited) {
    const std::vector<uint64_t> counts = {500, 0, 100, 100, 20, 5, 5, 0};
    const auto codes = build_huffman_codes(counts, 12);
    expect_complete_prefix_code(codes);
    EXPECT_EQ(codes[0].length, 1);
    EXPECT_EQ(codes[1].length, 0);
    EXPECT_EQ(codes[7].length, 0);
    EXPECT_LE(codes[2].length, codes[4].length);

    // Fibonacci counts make a code as deep as there are symbols, unless it is held to the limit.
    std::vector<uint64_t> skewed = {1, 1};
    while (skewed.size() < 30)
        skewed.push_back(skewed[skewed.size() - 1] + skewed[skewed.size() - 2]);
    const auto limited = build_huffman_codes(skewed, 12);
    expect_complete_prefix_code(limited);
    for (const HuffmanCodeWord& c : limited) {
        EXPECT_GE(c.length, 1);
        EXPECT_LE(c.length, 12);
    }

    const auto lone = build_huffman_codes({0, 7}, 12);
    EXPECT_EQ(lone[1].length, 1);
    EXPECT_EQ(lone[0].length, 0);
}

// Counts whose halving settles while the tree is still too deep get the shallowest code that fits; more
// symbols than the longest codes can tell apart are refused rather than searched for without end.
TEST(HuffmanWriter, TightLimitsFitOrAreRefused) {
    const struct {
        std::vector<uint64_t> counts;
        int maxLength;
    } fits[] = {{{2, 1, 1, 1}, 2}, {{2, 2, 1, 1, 1, 1, 1, 1}, 3}, {{1, 1, 1, 1}, 2}};
    for (const auto& c : fits) {
        const auto codes = build_huffman_codes(c.counts, c.maxLength);
        expect_complete_prefix_code(codes);
        for (const HuffmanCodeWord& code : codes)
            EXPECT_LE(code.length, c.maxLength);
    }
    EXPECT_THROW(build_huffman_codes({1, 1, 1, 1, 1}, 2), std::runtime_error);
    EXPECT_THROW(build_huffman_codes(std::vector<uint64_t>(4097, 3), 12), std::runtime_error);
}

TEST(HuffmanWriter, WordsFillFromTheTopBitAndFramesStartOnAWord) {
    WordBitWriter w;
    EXPECT_EQ(w.start_word(), 0u);
    w.put({0b101, 3});
    for (int i = 0; i < 15; ++i)
        w.put({0b10, 2}); // 33 bits: the last one spills into a second word
    EXPECT_EQ(w.start_word(), 2u);
    w.put({0b1, 1});
    ASSERT_EQ(w.words().size(), 3u);
    EXPECT_EQ(w.words()[0], 0xB5555555u);
    EXPECT_EQ(w.words()[1], 0x00000000u);
    EXPECT_EQ(w.words()[2], 0x80000000u);
}

} // namespace
} // namespace datagen
