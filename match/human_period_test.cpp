// What a player at the keys meets over whole periods: a scripted keyboard player (four buttons) steers the
// home side of the stand-in teams the way a plain player does, and the measure counts what his buttons do
// and what the computer does against him; a second measure leaves the keys alone. They are run by hand:
//   build/match/match_period_figures_test --gtest_also_run_disabled_tests --gtest_filter='*ScriptedPlayer*'
//   build/match/match_period_figures_test --gtest_also_run_disabled_tests --gtest_filter='*IdlePlayer*'
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/testing/period_figures.h"
#include "match/testing/play_fixture.h"

namespace {

constexpr uint32_t kUp = 1u << kInputUp, kDown = 1u << kInputDown, kLeft = 1u << kInputLeft,
                   kRight = 1u << kInputRight;
// The keyboard player's buttons: check (a slap shot with the puck), hook (a wrist shot), switch (a pass),
// burst.
constexpr uint32_t kCheck = ScriptedPads::Button(0), kHook = ScriptedPads::Button(1),
                   kSwitch = ScriptedPads::Button(2), kBurst = ScriptedPads::Button(3);

// The pad (camera octant 0) nearest a rink angle.
uint32_t PadToward(int32_t dx, int32_t dy) {
    static constexpr uint32_t kPads[8] = {kRight, kUp | kRight,  kUp,   kUp | kLeft,
                                          kLeft,  kDown | kLeft, kDown, kDown | kRight};
    const double turns = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / (2 * M_PI);
    return kPads[static_cast<int>(std::lround(turns * 8 + 8)) & 7];
}

int32_t Distance(int32_t dx, int32_t dy) {
    return static_cast<int32_t>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
}

int32_t DistanceWhole(const Actor* a, const Actor* b) {
    return Distance(WholeUnits(a->x - b->x), WholeUnits(a->y - b->y));
}

using Tally = std::map<std::string, int>;

// The player: with the puck he skates at the slot and shoots from it (now and then from the point), passes
// to the team-mate farthest up ice when an opponent closes in, and dumps the puck from behind the red line
// now and then; without it he chases the puck with the burst held, checks or pokes a carrier he reaches,
// and switches when a team-mate is much nearer the puck; a pass coming to him near the net he one-times;
// his goalie with the puck passes or covers; at a faceoff he swipes a set time after the players are set.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(Tally& tally) : t_(tally) {}

    void BeforeFrame(MatchHarness& h) {
        ++frame_;
        ScriptedPad& pad = ScriptedPads::pads[1];
        pad = ScriptedPad{};
        pad.actions = 4;
        const Match& m = *h.match;
        const TeamController& c = g_HomeTeam->controllers[0];
        Skater* s = c.player < 6 ? g_HomeTeam->slots[c.player] : nullptr;
        const bool inPlay = m.playState == kPlayInPlay;
        FollowUp(h, s);
        if (!s)
            return;
        if (s->IsGoalie()) {
            if (s->CarriesPuck() && frame_ % 20 == 0) {
                const bool cover = (frame_ / 20) % 2 != 0;
                pad.pressed = cover ? kHook : kSwitch;
                pad.held = PadToward(0, g_HomeTeam->TargetNetY());
                t_[cover ? "goalie/cover pressed" : "goalie/pass pressed"]++;
            }
            return;
        }
        if (m.playState & kPlayFaceoff) {
            if (m.playState & kPlaySkatingToPlaces)
                setFrame_ = -1;
            else if (setFrame_ < 0)
                setFrame_ = frame_;
            if (setFrame_ >= 0 && frame_ == setFrame_ + kSwipeAfterSet)
                pad.pressed = kCheck;
            return;
        }
        if (inPlay)
            Play(s, pad);
    }

private:
    static constexpr int kSwipeAfterSet = 100;

