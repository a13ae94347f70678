/*
 * Turns symbol counts into length-limited prefix codes and packs such codes into 32-bit words. The
 * tree supplies only the code lengths; the bits are then numbered from those lengths alone. If the
 * tree is too deep, the weights are flattened and it is built again until it fits. The writer
 * shares just the code word type with the builder and keeps its place in the last word between
 * calls.
 */
#include "huffman_writer.h"

#include <algorithm>
#include <queue>
#include <stdexcept>
#include <string>

namespace datagen {
namespace {

// Plain Huffman code lengths by merging the two rarest subtrees until one is left.
std::vector<int> code_lengths(const std::vector<uint64_t>& counts) {
    struct Node {
        uint64_t weight;
        int left, right; // children, -1 for a leaf
        int symbol;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>; // weight, node
    // Smallest weight on top; equal weights go by lower node index, so the same counts give the
    // same lengths.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (size_t s = 0; s < counts.size(); ++s)
        if (counts[s] > 0) {
            nodes.push_back({counts[s], -1, -1, static_cast<int>(s)});
            queue.push({counts[s], static_cast<int>(nodes.size() - 1)});
        }
    std::vector<int> lengths(counts.size(), 0);
    if (nodes.empty())
        return lengths;
    // A lone leaf would be the root at depth 0, a code with no bits.
    if (nodes.size() == 1) {
        lengths[nodes[0].symbol] = 1;
        return lengths;
    }
    while (queue.size() > 1) {
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        nodes.push_back({a.first + b.first, a.second, b.second, -1});
        queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
    }
    std::vector<std::pair<int, int>> stack = {{queue.top().second, 0}};
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        const Node& n = nodes[index];
        if (n.left < 0) {
            lengths[n.symbol] = depth;
            continue;
        }
        stack.push_back({n.left, depth + 1});
        stack.push_back({n.right, depth + 1});
    }
    return lengths;
}

} // namespace

std::vector<HuffmanCodeWord> build_huffman_codes(const std::vector<uint64_t>& counts, int maxLength) {
    if (maxLength < 1 || maxLength > 32)
        throw std::runtime_error("Huffman codes of that length cannot be written");
    // Too long a code: flatten the counts and try again (every symbol keeps a count of at least 1).
    std::vector<uint64_t> weights = counts;
    std::vector<int> lengths;
    if (counts.empty())
        return {};
    const size_t used =
        static_cast<size_t>(std::count_if(counts.begin(), counts.end(), [](uint64_t c) { return c > 0; }));
    // Two bits tell four symbols apart, so a fifth is refused; without this the loop below would
    // never end. A limit of 32 skips the test, as the shift could be as wide as size_t.
    if (maxLength < 32 && used > (size_t{1} << maxLength))
        throw std::runtime_error(std::to_string(used) + " symbols need codes longer than " +
                                 std::to_string(maxLength) + " bits");
    for (;;) {
        lengths = code_lengths(weights);
        if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength)
            break;
        // Halving settles on weights of 1 and 2, which can still make too deep a tree: equal weights make
        // the shallowest one, which the check above guarantees fits.
        bool changed = false;
        for (uint64_t& w : weights)
            if (w > 0) {
                // 500 goes to 251, 126, 64 and on down to 2, where it stays, as 1 does. Zeros are
                // skipped so that absent symbols gain no code.
                const uint64_t halved = w / 2 + 1;
                changed |= halved != w;
                w = halved;
            }
        if (!changed)
            for (uint64_t& w : weights)
                w = std::min<uint64_t>(w, 1);
    }
    std::vector<HuffmanCodeWord> codes(counts.size());
    uint32_t next = 0;
    // Lengths {2, 1, 2} give symbol 1 the code 0; next becomes 1 and is shifted to 10, so symbols
    // 0 and 2 get 10 and 11. The shift keeps longer codes from starting with a shorter one.
    for (int length = 1; length <= maxLength; ++length) {
        for (size_t s = 0; s < counts.size(); ++s)
            if (lengths[s] == length)
                codes[s] = {next++, static_cast<uint8_t>(length)};
        next <<= 1;
    }
    return codes;
}

uint32_t WordBitWriter::start_word() {
    written.push_back(0);
    used = 0;
    return static_cast<uint32_t>(written.size() - 1);
}

void WordBitWriter::put(const HuffmanCodeWord& code) {
    // Highest code bit first; a code of length 0 writes nothing.
    for (int i = code.length - 1; i >= 0; --i) {
        // Tested before each bit, so a full word opens no successor until a bit needs it, and the
        // initial 32 makes the first put open a word.
        if (used == 32)
            start_word();
        // In a fresh word the code 101 lands in bits 31 to 29, giving 0xA0000000.
        written.back() |= ((code.bits >> i) & 1u) << (31 - used);
        ++used;
    }
}

} // namespace datagen
