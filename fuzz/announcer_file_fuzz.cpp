// Announcer files are outside bytes: the index read from any file finds only entries of its table, the
// cache built from it holds only clips that lie inside it, and the streamer plays through any list of its
// phrases and stops.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audiodrv/sound_file.h"
#include "fuzz/fuzz_scratch.h"
#include "sound/announcer.h"

namespace {

// Reads each clip whole through the wave reader, as a clip driver does, and plays nothing.
class ReadingClips final : public CAnnDriver {
public:
    int32_t Reserved0(int32_t, int32_t) override { return 0; }
    void Delete() override { delete this; }
    ClipHandle* LoadClip(const char* fileName, ClipRequest* request) override {
        auto* clip = new ClipHandle;
        WAVEFORMATEX format{};
        if (OpenWaveFile(fileName, &clip->file, &format, request) != 0) {
            delete clip;
            return nullptr;
        }
        std::vector<uint8_t> data(request->dataSize);
        if (ReadWaveData(clip->file, data.data(), request->dataSize) != 0) {
            delete clip;
            return nullptr;
        }
        CloseWaveFile(clip->file);
        clip->file = nullptr;
        clip->dataSize = request->dataSize;
        clip->byteRate = format.nAvgBytesPerSec;
        return clip;
    }
    int32_t PlayClip(ClipHandle*) override { return 0; }
    int32_t IsClipPlaying(ClipHandle*) override { return 0; }
    void FreeClip(ClipHandle** clip) override { DeleteClipHandle(clip); }
    void DeleteClipHandle(ClipHandle** clip) override {
        delete *clip;
        *clip = nullptr;
    }
    void SetClipVolume(ClipHandle*, uint16_t) override {}
};

int Create(CAnnDriver** driver) {
    *driver = new ReadingClips;
    return 0;
}
int Destroy(CAnnDriver** driver) {
    if (*driver)
        (*driver)->Delete();
    *driver = nullptr;
    return 0;
}

std::string Scratch(const char* name) {
    return FuzzScratchFile(std::string("announcer_") + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = Scratch("in.anc"), cache = Scratch("cache.anc");
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const char* files[] = {file.c_str(), nullptr};
    AnnouncerInitWith(Create, Destroy, files);

    // Every entry found is one of the file's own, and its clip is asked for where the table says.
    std::vector<PhraseNode> nodes;
    AnnouncerIndex* index = AnnouncerIndexList();
    for (uint32_t i = 0; index && i < index->count && nodes.size() < 64; ++i) {
        AnnouncerIndex* found = nullptr;
        const AnnouncerEntry* e = FindPhrase(index, &found, index->entries[i].phraseId);
        if (e && (e < index->entries || e >= index->entries + index->count))
            __builtin_trap();
        nodes.push_back(PhraseNode{});
        nodes.back().phraseId = index->entries[i].phraseId;
    }
    nodes.push_back(PhraseNode{});
    nodes.back().phraseId = size > 1 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i].next = &nodes[i + 1];

    AnnouncerBuildCache(files, nodes.data(), cache.c_str());
    QueueAnnouncerPhrases(nodes.data());
    for (int i = 0; i < 4 * static_cast<int>(nodes.size()) + 8 && AnnouncerIsActive(); ++i)
        AnnouncerTick();
    AnnouncerShutdown();
    std::remove(cache.c_str());
    std::remove(file.c_str());
    return 0;
}