    void Play(Skater* s, ScriptedPad& pad) {
        Team* me = g_HomeTeam;
        const int32_t x = WholeUnits(s->x), y = WholeUnits(s->y);
        const int32_t px = WholeUnits(g_Puck->x), py = WholeUnits(g_Puck->y);
        const int32_t netY = me->TargetNetY();
        const int up = netY > 0 ? 1 : -1;
        if (s->CarriesPuck()) {
            const bool inSlot = Distance(x, netY - y) < 2200 && std::abs(x) < 1400 && (netY - y) * up > 300;
            const bool atPoint =
                y * up > kRinkBlueLine + 200 && y * up < kRinkBlueLine + 1200 && frame_ % 97 == 0;
            if ((inSlot || atPoint) && frame_ - lastPress_ > 30) {
                pad.held = PadToward(-x, netY - y);
                pad.pressed = frame_ % 3 == 0 ? kCheck : kHook;
                StartShot(s, x, y);
                return;
            }
            if (y * up < -500 && frame_ % 7 == 0 && frame_ - lastPress_ > 30) {
                pad.held = PadToward(x > 0 ? -2000 : 2000, netY - y);
                pad.pressed = kHook;
                lastPress_ = frame_;
                t_["dump/pressed"]++;
                return;
            }
            const Skater* open = nullptr;
            bool pressed = false;
            for (Skater* o : me->opponent->slots)
                pressed = pressed || (o && !o->IsGoalie() && DistanceWhole(o, s) < 450);
            for (int i = 0; i < 5; ++i) {
                const Skater* o = me->slots[i];
                if (o && o != s && DistanceWhole(o, s) < 7000 && (!open || o->y * up > open->y * up))
                    open = o;
            }
            if (pressed && open && frame_ - lastPress_ > 30) {
                pad.held = PadToward(WholeUnits(open->x) - x, WholeUnits(open->y) - y);
                pad.pressed = kSwitch;
                lastPress_ = frame_;
                passer_ = s;
                pointedAt_ = open;
                passFrame_ = frame_;
                t_["pass/pressed"]++;
                return;
            }
            pad.held = PadToward(-x, netY - up * 1500 - y) | (frame_ % 4 != 0 ? kBurst : 0);
            return;
        }
        if (g_Puck->passTarget == s) {
            if (Distance(x, netY - y) < 4500 && frame_ - lastPress_ > 30) {
                pad.pressed = kCheck;
                StartShot(s, x, y);
                t_["one-timer pressed"]++;
            }
            pad.held = PadToward(px - x, py - y);
            return;
        }
        const Skater* carrier = g_Puck->carrier;
        if (carrier && carrier->team == me) {
            pad.held =
                PadToward((carrier->x > 0 ? -1500 : 1500) - x, std::clamp(py + up * 2500, -7000, 7000) - y);
            return;
        }
        const int32_t mine = Distance(px - x, py - y);
        int32_t nearest = mine;
        for (int i = 0; i < 5; ++i)
            if (const Skater* o = me->slots[i]; o && o != s)
                nearest = std::min(nearest, Distance(WholeUnits(o->x) - px, WholeUnits(o->y) - py));
        if (nearest < mine - 1500 && frame_ - switchPressed_ > 40) {
            pad.pressed = kSwitch;
            switchPressed_ = frame_;
        }
        pad.held = PadToward(px - x, py - y) | kBurst;
        // At a carrier, in turn: a body check (the burst pressed) from a few strides, the check key or a hook
        // when on him.
        const int32_t apart = carrier && carrier->team != me ? DistanceWhole(s, carrier) : INT32_MAX;
        const int way = checks_ % 3;
        if ((way == 0 ? apart < 900 : apart < INT32_MAX && mine < 260) && frame_ - checkPressed_ > 60) {
            ++checks_;
            static constexpr const char* kKinds[3] = {"body check (burst)", "check key", "hook"};
            static constexpr uint32_t kButtons[3] = {kBurst, kCheck, kHook};
            const char* kind = kKinds[way];
            pad.pressed = kButtons[way];
            checkPressed_ = frame_;
            checked_ = carrier;
            checkedHits_ = carrier->recentlyHit;
            checkKind_ = kind;
            t_[std::string("defending, ") + kind + "/pressed"]++;
        }
    }

    void StartShot(const Skater* s, int32_t x, int32_t y) {
        lastPress_ = frame_;
        shooter_ = s;
        shotFrame_ = frame_;
        shotBand_ = PeriodFigures::ShotBand(x, y, g_HomeTeam->TargetNetY());
        shotReleased_ = false;
    }

