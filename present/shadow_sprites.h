// Shadows of the players: for every animation frame a 32 x 32 silhouette, run-length coded in two sprite
// stores (skaters and goalies). The renderer asks for the frame it needs; it is decoded into one of 64
// textures of the scene inventory, kept as a cache of the frames used last.
//
// Files (under "gart3\sta\"):
//   player.pal              32 entries of 4 bytes: blue, green, red, unused
//   player.rle, goalie.rle  8-byte header (second u32: the size of the data that follows), then the frames
//   player.idx, goalie.idx  12-byte header (second u32: the number of sets, third: the size of the index
//                           data that follows); index data: a 16-byte record per set {2 unused u32, frame
//                           count, offset of the set's frame table}; frame tables: one u32 per frame, the
//                           frame's offset in the .rle data
// A frame is 32 rows of 32 pixels, each byte one run: bits 0-4 the colour, bits 5-7 the length - 1.
//
// Every size, count and offset is checked against the bytes read: what does not fit is left out, and a run
// never writes past its row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class tTexture;
class gfxiPalette;

constexpr int kShadowSide = 32;
constexpr int kShadowColours = 32;
constexpr int kShadowTextures = 64;
// Sets of this many frames or more are not decoded.
constexpr uint32_t kShadowMaxFrames = 50;

// One sprite store: the frame data and, per set, the offsets of its frames.
struct ShadowFamily {
    struct Set {
        uint32_t frameCount = 0;
        std::vector<uint32_t> offsets; // into data; empty when the set's table does not fit
    };
    std::vector<uint8_t> data;
    std::vector<Set> sets;
    // What Parse found wrong in the index and in the run-length file (null: nothing).
    const char* indexDamage = nullptr;
    const char* rleDamage = nullptr;

    // Parses a store from its two files; what is damaged is left out, never read. Empty files are missing
    // ones: no damage.
    static ShadowFamily Parse(std::span<const uint8_t> index, std::span<const uint8_t> rle);
};

// The shadows' colours from "gart3\sta\player.pal" (four bytes a colour: blue, green, red, unused) as red,
// green and blue; the colours a short file does not reach are black. False when the file is short.
bool ReadShadowPalette(std::span<const uint8_t> bytes, uint8_t rgb[kShadowColours][3]);

// Decodes frame `word` (high byte the set, low byte the frame) of a store into a 32 x 32 destination:
// format 1 or 2 (16-bit) writes the packed colours of the table, format 7 (8-bit palettised) the colour
// indexes; rows are `pitch` bytes apart. False, and nothing written, for a frame the store does not have or
// another format.
bool DecodeShadowFrame(const ShadowFamily& family, uint16_t word, uint8_t* destination, int32_t pitch,
                       uint32_t format, const uint16_t* colours);

// The goalies' shadows are drawn in the shadow slots 0 and 1.
inline bool IsGoalieShadowSlot(int slot) {
    return (slot & 0xFF) < 2;
}

class ShadowCache {
public:
    struct Entry {
        tTexture* texture = nullptr;
        int32_t key = -1;
        int32_t age = 0;
    };

    // The 64 textures of the cache, all free. A second call leaves the cache as it is.
    void Setup(tTexture* const* textures);
    void Cleanup();
    // The texture that holds (or is to hold) the key: the matching entry (its age back to 0, every used
    // entry after it one older), else a free entry, else the oldest.
    Entry* Lookup(int32_t key);

    int Count() const { return count; }
    const Entry& At(int i) const { return entries[i]; }

private:
    bool setUp = false;
    uint16_t count = 0;
    int32_t limit = 0;
    Entry entries[kShadowTextures];
};

// The shadow sprites of the match art: both stores, the palette, the packed colour table and the cache.
class ShadowSprites {
public:
    // Reads the files, fills the palette and the colour table through the render driver, sets the cache up
    // over the textures "SHADOW0" to "SHADOW63". Missing files leave the stores empty.
    void Load(tTexture* const* cacheTextures);
    void Free();
    // The texture for a frame of a shadow slot, decoded now (also when it was cached), or null.
    tTexture* GetTexture(uint16_t word, int slot);

    const ShadowFamily& Family(int slot) const { return IsGoalieShadowSlot(slot) ? goalie : player; }
    ShadowCache& Cache() { return cache; }
    const uint16_t* Colours() const { return colours; }

    // The palette entry as the driver gets it: the Direct3D driver's shadows are lightened towards the ice.
    static void TintForDriver(bool direct3d, uint8_t* r, uint8_t* g, uint8_t* b);

private:
    ShadowFamily player;
    ShadowFamily goalie;
    uint16_t colours[kShadowColours] = {};
    gfxiPalette* palette = nullptr;
    ShadowCache cache;
};

extern ShadowSprites g_ShadowSprites;

// The names of the shadow textures and materials: "SHADOW" and the number.
std::string ShadowName(int n);
