#include "sound/announcer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "announcer_file.h"
#include "audiodrv/sound_file.h"
#include "audiodrv/testing/wave_bytes.h"
#include "shim/windows.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_dispatcher.h"
#include "sound/sound_system.h"
#include "sound/testing/sound_test_services.h"

namespace {

namespace fs = std::filesystem;
using audiotest::Bytes;

// ---------------------------------------------------------------------------------------------------------
// A clip driver that plays nothing: it records on which streamer tick each clip was loaded, started and
// freed, and reports a clip as playing for its length at its byte rate.

struct ClipLog {
    uint32_t offset;
    int loaded = -1, started = -1, freed = -1;
    uint16_t volume = 0;
};

int s_tick = 0; // the streamer ticks the test has run
std::vector<ClipLog> s_clips;
std::map<uint32_t, uint32_t> s_rates; // byte rate by clip offset; 11025 otherwise
std::vector<uint32_t> s_broken;       // clip offsets that cannot be loaded
std::atomic<int> s_liveClips{0};
int s_refusedStarts = 0; // how many PlayClip calls to refuse (a busy mixer play list) before one succeeds

struct FakeClip : ClipHandle {
    size_t log = 0;
};

class FakeClips final : public CAnnDriver {
public:
    int32_t Reserved0(int32_t, int32_t) override { return 0; }
    void Delete() override { delete this; }
    ClipHandle* LoadClip(const char* fileName, ClipRequest* request) override {
        // As a real driver does, the clip's header is read and a clip without sound is not made.
        ClipRequest read = *request;
        WAVEFORMATEX format{};
        if (PeekWaveFile(fileName, &format, &read) != 0 || read.dataSize == 0)
            return nullptr;
        for (uint32_t broken : s_broken)
            if (broken == request->dataOffset)
                return nullptr;
        auto* clip = new FakeClip;
        clip->dataSize = request->dataSize;
        clip->byteRate = s_rates.count(request->dataOffset) ? s_rates[request->dataOffset] : 11025;
        clip->log = s_clips.size();
        s_clips.push_back({request->dataOffset, s_tick});
        ++s_liveClips;
        return clip;
    }
    int32_t PlayClip(ClipHandle* clip) override {
        if (s_refusedStarts > 0) {
            --s_refusedStarts;
            return -1;
        }
        s_clips[static_cast<FakeClip*>(clip)->log].started = s_tick;
        return 0;
    }
    int32_t IsClipPlaying(ClipHandle* clip) override {
        const ClipLog& c = s_clips[static_cast<FakeClip*>(clip)->log];
        const int length = static_cast<int>(static_cast<double>(clip->dataSize) * 1000 / 17 / clip->byteRate);
        return c.started >= 0 && s_tick < c.started + length;
    }
    void FreeClip(ClipHandle** clip) override {
        s_clips[static_cast<FakeClip*>(*clip)->log].freed = s_tick;
        DeleteClipHandle(clip);
        --s_liveClips;
    }
    void DeleteClipHandle(ClipHandle** clip) override {
        delete static_cast<FakeClip*>(*clip);
        *clip = nullptr;
    }
    void SetClipVolume(ClipHandle* clip, uint16_t volume) override {
        s_clips[static_cast<FakeClip*>(clip)->log].volume = volume;
    }
};

int CreateFake(CAnnDriver** driver) {
    *driver = new FakeClips;
    return 0;
}
int DestroyFake(CAnnDriver** driver) {
    if (*driver)
        (*driver)->Delete();
    *driver = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Announcer files

struct Phrase {
    uint16_t id;
    uint32_t dataBytes = 100; // the clip's wave data
    int16_t gap = 0;
};

void Put32At(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An announcer file of the phrases in order (searched), or direct-indexed from the smallest id; `slots`
// makes its table claim fewer entries than its ids span. Each clip is a wave of its phrase id's low byte.
Bytes AnnouncerFile(const std::vector<Phrase>& phrases, bool direct = false, uint32_t slots = 0) {
    std::vector<datagen::AnnouncerClip> clips;
    for (const Phrase& p : phrases)
        clips.push_back({p.id, p.gap, audiotest::WaveBytes(Bytes(p.dataBytes, static_cast<uint8_t>(p.id)))});
    Bytes out = datagen::announcer_file(clips, direct);
    if (slots)
        Put32At(out, 28, slots);
    return out;
}

// The first clip of the file's table no longer starts as a wave does.
void SpoilFirstClip(Bytes& file) {
    auto u32 = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    std::memcpy(&file[u32(u32(32))], "JUNK", 4);
}

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_tick = 0;
        s_clips.clear();
        s_rates.clear();
        s_broken.clear();
        s_refusedStarts = 0;
        dir = fs::temp_directory_path() /
              ("announcer_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "soundtmp");
    }
    void TearDown() override {
        AnnouncerShutdown();
        EXPECT_EQ(s_liveClips.load(), 0);
        fs::remove_all(dir);
    }

    std::string Write(const char* name, const Bytes& bytes) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(audiotest::WriteBytes(path, bytes));
        return path;
    }
    void Init(std::vector<std::string> files) {
        paths = std::move(files);
        std::vector<const char*> list;
        for (const std::string& p : paths)
            list.push_back(p.c_str());
        list.push_back(nullptr);
        ASSERT_EQ(AnnouncerInitWith(CreateFake, DestroyFake, list.data()), 0);
    }
    // A list of phrases to say, linked.
    PhraseNode* List(std::vector<uint16_t> ids) {
        auto& nodes = lists.emplace_back(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            nodes[i].phraseId = ids[i];
            nodes[i].next = i + 1 < ids.size() ? &nodes[i + 1] : nullptr;
        }
        return nodes.data();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++s_tick;
            AnnouncerTick();
        }
    }
    // The tick on which the clip at that offset started.
    int StartOf(uint32_t offset) const {
        for (const ClipLog& c : s_clips)
            if (c.offset == offset && c.started >= 0)
                return c.started;
        return -1;
    }

