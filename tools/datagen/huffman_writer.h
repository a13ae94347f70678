// Huffman coding for the stand-in data: code lengths from symbol counts (limited to a longest code),
// canonical code bits, and a writer of 32-bit words filled from the top bit down.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

struct HuffmanCodeWord {
    uint32_t bits = 0;  // the code, in the low `length` bits
    uint8_t length = 0; // 0: the symbol never occurs and has no code
};

// One code per symbol (indexed as `counts`). Symbols that occur get prefix-free codes of at most
// `maxLength` bits, shorter for the frequent ones; a lone symbol gets a 1-bit code. Canonical: codes of one
// length are consecutive, in symbol order.
std::vector<HuffmanCodeWord> build_huffman_codes(const std::vector<uint64_t>& counts, int maxLength);

class WordBitWriter {
public:
    // Starts a new word (the rest of the current one stays 0) and answers its index.
    uint32_t start_word();
    void put(const HuffmanCodeWord& code);
    const std::vector<uint32_t>& words() const { return written; }

private:
    std::vector<uint32_t> written;
    int used = 32; // bits of the last word written
};

} // namespace datagen