    // What came of the last frame's presses, who the controller went to, and what the computer did.
    void FollowUp(MatchHarness& h, const Skater* s) {
        const Match& m = *h.match;
        const bool inPlay = m.playState == kPlayInPlay;
        const Team* me = g_HomeTeam;
        const Skater* carrier = g_Puck->carrier;
        if (s != controlled_) {
            std::string why = !inPlay                        ? "a stoppage"
                              : frame_ - switchPressed_ < 4  ? "the switch button"
                              : s && carrier == s            ? "he took the puck"
                              : s && g_Puck->passTarget == s ? "a pass to him"
                              : controlled_ && (controlled_->flags & kSkaterFalling)
                                  ? "the last one knocked down"
                                  : "other";
            t_["control went to another player by/" + why]++;
            if (s && s->IsGoalie())
                t_["control went to the goalie by/" + why]++;
            controlled_ = s;
        }
        if (passer_ && frame_ - passFrame_ == 1 && !carrier)
            t_[g_Puck->passTarget == pointedAt_ ? "pass/to the mate pointed at"
               : g_Puck->passTarget             ? "pass/to another mate"
                                                : "pass/blind or knocked away"]++;
        if (passer_ && (!inPlay || (carrier && carrier != passer_) || frame_ - passFrame_ > 180)) {
            t_[!inPlay               ? "pass/ended by a stoppage"
               : !carrier            ? "pass/loose for 3 s"
               : carrier->team == me ? "pass/caught by a mate"
                                     : "pass/taken by an opponent"]++;
            passer_ = nullptr;
        }
        for (size_t i = soundsSeen_; i < h.sound.events.size(); ++i) {
            const int code = h.sound.events[i].code;
            shotReleased_ = shotReleased_ || code == kSoundSlapShot || code == kSoundWristShot ||
                            code == kSoundWristShotAlt;
        }
        soundsSeen_ = h.sound.events.size();
        const int shots = h.data->teamStats.Get(0, kStatShots), goals = h.data->teamStats.Get(0, kStatGoals);
        if (shooter_ && (shots != shots_ || frame_ - shotFrame_ > 120)) {
            const std::string band = "shots from band " + std::to_string(shotBand_);
            t_[band + "/pressed"]++;
            if (shots != shots_)
                t_[band + "/on goal"]++;
            if (goals != goals_)
                t_[band + "/goal"]++;
            if (!shotReleased_)
                t_[band + (carrier && carrier->IsGoalie() && carrier->team != me
                               ? "/taken by the goalie first"
                               : "/lost before the release")]++;
            shooter_ = nullptr;
        }
        shots_ = shots;
        goals_ = goals;
        if (checked_ && frame_ - checkPressed_ <= 60) {
            const bool down = checked_->recentlyHit > checkedHits_;
            const bool lost = carrier != checked_;
            if (down || lost || frame_ - checkPressed_ == 60) {
                t_[std::string("defending, ") + checkKind_ +
                   (down   ? "/carrier knocked down"
                    : lost ? "/puck off him"
                           : "/he kept the puck")]++;
                checked_ = nullptr;
            }
        }
        if (inPlay && (m.zoneFlags & kZoneIcing)) {
            ++icingPending_;
        } else if (icingPending_) {
            t_[std::string("icing pending/") + (icingPending_ < 120   ? "under 2 s"
                                                : icingPending_ < 300 ? "2-5 s"
                                                                      : "over 5 s")]++;
            t_[std::string("icing pending/ended by ") + (m.playState == kPlayIcing ? "the call"
                                                         : inPlay                  ? "a wave-off"
                                                                                   : "another stoppage")]++;
            icingPending_ = 0;
        }
        if (m.playState != lastState_ && (m.playState == kPlayIcing || m.playState == kPlayOffside)) {
            // The offside is in the end the puck went into, the icing in the end it was shot at: by where
            // the puck stands, the side that offended.
            const bool intoPlusEnd = g_Puck->y > 0;
            const bool ours = intoPlusEnd == (me->attackDirection == 0);
            t_[std::string(m.playState == kPlayIcing ? "icing" : "offside") +
               (ours ? "/by the player's side" : "/by the computer")]++;
        }
        lastState_ = m.playState;
        // The computer's passes, and who ends them. For the player's takes, how far from the puck he was a
        // frame before: his skater picks a loose puck up from farther than a stick's reach.
        if (computerPass_ && (carrier || !inPlay)) {
            const bool player =
                carrier && carrier->team == me && (carrier == s || carrier == lastControlled_);
            t_[std::string("computer's pass/") + (!carrier              ? "ended by a stoppage"
                                                  : carrier->team != me ? "caught"
                                                  : player              ? "taken by the player"
                                                                        : "taken by his team-mates")]++;
            if (player && carrier == lastControlled_)
                t_[std::string("computer's pass taken by the player, a frame before from/") +
                   (puckApart_ < 250    ? "under 250"
                    : puckApart_ <= 700 ? "250-700"
                                        : "over 700")]++;
            computerPass_ = false;
        }
        computerPass_ =
            computerPass_ || (inPlay && !carrier && g_Puck->passTarget && g_Puck->passTarget->team != me);
        lastControlled_ = s;
        puckApart_ = s ? DistanceWhole(s, g_Puck) : INT32_MAX;
    }

