/*
 * Plays one period on a harness and gathers figures on its shots, hits, whistles and puck
 * position, which can then be summed over periods and scaled. After each frame the loop compares
 * the skaters, sounds and team statistics with what it noted before, so that an event lasting
 * several frames counts once. Hits are inferred from a player going down near a checking opponent,
 * and the sounds tell which were hard. Goals, shots, penalties and faceoffs are read from the
 * match's own statistics at the end.
 */
#include "match/testing/period_figures.h"

#include <algorithm>
#include <cstdlib>

#include "match/game_data.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/team.h"

namespace {

// Within this distance of a player who goes down, an opponent on a checking run is the one who hit him.
constexpr int32_t kHitterReach = 700;

// What a slot held at the end of the previous frame. The skater is kept so that after a line
// change the newcomer is not compared with the flags of the man he replaced.
struct SlotWatch {
    const Skater* skater = nullptr;
    uint32_t flags = 0;
    int16_t recentlyHit = 0;
};

// The strength of a hit as its sound tells it (the loudness grows with the strength); -1 when the sound
// does not say, as for a bump, which is never hard.
int HitStrength(const RecordingSoundSink::Entry& e) {
    // The loudness is held in 256ths. The caller takes a strength above 3 as hard: for a body
    // check and a big hit alike that begins at level 212, since (212 - 180) / 8 and (212 - 148) /
    // 16 both give 4, while 211 gives 3.
    const int level = static_cast<int>(e.a / 256);
    switch (e.c) {
    case 0: // a body check
        return (level - 180) / 8;
    case 1: // a stick hit: only hard or not
        return level >= 250 ? 4 : 2;
    case 2: // a big hit
        return (level - 148) / 16;
    default:
        return -1;
    }
}

bool CheckingNear(const Team* team, const Skater* victim, const SlotWatch (&before)[6]) {
    for (int s = 0; s < 6; ++s) {
        const Skater* o = team ? team->slots[s] : nullptr;
        if (!o || o->IsGoalie())
            continue;
        // The run may end in the very frame of the impact, so the flags from the frame before
        // count too, provided the same skater still holds the slot.
        const uint32_t was = before[s].skater == o ? before[s].flags : 0;
        if (!((o->flags | was) & kSkaterCheckingRun))
            continue;
        // The reach is a square, not a circle: an opponent 600 units off on both axes counts,
        // though he is about 849 away.
        if (std::abs(WholeUnits(o->x - victim->x)) <= kHitterReach &&
            std::abs(WholeUnits(o->y - victim->y)) <= kHitterReach)
            return true;
    }
    return false;
}

} // namespace

PeriodFigures& PeriodFigures::operator+=(const PeriodFigures& other) {
    // A new int count in the struct must be added here, or sums will leave it out. The minutes are
    // summed as well, which keeps Per20 right over several periods.
    static constexpr int PeriodFigures::*kCounts[] = {
        &PeriodFigures::periodMinutes, &PeriodFigures::frames,    &PeriodFigures::framesInPlay,
        &PeriodFigures::neutralFrames, &PeriodFigures::checks,    &PeriodFigures::hits,
        &PeriodFigures::hardHits,      &PeriodFigures::penalties, &PeriodFigures::icings,
        &PeriodFigures::offsides,      &PeriodFigures::faceoffs,  &PeriodFigures::fights,
    };
    for (int PeriodFigures::*count : kCounts)
        this->*count += other.*count;
    for (int side = 0; side < 2; ++side) {
        goals[side] += other.goals[side];
        shots[side] += other.shots[side];
    }
    for (int band = 0; band < kShotBands; ++band) {
        shotsFrom[band] += other.shotsFrom[band];
        goalsFrom[band] += other.goalsFrom[band];
    }
    // One unfinished period makes the whole sum unfinished, so a running total has to start out as
    // finished.
    finished = finished && other.finished;
    return *this;
}

double PeriodFigures::Per20(int count) const {
    // Three penalties in a 5-minute period give 3 * 20 / 5 = 12. Without any minutes the rate is
    // 0, not a division by zero.
    return periodMinutes > 0 ? count * 20.0 / periodMinutes : 0.0;
}

int PeriodFigures::ShotBand(int32_t x, int32_t y, int32_t netY) {
    // Band 4 is behind the goal line at the end of the net shot at. A puck behind the opposite
    // goal line fails the sign test and is graded by distance.
    if (std::abs(y) > kRinkGoalLine && (y > 0) == (netY > 0))
        return 4;
    const int64_t dy = y - netY;
    // Squares are compared, which saves the root, in 64 bits so that long distances cannot
    // overflow. A shot from 1200 across and 1600 out gives exactly 2000 * 2000, which is no longer
    // below the first limit and falls in band 1.
    const int64_t d2 = int64_t{x} * x + dy * dy;
    // A foot is a hundred units.
    return d2 < 2000 * 2000 ? 0 : d2 < 3500 * 3500 ? 1 : d2 < 5500 * 5500 ? 2 : 3;
}

double PeriodFigures::NeutralShare() const {
    return framesInPlay > 0 ? static_cast<double>(neutralFrames) / framesInPlay : 0.0;
}

