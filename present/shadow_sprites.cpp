/*
 * Reads the run-length coded shadow frames of players and goalies and decodes them into a small
 * set of reused textures. Load reads the palette, packs its colours for the driver and parses both
 * stores; GetTexture then finds a cache entry for a frame word and decodes the frame into that
 * entry's texture. Parsing cuts damaged files down to what is there and keeps the first reason for
 * the report, while decoding checks its set, frame and offset again. Free must come between two
 * Loads if the cache is to take new textures.
 */
#include "present/shadow_sprites.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/config_flags.h"
#include "base/damaged_file.h"
#include "engine/fatal_check.h"
#include "engine/render_port.h"
#include "engine/texture.h"
#include "present/scene_files.h"

ShadowSprites g_ShadowSprites;

namespace {

constexpr uint32_t kRleHeader = 8;
constexpr uint32_t kIndexHeader = 12;
constexpr uint32_t kSetRecord = 16;
constexpr uint32_t kPaletteEntry = 4;

// Reads low byte first. Past the end it gives 0, which the callers take as an empty count or
// offset.
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size())
        return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

constexpr const char* kPalette = "gart3\\sta\\player.pal";
constexpr const char* kPlayerRle = "gart3\\sta\\player.rle";
constexpr const char* kGoalieRle = "gart3\\sta\\goalie.rle";
constexpr const char* kPlayerIndex = "gart3\\sta\\player.idx";
constexpr const char* kGoalieIndex = "gart3\\sta\\goalie.idx";

} // namespace

// Turns blue, green, red into red, green, blue and fills missing colours with black. The last
// entry's fourth byte is not needed: with 32 colours, 127 bytes are enough, since entry 31 starts
// at 124 and its red is at 126.
bool ReadShadowPalette(std::span<const uint8_t> bytes, uint8_t rgb[kShadowColours][3]) {
    for (int i = 0; i < kShadowColours; ++i) {
        // Blue, green and red, and a byte unused.
        const size_t at = static_cast<size_t>(i) * kPaletteEntry;
        const bool inside = at + 2 < bytes.size();
        rgb[i][0] = inside ? bytes[at + 2] : 0;
        rgb[i][1] = inside ? bytes[at + 1] : 0;
        rgb[i][2] = inside ? bytes[at] : 0;
    }
    return bytes.size() >= kShadowColours * kPaletteEntry - 1;
}

std::string ShadowName(int n) {
    return "SHADOW" + std::to_string(n);
}

// ---------------------------------------------------------------------------------------------------------
// The stores