    fs::path dir;
    std::vector<std::string> paths;
    std::vector<std::vector<PhraseNode>> lists;
};

// The sound events of a match's announcer cache, with the test's folder as the game's current folder and its
// player files; the folder, the files and the sound control as they were afterwards.
class DispatcherInFolder {
public:
    explicit DispatcherInFolder(const fs::path& dir) {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        entered = SetCurrentDirectoryA(dir.string().c_str());
        SetPlayerAnnouncerDir((dir.string() + "/").c_str());
        StartSoundTestServices();
        InstallSoundDispatcher();
        g_SoundReady = 1;
    }
    ~DispatcherInFolder() {
        SetSoundEventSink(nullptr);
        ResetSoundControl();
        SetPlayerAnnouncerDir("");
        SetCurrentDirectoryA(previous_);
    }
    DispatcherInFolder(const DispatcherInFolder&) = delete;
    DispatcherInFolder& operator=(const DispatcherInFolder&) = delete;

    // A match of teams 3 and 4 with these team sheets.
    void Match(int32_t* home, int32_t* away) const {
        SoundEvent(kSoundTeams, 3, 4, 0);
        SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(home), reinterpret_cast<SoundArg>(away),
                   0);
    }

    bool entered = false;

private:
    char previous_[MAX_PATH] = {};
};

// ---------------------------------------------------------------------------------------------------------