PeriodFigures PlayPeriodFigures(MatchHarness& h, int maxFrames, PlayWatch* oddities, int ticksPerFrame) {
    PeriodFigures f;
    f.periodMinutes = h.data->setup.PeriodMinutes();
    SlotWatch watch[2][6];
    // Sounds recorded before the call are skipped.
    size_t soundsSeen = h.sound.events.size();
    // Where the puck was when it was last shot, and each side's shots and goals so far.
    int32_t releaseX = 0, releaseY = 0;
    // Starting at zero presumes a match with no shots or goals yet; the totals at the end are
    // likewise read whole, not as a difference.
    int counted[2][2] = {};
    uint16_t lastState = h.match->playState;
    while (f.frames < maxFrames) {
        const MatchPhase phase = h.Frame(ticksPerFrame);
        // Counts calls of Frame, not ticks: with ticksPerFrame 2, each one stands for two ticks.
        ++f.frames;
        const Match& m = *h.match;
        if (oddities && phase == kPhasePlaying)
            oddities->Observe(m);
        // Counts entries into a state, so a whistle that lasts many frames adds one.
        if (m.playState != lastState) {
            if (m.playState == kPlayIcing)
                ++f.icings;
            else if (m.playState == kPlayOffside)
                ++f.offsides;
            else if (m.playState == kPlayFight)
                ++f.fights;
            lastState = m.playState;
        }
        if (m.playState == kPlayInPlay && g_Puck) {
            ++f.framesInPlay;
            f.neutralFrames += std::abs(WholeUnits(g_Puck->y)) < kRinkBlueLine;
        }

        // Who went down under an opponent's check this frame, by side; then how many of the frame's hit
        // sounds were hard ones thrown by the other side.
        int victims[2] = {};
        for (int side = 0; side < 2; ++side) {
            const Team* team = TeamOfSide(side);
            const Team* opp = TeamOfSide(side ^ 1);
            for (int s = 0; s < 6; ++s) {
                const Skater* p = team ? team->slots[s] : nullptr;
                SlotWatch& w = watch[side][s];
                const bool same = p && p == w.skater;
                // A check is counted when the run flag appears, or when a skater new to the slot
                // already has it.
                if (p && !p->IsGoalie() && (p->flags & kSkaterCheckingRun) &&
                    !(same && (w.flags & kSkaterCheckingRun)))
                    ++f.checks;
                // A rise in recentlyHit marks a fresh hit; a steady or falling value is an old
                // one.
                if (p && same && p->recentlyHit > w.recentlyHit && CheckingNear(opp, p, watch[side ^ 1]))
                    ++victims[side];
            }
        }
        int hardBy[2] = {};
        for (size_t i = soundsSeen; i < h.sound.events.size(); ++i) {
            const RecordingSoundSink::Entry& e = h.sound.events[i];
            if (e.code == kSoundHit && HitStrength(e) > 3)
                ++hardBy[e.b ? 1 : 0];
            if ((e.code == kSoundSlapShot || e.code == kSoundWristShot || e.code == kSoundWristShotAlt) &&
                g_Puck) {
                // Kept across frames, because the statistics may count the shot or goal some time
                // after the release. The latest shot by either side replaces it. This loop has to
                // come before the band counts below, so that a shot counted in its own frame gets
                // its own position.
                releaseX = WholeUnits(g_Puck->x);
                releaseY = WholeUnits(g_Puck->y);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const Team* team = TeamOfSide(side);
            const int now[2] = {h.data->teamStats.Get(side, kStatShots),
                                h.data->teamStats.Get(side, kStatGoals)};
            const int32_t netY = team && team->attackDirection != 0 ? -kRinkGoalLine : kRinkGoalLine;
            const int band = PeriodFigures::ShotBand(releaseX, releaseY, netY);
            // If a statistic should fall, the band gains nothing, and the lower value becomes the
            // new base.
            f.shotsFrom[band] += std::max(0, now[0] - counted[side][0]);
            f.goalsFrom[band] += std::max(0, now[1] - counted[side][1]);
            counted[side][0] = now[0];
            counted[side][1] = now[1];
        }
        soundsSeen = h.sound.events.size();
        for (int side = 0; side < 2; ++side) {
            f.hits += victims[side];
            // Hard sounds are capped by the players who went down: two victims and three hard
            // sounds give 2, one victim and none give 0. So hardHits cannot exceed hits.
            f.hardHits += std::min(victims[side], hardBy[side ^ 1]);
        }
        // Refreshed after both sides are examined, since CheckingNear needs the opponents' flags
        // from the frame before.
        for (int side = 0; side < 2; ++side) {
            const Team* team = TeamOfSide(side);
            for (int s = 0; s < 6; ++s) {
                const Skater* p = team ? team->slots[s] : nullptr;
                watch[side][s] = p ? SlotWatch{p, p->flags, p->recentlyHit} : SlotWatch{};
            }
        }
        // Tested at the end of the pass, so the events of the closing frame are still counted.
        // Running into maxFrames leaves `finished` untouched.
        if (phase != kPhasePlaying) {
            f.finished = phase == kPhasePeriodOver || phase == kPhaseGameOver;
            break;
        }
    }
    // Called however the loop ended, by its phase or by the frame limit.
    if (oddities)
        oddities->Finish();
    const TeamStats& stats = h.data->teamStats;
    for (int side = 0; side < 2; ++side) {
        f.penalties += stats.Get(side, kStatPenalties);
        f.goals[side] = stats.Get(side, kStatGoals);
        f.shots[side] = stats.Get(side, kStatShots);
    }
    f.faceoffs = stats.Get(0, kStatFaceoffs);
    return f;
}
