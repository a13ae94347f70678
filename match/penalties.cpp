// Penalties: infractions judged by the referee, queued in the offending team's box, called at the next
// stoppage (a delayed penalty lets play run until the offending team touches the puck) and served on
// clocks that run with the game clock; the manpower and the man-advantage clock they give; penalty shots;
// and the registration, spot and penalties of fights.
#include <algorithm>
#include <cstdlib>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/puck.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/skater_basics.h"
#include "match/team.h"

using namespace SkaterBasics;

namespace {

// Holds a penalty's whole life. The box queues it as waiting, a stoppage records it and moves it
// to the short or long serving list, and its clock or a goal against lets the player out.
// Recording has to come before serving, because serving empties the waiting list it reads. The
// box's counts are rebuilt after each change to its lists, and manpower, the limits and the
// displayed count are worked out from them. Penalty shots and fights keep their own state in the
// match and meet the penalties through the pending flag and the box.
constexpr int32_t kShortPenaltyTime = 120 * kClockSecond;
constexpr int32_t kLongPenaltyTime = 300 * kClockSecond;
constexpr int32_t kJustReleasedTime = 10 * kClockSecond;

bool IsLong(uint8_t code) {
    return code >= kLongPenaltyCode;
}

// Clears only the flag that belongs to the code's class, so an injury or on-ice flag stays. A
// player left with no flag goes back to the bench.
void RemovePenaltyFlag(RosterEntry* e, uint8_t code) {
    if (!e)
        return;
    e->flags &= static_cast<uint8_t>(~(IsLong(code) ? kRosterLongPenalty : kRosterShortPenalty));
    if (e->flags == 0)
        e->flags = kRosterBench;
}

// Books both teams' waiting penalties in the event log and the statistics.
void RecordWaitingPenalties() {
    // Room for eight calls a side. Further ones would still be served but not recorded.
    PenaltyCall calls[2][8];
    int counts[2] = {};
    for (int side = 0; side < 2; ++side)
        for (const PenaltyBox::Node& n : TeamOfSide(side)->box.Waiting())
            if (counts[side] < 8 && n.entry)
                calls[side][counts[side]++] = PenaltyCall{n.entry->rosterIndex, n.code};
    if (counts[0] || counts[1])
        RecordPenalties(calls[0], counts[0], calls[1], counts[1]);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The box

bool PenaltyBox::Queue(RosterEntry* entry, uint8_t code) {
    // One penalty per player at a time: RemovePenaltyFlag relies on this, since it clears a flag
    // without checking whether another penalty still needs it.
    if (!entry || (entry->flags & (kRosterInjured | kRosterShortPenalty | kRosterLongPenalty)))
        return false;
    Node n;
    n.entry = entry;
    n.code = code;
    waiting_.push_back(n);
    entry->flags |= IsLong(code) ? kRosterLongPenalty : kRosterShortPenalty;
    Count();
    return true;
}

// Moves the oldest waiting penalty to the serving list of its class with a freshly started clock.
// Returns false once none waits, which ends the loop in ServeAll.
bool PenaltyBox::ServeFirst() {
    if (waiting_.empty())
        return false;
    Node n = waiting_.front();
    waiting_.erase(waiting_.begin());
    bool longOne = n.entry && (n.entry->flags & kRosterLongPenalty);
    n.clock.Set(longOne ? kLongPenaltyTime : kShortPenaltyTime, 0, kGameClockStep);
    n.clock.Start();
    (IsLong(n.code) ? long_ : short_).push_back(n);
    ++servedTotal;
    Count();
    return true;
}

bool PenaltyBox::StepClocks() {
    bool runOut = false;
    // Every clock is stepped even after one has run out, so penalties served side by side stay in
    // step. Nothing is released here; that is ReleaseExpired's work.
    for (auto* list : {&short_, &long_})
        for (Node& n : *list)
            if (n.clock.Step() == ClockTimer::kReached)
                runOut = true;
    justReleased.Step();
    return runOut;
}

// Releases one player per call, short penalties first. When two clocks run out on the same tick it
// takes a second call to free the second player, and null means none is left.
RosterEntry* PenaltyBox::ReleaseExpired() {
    for (auto* list : {&short_, &long_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].clock.GetState() != ClockTimer::kReached)
                continue;
            // Copied before the erase, which would leave a reference to the node dangling.
            Node n = (*list)[i];
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            RemovePenaltyFlag(n.entry, n.code);
            // Counts down in real time, unlike the penalty clocks, and starts afresh with each
            // release.
            justReleased.Set(kJustReleasedTime, 0, kRealTimeStep);
            justReleased.Start();
            Count();
            return n.entry;
        }
    }
    return nullptr;
}