TEST_F(AnnouncerTest, PhrasesStartOneAfterAnotherByTheirLengthAndGaps) {
    // 22050-byte clips at 11025 bytes a second: two seconds, 117 ticks at 1000/17 ticks a second.
    constexpr uint32_t kTwoSeconds = 22050 - 44;
    Init({Write("a.anc", AnnouncerFile({{3000, kTwoSeconds},
                                        {3001, kTwoSeconds},
                                        {3002, kTwoSeconds},
                                        {3003, kTwoSeconds, -17},
                                        {3004, 100, 5}}))});
    PhraseNode* list = List({3000, 3001, 3002, 3003, 3004});
    ASSERT_EQ(QueueAnnouncerPhrases(list), 0);
    EXPECT_EQ(list[0].size, 22050);
    EXPECT_EQ(AnnouncerIsActive(), 1);

    Ticks(1);
    ASSERT_EQ(s_clips.size(), 1u);
    EXPECT_EQ(s_clips[0].loaded, 1);
    EXPECT_EQ(s_clips[0].started, -1);
    EXPECT_EQ(g_BlocksAhead.load(), 10); // the next tick starts a clip
    Ticks(1);
    EXPECT_EQ(s_clips[0].started, 2);
    EXPECT_EQ(s_clips[0].volume, 65365 / 2);
    ASSERT_EQ(s_clips.size(), 2u); // the next phrase is loaded while this one plays
    EXPECT_EQ(s_clips[1].loaded, 2);
    EXPECT_EQ(g_BlocksAhead.load(), 1);

    Ticks(600);
    const int s0 = s_clips[0].started;
    ASSERT_EQ(s_clips.size(), 5u);
    EXPECT_EQ(s_clips[1].started, s0 + 117);
    EXPECT_EQ(s_clips[2].started, s0 + 234);
    EXPECT_EQ(s_clips[3].started, s0 + 351 - 17); // a negative gap overlaps the phrase before
    EXPECT_EQ(s_clips[4].started, s_clips[3].started + 117 + 5 + 17);
    // A clip is freed when the phrase two places after it starts.
    EXPECT_EQ(s_clips[0].freed, s_clips[2].started);
    EXPECT_EQ(s_clips[1].freed, s_clips[3].started);
    // Once the last clip has ended, everything is let go.
    EXPECT_EQ(AnnouncerIsActive(), 0);
    EXPECT_EQ(s_liveClips.load(), 0);
}

TEST_F(AnnouncerTest, ARefusedStartIsTriedAgainOnTheNextTicks) {
    constexpr uint32_t kTwoSeconds = 22050 - 44;
    Init({Write("a.anc", AnnouncerFile({{3000, kTwoSeconds}, {3001, kTwoSeconds}, {3002, kTwoSeconds}}))});
    ASSERT_EQ(QueueAnnouncerPhrases(List({3000, 3001, 3002})), 0);
    // The first clip, due on tick 2, is refused twice: it starts on tick 4 and the run shifts with it. The
    // second, due 117 ticks later, is refused eight times and passed over; the third follows it on time.
    s_refusedStarts = 2;
    Ticks(3);
    EXPECT_EQ(s_clips[0].started, -1);
    EXPECT_EQ(g_BlocksAhead.load(), 10); // a start is due again on the next tick
    Ticks(1);
    EXPECT_EQ(s_clips[0].started, 4);
    s_refusedStarts = 8;
    Ticks(400);
    ASSERT_EQ(s_clips.size(), 3u);
    EXPECT_EQ(s_clips[1].started, -1);
    EXPECT_EQ(s_clips[2].started, 4 + 117 + 7 + 117);
    Ticks(200);
    EXPECT_EQ(AnnouncerIsActive(), 0);
    EXPECT_EQ(s_liveClips.load(), 0);
}

