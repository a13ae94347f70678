// The machine check's data in the "util" folders of the CD and the install: its thresholds and weights
// ("videocheck.bin") and its sprite store ("output.idx", "output.dic", "output.huf"), every frame of every
// animation the store knows, Huffman-coded.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "datagen.h"
#include "huffman_writer.h"
#include "player_sprites.h"
#include "videocheck/sprite_animations.h"

namespace datagen {
namespace {

// A Pentium 166 with MMX scores about 83 on the estimate at 640 x 480: ice, boards, benches and glass, but
// neither crowd nor shadows; anything of this century scores far above every threshold.
// clang-format off
const uint8_t kThresholds[16] = {
    90,  // Crowd
    60,  // BoardAds
    70,  // Bench
    80,  // Glass
    40,  // Ice
    100, // Shadows
    50,  // PerspCorrect (reported only)
    30,  // LowerRes
    10,  // MMX weight
    20,  // Blitter (reported only)
    40,  // CPUSpeed weight
    50,  // VideoBoard weight
    0x01, 0x90, // VideoBase 400: 40 ms a frame
    0x00, 0xA6, // CpuSpd 166 MHz
};
// clang-format on

constexpr int kMaxCodeLength = 12;

void put_big_u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put_big_u32(Bytes& b, uint32_t v) {
    put_big_u16(b, static_cast<uint16_t>(v >> 16));
    put_big_u16(b, static_cast<uint16_t>(v));
}

struct Frame {
    int table; // 0 skaters, 1 goalies, 2 referees
    int animation, index;
    std::string name;
    SpriteImage image;
    uint8_t left = 0, top = 0, right = 0, bottom = 0; // the box of drawn pixels
    uint32_t word = 0;
};

void find_box(Frame& f) {
    int left = kSpriteSide, right = -1, top = kSpriteSide, bottom = -1;
    for (int y = 0; y < kSpriteSide; ++y)
        for (int x = 0; x < kSpriteSide; ++x)
            if (f.image[y * kSpriteSide + x] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    if (right < 0)
        left = right = top = bottom = 0;
    f.left = static_cast<uint8_t>(left), f.right = static_cast<uint8_t>(right);
    f.top = static_cast<uint8_t>(top), f.bottom = static_cast<uint8_t>(bottom);
}

std::vector<Frame> draw_frames() {
    // The index tells the tables apart by the first four characters of a frame's name: "GOAL", "REFF" or
    // any other for the skaters.
    const struct {
        const SpriteAnimationInfo* info;
        int count;
    } tables[3] = {{kSkaterAnimationInfo, kSkaterAnimations},
                   {kGoalieAnimationInfo, kGoalieAnimations},
                   {kRefereeAnimationInfo, kRefereeAnimations}};
    std::vector<Frame> frames;
    for (int t = 0; t < 3; ++t)
        for (int a = 0; a < tables[t].count; ++a) {
            const SpriteAnimationInfo& info = tables[t].info[a];
            for (int i = 0; i < info.frameCount; ++i) {
                Frame f{t, a, i, {}, {}};
                std::string upper = info.name;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                f.name = upper + "\\FRAME" + (i < 10 ? "0" : "") + std::to_string(i) + ".BMP\n";
                f.image = draw_player_sprite(info.name, i, info.frameCount,
                                             a % 2 ? SpriteTeam::Away : SpriteTeam::Home);
                find_box(f);
                frames.push_back(std::move(f));
            }
        }
    return frames;
}

// The pixels a frame's codes cover: the rows of its box, each from the box's left to its right column.
template <typename Fn> void for_each_box_pixel(const Frame& f, Fn fn) {
    for (int y = f.top; y < f.bottom; ++y)
        for (int x = f.left; x <= f.right; ++x)
            fn(f.image[y * kSpriteSide + x]);
}

} // namespace

void generate_videocheck(const Output& out) {
    for (int i = 1; i < kSpriteColours; ++i) {
        // The decoders take dark colours for background in RGB555 and black in RGB565.
        const SpriteColour& c = kSpritePalette[i];
        if ((c.r >> 3) + (c.g >> 3) + (c.b >> 3) < 32)
            throw std::runtime_error("sprite colour " + std::to_string(i) + " would vanish in RGB555");
    }
    std::vector<Frame> frames = draw_frames();

    std::vector<uint64_t> counts(kSpriteColours, 0);
    for (const Frame& f : frames)
        for_each_box_pixel(f, [&](uint8_t c) { ++counts[c]; });
    const std::vector<HuffmanCodeWord> codes = build_huffman_codes(counts, kMaxCodeLength);

    WordBitWriter stream;
    for (Frame& f : frames) {
        f.word = stream.start_word();
        for_each_box_pixel(f, [&](uint8_t c) { stream.put(codes[c]); });
    }
    Bytes huf;
    for (uint32_t w : stream.words())
        put_u32(huf, w);

    Bytes dic;
    int used = 0;
    for (const HuffmanCodeWord& c : codes)
        used += c.length ? 1 : 0;
    put_big_u16(dic, static_cast<uint16_t>(used));
    for (int i = 0; i < kSpriteColours; ++i) {
        if (!codes[i].length)
            continue;
        const SpriteColour& c = kSpritePalette[i];
        put_u32(dic, codes[i].bits);
        put_u8(dic, codes[i].length);
        put_u8(dic, c.r), put_u8(dic, c.g), put_u8(dic, c.b);
        put_big_u16(dic, static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
        put_big_u16(dic, static_cast<uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
        put_big_u16(dic, static_cast<uint16_t>(i));
        put_u16(dic, 0); // spare
    }

    Bytes idx;
    put_big_u16(idx, static_cast<uint16_t>(frames.size()));
    for (const Frame& f : frames) {
        put_u8(idx, static_cast<uint8_t>(f.animation));
        put_u8(idx, static_cast<uint8_t>(f.index));
        idx.insert(idx.end(), f.name.begin(), f.name.end());
        put_big_u32(idx, f.word);
        for (uint8_t b : {uint8_t(kSpriteSide), f.left, f.top, f.right, f.bottom})
            put_u8(idx, b);
    }

    for (const std::filesystem::path& root : {out.cd, out.install}) {
        write_file(root / "util" / "videocheck.bin", kThresholds, sizeof kThresholds);
        write_file(root / "util" / "output.idx", idx);
        write_file(root / "util" / "output.dic", dic);
        write_file(root / "util" / "output.huf", huf);
    }
}

} // namespace datagen