// Takes the short penalty served first, whatever time it has left. Long penalties are not looked
// at, so they run their full time.
RosterEntry* PenaltyBox::ReleaseFirstShortEarly() {
    if (short_.empty())
        return nullptr;
    Node n = short_.front();
    short_.erase(short_.begin());
    RemovePenaltyFlag(n.entry, n.code);
    justReleased.Set(kJustReleasedTime, 0, kRealTimeStep);
    justReleased.Start();
    Count();
    return n.entry;
}

bool PenaltyBox::DropFirstWaiting() {
    if (waiting_.empty())
        return false;
    Node n = waiting_.front();
    waiting_.erase(waiting_.begin());
    RemovePenaltyFlag(n.entry, n.code);
    Count();
    return true;
}

// Leaves justReleased running, as it does not follow the game clock.
void PenaltyBox::PauseClocks() {
    for (auto* list : {&short_, &long_})
        for (Node& n : *list)
            n.clock.Stop();
}

void PenaltyBox::ResumeClocks() {
    for (auto* list : {&short_, &long_})
        for (Node& n : *list)
            n.clock.Start();
}

// Indexed in the order of serving. A place with no penalty gives 0, which UpdatePenaltyTime reads
// as "no such penalty".
int32_t PenaltyBox::ShortRemaining(int n) const {
    return n >= 0 && static_cast<size_t>(n) < short_.size() ? short_[static_cast<size_t>(n)].clock.Value()
                                                            : 0;
}

// The roster flags are not touched: a player whose penalty flag still stands is refused by Queue
// until the flag is reset.
void PenaltyBox::Clear() {
    short_.clear();
    long_.clear();
    waiting_.clear();
    Count();
}

void PenaltyBox::Count() {
    shortWaiting = longWaiting = 0;
    for (const Node& n : waiting_)
        ++(IsLong(n.code) ? longWaiting : shortWaiting);
    shortServing = static_cast<uint8_t>(short_.size());
    longServing = static_cast<uint8_t>(long_.size());
}

// ---------------------------------------------------------------------------------------------------------
// A team's penalties

bool Team::CanTakePenalty() const {
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    int limit = setup && setup->LineChangeRule() != 0 ? 3 : 2;
    int total = box.shortWaiting + box.shortServing + box.longServing;
    // With line changes, two short penalties waiting make a total of 2, under the limit of 3, yet
    // a further one is refused. Once they are served none waits and the third is allowed.
    return total < limit && box.shortWaiting <= 1;
}

bool Team::AddPenalty(RosterEntry* entry, int infraction) {
    if (!entry || !CanTakePenalty())
        return false;
    uint8_t code;
    switch (infraction) {
    case 0:
        code = 4;
        break;
    case 1:
        code = 3;
        break;
    case 2:
        code = 1;
        break;
    case 3:
        code = 2;
        break;
    case 4:
        // An odd draw gives 6, an even one 5.
        code = (Rand() & 1) ? 6 : 5;
        break;
    case 6:
        code = (Rand() & 1) ? 9 : 1;
        break;
    case 7:
        code = 0;
        break;
    case 8:
        code = 5;
        break;
    default:
        code = 9;
        break;
    }
    if (!box.Queue(entry, code))
        return false;
    // Set only when the box took the penalty, so a refused call brings no stoppage.
    if (match)
        match->penaltyPending = 1;
    return true;
}

void Team::ServeAll() {
    while (box.ServeFirst()) {
    }
    // Penalties are called in stoppages: their clocks stand with the game clock and start with it at the
    // faceoff, so a penalty lasts its time of play.
    if (match && match->gameClock.GetState() != ClockTimer::kRunning)
        box.PauseClocks();
}

void Team::ShowPenaltyCount() {
    if (!match || !match->Scene())
        return;
    // A called player may still be on the ice, so he is taken off the number shown as in the box.
    int onIcePenalised = 0;
    for (Skater* q : slots)
        if (q && q->entry && (q->entry->flags & (kRosterShortPenalty | kRosterLongPenalty)))
            ++onIcePenalised;
    // A penalised skater whose penalty is still waiting is subtracted without having been counted:
    // none serving and one such skater gives -1, shown as 0.
    match->Scene()->SetPenaltyCount(side, std::max(0, box.longServing + box.shortServing - onIcePenalised));
}