TEST_F(AnnouncerTest, PhrasesAreFoundInSearchOrderAndTheRestAreSkipped) {
    // A direct-indexed file whose slot for 3005 holds nothing, and one whose table claims more slots than
    // the file holds.
    Bytes truncated = AnnouncerFile({{3100}, {3101}}, true);
    Put32At(truncated, 28, 1000000);
    const std::string big = Write("big.anc", truncated);
    // A file whose one clip claims more bytes than follow it.
    Bytes longClip = AnnouncerFile({{3400}});
    const uint32_t table = uint32_t(longClip[32]) | uint32_t(longClip[33]) << 8 |
                           uint32_t(longClip[34]) << 16 | uint32_t(longClip[35]) << 24;
    Put32At(longClip, table + 4, 1000000);
    const std::string cut = Write("cut.anc", longClip);
    testing::internal::CaptureStderr();
    Init({Write("direct.anc", AnnouncerFile({{3004}, {3006}}, true)), big,
          Write("searched.anc", AnnouncerFile({{3005}, {3004}, {3200}})),
          Write("short.anc", AnnouncerFile({{3300}, {3302}}, true, 1)), cut});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              big + " is damaged: its table of phrases runs past its end; its phrases are not spoken\n" +
                  cut + " is damaged: 1 of its phrases run past its end; they are not spoken whole\n")
        << "the damaged files are named, the whole ones are not";
    AnnouncerIndex* files = AnnouncerIndexList();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->next->count, 0u); // its table is not all there

    struct Case {
        uint16_t id;
        const char* file; // null: not found
    };
    const Case cases[] = {
        {3004, "direct.anc"}, {3006, "direct.anc"}, {3005, "searched.anc"}, {3200, "searched.anc"},
        {3100, nullptr},      {3300, "short.anc"},  {3302, nullptr},        {2999, nullptr},
    };
    for (const Case& c : cases) {
        AnnouncerIndex* found = nullptr;
        const AnnouncerEntry* entry = FindPhrase(files, &found, c.id);
        if (!c.file) {
            EXPECT_EQ(entry, nullptr) << c.id;
            EXPECT_EQ(found, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(entry->phraseId, c.id);
        EXPECT_EQ(fs::path(found->path).filename(), c.file) << c.id;
    }

    // A list whose first two phrases no file holds starts with the third; the missing one between is passed.
    PhraseNode* list = List({4000, 3100, 3200, 9, 3004});
    QueueAnnouncerPhrases(list);
    EXPECT_EQ(list[0].size, 0);
    EXPECT_EQ(list[1].index, nullptr);
    Ticks(200);
    ASSERT_EQ(s_clips.size(), 2u);
    EXPECT_EQ(s_clips[0].offset, list[2].offset);
    EXPECT_EQ(s_clips[1].offset, list[4].offset);
    EXPECT_EQ(s_clips[0].started, 2);
}

TEST_F(AnnouncerTest, QueuingWhileARunPlaysAppendsAndStopLetsEverythingGo) {
    constexpr uint32_t kSecond = 11025 - 44;
    Init({Write("a.anc",
                AnnouncerFile({{3000, kSecond}, {3001, kSecond}, {3002, kSecond}, {3003, kSecond}}))});
    PhraseNode* first = List({3000, 3001});
    QueueAnnouncerPhrases(first);
    Ticks(10);
    QueueAnnouncerPhrases(List({3002}));
    Ticks(200);
    ASSERT_EQ(s_clips.size(), 3u);
    EXPECT_EQ(s_clips[0].started, 2); // not restarted
    EXPECT_EQ(s_clips[1].started, 2 + 58);
    EXPECT_EQ(s_clips[2].started, 2 + 116);

    // Queued while the last clip of a run still plays: it follows that clip.
    s_clips.clear();
    QueueAnnouncerPhrases(List({3000}));
    Ticks(20);
    QueueAnnouncerPhrases(List({3001}));
    Ticks(100);
    ASSERT_EQ(s_clips.size(), 2u);
    EXPECT_EQ(s_clips[1].started, s_clips[0].started + 58);

    // Stop frees every clip at once, playing or loaded, and the streamer is idle.
    QueueAnnouncerPhrases(List({3000, 3001, 3002}));
    Ticks(5);
    EXPECT_EQ(s_liveClips.load(), 2);
    AnnouncerStop();
    EXPECT_EQ(s_liveClips.load(), 0);
    EXPECT_EQ(AnnouncerIsActive(), 0);
    const size_t loaded = s_clips.size();
    Ticks(50);
    EXPECT_EQ(s_clips.size(), loaded);
}

TEST_F(AnnouncerTest, DamagedClipsArePassedOverAndReactionsFireOnce) {
    constexpr uint32_t kSecond = 11025 - 44;
    Init({Write("a.anc", AnnouncerFile({{3000, kSecond}, {3001, 40}, {3002, kSecond}, {3003, kSecond}}))});
    static std::vector<std::pair<int32_t, int>> fired;
    fired.clear();
    auto react = [](int32_t kind) { fired.push_back({kind, s_tick}); };
    // 3001 is shorter than a tick: the phrase after it still starts, on the next tick.
    PhraseNode* list = List({3001, 3000, 3002, 3003});
    list[1].reaction = react;
    list[1].reactionArgument = 7;
    list[1].countdown = 30;
    QueueAnnouncerPhrases(list);
    s_broken.push_back(list[2].offset); // cannot be read: the call goes on without it
    Ticks(400);
    ASSERT_EQ(s_clips.size(), 3u);
    EXPECT_EQ(s_clips[1].started, s_clips[0].started + 1);
    EXPECT_EQ(s_clips[2].offset, list[3].offset);
    EXPECT_EQ(s_clips[2].started, s_clips[1].started + 58);
    // The reaction is taken up when its phrase is loaded and fires 30 ticks later, once, although the phrase
    // after it was loaded before then.
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 7);
    EXPECT_EQ(fired[0].second, s_clips[0].started + 30);
    EXPECT_EQ(AnnouncerIsActive(), 0);

    // A current clip that cannot be read is passed over too: a list of nothing but damaged clips ends.
    s_broken.push_back(list[0].offset);
    s_broken.push_back(list[3].offset);
    s_broken.push_back(list[1].offset);
    QueueAnnouncerPhrases(List({3000, 3001, 3002, 3003}));
    Ticks(3);
    EXPECT_EQ(AnnouncerIsActive(), 0);
}

