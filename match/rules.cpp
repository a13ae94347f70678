// The rules engine: puck zones, goals, offside, icing, the two-line pass, stoppages with their real-time
// delays, faceoff set-up and the drop, and the end of the period.
#include <cstdlib>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/puck.h"
#include "match/referee.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/sound_events.h"
#include "match/team.h"

namespace {

// The set-up timer runs down from 60 s. Above 56 s, its first 4 s, UpdateFaceoff just picks a
// focus actor; after that WaitForFaceoffPlaces takes over and cuts the rest to 2 s once both teams
// are in place.
constexpr int32_t kFaceoffSetupTime = 60 * kClockSecond;
constexpr int32_t kFaceoffQuietTime = 56 * kClockSecond;
constexpr int32_t kFaceoffFinalTime = 2 * kClockSecond;
constexpr int32_t kDropTime = 40960; // 0.625 s

// With no game data this is null, and the callers then treat the offside, icing, two-line pass and
// line-change rules as switched off.
const GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

bool ScoresDiffer() {
    return g_HomeTeam->score != g_AwayTeam->score;
}

// The puck's zone along the rink; the bands around the centre line and inside the blue lines keep the
// previous zone so a puck on a line does not flicker between two.
uint8_t PuckZoneOf(int32_t y, uint8_t previous) {
    // Zones run 0 to 5 from behind the -y goal line to behind the +y one. A puck moving up from
    // zone 3 is still in 3 at y = 2900 and enters 4 at 2944; coming back it stays in 4 until 2800.
    // The goal lines have no such band: 8600 is zone 4, 8601 zone 5.
    if (y < -8600)
        return 0;
    if (y <= -2944)
        return 1;
    if (y >= -2800 && y <= -80)
        return 2;
    if (y >= 80 && y <= 2800)
        return 3;
    if (y >= 2944 && y <= 8600)
        return 4;
    if (y > 8600)
        return 5;
    return previous;
}

// Icing is called only on a side that is not short-handed: one a man short may ice the puck freely.
bool IcingCalledOn(const Team* team, int8_t manpower) {
    // manpower is seen from side 0: negative means side 0 is short. At -1, icing is called on side
    // 1 but not on side 0; at 0 it is called on both.
    return team->side == 0 ? manpower >= 0 : manpower <= 0;
}

} // namespace

