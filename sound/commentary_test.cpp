#include "sound/commentary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "announcer_phrases.h"
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "sound/sound_control.h"
#include "sound/testing/sound_test_services.h"

namespace {

// One phrase as read back from the list: its id and the kind handed to the crowd reaction. Kind 0
// is a real reaction, so the absence of one needs the value -1.
struct Said {
    uint16_t id;
    int32_t reaction; // -1: none
};
// Lets EXPECT_EQ compare whole calls as vectors, so the order and number of phrases count as well
// as the ids.
bool operator==(const Said& a, const Said& b) {
    return a.id == b.id && a.reaction == b.reaction;
}
// GoogleTest finds this by argument type and uses it in failure messages: phrase 5012 with
// reaction 0 prints as 5012+crowd0.
void PrintTo(const Said& s, std::ostream* os) {
    *os << s.id;
    if (s.reaction >= 0)
        *os << "+crowd" << s.reaction;
}
using Call = std::vector<Said>;

// The scheduler in play, with the side pair of team 8 at home.
class CommentaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundTestServices();
        g_SoundControl.soundPhase = kPhaseInPlay;
        // Index 0 is the home side and 1 the away side, as PairOf reads them. With these values a
        // home goal opens with 4500 + 2 * 0 + the tick's parity, an away goal with 3500 + 1 =
        // 3501, and an away penalty with 3504 + 1 = 3505.
        g_SoundControl.sidePair[0] = 0;
        g_SoundControl.sidePair[1] = 1;
        GameTickCount = 0;
    }
    void TearDown() override {
        ResetSoundControl();
        GameTickCount = 0;
    }

    // Plays the part of the match: fills the slot at the write index and moves the index on around
    // the ring. The slot is cleared first, so data fields past the end of a short list read as 0.
    // The request is stamped with the current tick, so GameTickCount must be set before the call,
    // and the list must fit the request's data array.
    void Post(int32_t kind, std::initializer_list<int32_t> data, int32_t delay = 0) {
        CommentaryRequest& r = g_SoundControl.requests[g_SoundControl.writeIndex];
        r = CommentaryRequest{};
        int i = 0;
        for (int32_t v : data)
            r.data[i++] = v;
        r.kind = kind;
        r.posted = GameTickCount.load();
        r.delay = delay;
        g_SoundControl.writeIndex = (g_SoundControl.writeIndex + 1) % kCommentaryRing;
    }

    // What one scheduler pass at game tick `tick` composes (empty when it composes nothing).
    Call Compose(int32_t kind, std::initializer_list<int32_t> data, uint32_t tick = 1000) {
        // The tick comes before the post: posted then equals the scheduler's own tick and, with
        // delay 0, the request is due at once. The tick also picks the variant, by its parity or
        // by its remainder modulo 3.
        GameTickCount = tick;
        // A composed call leaves this flag at 1, and the scheduler returns early while it is set;
        // without the reset the next composition in the same test would never start.
        g_SoundControl.commentaryRunning = 0;
        Post(kind, data);
        const int next = CommentaryScheduler(nullptr);
        // 30 comes back whether or not the request had anything to say. An empty ring would give
        // -1 instead.
        EXPECT_EQ(next, 30);
        Call said;
        // The flag is raised in Composer::Finish, which a request with nothing to say never
        // reaches. The node list would then still hold links and ids of an earlier call, so it
        // must not be read.
        if (!g_SoundControl.commentaryRunning)
            return said;
        // The composer clears the reaction pointers but leaves old arguments in the nodes, so an
        // argument counts only where the pointer is set.
        for (const PhraseNode* p = CommentaryPhrases(); p; p = p->next)
            said.push_back({p->phraseId, p->reaction ? p->reactionArgument : -1});
        return said;
    }

    // Runs the game wheel tick by tick up to `tick`.
    void RunTo(uint32_t tick) {
        // The count moves before the wheel and by single ticks, because the scheduler reads
        // GameTickCount inside its callback. After one big jump it would judge its request against
        // the final tick rather than the tick it was set for.
        while (GameTickCount.load() < tick) {
            GameTickCount = GameTickCount.load() + 1;
            GameWheel.AdvanceTo(GameTickCount.load());
        }
    }
};