    Tally& t_;
    int frame_ = 0;
    const Skater* controlled_ = nullptr;
    const Skater* lastControlled_ = nullptr;
    int lastPress_ = -100, switchPressed_ = -100, checkPressed_ = -100;
    int setFrame_ = -1;
    const Skater* passer_ = nullptr;
    const Skater* pointedAt_ = nullptr;
    int passFrame_ = 0;
    const Skater* shooter_ = nullptr;
    int shotFrame_ = 0, shotBand_ = 0;
    bool shotReleased_ = false;
    size_t soundsSeen_ = 0;
    int shots_ = 0, goals_ = 0;
    const Skater* checked_ = nullptr;
    int16_t checkedHits_ = 0;
    const char* checkKind_ = "";
    int checks_ = 0;
    int icingPending_ = 0;
    uint16_t lastState_ = 0;
    bool computerPass_ = false;
    int32_t puckApart_ = INT32_MAX;
};

void MeasureScriptedPlayer(bool game2d, uint32_t periods) {
    Tally tally;
    std::vector<std::string> seen;
    int stats[2][kTeamStatCount] = {};
    for (uint32_t seed = 1; seed <= periods; ++seed) {
        MatchOptions options = WholePeriodOptions(seed, game2d);
        // The letter player on the home side, as the controller screen leaves him.
        options.editData = [](GameData* d) { d->setup.SetControllerTeam(0, 0); };
        ScriptedPads pads;
        SetPadOctant(0);
        TeamsMatch m(/*lineChanges=*/2, options);
        PlayWatch watch;
        ScriptedPlayer player(tally);
        for (int f = 0; f < 20 * 60 * 60 * 3; ++f) {
            player.BeforeFrame(m.h);
            if (m.h.Frame() != kPhasePlaying)
                break;
            watch.Observe(*m.h.match);
        }
        watch.Finish();
        for (const Sighting& s : watch.Sightings()) {
            const std::string kind = std::string("oddity/") + OddityName(s.kind);
            // The first few of each kind, to play again and look at.
            if (tally[kind]++ < 3)
                seen.push_back(kind + ": seed " + std::to_string(seed) + " " + DescribeSighting(s));
        }
        for (int side = 0; side < 2; ++side)
            for (int stat = 0; stat < kTeamStatCount; ++stat)
                stats[side][stat] += m.h.data->teamStats.Get(side, static_cast<TeamStat>(stat));
    }
    std::printf(
        "%s, %u periods, player's side v computer: goals %d-%d, shots %d-%d, passes received %d/%d v %d/%d, "
        "faceoffs won %d-%d, penalties %d-%d\n",
        game2d ? "game2d" : "game3d", periods, stats[0][kStatGoals], stats[1][kStatGoals],
        stats[0][kStatShots], stats[1][kStatShots], stats[0][kStatPassesReceived], stats[0][kStatPasses],
        stats[1][kStatPassesReceived], stats[1][kStatPasses], stats[0][kStatFaceoffsWon],
        stats[1][kStatFaceoffsWon], stats[0][kStatPenalties], stats[1][kStatPenalties]);
    for (const auto& [what, count] : tally)
        std::printf("  %-58s %6d\n", what.c_str(), count);
    for (const std::string& s : seen)
        std::printf("  %s\n", s.c_str());
}

TEST(HumanPeriodMeasure, DISABLED_AScriptedPlayerInEachGame) {
    MeasureScriptedPlayer(false, 10);
    MeasureScriptedPlayer(true, 10);
}