// Gives the wait between the whistle and the faceoff set-up; BeginStoppage starts the stoppage
// timer with it.
int32_t StoppageDelay(uint16_t state, int period, bool scoresDiffer) {
    switch (state) {
    case kPlayGoal:
        return 10 * kClockSecond;
    case kPlayInjury:
    case kPlayPenalty:
        return 2 * kClockSecond;
    case kPlayOffside:
    case kPlayTwoLinePass:
    case kPlayFrozen:
    case kPlayIcing:
        return kClockSecond;
    case kPlayOutOfPlay:
        return 3 * kClockSecond;
    case kPlayPeriodEnd:
        // A game decided in the third period or later waits a single clock unit, so
        // CheckPeriodOver moves on to the celebration almost at once.
        return period >= 3 && scoresDiffer ? 1 : 2 * kClockSecond;
    case kPlayFight:
        return 20 * kClockSecond;
    case kPlayPeriodStart:
        return 8 * kClockSecond;
    default:
        // No other stoppage occurs; a short one keeps the game going if one ever did.
        return kClockSecond;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Calls

namespace {

// An offside, icing or two-line pass stops play only while the puck is in play; it is told to the sound
// and the scoreclock against the team that touched the puck last.
void CallInfraction(Match& m, uint16_t state, void (*report)(int), void (Scoreclock::*post)()) {
    // The first call wins. OnPuckTaken can reach both an offside and a two-line pass for one
    // touch, and the second then changes and reports nothing.
    if (m.playState != kPlayInPlay)
        return;
    m.playState = state;
    // Before anyone has touched the puck there is no team to name, and side 0 is reported.
    report(m.lastTouchTeam ? m.lastTouchTeam->side : 0);
    if (g_Scoreclock)
        (g_Scoreclock->*post)();
}

} // namespace

void Match::CallOffside() {
    CallInfraction(*this, kPlayOffside, ReportOffside, &Scoreclock::PostOffside);
}

void Match::CallIcing() {
    CallInfraction(*this, kPlayIcing, ReportIcing, &Scoreclock::PostIcing);
}

void Match::CallTwoLinePass() {
    CallInfraction(*this, kPlayTwoLinePass, ReportTwoLinePass, &Scoreclock::PostTwoLinePass);
}

// ---------------------------------------------------------------------------------------------------------
// Zones

void Match::CheckZones() {
    // The zone is followed during stoppages too. Otherwise moving the puck to the faceoff spot
    // would look like a zone change on the first frame of play, and might be judged as offside or
    // icing.
    previousPuckZone = puckZone;
    if (g_Puck)
        puckZone = PuckZoneOf(WholeUnits(g_Puck->y), puckZone);
    if (playState != kPlayInPlay)
        return;
    const GameSetup* setup = Setup();

    // A goal is settled before the zone change, so a puck crossing the goal line into the net is
    // not judged for icing in the same frame. PuckInNet sets 1 for the home team and 2 for the
    // away team.
    if (goalPending) {
        Team* scoring = goalPending == 1 ? g_HomeTeam : g_AwayTeam;
        scoring->ScoreGoal(0);
        penaltyShotRunning = 0;
        playState = kPlayGoal;
        if (g_Puck) {
            g_Puck->SetCarrier(nullptr, nullptr);
            g_Puck->state = kPuckDead;
        }
        return;
    }
    if (puckZone != previousPuckZone && g_Puck)
        OnPuckZoneChange(setup);
    if (penaltyPending)
        UpdateDelayedPenalty();
}

// Over a blue line into an attacking zone the puck may be offside; over the far goal line from its own half
// it may be iced.
void Match::OnPuckZoneChange(const GameSetup* setup) {
    // Direction 0 attacks +y, so going from 3 to 4 enters the zone that team attacks, and going
    // from 2 to 1 enters the other team's.
    bool enterPlus = previousPuckZone == 3 && puckZone == 4;
    bool enterMinus = previousPuckZone == 2 && puckZone == 1;
    bool leave = (previousPuckZone == 1 && puckZone == 2) || (previousPuckZone == 4 && puckZone == 3);
    if (enterPlus || enterMinus) {
        int dir = enterPlus ? 0 : 1;
        Team* attackers = TeamAttacking(dir);
        Team* defenders = attackers->opponent;
        if (Skater* g = defenders->slots[5]; g && g->role == kRoleGoalie)
            g->GoalieReadDumpIn();
        if (setup && setup->OffsideRule() == 1) {
            // A loose puck makes the offside a delayed one: the players in the zone are marked,
            // play goes on, and OnPuckTaken or SettleDelayedOffside decides later. A puck carried
            // in by the attackers is judged on the spot, leaving the carrier's own slot out of the
            // search.
            if (g_Puck->state == kPuckFree) {
                if (attackers->FlagPlayersInZone(kSkaterOffsideMark))
                    zoneFlags |= (enterPlus ? kZoneOffsidePlusY : kZoneOffsideMinusY) | kZoneOffside;
            } else if (g_Puck->carrier && g_Puck->carrier->team == attackers) {
                if (attackers->PlayerBeyondLine(g_Puck->carrier->slot) < 6)
                    CallOffside();
            }
        }
        ReportZoneChange();
    } else if (leave) {
        ReportZoneChange();
    } else if (setup && setup->IcingRule() == 1 && g_Puck->state == kPuckFree && lastTouchTeam) {
        Team* t = lastTouchTeam;
        // The last touch must come from the team's own side of centre. A team attacking +y that
        // touches the puck in zone 2 and sends it to y = 8700, zone 5, meets the test; a touch in
        // zone 3 does not.
        bool toPlus = puckZone == 5 && lastTouchZone <= 2 && t->attackDirection == 0;
        bool toMinus = puckZone == 0 && lastTouchZone >= 3 && t->attackDirection == 1;
        if ((toPlus || toMinus) && IcingCalledOn(t, manpower)) {
            // At x = 700 the icing is merely flagged; the whistle waits for a touch in
            // OnPuckTaken. From -600 to 600 the puck counts as a shot, and moving the touch zone
            // up to the puck keeps the same shot from being judged as icing later.
            if (std::abs(WholeUnits(g_Puck->x)) > 600) {
                zoneFlags |= kZoneIcing | (toPlus ? kZoneIcingPlusY : kZoneIcingMinusY);
                t->opponent->SendGoalieToPuck();
            } else {
                // Shot at the net: no icing.
                zoneFlags &= ~(kZoneIcingMinusY | kZoneIcingPlusY | kZoneIcing);
                lastTouchZone = puckZone;
            }
        }
        ReportZoneChange();
    }
}

// A delayed penalty: play stops when the offending team touches the puck; while the other side has it, that
// side may pull its goalie.
void Match::UpdateDelayedPenalty() {
    // An awarded penalty shot stops play at once, whoever has the puck.
    if (PenaltyShotAwarded()) {
        playState = kPlayPenalty;
        offendingDirection = TeamOfSide(penaltyShotSide)->attackDirection;
        return;
    }
    for (int side = 0; side < 2; ++side) {
        Team* team = TeamOfSide(side);
        Team* other = team->opponent;
        if (team->box.shortWaiting > 0 && g_Puck && g_Puck->possessionTeam == team) {
            playState = kPlayPenalty;
            offendingDirection = team->attackDirection;
            return;
        }
        // This branch can run in frame after frame while the other side keeps the puck, for as
        // long as its setting asks for the pull.
        if (team->box.shortWaiting > 0 && g_Puck && g_Puck->possessionTeam == other && g_GameData &&
            g_GameData->setup.PullGoalieOnDelayedPenalty(other->side)) {
            g_GameData->setup.SetGoaliePulled(other->side, kGoaliePulled);
            // The mark lets DecideGoaliePull undo this pull at the next faceoff, even for a team
            // with a controller, whose own choice it otherwise leaves alone.
            other->goaliePulledOnDelayedPenalty = 1;
            UpdateGoaliePull();
        }
    }
}

void Match::OnPuckTaken(Skater* player) {
    if (!player || !player->team)
        return;
    Team* team = player->team;
    team->NoteTouch(player);
    if (zoneFlags) {
        // A team attacking +y defends the -y end, so its skater reaching a puck iced there
        // completes the icing. Its goalie does not, and neither does the team that iced the puck.
        // Offside is the reverse: the attackers touching the puck in the zone they attack bring
        // the whistle.
        if (team->attackDirection == 0) {
            if ((zoneFlags & kZoneIcingMinusY) && !player->IsGoalie())
                CallIcing();
            else if (zoneFlags & kZoneOffsidePlusY)
                CallOffside();
        } else {
            if ((zoneFlags & kZoneIcingPlusY) && !player->IsGoalie())
                CallIcing();
            else if (zoneFlags & kZoneOffsideMinusY)
                CallOffside();
        }
    }
    const GameSetup* setup = Setup();
    // The last touch must belong to the same team, so an intercepted pass is not called.
    if (g_Puck && g_Puck->passFlag && setup && setup->TwoLinePassRule() == 1 && lastTouchTeam == team) {
        int32_t py = WholeUnits(player->y);
        // The pass has to start behind the team's own blue line and be taken beyond centre:
        // touched at y = -3000, zone 1, and received at y = 500, zone 3. The receiver must be more
        // than 240 units past the centre line, so one standing close to it is let off.
        bool plus = team->attackDirection == 0 && puckZone == 3 && lastTouchZone <= 1 && py > 240;
        bool minus = team->attackDirection == 1 && puckZone == 2 && lastTouchZone >= 4 && py < -240;
        if (plus || minus)
            CallTwoLinePass();
    }
    // The first touch ends a pending icing whether or not it was called. Offside marks stay,
    // because leaving the zone or losing the puck settles those.
    zoneFlags &= ~(kZoneIcingMinusY | kZoneIcingPlusY | kZoneIcing);
}

void Match::NoteLastTouch(Skater* player) {
    if (!player)
        return;
    // The second copies are what ChooseStoppageFaceoff reads when the puck leaves the rink.
    lastTouchY = lastTouchY2 = player->y;
    lastTouchTeam = lastTouchTeam2 = player->team;
    lastTouchZone = puckZone;
}

void Match::ClearZoneFlags() {
    // Just the icing bits go; a delayed offside stays pending. Taking the present zone as the last
    // touch makes the icing test start afresh from here.
    zoneFlags &= ~(kZoneIcingMinusY | kZoneIcingPlusY | kZoneIcing);
    lastTouchZone = puckZone;
}

void Match::CallDelayedOffside(bool plusYEnd) {
    // The whistle needs a pending offside at the given end, but the flags for both ends are
    // cleared either way.
    if (zoneFlags & (plusYEnd ? kZoneOffsidePlusY : kZoneOffsideMinusY))
        CallOffside();
    lastTouchZone = puckZone;
    zoneFlags &= ~(kZoneOffsideMinusY | kZoneOffsidePlusY | kZoneOffside | kZoneIcingMinusY |
                   kZoneIcingPlusY | kZoneIcing);
}

void Match::CheckPuckFrozen(Skater* holder) {
    if (!g_Puck)
        return;
    // Behind the goal line a holder moving at one unit of speed or more does not add to the count,
    // so play there can go on; anywhere else every call adds.
    bool behindLine = std::abs(WholeUnits(g_Puck->y)) >= 8600;
    if (!behindLine || (holder && holder->speed < kFixedOne))
        frozenCount = static_cast<uint16_t>(frozenCount + 34 * FrameTicks);
    // At one tick per call the limit is passed on call 181, as 180 * 34 = 6120 and 181 * 34 =
    // 6154.
    if (frozenCount > 6144 && playState == kPlayInPlay) {
        playState = kPlayFrozen;
        ReportPuckFrozen(holder);
    }
}

void Match::PuckOutOfPlay() {
    // Tested as bits because SetUpFaceoff adds kPlaySkatingToPlaces to the faceoff state. While a
    // faceoff is being prepared, the puck is left as it was placed.
    if (playState & (kPlayFaceoff | kPlaySkatingToPlaces))
        return;
    if (g_Puck) {
        g_Puck->speed = g_Puck->targetSpeed = 0;
        g_Puck->verticalSpeed = 0;
    }
    // The puck is halted in any stoppage, but an earlier whistle keeps its own cause and so its
    // own faceoff spot.
    if (playState == kPlayInPlay) {
        playState = kPlayOutOfPlay;
        ReportPuckOutOfPlay();
    }
}

void Match::StopForInjury(Skater* player) {
    playState = kPlayInjury;
    if (!player)
        return;
    // The place is stored now because ChooseStoppageFaceoff needs it later, when the player may
    // have moved.
    injuryX = player->x;
    injuryY = player->y;
    SetFocusActor(player, player->Side() + 1, player->slot);
}

void Match::OnsideRange(int32_t* low, int32_t* high, const Team* team) const {
    int32_t lo, hi;
    // Gives the stretch of ice, in 16.16, where the team's players are onside for the puck's zone.
    // Attacking +y with the puck in zone 3 gives -10000 to 2800. With it in zones 0 or 1 the limit
    // drops to the centre line, which also keeps receivers short of a two-line pass.
    if (team->attackDirection == 0) {
        if (puckZone >= 4) {
            lo = 2800;
            hi = 10000;
        } else if (puckZone >= 2) {
            lo = -10000;
            hi = 2800;
        } else {
            lo = -10000;
            hi = 0;
        }
    } else {
        if (puckZone <= 1) {
            lo = -10000;
            hi = -2800;
        } else if (puckZone <= 3) {
            lo = -2800;
            hi = 10000;
        } else {
            lo = 0;
            hi = 10000;
        }
    }
    *low = ToFixed(lo);
    *high = ToFixed(hi);
}

void Match::PuckInNet(int32_t y) {
    // The goal is just noted here; the next CheckZones scores it and stops play.
    if (playState != kPlayInPlay)
        return;
    bool plusNet = y > 0;
    // The net decides who scores, not the last touch, so a puck put into a team's own net counts
    // for the opponents.
    bool homeAttacks = plusNet ? g_HomeTeam->attackDirection == 0 : g_HomeTeam->attackDirection == 1;
    goalPending = homeAttacks ? 1 : 2;
}

// Reads faceoffY, so the spot must be chosen first; SetUpFaceoff calls this after
// ChooseStoppageFaceoff has run.
void Match::DecideGoaliePull() {
    if (!g_GameData)
        return;
    GameSetup& setup = g_GameData->setup;
    bool late = period == 3 && gameClock.Value() < 90 * kClockSecond;
    uint16_t mode = setup.ModeWord();
    bool twoGoals = (mode & kModeLongCelebration) || ModeFullLength(mode);
    for (int side = 0; side < 2; ++side) {
        Team* team = TeamOfSide(side);
        if (team->controllerCount == 0) {
            int deficit = team->opponent->score - team->score;
            bool spotTowards = side == 0 ? faceoffY > 0 : faceoffY < 0;
            bool shortHanded = side == 0 ? manpower < 0 : manpower > 0;
            // A side without a controller pulls its goalie when all four conditions hold. Side 0
            // trailing 2-3 with 80 s left in the third period, at full strength and with the spot
            // at y = 6000, pulls; at centre, y = 0, neither side does. The deficit must match
            // exactly, so in the two-goal modes being one behind is not enough. Otherwise an
            // earlier pull is cancelled.
            bool pull = late && spotTowards && deficit == (twoGoals ? 2 : 1) && !shortHanded;
            setup.SetGoaliePulled(side, pull ? kGoaliePulled : 0);
        } else if (team->goaliePulledOnDelayedPenalty) {
            setup.SetGoaliePulled(side, 0);
        }
        // The mark names the pull of the delayed penalty just over: a pull the side chooses later is its own.
        team->goaliePulledOnDelayedPenalty = 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Faceoffs

void Match::ChooseFaceoffSpot(int32_t y) {
    if (PenaltyShotAwarded()) {
        Team* shooters = TeamOfSide(penaltyShotSide);
        // Spots 5 and 6 stand for a penalty shot by side 0 or 1, and the faceoff code tests for
        // them. Spot 0 is centre ice, 1 and 2 are the end dots at -y and +y, 3 and 4 lie nearer
        // the middle on the +y and -y sides.
        faceoffSpot = penaltyShotSide == 0 ? 5 : 6;
        faceoffX = faceoffY = 0;
        shooters->penaltyShotShooter = penaltyShotShooter;
        offendingDirection = shooters->attackDirection;
        // The shooter has to face a goalie, so a pull by the defending side is cancelled and its
        // goalie called back.
        if (g_GameData)
            g_GameData->setup.SetGoaliePulled(shooters->opponent->side, 0);
        shooters->opponent->ReturnGoalie();
        if (penaltyShotShooter < 6 && shooters->slots[penaltyShotShooter])
            SetFocusActor(shooters->slots[penaltyShotShooter], penaltyShotSide + 1, penaltyShotShooter);
        if (camera) {
            camera->SetPenaltyShotDirection(shooters->attackDirection);
            camera->SetSituation(kCameraPenaltyShot);
        }
        return;
    }
    int32_t wy = WholeUnits(y);
    int32_t fy;
    if (wy > 2800) {
        // A team that offends in the zone it attacks loses the end-zone faceoff. With the puck at
        // y = 4000, direction 0 brings the spot out to 2200, while direction 1 leaves it inside at
        // 3400.
        if (offendingDirection == 0) {
            fy = 2200;
            faceoffSpot = 3;
        } else if (wy > 5700) {
            fy = 6000;
            faceoffSpot = 2;
        } else {
            fy = 3400;
            faceoffSpot = 3;
        }
    } else if (wy < -2800) {
        if (offendingDirection == 1) {
            fy = -2200;
            faceoffSpot = 4;
        } else if (wy < -5700) {
            fy = -6000;
            faceoffSpot = 1;
        } else {
            fy = -3400;
            faceoffSpot = 4;
        }
    } else if (wy > 0) {
        fy = 2200;
        faceoffSpot = 3;
    } else {
        fy = -2200;
        faceoffSpot = 4;
    }
    faceoffY = ToFixed(fy);
    // With the puck at exactly x = 0, or no puck, the spot goes to the -x side.
    faceoffX = ToFixed(g_Puck && g_Puck->x > 0 ? 2400 : -2400);
}

void Match::DropPuck() {
    if (g_Puck)
        g_Puck->anim.Bind(&Sequences::PuckFaceoff);
    Skater* home = g_HomeTeam->FaceoffTaker();
    Skater* away = g_AwayTeam->FaceoffTaker();
    g_HomeTeam->ClearTouches();
    g_AwayTeam->ClearTouches();
    if (home && home->entry)
        g_HomeTeam->assist[0] = home->entry->rosterIndex;
    if (away && away->entry)
        g_AwayTeam->assist[0] = away->entry->rosterIndex;
    // The lower score wins, and a team without a taker gets 1000. On a tie the random bit makes
    // one score worse, so an odd draw hands the faceoff to the away team. A draw is used up just
    // on ties, which affects the later sequence of g_GameRandom.
    int homeScore = home ? home->FaceoffScore() : 1000;
    int awayScore = away ? away->FaceoffScore() : 1000;
    if (homeScore == awayScore) {
        if (g_GameRandom.Next() & 1)
            ++homeScore;
        else
            ++awayScore;
    }
    Team* winner = homeScore < awayScore ? g_HomeTeam : g_AwayTeam;
    winner->WinFaceoff(winner == g_HomeTeam ? home : away);
    if (home)
        home->recovery = 2252;
    if (away)
        away->recovery = 2252;
    gameClock.Start();
    g_HomeTeam->ResumeClocks();
    g_AwayTeam->ResumeClocks();
    g_HomeTeam->ReleaseFaceoffFlags();
    g_AwayTeam->ReleaseFaceoffFlags();
    UpdateGoaliePull();
    // 255 is no valid side or slot, so nothing is left of an earlier penalty shot.
    penaltyShotSide = penaltyShotShooter = 255;
    playState = kPlayInPlay;
}

// ---------------------------------------------------------------------------------------------------------
// Once per frame

int Match::UpdateRules() {
    // Once the end is requested the rules stand still, and CheckPeriodOver carries the period
    // through its last stages.
    if (MatchEndRequested) {
        SkipToPeriodEndIfAsked();
        return 0;
    }
    // Zones come first, so the offside and icing decisions below work with this frame's puck zone.
    CheckZones();
    if ((tickCounter & 3) == 0)
        RunSlowUpdate();
    SettleDelayedOffside();
    // Icing is waived once the puck is back in the neutral zone.
    if ((zoneFlags & kZoneIcing) && (puckZone == 2 || puckZone == 3))
        zoneFlags &= ~(kZoneIcingMinusY | kZoneIcingPlusY | kZoneIcing);

    if (playState == kPlayInPlay)
        return 1;
    // A bit test, since the faceoff state also carries kPlaySkatingToPlaces while the players
    // move.
    if (playState & kPlayFaceoff)
        UpdateFaceoff();
    else
        UpdateStoppage();
    return 1;
}

void Match::SkipToPeriodEndIfAsked() {
    const bool skip = g_HomeTeam->SkipRequested() || g_AwayTeam->SkipRequested();
    // The ending can be skipped after an undecided or early period, but not the celebration of a
    // decided game. The timer is set just short of its target instead of being deleted, so that
    // CheckPeriodOver still finishes in its normal way.
    if (stoppageTimer && stoppageTimer->GetState() == ClockTimer::kRunning && PeriodEndStage > 0 && skip &&
        (period < 3 || !ScoresDiffer())) {
        g_HomeTeam->ClearIce();
        g_AwayTeam->ClearIce();
        stoppageTimer->value = stoppageTimer->target + 16;
    }
}

void Match::RunSlowUpdate() {
    const GameSetup* setup = Setup();
    const bool lineChanges = setup && setup->LineChangeRule() != 0;
    // The work is spread over eight turns to keep any one frame light. The rush state is refreshed
    // on turns 0, 3 and 6; turns 4 and 7 do nothing.
    switch (slowUpdateIndex) {
    case 0:
        if (g_Puck)
            g_Puck->UpdateRushState();
        if (lineChanges) {
            g_HomeTeam->UpdateFatigue();
            g_AwayTeam->UpdateFatigue();
        }
        break;
    case 1:
        if (lineChanges) {
            g_HomeTeam->RateUnits();
            g_AwayTeam->RateUnits();
        }
        break;
    case 2:
        if (lineChanges) {
            g_HomeTeam->RestBench();
            g_AwayTeam->RestBench();
        }
        break;
    case 3:
        if (g_Puck)
            g_Puck->UpdateRushState();
        g_HomeTeam->AgeTouches();
        g_AwayTeam->AgeTouches();
        break;
    case 5:
        if (g_Puck && g_Puck->holderTeam)
            g_Puck->holderTeam->opponent->DefenceHoldLine();
        break;
    case 6:
        if (g_Puck)
            g_Puck->UpdateRushState();
        break;
    default:
        break;
    }
    slowUpdateIndex = (slowUpdateIndex + 1) & 7;
}

void Match::SettleDelayedOffside() {
    if (!(zoneFlags & kZoneOffside) || !g_Puck)
        return;
    const bool plus = (zoneFlags & kZoneOffsidePlusY) != 0;
    Team* offenders = TeamAttacking(plus ? 0 : 1);
    const int32_t py = WholeUnits(g_Puck->y), px = WholeUnits(g_Puck->x);
    const bool puckOut = plus ? py < 2800 : py > -2800;
    // The delay ends without a whistle when the defenders hold the puck outside the zone, or when
    // the search finds no attacker over the line, which it reports as 7. The players' marks go
    // together with the flags.
    if ((puckOut && g_Puck->IsHeldBy(offenders->opponent)) || offenders->PlayerBeyondLine(-1) == 7) {
        offenders->ResetPlayerFlags();
        zoneFlags &= ~(kZoneOffsideMinusY | kZoneOffsidePlusY | kZoneOffside);
    } else if (g_Puck->state == kPuckFree && std::abs(px) < 1000 &&
               (plus ? (py > 7600 && py < 8600) : (py > -8600 && py < -7600))) {
        CallOffside();
        zoneFlags &= ~(kZoneOffsideMinusY | kZoneOffsidePlusY | kZoneOffside);
    }
}

void Match::UpdateFaceoff() {
    goalPending = 0;
    // The timer itself tells the phases apart. None means the faceoff is not set up yet, an
    // expired one starts play, and in between its value chooses between the quiet first seconds
    // and the wait for the players.
    if (!stoppageTimer)
        SetUpFaceoff();
    else if (StoppageExpired())
        StartPlayFromFaceoff();
    else if (stoppageTimer->Value() >= kFaceoffQuietTime)
        ChooseFocusActor();
    else
        WaitForFaceoffPlaces();
}

void Match::SetUpFaceoff() {
    const bool penaltyShot = faceoffSpot == 5 || faceoffSpot == 6;
    // The pull is settled before the teams are placed, so that the placement follows the final
    // choice of goalies.
    DecideGoaliePull();
    UpdateGoaliePull();
    zoneFlags = 0;
    if (penaltyShot) {
        g_HomeTeam->PlaceForPenaltyShot();
        g_AwayTeam->PlaceForPenaltyShot();
    }
    g_HomeTeam->PlaceForFaceoff(faceoffSpot, faceoffX, faceoffY);
    g_AwayTeam->PlaceForFaceoff(faceoffSpot, faceoffX, faceoffY);
    if (g_Puck)
        g_Puck->PlaceAt(faceoffX, faceoffY, faceoffSpot);
    SoundEvent(kSoundMatchEvent, 2, 0, 0);
    // The match owns its referee, so the last one is deleted before the pointer is overwritten. A
    // penalty shot leaves it without one.
    DeleteReferee();
    if (!penaltyShot)
        referee = new Referee(this, faceoffX, faceoffY);
    if (g_Puck)
        g_Puck->passFlag = 0;
    // Added to the faceoff state instead of replacing it, so that UpdateRules keeps coming back to
    // UpdateFaceoff.
    playState |= kPlaySkatingToPlaces;
    StartStoppageTimer(kFaceoffSetupTime);
}

void Match::StartPlayFromFaceoff() {
    // The timer has to go, because the next stoppage recognises its first frame by there being
    // none.
    DeleteStoppageTimer();
    // A penalty shot begins without DropPuck, so this path does not start the game clock.
    if (faceoffSpot == 5 || faceoffSpot == 6) {
        g_HomeTeam->ClearTouches();
        g_AwayTeam->ClearTouches();
        g_HomeTeam->HoldForFaceoff();
        g_AwayTeam->HoldForFaceoff();
        penaltyShotRunning = 1;
        playState = kPlayInPlay;
    } else {
        fightCount = 0;
        DropPuck();
        if (referee && referee->refState == Referee::kAtSpot)
            referee->refState = Referee::kSkatingAway;
        g_HomeTeam->lineChangeAllowed = g_AwayTeam->lineChangeAllowed = true;
        ResetFocus();
    }
    g_NearPuckDistance = 3000;
}

void Match::WaitForFaceoffPlaces() {
    g_HomeTeam->lineChangeAllowed = g_AwayTeam->lineChangeAllowed = false;
    // The timer is held during a line change, so a slow change does not use up the time for taking
    // places.
    if (g_HomeTeam->ChangeInProgress() || g_AwayTeam->ChangeInProgress()) {
        stoppageTimer->Stop();
    } else {
        stoppageTimer->Start();
        if (playState & kPlaySkatingToPlaces) {
            // When both teams are ready the remaining wait shrinks to 2 s. If someone never
            // arrives, the 60 s timer still runs out and play starts all the same.
            if (g_HomeTeam->AllAtFaceoff() && g_AwayTeam->AllAtFaceoff()) {
                playState &= ~kPlaySkatingToPlaces;
                stoppageTimer->Set(kFaceoffFinalTime, 0, kRealTimeStep);
                stoppageTimer->Start();
                if (faceoffSpot != 5 && faceoffSpot != 6) {
                    ReportFaceoffSet();
                    if (camera)
                        camera->SetSituation(kCameraFaceoff);
                }
            }
        } else if (stoppageTimer->Value() < kDropTime && referee && referee->refState == Referee::kAtSpot) {
            referee->refState = Referee::kDropping;
            ResetFocus();
        }
    }
    ChooseFocusActor();
}

void Match::UpdateStoppage() {
    if (!stoppageTimer) {
        BeginStoppage();
    } else if (StoppageExpired()) {
        DeleteStoppageTimer();
        // From the fourth period on, a lead at the end of any stoppage ends the match, so the
        // first overtime goal decides it.
        if (period >= 4 && ScoresDiffer())
            MatchEndRequested = 1;
        // Must come before the state changes, as nothing else here remembers that the stoppage was
        // a fight.
        if (playState == kPlayFight)
            BookFightPenalties();
        playState = kPlayFaceoff;
    }
}

void Match::BeginStoppage() {
    faceoffSpot = 0;
    faceoffX = faceoffY = 0;
    gameClock.Stop();
    g_NearPuckDistance = 6000;
    g_HomeTeam->PauseClocks();
    g_AwayTeam->PauseClocks();
    // Penalties are called before strength is worked out and the spot is chosen, since both can
    // depend on them.
    CallPendingPenalties();
    UpdateStrength();
    UpdatePenaltyTime();
    ChooseStoppageFaceoff();
    StartStoppageTimer(StoppageDelay(playState, period, ScoresDiffer()));
}

void Match::ChooseStoppageFaceoff() {
    const int32_t px = g_Puck ? g_Puck->x : 0;
    const int32_t py = g_Puck ? WholeUnits(g_Puck->y) : 0;
    // Here x = 0 goes to the +x side, unlike in ChooseFaceoffSpot.
    auto spotX = [](int32_t x) { return ToFixed(x >= 0 ? 2400 : -2400); };
    auto setSpot = [this](int spot, int32_t x, int32_t y) {
        faceoffSpot = static_cast<uint16_t>(spot);
        faceoffX = x;
        faceoffY = ToFixed(y);
    };
    switch (playState) {
    case kPlayGoal:
        goalPending = 0;
        setSpot(0, 0, 0);
        break;
    case kPlayInjury: {
        const int32_t iy = WholeUnits(injuryY);
        if (std::abs(iy) > 2800)
            setSpot(iy > 0 ? 3 : 4, spotX(injuryX), iy > 0 ? 3300 : -3300);
        else
            setSpot(iy >= 0 ? 3 : 4, spotX(injuryX), iy >= 0 ? 2300 : -2300);
        break;
    }
    case kPlayPenalty:
    case kPlayFight:
        ChooseFaceoffSpot(g_Puck ? g_Puck->y : 0);
        break;
    case kPlayOffside:
        // Offside brings the faceoff back out of the zone, to 2300 on the puck's half, short of
        // the blue line at 2800.
        setSpot(py < 0 ? 4 : 3, spotX(px), py < 0 ? -2300 : 2300);
        break;
    case kPlayTwoLinePass:
        // A two-line pass goes back to the passing team's end: taken at y = 500, it is faced off
        // at -3300.
        setSpot(py < 0 ? 3 : 4, spotX(px), py < 0 ? 3300 : -3300);
        break;
    case kPlayFrozen:
        setSpot(py < 0 ? 1 : 2, spotX(px), py < 0 ? -6000 : 6000);
        break;
    case kPlayIcing:
        // Icing goes to the far end from the puck: at y = 8700 the spot is 1, at -6000.
        setSpot(py < 0 ? 2 : 1, spotX(px), py < 0 ? 6000 : -6000);
        break;
    case kPlayOutOfPlay:
        // The side that last touched the puck counts as the offender, so ChooseFaceoffSpot moves
        // the spot out of the zone it attacks.
        if (lastTouchTeam2)
            offendingDirection = lastTouchTeam2->attackDirection;
        ChooseFaceoffSpot(lastTouchY2);
        break;
    case kPlayPeriodEnd:
        // From the next frame UpdateRules leaves the match alone, and CheckPeriodOver waits out
        // the timer that BeginStoppage is about to start.
        MatchEndRequested = 1;
        break;
    default:
        setSpot(0, 0, 0);
        break;
    }
}

// Returns 1 while the period or its ending goes on, and 0 once all is over.
int Match::CheckPeriodOver() {
    if (gameClock.GetState() == ClockTimer::kRunning && !MatchEndRequested) {
        clockBefore = clockNow;
        clockNow = gameClock.Value();
        // Comparing two successive readings catches the crossing once: 61.2 s followed by 60.9 s
        // reports it, later frames do not.
        if (clockBefore >= 61 * kClockSecond && clockNow < 61 * kClockSecond)
            ReportLastMinute();
        UpdatePenaltyTime();
        return 1;
    }
    // A clock that is merely stopped, as in a stoppage, does not end the period.
    if (gameClock.GetState() != ClockTimer::kReached && !MatchEndRequested)
        return 1;
    // Runs once, since it changes the state it tests. The result is recorded before the teams are
    // sent off.
    if (playState != kPlayPeriodEnd) {
        DeleteStoppageTimer();
        RecordPeriodEnd(g_HomeTeam->score, g_AwayTeam->score);
        playState = kPlayPeriodEnd;
        g_HomeTeam->PauseClocks();
        g_AwayTeam->PauseClocks();
        g_HomeTeam->EndLineChange();
        g_AwayTeam->EndLineChange();
        if (g_Puck) {
            g_Puck->PlaceAt(ToFixed(-4000), 0, 0);
            g_Puck->state = kPuckDead;
        }
        // With the end already requested, UpdateRules never reaches BeginStoppage, so the timer
        // must be started here. In the normal case BeginStoppage does it.
        if (MatchEndRequested)
            StartStoppageTimer(kClockSecond / 2);
        PeriodEndStage = 0;
        return 1;
    }
    if (PeriodEndStage == 0) {
        ChooseFocusActor();
        if (StoppageExpired()) {
            PeriodEndStage = 1;
            DeleteStoppageTimer();
            int32_t wait = 8 * kClockSecond;
            // In a decided game the losers leave and the winners celebrate for 10 s, or 20 s in
            // the long form. Otherwise both teams leave and the wait is 8 s.
            if (period >= 3 && ScoresDiffer()) {
                Team* leader = g_HomeTeam->score > g_AwayTeam->score ? g_HomeTeam : g_AwayTeam;
                leader->opponent->CallOffIce();
                bool longCelebration = g_GameData && (g_GameData->setup.ModeWord() & kModeLongCelebration) &&
                                       g_GameData->setup.LongCelebrationByte(leader->side) == 1;
                leader->Celebrate(longCelebration);
                wait = (longCelebration ? 20 : 10) * kClockSecond;
            } else {
                g_HomeTeam->CallOffIce();
                g_AwayTeam->CallOffIce();
            }
            StartStoppageTimer(wait);
        }
        return 1;
    }
    if (StoppageExpired()) {
        DeleteStoppageTimer();
        return 0;
    }
    // Queued scoreclock messages get 2 s more to show, once: the end never waits longer for them.
    if (PeriodEndStage == 1 && stoppageTimer && g_Scoreclock && g_Scoreclock->MessageShowing() &&
        stoppageTimer->Value() < 2 * kClockSecond) {
        stoppageTimer->value = 2 * kClockSecond;
        PeriodEndStage = 2;
    }
    return 1;
}