constexpr int32_t kHome = 0, kAway = 1;

// The words the stand-in voice says for a call's phrases, team fields as written.
std::string Words(const Call& call) {
    // Read and parsed once, on the first call, then shared by the later ones.
    static const std::map<int, std::string> phrases = [] {
        std::ifstream in(FL_DATA_DIR "/sound/announcer.txt");
        std::stringstream text;
        text << in.rdbuf();
        return datagen::general_phrases(text.str());
    }();
    std::string words;
    for (const Said& s : call) {
        const auto it = phrases.find(s.id);
        // An id without a text becomes a question mark and the number, so a comparison fails with
        // the id in view instead of throwing.
        words += (words.empty() ? "" : " ") + (it == phrases.end() ? "?" + std::to_string(s.id) : it->second);
    }
    return words;
}

// Keeps the first arguments of the sound events the match posts.
class FirstArguments final : public SoundEventSink {
public:
    // A later event with the same code replaces the earlier value, so a test reads the latest one
    // posted.
    int OnSoundEvent(int code, SoundArg a, SoundArg, SoundArg) override {
        posted[code] = static_cast<int32_t>(a);
        return 0;
    }
    void OnPeriodEndSound() override {}
    std::map<int, int32_t> posted;
};

TEST_F(CommentaryTest, GoalCallsNameTheScorerAndTheAssisters) {
    struct Case {
        const char* what;
        std::initializer_list<int32_t> record;
        uint32_t tick;
        Call said;
    };
    // Record order: side, scorer, first and second assister, their three jersey numbers in the
    // same order, goal kind. In the first case 9 becomes 3999 + 9 = 4008 and scorer 12 becomes
    // 5012. A home reaction is put on the next free node before the name is said. When a custom
    // player's name is skipped, the following phrase takes it over, or, if none follows, the node
    // stays outside the linked list.
    const Case cases[] = {
        {"home goal, two assists, all named",
         {kHome, 12, 31, 44, 9, 4, 27, 0},
         1000,
         {{4500, -1},
          {4099 + 1000 % 3, -1},
          {4008, -1},
          {5012, 0},
          {4109, -1},
          {4003, -1},
          {5031, 1},
          {4107, -1},
          {4026, -1},
          {5044, 0}}},
        {"home goal kind 0 alone, odd tick",
         {kHome, 12, 0, 0, 9, 0, 0, 0},
         1001,
         {{4501, -1}, {4106, -1}, {4008, -1}, {5012, 0}}},
        {"away goal kind 0 alone",
         {kAway, 77, 0, 0, 19, 0, 0, 0},
         1000,
         {{3501, -1}, {3106, -1}, {3018, -1}, {77, -1}}},
        {"away goal kind 1 assisted by a custom player",
         {kAway, 77, 8123, 0, 19, 2, 0, 1},
         1001,
         {{3501, -1}, {3103, -1}, {3018, -1}, {77, -1}, {3139, -1}, {3001, -1}}},
        {"home goal kind 2 alone by a custom player: the cheer moves to nothing",
         {kHome, 8001, 0, 0, 5, 0, 0, 2},
         1000,
         {{4500, -1}, {4103, -1}, {4004, -1}}},
        {"home goal, custom first assister: its cheer goes to the next intro",
         {kHome, 12, 9000, 44, 9, 4, 27, 1},
         1000,
         {{4500, -1},
          {4104, -1},
          {4008, -1},
          {5012, 0},
          {4109, -1},
          {4003, -1},
          {4107, 1},
          {4026, -1},
          {5044, 0}}},
        // A number past any jersey's would name another call (3119 is a last-minute call): it is left out.
        {"home goal, numbers 100 and 255 from a damaged roster",
         {kHome, 12, 31, 0, 100, 255, 0, 0},
         1000,
         {{4500, -1}, {4099 + 1000 % 3, -1}, {5012, 0}, {4109, -1}, {5031, 1}}},
        {"away goal by number 120",
         {kAway, 77, 0, 0, 120, 0, 0, 0},
         1000,
         {{3501, -1}, {3106, -1}, {77, -1}}},
    };
    for (const Case& c : cases) {
        // Both indexes go back to the start, so a request left over by a failed case cannot be
        // read in place of this one.
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        EXPECT_EQ(Compose(0, c.record, c.tick), c.said) << c.what;
    }
}