// A clip that does not load names its file as damaged when the bytes there are no sound clip, once however
// often it is asked for; one a device refuses names nothing. The call goes on with the phrase after it.
TEST_F(AnnouncerTest, AClipThatIsNoSoundClipNamesItsFileOnce) {
    const struct {
        const char* what;
        uint32_t dataBytes;
        bool riff, refused, named;
    } cases[] = {
        {"whole", 100, true, false, false},
        {"refused by the device", 100, true, true, false},
        {"no wave at its offset", 100, false, false, true},
        {"no sound in its data", 0, true, false, true},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint16_t id = static_cast<uint16_t>(3000 + 10 * i);
        Bytes file = AnnouncerFile({{id, cases[i].dataBytes}, {static_cast<uint16_t>(id + 1)}});
        if (!cases[i].riff)
            SpoilFirstClip(file);
        files.push_back(Write(("clips" + std::to_string(i) + ".anc").c_str(), file));
    }
    Init(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint16_t id = static_cast<uint16_t>(3000 + 10 * i);
        s_clips.clear();
        PhraseNode* list = List({id, id, static_cast<uint16_t>(id + 1)});
        testing::internal::CaptureStderr();
        QueueAnnouncerPhrases(list);
        if (cases[i].refused)
            s_broken.push_back(list[0].offset);
        Ticks(200);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  cases[i].named
                      ? files[i] + " is damaged: a phrase in it is no sound clip; it is not spoken\n"
                      : "");
        EXPECT_EQ(StartOf(list[0].offset) >= 0, !cases[i].refused && !cases[i].named);
        EXPECT_GE(StartOf(list[2].offset), 0) << "the phrase after it is spoken";
        EXPECT_EQ(AnnouncerIsActive(), 0);
    }
}

