/*
 * Turns compressed sprite files into textures and hands those out at random through a cache.
 * LoadSpriteStore sets the order: empty frame tables first, then the index that fills them, then
 * the code dictionary, and last SetCodes, which drops frames that cannot be decoded and lists the
 * keys left to draw. PreloadSpriteCache and NextSpriteTexture then pick random keys, fetch a cache
 * slot and decode on a miss. The texture format is settled before the dictionary is read, because
 * code values are stored as finished pixels.
 */
#include "videocheck/sprite_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/damaged_file.h"
#include "shim/crt.h"
#include "shim/windows.h"

namespace {

// Files beyond this are not sprite stores; they are not read at all.
constexpr size_t kMaxFileSize = 64u << 20;
// Bytes 0-3 hold the code, low byte first, 4 its length, 5-7 a colour whose zero sum marks black,
// 8-9 and 10-11 the two 16-bit colours, high byte first, and 13 the palette index.
constexpr size_t kDictionaryRecordSize = 16;
constexpr size_t kIndexLineLimit = 32; // a line is read with this limit: at most 31 characters
// The random draw picks animations 1-64 and a frame index ANDed with the animation's count.
constexpr int kDrawnAnimations = 64;
constexpr int kFirstDrawnAnimation = 1;
// Draws of RandomSpriteKey before a key is taken from the list of drawable frames instead, so that a store
// with few frames still ends its draws.
constexpr int kMaxRandomDraws = 4096;
constexpr int kMaxPreloadDraws = 100000;

std::optional<std::vector<uint8_t>> ReadWholeFile(const char* name) {
    FILE* file = shim_fopen(name, "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t block[16384];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.size() + n > kMaxFileSize) {
            std::fclose(file);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    std::fclose(file);
    return bytes;
}

uint16_t BigU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t BigU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t LittleU32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The codes of one frame, read from the top bit of each word down; past the end of the stream it reads
// zeros.
class BitReader {
public:
    BitReader(const std::vector<uint32_t>& words, uint32_t first) : words(words), next(first) { Refill(); }
    // maxlen must lie from 1 to 32: a shift by 64 is undefined, and a wider result would lose its
    // upper bits. DecodeFrame leaves early when it is 0.
    uint32_t Window(int maxlen) const { return static_cast<uint32_t>(buffer >> (64 - maxlen)); }
    void Skip(int n) {
        buffer <<= n;
        held -= n;
        if (held <= 32)
            Refill();
    }

private:
    // Keeps more than 32 bits ready, so a window of up to 32 never runs dry. Each word goes right
    // under the bits still held: with 20 held it is shifted by 12, and 52 are held.
    void Refill() {
        while (held <= 32) {
            const uint32_t word = next < words.size() ? words[next] : 0;
            ++next;
            buffer |= uint64_t(word) << (32 - held);
            held += 32;
        }
    }
    const std::vector<uint32_t>& words;
    size_t next;
    uint64_t buffer = 0; // unread bits at the top
    int held = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Tables and files

void SpriteStore::InitSpriteFrame(SpriteFrame* frame) {
    std::memset(frame, 0, sizeof *frame);
    frame->wordIndex = kFrameAbsent;
}

template <typename Fn> void SpriteStore::ForEachTable(Fn fn) {
    fn(skaters, kSkaterAnimationInfo, kSkaterAnimations);
    fn(goalies, kGoalieAnimationInfo, kGoalieAnimations);
    fn(referees, kRefereeAnimationInfo, kRefereeAnimations);
}

// Must run before the index is read: LoadSpriteIndex checks frame numbers against these counts and
// writes into these lists.
void SpriteStore::BuildSpriteAnimations() {
    ForEachTable([](SpriteAnimation* table, const SpriteAnimationInfo* info, int count) {
        for (int i = 0; i < count; ++i) {
            table[i].frameCount = info[i].frameCount;
            table[i].frames.assign(info[i].frameCount, SpriteFrame{});
            for (SpriteFrame& f : table[i].frames)
                InitSpriteFrame(&f);
        }
    });
}

// The data is a two-byte count, then per entry an animation byte, a frame byte, a text line and,
// for a frame within the count, nine more bytes. On false the entries already read stay in the
// tables. A repeated frame takes the later entry.
bool SpriteStore::LoadSpriteIndex(const uint8_t* bytes, size_t size) {
    size_t at = 0;
    if (size < 2)
        return false;
    const uint16_t entries = BigU16(bytes);
    at = 2;
    for (uint16_t e = 0; e < entries; ++e) {
        if (size - at < 2)
            return false;
        const uint8_t animation = bytes[at];
        const uint8_t frameIndex = bytes[at + 1];
        at += 2;
        // The line as a read with a 32-byte limit gives it: up to 31 characters, its end included when it
        // fits.
        char line[kIndexLineLimit] = {};
        size_t length = 0;
        while (length < kIndexLineLimit - 1 && at < size) {
            const char c = static_cast<char>(bytes[at++]);
            line[length++] = c;
            if (c == '\n')
                break;
        }
        if (length == 0)
            return false;
        SpriteAnimation* table = skaters;
        int tableSize = kSkaterAnimations;
        if (std::strncmp(line, "REFF", 4) == 0) {
            table = referees;
            tableSize = kRefereeAnimations;
        } else if (std::strncmp(line, "GOAL", 4) == 0) {
            table = goalies;
            tableSize = kGoalieAnimations;
        }
        if (animation >= tableSize)
            return false; // no such animation: the rest cannot be trusted
        SpriteAnimation& a = table[animation];
        if (frameIndex >= a.frameCount)
            continue; // nothing more belongs to this entry
        if (size - at < 9)
            return false;
        SpriteFrame& f = a.frames[frameIndex];
        std::memcpy(f.name, line, sizeof f.name);
        f.wordIndex = BigU32(bytes + at);
        f.size = bytes[at + 4];
        f.left = bytes[at + 5];
        f.top = bytes[at + 6];
        // right is the last column drawn, bottom the row after the last one. A size of n therefore
        // allows right up to n - 1 and bottom up to n, which the test below holds them to.
        f.right = bytes[at + 7];
        f.bottom = bytes[at + 8];
        at += 9;
        // A box that does not fit a sprite texture would be drawn outside it: such a frame stays absent.
        if (f.size == 0 || f.size > kSpriteSize || f.left > f.right || f.right >= f.size ||
            f.top > f.bottom || f.bottom > f.size)
            f.wordIndex = kFrameAbsent;
    }
    return true;
}

// Returns the longest code length, which becomes the width of the lookup, or 0 when there is
// nothing usable. One bad record empties the whole list.
int SpriteStore::LoadHuffmanCodes(const uint8_t* bytes, size_t size, uint32_t format,
                                  std::vector<HuffmanCode>* list) {
    list->clear();
    int longest = 0;
    // Records start after two leading bytes, and a cut last record is ignored: 34 bytes give
    // records at 2 and 18. The size is tested first, as the subtraction would wrap for a smaller
    // file.
    for (size_t at = 2; size >= kDictionaryRecordSize && at <= size - kDictionaryRecordSize;
         at += kDictionaryRecordSize) {
        const uint8_t* r = bytes + at;
        HuffmanCode code{LittleU32(r), r[4], 0};
        // A code must fit in its length: 5 with length 2 leaves 1 after the shift and is refused.
        // The length is tested before the shift uses it.
        if (code.length == 0 || code.length > kMaxCodeLength || (code.code >> code.length) != 0) {
            list->clear();
            return 0;
        }
        const int colourSum = r[5] + r[6] + r[7];
        const uint16_t rgb565 = BigU16(r + 8);
        const uint16_t rgb555 = BigU16(r + 10);
        const uint16_t paletteIndex = r[13];
        switch (format) {
        case GFXI_TEXFORMAT_RGB565:
            code.value = colourSum == 0 ? kSpriteBackground565 : rgb565;
            break;
        case GFXI_TEXFORMAT_RGB555: {
            // The sum of the three 5-bit parts decides: 10 + 10 + 10 becomes background, 11 + 11 +
            // 11 keeps its colour.
            const int fields = (rgb555 >> 10 & 31) + (rgb555 >> 5 & 31) + (rgb555 & 31);
            // Dark colours fall to the background, as black does in the other 16-bit format.
            code.value = fields >= 32 ? static_cast<uint16_t>(rgb555 & 0x7FFF) : kSpriteBackground;
            break;
        }
        default:
            code.value = paletteIndex;
            break;
        }
        list->push_back(code);
        if (code.length > longest)
            longest = code.length;
    }
    return longest;
}

// Makes a table that the next maxlen bits index directly. A code of length n fills 2^(maxlen - n)
// entries: with maxlen 4, the binary code 10 fills 8 to 11, the windows that start with it.
void SpriteStore::BuildHuffmanLookup(const std::vector<HuffmanCode>& list, std::vector<HuffmanEntry>* table,
                                     int maxlen) {
    const size_t entries = size_t(1) << maxlen;
    // Entries that no code reaches keep length 0 and value 0. The decoder then writes 0 and skips
    // no bits, so it meets the same window for the rest of the frame.
    table->assign(entries, HuffmanEntry{0, 0});
    // Where codes overlap (a dictionary that is no prefix code) the later one holds the entry. The codes are
    // laid in from the last, each only into the entries no later code took, so that every entry is written
    // once: a dictionary of millions of short codes would otherwise write each of its codes' ranges whole,
    // billions of entries. unfilled[i] leads to the first entry at or after i that is still free.
    std::vector<uint32_t> unfilled(entries + 1);
    for (size_t i = 0; i <= entries; ++i)
        unfilled[i] = static_cast<uint32_t>(i);
    auto firstFree = [&unfilled](size_t i) {
        size_t root = i;
        while (unfilled[root] != root)
            root = unfilled[root];
        while (unfilled[i] != root) {
            const size_t next = unfilled[i];
            unfilled[i] = static_cast<uint32_t>(root);
            i = next;
        }
        return root;
    };
    for (auto c = list.rbegin(); c != list.rend(); ++c) {
        if (c->length > maxlen)
            continue;
        const int spare = maxlen - c->length;
        const size_t first = size_t(c->code) << spare;
        const size_t end = std::min(entries, first + (size_t(1) << spare));
        for (size_t i = firstFree(std::min(first, entries)); i < end; i = firstFree(i + 1)) {
            (*table)[i] = HuffmanEntry{c->length, c->value};
            // A filled entry leads on to its neighbour, so later searches pass over it. The spare
            // slot at the end is never filled, which is where a search with nothing left stops.
            unfilled[i] = static_cast<uint32_t>(i + 1);
        }
    }
}

// Takes the lookup and the data, settles which frames can be drawn and returns how many start past
// the end of the data. The index must be loaded before, since it supplies the start words.
int SpriteStore::SetCodes(std::vector<HuffmanEntry> table, int longest, const uint8_t* bytes, size_t size) {
    lookup = std::move(table);
    maxlen = longest;
    const size_t words = size / 4;
    stream.assign(words + 1, 0); // the file in whole words, and a spare word
    for (size_t i = 0; i < words; ++i)
        stream[i] = LittleU32(bytes + 4 * i);
    int pastStream = 0;
    ForEachTable([&](SpriteAnimation* table, const SpriteAnimationInfo*, int count) {
        for (int a = 0; a < count; ++a)
            for (SpriteFrame& f : table[a].frames) {
                if (f.wordIndex == kFrameAbsent)
                    continue;
                // Counted only when there are codes: without them each frame is dropped anyway,
                // which says nothing about the data.
                if (maxlen > 0 && f.wordIndex >= words)
                    ++pastStream;
                if (maxlen == 0 || f.wordIndex >= words)
                    f.wordIndex = kFrameAbsent;
            }
    });
    FindDrawableKeys();
    return pastStream;
}

// Lists once each the keys that RandomSpriteKey can give and that have a frame, by trying all 256
// values of its random byte. A count of 10 (binary 1010) can give 0, 2, 8 and 10; 10 is past the
// end, so at most 0, 2 and 8 are listed.
void SpriteStore::FindDrawableKeys() {
    drawable.clear();
    for (int a = kFirstDrawnAnimation; a < kFirstDrawnAnimation + kDrawnAnimations; ++a) {
        bool seen[256] = {};
        for (int r = 0; r < 256; ++r) {
            const int frame = r & skaters[a].frameCount;
            if (seen[frame])
                continue;
            seen[frame] = true;
            if (FindSpriteFrame(SpriteKey(a, frame)))
                drawable.push_back(SpriteKey(a, frame));
        }
    }
}

gfxiTexture* SpriteStore::NewSpriteTexture(gfxiDevice* device) {
    gfxiTexture* texture = device->NewTexture();
    if (texture && !texture->Create(kSpriteSize, kSpriteSize, 16)) {
        texture->Release();
        texture = nullptr;
    }
    return texture;
}

// Fails only when a cache texture cannot be made. Missing or damaged files still give true, and
// NextSpriteTexture returns null when they leave nothing to draw. The cache slots are overwritten
// without a release, so a loaded store needs FreeSpriteAnimations first.
bool SpriteStore::LoadSpriteStore(gfxiDevice* device) {
    BuildSpriteAnimations();
    for (CacheEntry& e : cache) {
        e = CacheEntry{};
        e.texture = device ? NewSpriteTexture(device) : nullptr;
        if (!e.texture) {
            FreeSpriteAnimations();
            return false;
        }
    }
    // The slots are created alike, so the first stands for all. LoadHuffmanCodes converts its
    // colours to this format.
    gfxiTextureDesc* desc = nullptr;
    cache[0].texture->GetDesc(&desc);
    format = desc ? desc->format : GFXI_TEXFORMAT_NONE;

    if (std::optional<std::vector<uint8_t>> index = ReadWholeFile(kSpriteIndexFile)) {
        if (!LoadSpriteIndex(index->data(), index->size()))
            ReportDamagedFile(kSpriteIndexFile,
                              "an entry is cut short or names no animation; the frames from "
                              "there on are left out");
    }
    std::optional<std::vector<uint8_t>> dictionary = ReadWholeFile(kSpriteCodeFile);
    std::optional<std::vector<uint8_t>> data = ReadWholeFile(kSpriteDataFile);
    std::vector<HuffmanCode> codes;
    int longest = 0;
    if (dictionary)
        longest = LoadHuffmanCodes(dictionary->data(), dictionary->size(), format, &codes);
    std::vector<HuffmanEntry> table;
    if (longest > 0) {
        BuildHuffmanLookup(codes, &table, longest);
        char line[96];
        std::snprintf(line, sizeof line, "Number elements: %d tRawColour: %d: Table: %d\n",
                      static_cast<int>(table.size()), 4, static_cast<int>(table.size() * 4));
        OutputDebugStringA(line);
    } else if (dictionary) {
        ReportDamagedFile(kSpriteCodeFile, "it holds no usable code; the test draws plain quads");
    } else {
        OutputDebugStringA("videocheck: no usable sprite dictionary; the test draws plain quads\n");
    }
    const int cut =
        SetCodes(std::move(table), longest, data ? data->data() : nullptr, data ? data->size() : 0);
    // A data file that was not read leaves zero words, which counts each indexed frame as cut;
    // only one that was read is reported as damaged.
    if (data && cut > 0) {
        const std::string how =
            "it ends before the start of " + std::to_string(cut) + " frames; they are left out";
        ReportDamagedFile(kSpriteDataFile, how.c_str());
    }
    return true;
}

// Takes kSpriteCacheSize textures, which FreeSpriteAnimations later releases, though no reference
// is added here. The format must be the one the codes were loaded for, since their values are
// already pixels.
void SpriteStore::SetCacheTextures(gfxiTexture* const* textures, uint32_t textureFormat) {
    for (int i = 0; i < kSpriteCacheSize; ++i)
        cache[i] = CacheEntry{textures[i], -1, 0};
    format = textureFormat;
}

// Also clears up after a load that failed part-way, when some slots hold null. The hit and miss
// counts are kept.
void SpriteStore::FreeSpriteAnimations() {
    for (CacheEntry& e : cache) {
        if (e.texture)
            e.texture->Release();
        e = CacheEntry{};
    }
    cacheUsed = 0;
    rotation = 0;
    ForEachTable([](SpriteAnimation* table, const SpriteAnimationInfo*, int count) {
        for (int a = 0; a < count; ++a)
            table[a] = SpriteAnimation{};
    });
    lookup.clear();
    maxlen = 0;
    stream.clear();
    drawable.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

const SpriteFrame* SpriteStore::FindSpriteFrame(uint16_t key) const {
    // The high byte is the animation and the low byte the frame: 517 is animation 2, frame 5. Only
    // skaters can be found this way.
    const int animation = key / 256;
    const int frame = key % 256;
    if (animation >= kSkaterAnimations)
        return nullptr;
    const SpriteAnimation& a = skaters[animation];
    if (a.frameCount == 0 || frame >= a.frameCount || a.frames[frame].wordIndex == kFrameAbsent)
        return nullptr;
    return &a.frames[frame];
}

uint16_t SpriteStore::RandomSpriteKey() const {
    const int a = crt_rand() % kDrawnAnimations;
    const int animation = a + kFirstDrawnAnimation;
    // An AND, not a modulo: some draws name frames past the end, and the caller draws again.
    const int frame = (crt_rand() & 255) & skaters[animation].frameCount;
    return SpriteKey(animation, frame);
}

// drawable must not be empty, or the remainder at the end divides by zero; both callers check it.
uint16_t SpriteStore::DrawExistingKey() const {
    for (int i = 0; i < kMaxRandomDraws; ++i) {
        const uint16_t key = RandomSpriteKey();
        if (FindSpriteFrame(key))
            return key;
    }
    return drawable[static_cast<size_t>(crt_rand()) % drawable.size()];
}

// Works in two phases. Until the cache is full, a key is looked up, and a new one takes the next
// slot with hit false, so that the caller decodes it. Once full, slots come round in turn and
// count as hits, so the texture may show another sprite than the key.
gfxiTexture* SpriteStore::SpriteCacheFetch(uint16_t key, bool* hit) {
    if (cacheUsed == kSpriteCacheSize) {
        // Full: the textures are handed out in turn, whatever the key.
        ++hits;
        *hit = true;
        CacheEntry& e = cache[rotation];
        e.age = 0;
        rotation = (rotation + 1) % kSpriteCacheSize;
        return e.texture;
    }
    for (int i = 0; i < cacheUsed; ++i) {
        CacheEntry& e = cache[i];
        if (e.key == key) {
            ++hits;
            *hit = true;
            e.age = 0;
            return e.texture;
        }
        ++e.age;
    }
    ++misses;
    *hit = false;
    CacheEntry& e = cache[cacheUsed++];
    e.key = key;
    e.age = 0;
    return e.texture;
}

// Fills a square of frame.size: decoded pixels inside the box, background around it. pitch is in
// bytes, so rows advance through a byte pointer. The codes run on from row to row without
// realignment, so pixels must be read strictly in order.
template <typename Pixel>
void SpriteStore::DecodeFrame(const SpriteFrame& frame, Pixel* pixels, int pitch, Pixel background) const {
    if (maxlen == 0 || lookup.empty())
        return;
    BitReader reader(stream, frame.wordIndex);
    auto* row = reinterpret_cast<uint8_t*>(pixels);
    for (int y = 0; y < frame.size; ++y, row += pitch) {
        Pixel* p = reinterpret_cast<Pixel*>(row);
        if (y < frame.top || y >= frame.bottom) {
            for (int x = 0; x < frame.size; ++x)
                p[x] = background;
            continue;
        }
        for (int x = 0; x < frame.left; ++x)
            p[x] = background;
        for (int x = frame.left; x <= frame.right; ++x) {
            // The window is below 2^maxlen, the size of the table, so the index stays in range.
            // Only the code's own length is skipped: window 1011 for the code 10 leaves 11 to
            // start the next pixel.
            const HuffmanEntry& e = lookup[reader.Window(maxlen)];
            p[x] = static_cast<Pixel>(e.value);
            reader.Skip(e.length);
        }
        for (int x = frame.right + 1; x < frame.size; ++x)
            p[x] = background;
    }
}

void SpriteStore::DecodeSprite8(const SpriteFrame& frame, uint8_t* pixels, int pitch) const {
    DecodeFrame<uint8_t>(frame, pixels, pitch, kSpriteBackground);
}

// The surround gets the same value that LoadHuffmanCodes gives black in this format, so the two
// match.
void SpriteStore::DecodeSprite16Keyed(const SpriteFrame& frame, uint16_t* pixels, int pitch) const {
    DecodeFrame<uint16_t>(frame, pixels, pitch, kSpriteBackground565);
}

void SpriteStore::DecodeSprite16(const SpriteFrame& frame, uint16_t* pixels, int pitch) const {
    DecodeFrame<uint16_t>(frame, pixels, pitch, kSpriteBackground);
}

void SpriteStore::Decode(const SpriteFrame& frame, gfxiTexture* texture) const {
    const int bytesPerPixel = format == GFXI_TEXFORMAT_PAL8 ? 1 : 2;
    const int pitch = texture->GetPitch();
    // A row that does not fit the texture is not drawn, and the old pixels stay. The height is not
    // tested: LoadSpriteIndex holds sizes to kSpriteSize, so textures must be at least that tall.
    if (pitch < frame.size * bytesPerPixel)
        return;
    void* pixels = texture->Lock();
    if (!pixels)
        return;
    switch (format) {
    case GFXI_TEXFORMAT_RGB565:
        DecodeSprite16Keyed(frame, static_cast<uint16_t*>(pixels), pitch);
        break;
    case GFXI_TEXFORMAT_RGB555:
        DecodeSprite16(frame, static_cast<uint16_t*>(pixels), pitch);
        break;
    case GFXI_TEXFORMAT_PAL8:
        DecodeSprite8(frame, static_cast<uint8_t*>(pixels), pitch);
        break;
    default:
        break; // a format the store has no colours for: the texture keeps what it holds
    }
    texture->Unlock();
}

void SpriteStore::PreloadSpriteCache() {
    if (drawable.empty())
        return;
    // With fewer drawable keys than slots the cache can never fill, so the goal is the smaller
    // number.
    const int wanted =
        drawable.size() < size_t(kSpriteCacheSize) ? static_cast<int>(drawable.size()) : kSpriteCacheSize;
    auto load = [this](uint16_t key) {
        bool hit = false;
        gfxiTexture* texture = SpriteCacheFetch(key, &hit);
        if (hit)
            return;
        texture->Unload();
        Decode(*FindSpriteFrame(key), texture);
        texture->Load();
    };
    for (int draws = 0; cacheUsed < wanted && draws < kMaxPreloadDraws; ++draws)
        load(DrawExistingKey());
    // The draws keep missing the last few frames: take them in order.
    for (size_t i = 0; cacheUsed < wanted && i < drawable.size(); ++i)
        load(drawable[i]);
}

gfxiTexture* SpriteStore::NextSpriteTexture() {
    if (drawable.empty())
        return nullptr;
    const uint16_t key = DrawExistingKey();
    bool hit = false;
    gfxiTexture* texture = SpriteCacheFetch(key, &hit);
    gfxiTextureDesc* desc = nullptr;
    texture->GetDesc(&desc);
    if (desc && desc->loaded)
        return texture;
    texture->Unload();
    // A hit keeps the pixels decoded when its slot was taken; only a new slot needs its frame
    // written before the load.
    if (!hit)
        Decode(*FindSpriteFrame(key), texture);
    texture->Load();
    return texture;
}