TEST_F(CommentaryTest, PenaltyPeriodTimeAndNameCalls) {
    struct Case {
        const char* what;
        int32_t kind;
        std::initializer_list<int32_t> record;
        Call said;
    };
    // The time cases cover each branch: 0:45 is 3159 + 45 = 3204; 2:07 in form 2 is 3226 + 2 and
    // 3218 + 7; 2:30 in form 0 is 3227 + 2 and 2999 + 30; 3:00 is 3139 + 3. Seconds of 60 count as
    // whole minutes, so 0:60 gives 3139 + 0. A penalty record holds side, a field the composer
    // does not read, type, player and number, and its name has no home offset on either side.
    const Case cases[] = {
        {"penalty type 10 on the away side",
         1,
         {kAway, 0, 10, 77, 19},
         {{3505, -1}, {3018, -1}, {77, -1}, {3117, -1}}},
        {"penalty type 0, custom player", 1, {kHome, 0, 0, 8100, 4}, {{3504, -1}, {3003, -1}, {3107, -1}}},
        {"penalty type 11 says nothing", 1, {kHome, 0, 11, 77, 19}, {}},
        {"penalty on number 130", 1, {kAway, 0, 10, 77, 130}, {{3505, -1}, {77, -1}, {3117, -1}}},
        {"penalty type -1 says nothing", 1, {kHome, 0, -1, 77, 19}, {}},
        {"last minute of a late overtime", 3, {5}, {{3127, -1}}},
        {"sudden death", 3, {9}, {{3125, -1}}},
        {"period code 4 is never posted", 3, {4}, {}},
        {"goal at 0:45", 4, {0, 0, 45}, {{3133, -1}, {3204, -1}}},
        {"goal at 2:07, form 2", 4, {2, 2, 7}, {{3133, -1}, {3228, -1}, {3225, -1}}},
        {"penalty at 2:30", 5, {0, 2, 30}, {{3135, -1}, {3229, -1}, {3029, -1}}},
        {"penalty at 3:00", 5, {0, 3, 0}, {{3135, -1}, {3142, -1}}},
        {"penalty at 0:60", 5, {0, 0, 60}, {{3135, -1}, {3139, -1}}},
        {"seconds only in form 1", 5, {1, 4, 12}, {{3135, -1}, {3171, -1}}},
        {"home cheer", 6, {}, {{4111, -1}}},
        {"player call", 7, {2, kAway, 0, 31}, {{3131, -1}, {4505, -1}, {5031, -1}}},
        {"home name", 9, {kHome, 31}, {{5031, -1}}},
        {"away name", 9, {kAway, 31}, {{31, -1}}},
        {"penalty shot has no call", 2, {1, 2, 3}, {}},
        {"kind 8 has no call", 8, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        EXPECT_EQ(Compose(c.kind, c.record), c.said) << c.what;
        // The scheduler moves the read index before it composes, so a request that says nothing is
        // used up too and cannot block those behind it.
        EXPECT_EQ(g_SoundControl.readIndex, g_SoundControl.writeIndex) << c.what << ": the request is taken";
    }
}

TEST_F(CommentaryTest, StandInVoiceSaysTheTimeOfTheEventAndThePeriodItIs) {
    // A goal's time as the clock of a 20-minute period left it; the call's intro aside.
    struct Time {
        int minutesLeft, secondsLeft;
        const char* said;
    };
    // The clock counts down while the call tells the time played: 17:53 left of 20:00 is 2:07,
    // said as "2 oh 7". A clock at 0:00 is expected to give 19:59, the same as 0:01.
    const Time times[] = {
        {17, 53, "2 oh 7"},  {18, 59, "1 oh 1"},     {10, 30, "9 30"}, {15, 0, "5 minutes"},
        {19, 0, "1 minute"}, {19, 15, "45 seconds"}, {0, 1, "19 59"},  {0, 0, "19 59"},
    };
    for (const Time& t : times) {
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        const EventTime e = EventTimeOf(20, t.minutesLeft, t.secondsLeft, 0);
        Call said = Compose(4, {e.kind, e.minutes, e.seconds});
        // Stops here on an empty call, since erasing the first element of an empty vector is
        // undefined.
        ASSERT_FALSE(said.empty()) << t.minutesLeft << ":" << t.secondsLeft;
        said.erase(said.begin());
        EXPECT_EQ(Words(said), t.said) << t.minutesLeft << ":" << t.secondsLeft << " left";
    }

    // The last minute of each period, as the match posts it.
    struct Period {
        int period;
        uint8_t suddenDeath;
        const char* named;
    };
    const Period periods[] = {
        {1, 0, "the first period"}, {2, 0, "the second period"}, {3, 0, "the third period"},
        {4, 0, "in overtime"},      {5, 0, "double overtime"},   {6, 0, "triple overtime"},
        {4, 1, "Sudden death"},     {7, 0, "this overtime"},
    };
    auto data = std::make_unique<GameData>();
    // The global points at a local object until the end of the test. The loop uses EXPECT, which
    // carries on after a failure, so the lines that put back the sink and the pointer are reached;
    // an ASSERT in it would return early and leave both dangling.
    GameData* const kept = g_GameData;
    g_GameData = data.get();
    FirstArguments match;
    SetSoundEventSink(&match);
    for (const Period& p : periods) {
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        data->setup.SetRecordPeriod(static_cast<uint8_t>(p.period));
        data->setup.SetSuddenDeath(p.suddenDeath);
        ReportLastMinute();
        const std::string said = Words(Compose(3, {match.posted[kSoundLastMinute]}));
        // A search rather than an equality, as the phrase may hold more words than the period's
        // name.
        EXPECT_NE(said.find(p.named), std::string::npos) << "period " << p.period << ": " << said;
    }
    SetSoundEventSink(nullptr);
    g_GameData = kept;
}

// The English texts of one screen's text table, by id.
std::map<int, std::string> ScreenTexts(const char* screen) {
    // A line is taken when it starts with an id and the word "en". A repeated id keeps its last
    // text, and a file that cannot be opened gives an empty map.
    std::ifstream in(std::string(FL_DATA_DIR "/lan/") + screen + ".txt");
    std::map<int, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int id = 0;
        std::string table;
        if (!(fields >> id >> table) || table != "en")
            continue;
        // The outermost quotes bound the text, so quotes inside it are kept. A line with a single
        // quote has both positions equal and is skipped.
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open)
            texts[id] = line.substr(open + 1, close - open - 1);
    }
    return texts;
}