// A clip that is no sound clip stays out of the cache, and the file it came from is named, not the cache.
TEST_F(AnnouncerTest, ACacheLeavesOutAClipThatIsNoSoundClipAndNamesItsOwnFile) {
    Bytes file = AnnouncerFile({{5012}, {5013}});
    SpoilFirstClip(file);
    const std::string players = Write("players.anc", file);
    Init({players});
    const std::string cache = (dir / "soundtmp" / "ancache0.anc").string();
    const char* remove[] = {players.c_str(), nullptr};
    testing::internal::CaptureStderr();
    ASSERT_EQ(AnnouncerBuildCache(remove, List({5012, 5013}), cache.c_str()), 0);
    PhraseNode* list = List({5012, 5013});
    QueueAnnouncerPhrases(list);
    Ticks(200);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              players + " is damaged: a phrase in it is no sound clip; it is not spoken\n");
    AnnouncerIndex* files = AnnouncerIndexList();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(std::string(files->path), cache);
    EXPECT_EQ(files->count, 1u);
    EXPECT_EQ(list[0].size, 0); // found nowhere
    EXPECT_GE(StartOf(list[1].offset), 0);
}

TEST_F(AnnouncerTest, CacheHoldsTheFoundPhrasesAndComesFirst) {
    const std::string general = Write("general.anc", AnnouncerFile({{3118}, {3120}, {3122}}, true));
    const std::string players = Write("players.anc", AnnouncerFile({{5012, 300, 4}, {17}, {5017}}));
    Init({general, players});
    PhraseNode* preload = List({17, 3120, 42, 5012});
    const std::string cache = (dir / "soundtmp" / "ancache0.anc").string();
    const char* remove[] = {players.c_str(), nullptr};
    ASSERT_EQ(AnnouncerBuildCache(remove, preload, cache.c_str()), 0);

    // The file: the three phrases found, their table at 36, their clips after room for four entries.
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(cache.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        bytes.resize(static_cast<size_t>(fs::file_size(cache)));
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Announcer File");
    EXPECT_EQ(u32(20), 17u);
    EXPECT_EQ(u32(24), 5012u);
    EXPECT_EQ(u32(28), 3u);
    EXPECT_EQ(u32(32), 36u);
    EXPECT_EQ(u32(36), 36u + 4 * 12);
    EXPECT_EQ(bytes[36 + 24 + 8], 4); // the gap comes along
    for (int i = 0; i < 3; ++i) {
        const size_t at = u32(36 + 12 * i);
        EXPECT_EQ(std::memcmp(&bytes[at], "RIFF", 4), 0) << i;
        EXPECT_EQ(at + u32(36 + 12 * i + 4), i < 2 ? u32(36 + 12 * (i + 1)) : bytes.size()) << i;
    }
    // The search order: the cache, then the general file; the player file is gone.
    AnnouncerIndex* files = AnnouncerIndexList();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(std::string(files->path), cache);
    ASSERT_NE(files->next, nullptr);
    EXPECT_EQ(std::string(files->next->path), general);
    EXPECT_EQ(files->next->next, nullptr);
    AnnouncerIndex* found = nullptr;
    ASSERT_NE(FindPhrase(files, &found, 3120), nullptr);
    EXPECT_EQ(found, files);
    EXPECT_EQ(FindPhrase(files, &found, 5017), nullptr);

    // The next match: the player file again, a new cache from the old one and the file; the old cache goes.
    const std::string next = (dir / "soundtmp" / "ancache1.anc").string();
    const char* add[] = {players.c_str(), nullptr};
    const char* removeNext[] = {cache.c_str(), players.c_str(), nullptr};
    ASSERT_EQ(AnnouncerAddAndBuild(add, removeNext, List({5017, 3120}), next.c_str()), 0);
    files = AnnouncerIndexList();
    EXPECT_EQ(std::string(files->path), next);
    EXPECT_EQ(files->count, 2u);
    EXPECT_EQ(std::string(files->next->path), general);
    EXPECT_EQ(files->next->next, nullptr);

    // Nothing found: an empty table whose ids span nothing.
    const std::string empty = (dir / "soundtmp" / "ancache0.anc").string();
    ASSERT_EQ(AnnouncerBuildCache(nullptr, List({1, 2}), empty.c_str()), 0);
    EXPECT_EQ(AnnouncerIndexList()->count, 0u);
    EXPECT_EQ(AnnouncerIndexList()->minId, 65535u);
    EXPECT_EQ(AnnouncerIndexList()->maxId, 0u);
}

// Full rosters (32 a side, every one named): the match's cache must hold each name, the home side's also as
// its home call, since the player files leave the search order once it is built.
TEST_F(AnnouncerTest, MatchCacheHoldsEveryNameOfFullRosters) {
    int32_t home[33] = {}, away[33] = {};
    std::vector<Phrase> phrases;
    for (int i = 0; i < 32; ++i) {
        home[i] = 100 + i;
        away[i] = 200 + i;
        phrases.push_back({static_cast<uint16_t>(home[i]), 4});
        phrases.push_back({static_cast<uint16_t>(home[i] + 5000), 4});
        phrases.push_back({static_cast<uint16_t>(away[i]), 4});
    }
    const std::string players = Write("ktxbstn.anc", AnnouncerFile(phrases));
    Init({players});
    {
        DispatcherInFolder game(dir);
        ASSERT_TRUE(game.entered);
        game.Match(home, away);
    }

    ASSERT_NE(AnnouncerIndexList(), nullptr);
    EXPECT_EQ(std::string(AnnouncerIndexList()->path), ".\\soundtmp\\ancache0.anc");
    for (int i = 0; i < 32; ++i) {
        EXPECT_NE(FindPhrase(AnnouncerIndexList(), nullptr, static_cast<uint16_t>(home[i])), nullptr) << i;
        EXPECT_NE(FindPhrase(AnnouncerIndexList(), nullptr, static_cast<uint16_t>(home[i] + 5000)), nullptr)
            << i;
        EXPECT_NE(FindPhrase(AnnouncerIndexList(), nullptr, static_cast<uint16_t>(away[i])), nullptr) << i;
    }
}

// Matches whose caches cannot be written (no cache folder, a full disk) speak from the player files, which
// are in the search order once however many such matches there are; the next cache that can be written
// replaces the last one written rather than writing over a file the search order still reads.
TEST_F(AnnouncerTest, CachesThatCannotBeWrittenNeitherPileUpNorLeaveAStaleCache) {
    int32_t sheets[4][2][33] = {}; // by match: two named players a side
    std::vector<Phrase> phrases;
    for (int m = 0; m < 4; ++m)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 2; ++i) {
                const int32_t id = 100 + 10 * m + 4 * side + i;
                sheets[m][side][i] = id;
                phrases.push_back({static_cast<uint16_t>(id)});
                phrases.push_back({static_cast<uint16_t>(id + 5000)});
            }
    std::vector<std::string> files = {Write("ktxbstn.anc", AnnouncerFile(phrases))};
    for (const char* name : {"ktxbstx.anc", "teamsx.anc", "teamsn.anc"})
        files.push_back(Write(name, AnnouncerFile({{1}})));
    Init(files);
    DispatcherInFolder game(dir);
    ASSERT_TRUE(game.entered);
    auto play = [&](int m) { game.Match(sheets[m][0], sheets[m][1]); };
    auto searchOrder = [] {
        std::vector<std::string> paths;
        for (const AnnouncerIndex* index = AnnouncerIndexList(); index; index = index->next)
            paths.push_back(index->path);
        return paths;
    };

    play(0);
    EXPECT_EQ(searchOrder(), std::vector<std::string>{".\\soundtmp\\ancache0.anc"});
    fs::remove_all(dir / "soundtmp");
    for (int m = 1; m < 4; ++m) {
        play(m);
        EXPECT_EQ(searchOrder().size(), 5u) << "match " << m;
        AnnouncerIndex* found = nullptr;
        EXPECT_NE(FindPhrase(AnnouncerIndexList(), &found, static_cast<uint16_t>(sheets[m][1][0])), nullptr);
        EXPECT_EQ(found ? std::string(found->path) : "", files[0]) << "match " << m;
    }
    fs::create_directories(dir / "soundtmp");
    play(0);
    EXPECT_EQ(searchOrder(), std::vector<std::string>{".\\soundtmp\\ancache0.anc"});
    for (int m = 1; m < 4; ++m)
        EXPECT_EQ(FindPhrase(AnnouncerIndexList(), nullptr, static_cast<uint16_t>(sheets[m][0][0])), nullptr)
            << "match " << m;
}