ShadowFamily ShadowFamily::Parse(std::span<const uint8_t> index, std::span<const uint8_t> rle) {
    // Sets and frames keep their numbers even when damaged: a bad set stays in place with no
    // frames, so the words that name later sets still reach them. Empty input means a file that
    // was not read, and gives an empty store without a damage note.
    ShadowFamily f;
    // Keeps the first reason for a file and ignores later ones.
    const auto damaged = [](const char** which, const char* how) {
        if (!*which)
            *which = how;
    };
    if (rle.size() >= kRleHeader) {
        const uint32_t declared = U32At(rle, 4);
        const size_t there = rle.size() - kRleHeader;
        if (declared > there)
            damaged(&f.rleDamage, "shorter than its header says; the shadows past its end are not drawn");
        // Keeps the smaller of the declared and the present size: 1000 declared with 600 there
        // keeps 600. The header is dropped, so frame offsets count from the first byte after it.
        f.data.assign(rle.begin() + kRleHeader, rle.begin() + kRleHeader + std::min<size_t>(declared, there));
    } else if (!rle.empty()) {
        damaged(&f.rleDamage, "shorter than its header; its shadows are not drawn");
    }
    if (index.size() < kIndexHeader) {
        if (!index.empty())
            damaged(&f.indexDamage, "shorter than its header; its shadows are not drawn");
        return f;
    }
    const uint32_t setCount = U32At(index, 4);
    // Offsets in the index also count from the end of its header, so the size is limited to the
    // bytes after it. The set count is limited to whole records: 40 bytes hold two of 16.
    const size_t indexSize = std::min<size_t>(U32At(index, 8), index.size() - kIndexHeader);
    const size_t sets = std::min<size_t>(setCount, indexSize / kSetRecord);
    if (U32At(index, 8) > index.size() - kIndexHeader || sets < setCount)
        damaged(&f.indexDamage, "shorter than its header says; the shadows past its end are not drawn");
    f.sets.resize(sets);
    for (size_t s = 0; s < sets; ++s) {
        const size_t record = kIndexHeader + s * kSetRecord;
        Set& set = f.sets[s];
        set.frameCount = U32At(index, record + 8);
        const uint64_t table = U32At(index, record + 12);
        // A count this large makes the set empty without marking the file as damaged.
        if (set.frameCount >= kShadowMaxFrames) {
            set.frameCount = 0;
            continue;
        }
        // The sum is made in 64 bits; in 32 bits an offset near the top would wrap to a small
        // number and pass the test.
        if (table + uint64_t(set.frameCount) * 4 > indexSize) {
            damaged(&f.indexDamage, "a set's frames lie past its end; their shadows are not drawn");
            set.frameCount = 0;
            continue;
        }
        set.offsets.resize(set.frameCount);
        for (uint32_t i = 0; i < set.frameCount; ++i) {
            set.offsets[i] = U32At(index, kIndexHeader + static_cast<size_t>(table) + 4 * i);
            // The offset is kept even when it lies past the data, and DecodeShadowFrame refuses it
            // later. With no data file at all nothing is noted, since every offset would fail.
            if (set.offsets[i] >= f.data.size() && !rle.empty())
                damaged(&f.rleDamage, "a frame lies past its end; its shadow is not drawn");
        }
    }
    return f;
}

namespace {

// Decodes a frame's rows from `at`. A run stores eight pixels into a row buffer with room past its end and
// the next run starts where this one ends, so a run costs the same few stores whatever its length; each row's
// 32 pixels are then copied out, and nothing is written past them.
template <typename Pixel>
void DecodeRows(const std::vector<uint8_t>& data, size_t at, uint8_t* destination, int32_t pitch,
                const Pixel (&values)[kShadowColours]) {
    // Multiplying by this repeats a pixel through all eight bytes: an 8-bit 5 becomes
    // 0x0505050505050505.
    constexpr uint64_t kLanes = sizeof(Pixel) == 1 ? 0x0101010101010101u : 0x0001000100010001u;
    constexpr int kLaneBytes = 8;
    // A run may start at the row's last pixel and still store eight, so the buffer needs the extra
    // room.
    Pixel line[kShadowSide + 8];
    for (int y = 0; y < kShadowSide; ++y) {
        int x = 0;
        while (x < kShadowSide) {
            // Data that ends early leaves the rest of the frame transparent.
            const uint8_t run = at < data.size() ? data[at++] : 0;
            // The low five bits are the colour and the top three the length less one: 0x65 is four
            // pixels of colour 5. The 0 used past the end of the data is a run of one pixel of
            // colour 0, so the loop still moves on.
            const uint64_t lanes = uint64_t(values[run & 31]) * kLanes;
            // Eight pixels take one store of eight bytes, or two when pixels are 16 bits wide.
            for (size_t b = 0; b < 8 * sizeof(Pixel); b += kLaneBytes)
                std::memcpy(reinterpret_cast<uint8_t*>(line + x) + b, &lanes, kLaneBytes);
            // A run does not carry into the next row: what goes past the row's end is dropped, and
            // the next row starts with a new run byte.
            x += (run >> 5) + 1;
        }
        std::memcpy(destination + static_cast<size_t>(y) * static_cast<size_t>(pitch), line,
                    sizeof(Pixel) * kShadowSide);
    }
}

} // namespace

