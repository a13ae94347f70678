/*
 * Packs motion rows and frame numbers into 16-bit words for the referee and the goalies.
 * BuildRefereeAnimTables and BuildGoalieAnimTables look motions up by name and write into static
 * arrays, so both must run before the words are read; until then the words are zero and
 * GoalieTable finds nothing. The goalie build turns each kGoalieFrames entry into a Table at the
 * same index, pointing into s_goalieWords.
 */
#include "match/motion_index_tables.h"

#include <cstring>
#include <initializer_list>

#include "match/motion_tables.h"

namespace MotionIndex {

uint16_t RefereeDrop[kRefereeDropWords];
uint16_t RefereeStand;
uint16_t RefereeSkate[kRefereeSequenceWords];
uint16_t RefereeSignal[kRefereeSequenceWords];

namespace {

// The longest entry, goal53 with frames 0 to 34, needs 35 words; the builder cuts off anything
// beyond 36.
constexpr int kMaxWords = 36;

// A goalie table's frames: a first and a last frame, or a list of frames; `lead` positions before the
// range hold its first frame.
struct GoalieFrames {
    const char* name;
    const char* motion;
    int first, last;
    // A list that isn't empty wins over first and last, which are then ignored.
    std::initializer_list<int> frames;
    int lead;
};

const GoalieFrames kGoalieFrames[] = {
    {"goal02", "goal02", 7, 20, {}, 0},
    {"goal03", "goal03", 3, 3, {}, 0},
    {"goal04", "goal04", 0, 9, {}, 0},
    {"goal05", "goal05", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3}, 0},
    {"goal09", "goal09", 0, 19, {}, 0},
    {"goal10", "goal10", 0, 7, {}, 0},
    {"goal11", "goal11", 0, 22, {}, 0},
    {"goal12", "goal12", 0, 27, {}, 0},
    {"goal13", "goal13", 0, 11, {}, 0},
    {"goal15", "goal15", 0, 23, {}, 0},
    {"goal16", "goal16", 0, 22, {}, 0},
    {"goal17", "goal17", 0, 21, {}, 0},
    {"goal18", "goal18", 0, 23, {}, 0},
    {"goal18b", "goal18", 15, 23, {}, 15},
    {"goal19", "goal19", 0, 12, {}, 0},
    {"goal20", "goal20", 0, 13, {}, 0},
    {"goal21", "goal21", 0, 11, {}, 0},
    {"goal22", "goal22", 0, 18, {}, 0},
    {"goal23", "goal23", 0, 8, {}, 0},
    {"goal23b", "goal23", 9, 24, {}, 0},
    {"goal25", "goal25", 0, 0, {6, 5, 6, 7, 8}, 0},
    {"goal29", "goal29", 0, 13, {}, 0},
    {"goal31", "goal31", 0, 9, {}, 0},
    {"goal36", "goal36", 0, 17, {}, 0},
    {"goal40", "goal40", 0, 12, {}, 0},
    {"goal41", "goal41", 0, 10, {}, 0},
    {"goal45", "goal45", 0, 11, {}, 0},
    {"goal52", "goal52", 0, 13, {}, 0},
    {"goal53", "goal53", 0, 34, {}, 0},
};
constexpr int kGoalieTables = sizeof kGoalieFrames / sizeof kGoalieFrames[0];

uint16_t s_goalieWords[kGoalieTables][kMaxWords];
Table s_goalieTables[kGoalieTables];

// A motion of -1, as Find returns for an unknown name, becomes row 0. Goal18 in row 12 at frame 15
// gives 0x0C0F.
uint16_t Word(int motion, int frame) {
    return static_cast<uint16_t>(((motion < 0 ? 0 : motion) << 8) | (frame & 0xFF));
}

int Referee(const char* name) {
    return AnimTables::Find(AnimTables::kRefereeMotions, name, AnimTables::kRefereeRows);
}

} // namespace

const Table* GoalieTable(const char* name) {
    // Names are null until the tables are built, hence the test before strcmp.
    for (const Table& t : s_goalieTables)
        if (t.name && std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

int GoalieTableCount() {
    return kGoalieTables;
}

const Table& GoalieTableAt(int i) {
    // Out-of-range indices are clamped: -1 gives the first table and 29 gives the last, index 28.
    return s_goalieTables[i < 0 ? 0 : i >= kGoalieTables ? kGoalieTables - 1 : i];
}

} // namespace MotionIndex

void BuildRefereeAnimTables() {
    using namespace MotionIndex;
    const int reff01 = Referee("reff01");
    const int reff02 = Referee("reff02");
    const int reff04 = Referee("reff04");
    static constexpr int kDropFrames[15] = {1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 12, 13};
    // Words 0 and 16 enclose the fifteen drop words, so the drop begins and ends on the same word
    // as RefereeStand.
    RefereeDrop[0] = RefereeDrop[16] = Word(reff04, 0);
    for (int i = 0; i < 15; ++i)
        RefereeDrop[1 + i] = Word(reff01, kDropFrames[i]);
    RefereeStand = Word(reff04, 0);
    for (int f = 0; f < kRefereeSequenceWords; ++f) {
        RefereeSkate[f] = Word(reff02, f);
        RefereeSignal[f] = Word(reff04, f);
    }
}

void BuildGoalieAnimTables() {
    using namespace MotionIndex;
    for (int t = 0; t < kGoalieTables; ++t) {
        const GoalieFrames& s = kGoalieFrames[t];
        const int motion = AnimTables::Find(AnimTables::kGoalieMotions, s.motion, AnimTables::kGoalieRows);
        uint16_t* words = s_goalieWords[t];
        int n = 0;
        // For goal18b this writes frame 15 fifteen times, so the range then puts frame 15 at
        // position 15 and frame 23 at position 23, 24 words in all.
        for (int i = 0; i < s.lead && n < kMaxWords; ++i)
            words[n++] = Word(motion, s.first);
        if (s.frames.size() > 0) {
            for (int f : s.frames)
                if (n < kMaxWords)
                    words[n++] = Word(motion, f);
        } else {
            for (int f = s.first; f <= s.last && n < kMaxWords; ++f)
                words[n++] = Word(motion, f);
        }
        s_goalieTables[t] = Table{s.name, words, n};
    }
}