// The same period with the player at the keys pressing nothing, as a newcomer who has not found the keys
// stands: who draws the penalties, and whether the skater he steers was steered by him or by the computer
// when the referee judged the hit. A hit judged in the same frame as the pick-up that moved the controller
// onto the offender is counted apart; an offender the computer steered who later picks up the puck (which
// also stops play for his delayed penalty) is the player's by the time the penalty is called.
void MeasureIdlePlayer(bool game2d, uint32_t periods) {
    Tally tally;
    int stats[2][kTeamStatCount] = {};
    struct Seen {
        const Skater* skater = nullptr;
        const RosterEntry* entry = nullptr;
        uint8_t entryFlags = 0, controller = 0;
        int16_t recentlyHit = 0;
        bool carrier = false, checking = false;
    };
    for (uint32_t seed = 1; seed <= periods; ++seed) {
        MatchOptions options = WholePeriodOptions(seed, game2d);
        options.editData = [](GameData* d) { d->setup.SetControllerTeam(0, 0); };
        ScriptedPads pads;
        ScriptedPads::pads[1].actions = 4;
        SetPadOctant(0);
        TeamsMatch m(/*lineChanges=*/2, options);
        // The player's side's offenders the computer steered, until the player takes one over.
        std::vector<const RosterEntry*> offenders;
        for (int f = 0; f < 20 * 60 * 60 * 3; ++f) {
            Seen before[2][6];
            for (int side = 0; side < 2; ++side)
                for (int slot = 0; slot < 6; ++slot)
                    if (const Skater* p = (side ? g_AwayTeam : g_HomeTeam)->slots[slot])
                        before[side][slot] = {p,
                                              p->entry,
                                              p->entry ? p->entry->flags : uint8_t{0},
                                              p->controller,
                                              p->recentlyHit,
                                              p->CarriesPuck(),
                                              (p->flags & kSkaterCheckingRun) != 0};
            if (m.h.Frame() != kPhasePlaying)
                break;
            for (int side = 0; side < 2; ++side) {
                const std::string who = side ? "computer's side: " : "player's side: ";
                for (int slot = 0; slot < 6; ++slot) {
                    const Seen& b = before[side][slot];
                    const Skater* p = (side ? g_AwayTeam : g_HomeTeam)->slots[slot];
                    if (!p || p != b.skater || p->entry != b.entry)
                        continue;
                    const uint8_t boxed = kRosterShortPenalty | kRosterLongPenalty;
                    if (p->entry && (p->entry->flags & boxed) && !(b.entryFlags & boxed)) {
                        tally[who + "penalty on " +
                              (b.controller                  ? "the skater the player steered"
                               : p->controller && b.checking ? "a checker the player took over that frame"
                               : p->controller               ? "a skater the player took over that frame"
                                                             : "a skater the computer steered")]++;
                        if (side == 0 && !p->controller)
                            offenders.push_back(p->entry);
                    }
                    if (side == 0 && p->controller &&
                        std::count(offenders.begin(), offenders.end(), p->entry)) {
                        tally["player's side: of the computer's, offender the player takes over before the "
                              "call"]++;
                        offenders.erase(std::find(offenders.begin(), offenders.end(), p->entry));
                    }
                    if (side == 0 && p->controller && !b.controller && b.checking)
                        tally[std::string("control moved onto a checker ") +
                              (p->CarriesPuck() && !b.carrier ? "who picked up the puck" : "otherwise")]++;
                    if (side == 0 && b.controller && p->recentlyHit > b.recentlyHit)
                        tally[std::string("the steered skater knocked down, ") +
                              (b.carrier ? "carrying the puck" : "without it")]++;
                }
            }
        }
        for (int side = 0; side < 2; ++side)
            for (int stat = 0; stat < kTeamStatCount; ++stat)
                stats[side][stat] += m.h.data->teamStats.Get(side, static_cast<TeamStat>(stat));
    }
    std::printf("%s, %u periods, idle player's side v computer: goals %d-%d, shots %d-%d, penalties %d-%d\n",
                game2d ? "game2d" : "game3d", periods, stats[0][kStatGoals], stats[1][kStatGoals],
                stats[0][kStatShots], stats[1][kStatShots], stats[0][kStatPenalties],
                stats[1][kStatPenalties]);
    for (const auto& [what, count] : tally)
        std::printf("  %-72s %6d\n", what.c_str(), count);
}

TEST(HumanPeriodMeasure, DISABLED_AnIdlePlayerInEachGame) {
    MeasureIdlePlayer(false, 10);
    MeasureIdlePlayer(true, 10);
}

} // namespace