TEST_F(AnnouncerTest, CacheThatCannotBeWrittenLeavesTheFilesAsTheyWere) {
    const std::string players = Write("players.anc", AnnouncerFile({{17}}));
    Init({players});
    const char* remove[] = {players.c_str(), nullptr};
    const std::string cache = (dir / "missing" / "ancache0.anc").string();
    EXPECT_EQ(AnnouncerBuildCache(remove, List({17}), cache.c_str()), -1);
    EXPECT_EQ(AnnouncerBuildCache(remove, nullptr, (dir / "soundtmp" / "c.anc").string().c_str()), -1);
    ASSERT_NE(AnnouncerIndexList(), nullptr);
    EXPECT_EQ(std::string(AnnouncerIndexList()->path), players);
    EXPECT_EQ(AnnouncerIndexList()->next, nullptr);
    // Nothing is left in the cache's folder either.
    EXPECT_TRUE(fs::is_empty(dir / "soundtmp"));
}

TEST_F(AnnouncerTest, WithoutAClipDriverEveryOperationDoesNothing) {
    const char* none[] = {nullptr};
    auto refuse = [](CAnnDriver** driver) {
        *driver = nullptr;
        return 0;
    };
    EXPECT_EQ(AnnouncerInitWith(refuse, DestroyFake, none), -1);
    EXPECT_EQ(AnnouncerInitWith(nullptr, nullptr, none), -1);
    EXPECT_EQ(QueueAnnouncerPhrases(List({3000})), 0);
    EXPECT_EQ(AnnouncerIsActive(), 0);
    Ticks(3);
    AnnouncerSetVolume(100);
    AnnouncerStop();
    EXPECT_EQ(AnnouncerBuildCache(nullptr, List({3000}), (dir / "soundtmp" / "c.anc").string().c_str()), -1);
    AnnouncerShutdown();
    EXPECT_TRUE(s_clips.empty());
}

// The tick runs on the timer thread while the game queues, stops and sets the volume.
TEST_F(AnnouncerTest, TickAndGameThreadMeetOnlyThroughTheLock) {
    Init({Write("a.anc", AnnouncerFile({{3000, 40}, {3001, 40}, {3002, 40}}))});
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop.load())
            AnnouncerTick();
    });
    std::vector<std::vector<PhraseNode>> rounds(200);
    for (auto& nodes : rounds) {
        nodes.resize(3);
        for (int i = 0; i < 3; ++i) {
            nodes[i].phraseId = static_cast<uint16_t>(3000 + i);
            nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
        }
    }
    for (size_t i = 0; i < rounds.size(); ++i) {
        QueueAnnouncerPhrases(rounds[i].data());
        AnnouncerSetVolume(static_cast<uint16_t>(1000 + i));
        if (i % 3 == 0)
            AnnouncerStop();
    }
    AnnouncerStop();
    stop = true;
    timer.join();
    EXPECT_EQ(AnnouncerIsActive(), 0);
}

} // namespace