TEST_F(CommentaryTest, StandInVoiceNamesThePenaltyTheScoreboardShows) {
    // Both scoreboards name penalty codes 0-7 by these texts of the in-game table; the overhead view's goes
    // on to the codes the match gives beyond them (a fight is 10).
    constexpr int kScoreboardNames[] = {16, 14, 8, 7, 15, 11, 13, 12, 6, 5, 10};
    // The array above is indexed by penalty code and holds text ids of this table: code 0 is text
    // 16, code 10 is text 10.
    const std::map<int, std::string> texts = ScreenTexts("s97");
    for (int code = 0; code < 11; ++code) {
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        // A missing id becomes an empty string, which the next check reports with its code; at()
        // alone would throw.
        std::string shown = texts.count(kScoreboardNames[code]) ? texts.at(kScoreboardNames[code]) : "";
        ASSERT_FALSE(shown.empty()) << "code " << code;
        for (char& c : shown)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Player 8100 is past the named ones, so no name is said. The type phrase, 3107 + code,
        // closes a penalty call, which is why the last phrase is the one compared. The shown name
        // is in lower case by now, and the voice's words are searched as they stand.
        const Call said = Compose(1, {kHome, 0, code, 8100, 4});
        ASSERT_FALSE(said.empty()) << "code " << code;
        const std::string words = Words({said.back()});
        EXPECT_NE(words.find(shown), std::string::npos)
            << "code " << code << ": shown " << shown << ", said " << words;
    }
}