void Team::ReleaseFromBox(RosterEntry* entry) {
    // With two short penalties still being served the side stays two men down, so the released
    // player remains on the bench. The exact comparison also keeps out anyone injured or already
    // on the ice.
    if (entry && box.shortServing < 2 && entry->flags == kRosterBench) {
        for (int s = 0; s < 5; ++s) {
            if (slots[s])
                continue;
            if (SpawnPlayer(s, entry->rosterIndex, true)) {
                Skater* p = slots[s];
                p->SetPosition(ToFixed(4504), ToFixed(side == 0 ? -1000 : 1000), 0);
                // Home and target are set to the entry point too, so that no old target pulls him
                // away.
                p->homeX = p->targetX = p->x;
                p->homeY = p->targetY = p->y;
                int ci = FreeController();
                if (ci >= 0)
                    MoveController(ci, s);
                AssignRoles(std::min(ShortPenalties(), 2));
            }
            break;
        }
    }
    // Done even when nobody came onto the ice, because the box's counts changed before this call.
    if (match)
        match->UpdateStrength();
    ShowPenaltyCount();
}

void Team::ReleaseEarly() {
    if (RosterEntry* e = box.ReleaseFirstShortEarly())
        ReleaseFromBox(e);
}

// ---------------------------------------------------------------------------------------------------------
// The referee's calls

bool Match::CallPenalty(const RosterEntry* offender, int, bool againstCarrier, int32_t force) {
    if (PenaltyShotAwarded() || playState != kPlayInPlay || !offender)
        return false;
    if (!g_GameData || g_GameData->setup.PenaltiesRule() != 1)
        return false;
    // The call is made when the score ends below 14. A plain draw of 0 to 31 passes with 0 to 13;
    // the hitter's 4 off lets 14 to 17 pass as well.
    int32_t score = static_cast<int32_t>(Rand() & 31);
    if (force > 4000)
        score *= 2;
    // From the fourth period on, three ticks in four replace the draw with 30. Even with 4 taken
    // off that leaves 26, so no call is possible on them.
    if (period >= 4 && (tickCounter & 3) != 0)
        score = 30;
    if (againstCarrier)
        score += 4;
    if (offender->hitter)
        score -= 4;
    int aggression = offender->info.Aggression();
    if (aggression > 70)
        score += 4;
    else if (aggression > 50)
        score += 2;
    return score < 14;
}

void Match::CallPendingPenalties() {
    // Penalties waiting during a fight are booked by BookFightPenalties instead.
    if (playState == kPlayFight)
        return;
    Team* home = g_HomeTeam;
    Team* away = g_AwayTeam;
    if (home->box.shortWaiting == 0 && away->box.shortWaiting == 0) {
        // A penalty shot's call was pending: its stoppage is on.
        penaltyPending = 0;
        return;
    }
    // Counted before ServeAll, which empties both waiting lists.
    int homeWaiting = home->box.shortWaiting + home->box.longWaiting;
    int awayWaiting = away->box.shortWaiting + away->box.longWaiting;
    RecordWaitingPenalties();
    home->ServeAll();
    away->ServeAll();
    // A penalty or goal stoppage already under way keeps its state and direction.
    if (playState != kPlayPenalty && playState != kPlayGoal) {
        playState = kPlayPenalty;
        // Equal numbers count against the away team: one waiting on each side gives its direction.
        offendingDirection = awayWaiting >= homeWaiting ? away->attackDirection : home->attackDirection;
    }
    penaltyPending = 0;
}

// Positive manpower favours the home team. Each side counts for two at most, waiting penalties
// included: three against the away team and one against the home team give 2 - 1 = 1. An advantage
// is counted when it begins or changes sides, not when it grows from 1 to 2.
void Match::UpdateStrength() {
    int away = std::min(g_AwayTeam->box.shortWaiting + g_AwayTeam->box.shortServing, 2);
    int home = std::min(g_HomeTeam->box.shortWaiting + g_HomeTeam->box.shortServing, 2);
    int8_t before = manpower;
    manpower = static_cast<int8_t>(away - home);
    if (manpower > 0 && before <= 0)
        CountManpowerAdvantage(0);
    else if (manpower < 0 && before >= 0)
        CountManpowerAdvantage(1);
}