// The word's high byte is the set and its low byte the frame: 0x0203 is frame 3 of set 2. Each
// refusal comes before the first write, so on false the destination is unchanged.
bool DecodeShadowFrame(const ShadowFamily& family, uint16_t word, uint8_t* destination, int32_t pitch,
                       uint32_t format, const uint16_t* colours) {
    const uint32_t set = word >> 8;
    const uint32_t frame = word & 0xFF;
    if (set >= family.sets.size())
        return false;
    const ShadowFamily::Set& s = family.sets[set];
    if (frame >= s.frameCount || s.frameCount >= kShadowMaxFrames || frame >= s.offsets.size())
        return false;
    // Formats 1 and 2 take 16-bit pixels from colours; format 7 takes one byte per pixel holding
    // the colour number.
    const bool wide = format == 1 || format == 2;
    if (!wide && format != 7)
        return false;
    // Pitch is in bytes, so a 32-pixel row needs 64 for 16-bit pixels. A negative pitch is refused
    // too.
    if (!destination || pitch < kShadowSide * (wide ? 2 : 1))
        return false;
    // Only the frame's start is checked here; DecodeRows copes with data that ends partway
    // through.
    const size_t at = s.offsets[frame];
    if (at >= family.data.size())
        return false;
    if (wide) {
        // The texture holds each pixel low byte first.
        uint16_t values[kShadowColours];
        for (int i = 0; i < kShadowColours; ++i)
            values[i] = std::endian::native == std::endian::little
                            ? colours[i]
                            : static_cast<uint16_t>(colours[i] >> 8 | colours[i] << 8);
        DecodeRows(family.data, at, destination, pitch, values);
    } else {
        uint8_t values[kShadowColours];
        for (int i = 0; i < kShadowColours; ++i)
            values[i] = static_cast<uint8_t>(i);
        DecodeRows(family.data, at, destination, pitch, values);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The cache

void ShadowCache::Setup(tTexture* const* textures) {
    // A second Setup without a Cleanup keeps the old entries and ignores the textures passed in.
    if (setUp) {
        DebugPrint("cacheSetupAlready\n");
        return;
    }
    DebugPrint("SetupCache\n");
    // Key -1 matches no frame word, as those are 16 bits and never negative.
    for (int i = 0; i < kShadowTextures; ++i)
        entries[i] = Entry{textures ? textures[i] : nullptr, -1, 0};
    count = 0;
    limit = kShadowTextures;
    setUp = true;
    DebugPrint("Done SetupCache\n");
}

void ShadowCache::Cleanup() {
    if (!setUp) {
        DebugPrint("no Cache to CLEAN\n");
        return;
    }
    DebugPrint("Cleanup\n");
    // Drops the texture pointers without releasing them; the cache does not own the textures.
    for (Entry& e : entries)
        e = Entry{};
    count = 0;
    limit = 0;
    setUp = false;
    DebugPrint("Done Cleanup\n");
}

// Finds the key's entry or gives it one: an unused entry while there are any, then the one unused
// longest. Age counts the lookups since an entry was last asked for. With room for three, asking
// for 1, 2, 3, 1 leaves ages 0, 2, 1, and asking for 4 then replaces key 2. The caller is not told
// whether the key was already there.
ShadowCache::Entry* ShadowCache::Lookup(int32_t key) {
    if (!setUp)
        return nullptr;
    int oldest = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i].key == key) {
            entries[i].age = 0;
            // The entries after the hit must age too, as the ones before it already have in this
            // loop; otherwise ages would depend on position.
            for (int k = i + 1; k < count; ++k)
                ++entries[k].age;
            return &entries[i];
        }
        ++entries[i].age;
        if (entries[i].age > entries[oldest].age)
            oldest = i;
    }
    Entry* e = count < limit ? &entries[count++] : &entries[oldest];
    e->key = key;
    e->age = 0;
    return e;
}

// ---------------------------------------------------------------------------------------------------------
// The sprites of the match art

void ShadowSprites::TintForDriver(bool direct3d, uint8_t* r, uint8_t* g, uint8_t* b) {
    // Black is left alone so that it does not turn into a light tint. Other colours move halfway
    // towards 200, 216, 232: 100, 100, 100 becomes 150, 158, 166.
    if (!direct3d || (*r == 0 && *g == 0 && *b == 0))
        return;
    *r = static_cast<uint8_t>((*r + 200) / 2);
    *g = static_cast<uint8_t>((*g + 216) / 2);
    *b = static_cast<uint8_t>((*b + 232) / 2);
}