TEST_F(CommentaryTest, CallIsComposedWhenDueOnTheGridAndReleasedWhenSaid) {
    Post(0, {kHome, 12, 0, 0, 9, 0, 0, 0}, 700);
    g_SoundControl.schedulerTimer = GameWheel.Add(CommentaryScheduler, 30);
    uint32_t composedAt = 0;
    // The bound ends the loop if the call is never composed; composedAt then stays 0 and the check
    // below fails.
    while (!composedAt && GameTickCount.load() < 2000) {
        RunTo(GameTickCount.load() + 1);
        if (g_SoundControl.commentaryRunning)
            composedAt = GameTickCount.load();
    }
    EXPECT_EQ(composedAt, 720u); // due at 700, seen on the 30-tick grid
    EXPECT_NE(g_SoundControl.queueTimer, nullptr);
    // Handed over 30 ticks later; with nothing to say the wait lets the next call go at its first look.
    RunTo(720 + 29);
    // Composed at 720, the call is handed over at 750, so the checks sit one tick to either side.
    // The wait set at 750 first looks at 810, and the check at 813 finds the running flag cleared.
    EXPECT_NE(g_SoundControl.queueTimer, nullptr);
    RunTo(720 + 31);
    EXPECT_EQ(g_SoundControl.queueTimer, nullptr);
    EXPECT_NE(g_SoundControl.waitTimer, nullptr);
    RunTo(720 + 31 + 62);
    EXPECT_EQ(g_SoundControl.commentaryRunning, 0);
    EXPECT_EQ(g_SoundControl.waitTimer, nullptr);
    // The ring is empty: the scheduler's next pass ends it.
    RunTo(1000);
    // The scheduler keeps returning 30 while the call runs and ends at the latest at 840, where it
    // clears its own handle and returns -1. The due test comes before the empty test, so the
    // unused slot it looks at must read as due as well.
    EXPECT_EQ(g_SoundControl.schedulerTimer, nullptr);
}

// Whether a playing tune is faded first is held by the music's tests, where a tune plays.
TEST_F(CommentaryTest, FadingTuneAndTheCallWaitForPlayAndSilence) {
    GameTickCount = 100;
    Post(3, {5});
    // The fade and phase checks come before the request is taken, so this one request outlasts
    // both refusals and is composed by the third pass.
    g_SoundControl.musicState = kMusicFading;
    EXPECT_EQ(CommentaryScheduler(nullptr), 30); // while the fade runs
    EXPECT_EQ(g_SoundControl.commentaryRunning, 0);
    g_SoundControl.musicState = kMusicNone;
    g_SoundControl.soundPhase = kPhaseFrontEnd; // not in play: nothing is composed
    EXPECT_EQ(CommentaryScheduler(nullptr), 30);
    EXPECT_EQ(g_SoundControl.commentaryRunning, 0);
    g_SoundControl.soundPhase = kPhasePeriodBreak;
    EXPECT_EQ(CommentaryScheduler(nullptr), 30);
    EXPECT_EQ(g_SoundControl.commentaryRunning, 1);
    // While one call is said, the next waits.
    Post(3, {6});
    EXPECT_EQ(CommentaryScheduler(nullptr), 30);
    // Unequal indexes show that the second request is still in the ring.
    EXPECT_NE(g_SoundControl.readIndex, g_SoundControl.writeIndex);
    // Handing over waits for a phase that takes calls.
    g_SoundControl.soundPhase = kPhaseSilent;
    // A refused handover returns its retry period and leaves the composed list as it is. The
    // accepted one below returns -1, which ends that timer, after it has started the wait for
    // silence.
    EXPECT_EQ(QueueCommentary(nullptr), 30);
    g_SoundControl.soundPhase = kPhaseMatchEnding;
    EXPECT_EQ(QueueCommentary(nullptr), -1);
}

} // namespace