void Match::UpdatePenaltyTime() {
    if (manpower == 0) {
        manAdvantageTime = 0;
        return;
    }
    const PenaltyBox& advantaged = (manpower > 0 ? g_HomeTeam : g_AwayTeam)->box;
    const PenaltyBox& shortHanded = (manpower > 0 ? g_AwayTeam : g_HomeTeam)->box;
    int32_t a1 = advantaged.ShortRemaining(0);
    int32_t s1 = shortHanded.ShortRemaining(0), s2 = shortHanded.ShortRemaining(1),
            s3 = shortHanded.ShortRemaining(2);
    if (a1 == 0) {
        // The last of the first three penalties is shown: 100, 50 and 30 seconds left give 30.
        manAdvantageTime = s3 ? s3 : (s2 ? s2 : s1);
        return;
    }
    // Only two short penalties count towards manpower, so with a third the first is left out.
    if (s3) {
        s1 = s2;
        s2 = s3;
    }
    // The advantaged side's own penalty offsets one of the two. With 100 and 50 left, 120 against
    // them shows 100, while 80 shows 50.
    manAdvantageTime = a1 > s1 ? s1 : s2;
}

// ---------------------------------------------------------------------------------------------------------
// Penalty shots

void Match::AwardPenaltyShot(int side, int shooterSlot) {
    // Side and slot stay set until UpdatePenaltyShot writes 255 to both, its mark for no shot.
    penaltyShotSide = static_cast<uint8_t>(side);
    penaltyShotShooter = static_cast<uint8_t>(shooterSlot);
    penaltyPending = 1;
}

