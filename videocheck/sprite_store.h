// The player sprites of the timed test: three files beside videocheck hold them Huffman-coded.
//
//   "output.idx"  which animation frames exist, where their codes start and the box of drawn pixels
//   "output.dic"  the code dictionary: each code's bits and the colour it stands for in every texture format
//   "output.huf"  the codes of every frame, as 32-bit little-endian words read from the top bit down
//
// Frames are decoded by direct table lookup into 32 x 32 textures of the render driver, in the driver's own
// texture format, and kept in a cache of 113 textures that the timed frames hand out in turn.
//
// Every count, code, index and box is checked against the bytes there are: a frame whose box does not fit
// the texture or whose codes start beyond the stream is left out, and a damaged dictionary leaves the store
// without sprites (the test then draws plain quads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/gfxi.h"
#include "videocheck/sprite_animations.h"

constexpr int kSpriteCacheSize = 113;
constexpr int kSpriteSize = 32;    // the textures' side
constexpr int kMaxCodeLength = 16; // a longer code would make a lookup table of more than 64 Ki entries

constexpr const char* kSpriteIndexFile = "output.idx";
constexpr const char* kSpriteCodeFile = "output.dic";
constexpr const char* kSpriteDataFile = "output.huf";

// The backgrounds the decoders fill around a frame's box (and, for the 16-bit formats, what black decodes
// to): an ice colour in RGB565, transparent 0 in RGB555 and palettised textures.
constexpr uint16_t kSpriteBackground565 = 0xCEDD;
constexpr uint16_t kSpriteBackground = 0;

constexpr uint32_t kFrameAbsent = 0xFFFFFFFFu;

struct SpriteFrame {
    char name[32];
    uint32_t wordIndex; // of the frame's first code in the stream; kFrameAbsent while the frame is absent
    uint8_t size;       // the frame is size x size pixels
    uint8_t left;       // first drawn column
    uint8_t top;        // first drawn row
    uint8_t right;      // last drawn column (inclusive)
    uint8_t bottom;     // first row below the drawn ones (exclusive)
};

struct SpriteAnimation {
    uint16_t frameCount = 0;
    std::vector<SpriteFrame> frames;
};

// One dictionary record: the code's bits (in its low bits), their number and the pixel value it stands for
// in the texture format the store was loaded for.
struct HuffmanCode {
    uint32_t code;
    uint8_t length;
    uint16_t value;
};

struct HuffmanEntry {
    uint8_t length;
    uint16_t value;
};

// Sprite key: animation index x 256 + frame index.
inline uint16_t SpriteKey(int animation, int frame) {
    return static_cast<uint16_t>(animation * 256 + frame);
}

class SpriteStore {
public:
    SpriteStore() { BuildSpriteAnimations(); }
    ~SpriteStore() { FreeSpriteAnimations(); }
    SpriteStore(const SpriteStore&) = delete;
    SpriteStore& operator=(const SpriteStore&) = delete;

    // With the driver's device: makes the 113 cache textures, takes their format and reads the three
    // files from the current directory. False when no texture could be made; missing or damaged files
    // leave the store without sprites, and a damaged one is named once on standard error.
    bool LoadSpriteStore(gfxiDevice* device);
    // Decodes distinct frames into the cache until every entry is used (or every frame that can be drawn
    // is in it, when there are fewer).
    void PreloadSpriteCache();
    // The texture of a drawn frame, ready to bind; null when the store has no frame to draw.
    gfxiTexture* NextSpriteTexture();
    // Releases the textures and forgets the frames, the dictionary and the stream.
    void FreeSpriteAnimations();

    // The parts of loading, on bytes already read.
    void BuildSpriteAnimations();
    // False when the index broke off or named an animation that does not exist (what was read before
    // stays).
    bool LoadSpriteIndex(const uint8_t* bytes, size_t size);
    // The longest code length, or 0 when the dictionary is empty or holds a code that cannot be (a length
    // of 0 or above kMaxCodeLength, bits above the length).
    static int LoadHuffmanCodes(const uint8_t* bytes, size_t size, uint32_t format,
                                std::vector<HuffmanCode>* list);
    static void BuildHuffmanLookup(const std::vector<HuffmanCode>& list, std::vector<HuffmanEntry>* table,
                                   int maxlen);
    // Takes the stream and the lookup table; frames whose codes start beyond the stream are then left out.
    // Answers how many frames were left out so (none without codes).
    int SetCodes(std::vector<HuffmanEntry> table, int maxlen, const uint8_t* stream, size_t size);

    const SpriteFrame* FindSpriteFrame(uint16_t key) const;
    uint16_t RandomSpriteKey() const;
    gfxiTexture* SpriteCacheFetch(uint16_t key, bool* hit);

    // Decode one frame into texture pixels whose rows are `pitch` bytes apart.
    void DecodeSprite8(const SpriteFrame& frame, uint8_t* pixels, int pitch) const;
    void DecodeSprite16Keyed(const SpriteFrame& frame, uint16_t* pixels, int pitch) const;
    void DecodeSprite16(const SpriteFrame& frame, uint16_t* pixels, int pitch) const;

    static void InitSpriteFrame(SpriteFrame* frame);

    // The frames RandomSpriteKey can name that exist (worked out when the codes are set).
    const std::vector<uint16_t>& DrawableKeys() const { return drawable; }
    int CacheUsed() const { return cacheUsed; }
    uint32_t Hits() const { return hits; }
    uint32_t Misses() const { return misses; }
    const SpriteAnimation& Skater(int index) const { return skaters[index]; }
    const SpriteAnimation& Goalie(int index) const { return goalies[index]; }
    const SpriteAnimation& Referee(int index) const { return referees[index]; }

    // Tests make the cache textures themselves.
    void SetCacheTextures(gfxiTexture* const* textures, uint32_t format);

private:
    struct CacheEntry {
        gfxiTexture* texture = nullptr;
        int32_t key = -1;
        uint16_t age = 0;
    };

    template <typename Fn> void ForEachTable(Fn fn);
    gfxiTexture* NewSpriteTexture(gfxiDevice* device);
    uint16_t DrawExistingKey() const;
    void Decode(const SpriteFrame& frame, gfxiTexture* texture) const;
    template <typename Pixel>
    void DecodeFrame(const SpriteFrame& frame, Pixel* pixels, int pitch, Pixel background) const;
    void FindDrawableKeys();

    SpriteAnimation skaters[kSkaterAnimations];
    SpriteAnimation goalies[kGoalieAnimations];
    SpriteAnimation referees[kRefereeAnimations];

    std::vector<HuffmanEntry> lookup;
    int maxlen = 0;
    std::vector<uint32_t> stream; // the words, with one spare word of zeros after them
    uint32_t format = 0;          // GFXI_TEXFORMAT_* of the cache textures
    std::vector<uint16_t> drawable;

    CacheEntry cache[kSpriteCacheSize];
    int cacheUsed = 0;
    int rotation = 0;
    uint32_t hits = 0;
    uint32_t misses = 0;
};