void ShadowSprites::Load(tTexture* const* cacheTextures) {
    gfxiDevice* device = tPort::device;
    // A texture made just to learn how the driver packs colours, released once the palette is
    // done. Without a device there is no probe and no palette, yet the stores are still read.
    gfxiTexture* probe = device ? device->NewTexture() : nullptr;
    if (probe)
        probe->Create(kShadowSide, kShadowSide, 8);
    if (palette)
        palette->Release();
    palette = device ? device->NewPalette() : nullptr;
    if (palette)
        palette->SetSize(kShadowColours);

    SceneBytes palFile;
    const bool there = LoadSceneFile(kPalette, &palFile);
    uint8_t rgb[kShadowColours][3] = {};
    // A palette that could not be read leaves all colours black without a report; one that was
    // read but is short is reported.
    if (!ReadShadowPalette(palFile.span(), rgb) && there)
        ReportDamagedFile(kPalette, "shorter than its 32 colours; the shadows past its end are black");
    const bool direct3d = (ConfigFlags & ConfigBit::DisplayNibble) == ConfigBit::FullScreenHardware;
    for (int i = 0; i < kShadowColours; ++i) {
        uint8_t r = rgb[i][0];
        uint8_t g = rgb[i][1];
        uint8_t b = rgb[i][2];
        TintForDriver(direct3d, &r, &g, &b);
        if (palette)
            palette->SetEntry(i, r, g, b);
        // Colours are packed once here, so decoding a 16-bit frame needs no conversion per pixel.
        colours[i] = probe ? static_cast<uint16_t>(probe->PackColour(r, g, b, 255)) : 0;
    }

    // A file that cannot be read leaves its bytes empty: the store goes without it. One that is there but
    // damaged is named.
    const auto parse = [](const char* indexName, const char* rleName) {
        SceneBytes index, rle;
        LoadSceneFile(indexName, &index);
        LoadSceneFile(rleName, &rle);
        ShadowFamily family = ShadowFamily::Parse(index.span(), rle.span());
        if (family.indexDamage)
            ReportDamagedFile(indexName, family.indexDamage);
        if (family.rleDamage)
            ReportDamagedFile(rleName, family.rleDamage);
        return family;
    };
    player = parse(kPlayerIndex, kPlayerRle);
    goalie = parse(kGoalieIndex, kGoalieRle);

    if (probe)
        probe->Release();
    cache.Setup(cacheTextures);
}

// The palette pointer is cleared after the release, so a second call does not release it again.
void ShadowSprites::Free() {
    cache.Cleanup();
    player = ShadowFamily{};
    goalie = ShadowFamily{};
    if (palette)
        palette->Release();
    palette = nullptr;
}

tTexture* ShadowSprites::GetTexture(uint16_t word, int slot) {
    // The cache key is the word alone, without the slot. The frame is therefore decoded on every
    // call, hit or miss, from the slot's own family. The returned texture keeps its frame until a
    // later call reuses the entry.
    ShadowCache::Entry* entry = cache.Lookup(word);
    if (!entry || !entry->texture)
        return nullptr;
    gfxiTexture* driverTexture = entry->texture->GetDriverTexture();
    if (!driverTexture)
        return nullptr;
    auto* texels = static_cast<uint8_t*>(driverTexture->Lock());
    gfxiTextureDesc* desc = nullptr;
    driverTexture->GetDesc(&desc);
    const int32_t pitch = driverTexture->GetPitch();
    // The texture must hold a whole frame.
    if (texels && desc && desc->width >= uint32_t(kShadowSide) && desc->height >= uint32_t(kShadowSide))
        DecodeShadowFrame(Family(slot), word, texels, pitch, desc->format, colours);
    // Unlock runs even when nothing was decoded, and Load follows it so that it works on finished
    // texels.
    driverTexture->Unlock();
    driverTexture->Load();
    return entry->texture;
}