// Returns 0 while the shot goes on and 1 once it is over. Stage 0 waits for the puck to be picked
// up, stage 1 lasts while it is carried, and stage 2 judges it after it was let go or the goalie
// took hold of it.
int Match::UpdatePenaltyShot() {
    if (!PenaltyShotAwarded() || !g_Puck) {
        penaltyShotSide = penaltyShotShooter = 255;
        return 1;
    }
    Team* shooters = TeamOfSide(penaltyShotSide);
    Skater* shooter = SlotPlayer(shooters, penaltyShotShooter);
    bool plus = shooters->attackDirection == 0;
    int32_t py = WholeUnits(g_Puck->y);
    bool ends = false;
    bool frozen = false;
    if (g_Puck->y == 0) {
        penaltyShotStage = 0;
        // The puck still lies on the centre line: a shooter who skates well away without it gives
        // up the shot.
        if (!g_Puck->carrier && shooter &&
            (Abs(WholeUnits(shooter->x)) > 1000 || Abs(WholeUnits(shooter->y)) > 1500)) {
            ends = frozen = true;
        }
    } else if (plus ? py < -500 : py > 500) {
        // The puck has come back more than 500 units behind the centre line, as seen in the
        // shooting direction.
        ends = frozen = true;
    }
    // The shot is the shooter's alone: with nobody left to take it, or the puck in the hands of a player
    // waiting by the boards, it would wait for ever with the clock stopped.
    const Skater* holder = g_Puck->carrier;
    if (!ends && (!shooter || (holder && holder != shooter && !holder->IsGoalie()))) {
        ends = true;
        frozen = playState == kPlayInPlay;
    }
    if (!ends) {
        if (penaltyShotStage == 0 && g_Puck->carrier) {
            penaltyShotStage = 1;
        } else if (penaltyShotStage == 1) {
            bool goalieHolds = g_Puck->carrier && g_Puck->carrier->IsGoalie();
            if (!g_Puck->carrier || goalieHolds)
                penaltyShotStage = 2;
        }
        if (penaltyShotStage == 2) {
            if (goalPending) {
                // Ends without freezing play, so the pending goal can still be given.
                ends = true;
            } else {
                int32_t h = g_Puck->heading & 1023;
                // Headings run 0 to 1023 for a full turn. For a side shooting towards positive y,
                // 256 points at the goal and 768 back up the ice.
                bool away = plus ? h > 512 : h < 512;
                // Any carrier ends it at this stage, the shooter included, so he cannot play his
                // own rebound.
                if (g_Puck->carrier || g_Puck->speed == 0 || Abs(py) > 8600 || away) {
                    ends = true;
                    // Play is frozen only if it is still running; a state set by something else in
                    // the meantime is kept.
                    frozen = playState == kPlayInPlay;
                }
            }
        }
    }
    if (!ends)
        return 0;
    if (frozen)
        playState = kPlayFrozen;
    penaltyShotSide = penaltyShotShooter = 255;
    if (camera)
        camera->SetSituation(kCameraNormalPlay);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Fights

void Match::StartFight(Skater* a, Skater* b) {
    if (!a || !b || fightCount >= kMaxFights)
        return;
    // Three draws in four rule out further fights.
    if ((Rand() & 3) != 0)
        fightsAllowed = 0;
    Skater* home = a->Side() == 0 ? a : b;
    Skater* away = home == a ? b : a;
    int index = fightCount++;
    FightRecord& f = fights[index];
    f.home = home;
    f.away = away;
    f.drift = 0;
    for (Skater* s : {home, away}) {
        s->flags |= kSkaterFighting;
        s->fightOpponent = s == home ? away : home;
        s->fightIndex = static_cast<int16_t>(index);
        s->fightSubstate = kFightToSpot;
    }
    // Only the first fight stops play, moves the camera and gathers the teams. Later ones are just
    // registered beside it.
    if (index != 0)
        return;
    for (Skater* s : {home, away})
        if (s->team)
            s->team->ControlPlayer(s->slot);
    playState = kPlayFight;
    if (camera)
        camera->SetSituation(kCameraFight);
    SetFocusActor(home, 1, home->slot);
    if (g_Puck) {
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->state = kPuckDead;
    }
    g_HomeTeam->GatherAroundFight();
    g_AwayTeam->GatherAroundFight();
}

void Match::FightSpot(int index) {
    if (index < 0 || index >= kMaxFights)
        return;
    FightRecord& f = fights[index];
    if (!f.home || !f.away)
        return;
    // Each coordinate is halved before adding, so the sum cannot overflow.
    int32_t mx = f.home->x / 2 + f.away->x / 2;
    int32_t my = f.home->y / 2 + f.away->y / 2;
    // A spot near the boards is pulled inwards: 4000 units across becomes 3000, and 8000 along the
    // ice becomes 7000.
    if (Abs(WholeUnits(mx)) > 3900)
        mx -= mx / 4;
    if (Abs(WholeUnits(my)) > 7600)
        my -= my / 8;
    f.meetX = mx;
    f.meetY = my;
    // The main fight uses one of two fixed angles, half a turn apart, by the side the home player
    // stands on. Other fights face along the line from the spot to him.
    if (index == 0)
        f.facing = f.home->x > mx ? 64 : 576;
    else
        f.facing = PolarTo(mx, my, f.home->x, f.home->y).angle;
    f.drift = 0;
}

// The drift is a signed number of turning steps left. When it is 0, one call in eight draws a new
// one from -63 to 64. Each later call turns the pair by 6 and brings the drift one nearer 0, so a
// drift of 10 turns them 60 over ten calls.
void Match::FightDrift(int index) {
    if (index < 0 || index >= kMaxFights)
        return;
    FightRecord& f = fights[index];
    if (f.drift == 0) {
        if ((Rand() & 7) == 0)
            f.drift = static_cast<int32_t>(Rand() & 127) - 63;
        return;
    }
    int32_t step = f.drift > 0 ? 1 : -1;
    f.facing = Wrap(f.facing + 6 * step);
    f.drift -= step;
}

bool Match::PenalizeFighters(Skater* a, Skater* b) {
    if (penaltyPending || !a || !b || !a->team || !b->team)
        return false;
    // Both teams are checked before either penalty is queued, so a full box on one side leaves
    // both fighters without one.
    if (!a->team->CanTakePenalty() || !b->team->CanTakePenalty())
        return false;
    a->team->box.Queue(a->entry, kLongPenaltyCode);
    b->team->box.Queue(b->entry, kLongPenaltyCode);
    g_HomeTeam->EndLineChange();
    g_AwayTeam->EndLineChange();
    return true;
}

void Match::BookFightPenalties() {
    // Serves whatever waits in either box, not just the fighters' penalties, which is why the
    // pending flag can be cleared below.
    RecordWaitingPenalties();
    g_HomeTeam->ServeAll();
    g_AwayTeam->ServeAll();
    g_HomeTeam->lineChangeAllowed = g_AwayTeam->lineChangeAllowed = true;
    penaltyPending = 0;
    for (Team* t : {g_HomeTeam, g_AwayTeam}) {
        t->ResetLocomotion();
        // The onlookers break up; fighters finish their own fall or celebration.
        for (Skater* p : t->slots)
            if (p && (p->flags & kSkaterFighting) && p->fightSubstate >= kFightCircleStart &&
                p->fightSubstate <= kFightReadyToPair)
                p->flags &= ~kSkaterFighting;
    }
}

void Match::EndFight() {
    // The penalties are booked even if play has already left the fight state; only the change of
    // state below depends on it.
    BookFightPenalties();
    if (playState != kPlayFight)
        return;
    DeleteStoppageTimer();
    playState = kPlayPenalty;
}

void Match::SetStoppageDelay(int32_t delay) {
    StartStoppageTimer(delay);
    // With no delay the timer is put straight at its target. It has to be started first, since the
    // value is set on the timer that call provides.
    if (delay == 0)
        stoppageTimer->value = stoppageTimer->target;
}
