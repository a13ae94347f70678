// How a team tires and rests its players and changes its lines, how it takes its places for a faceoff or
// a penalty shot and wins the draw, and how it lines up at the start of a period.
#include <algorithm>
#include <cstdlib>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/play_script.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/team.h"

namespace {

// May be null before the game data exists, so callers test the result.
const GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

// Gives 0 to n - 1; a count of 0 returns 0 instead of dividing by zero.
uint32_t Random(uint32_t n) {
    return n ? g_GameRandom.Next() % n : 0;
}

// UpdateChangeOverlay takes off 980 per tick: at one tick a call, the seventh call brings 6144 to
// -716 and the eighth closes the display.
constexpr int16_t kChangeCountdown = 6144;
constexpr int32_t kGoalieFaceoffY = 8200;

// Faceoff places by role (x, y offsets from the spot, as seen by a team attacking +y); role 5 is the
// goalie, placed apart.
struct Offset {
    int16_t x, y;
};
// Negative y is the team's own side of the spot. Rows 7, 8 and 9 hold the places of the roles that
// take the draw when the team is short-handed.
constexpr Offset kTableA[10] = {{0, -300}, {-1800, -300}, {1800, -300},  {-1200, -2000}, {1200, -2000},
                                {0, 0},    {0, -2200},    {-1800, -200}, {1800, -200},   {0, -200}};
constexpr Offset kTableB[10] = {{0, -400}, {-1800, -300},  {1800, -300},  {-2700, -500}, {-300, -1400},
                                {0, 0},    {-2000, -2000}, {-1800, -400}, {0, -400},     {0, -400}};
constexpr Offset kTableC[10] = {{0, -400}, {-1800, -300}, {1800, -300},  {-1600, -2000}, {1500, -2000},
                                {0, 0},    {-500, -1800}, {-1800, -400}, {0, -400},      {0, -400}};

// The opening places for a team attacking -y (x, y, heading); a team attacking +y takes them mirrored.
struct StartPlace {
    int16_t x, y, heading;
};
// The rows form a circuit: PlaceAtStart sends each player from its row towards the next, and row 7
// leads back to row 0.
constexpr StartPlace kStartPlaces[8] = {{3404, 2200, 256},  {2904, 4200, 296},  {2404, 6100, 336},
                                        {0, 7900, 512},     {-2404, 6100, 768}, {-2904, 4200, 718},
                                        {-3404, 2200, 848}, {0, 1000, 0}};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Fatigue and line changes

void Team::UpdateFatigue() {
    // Tires the skaters on the ice while play runs, then lets a computer-run change go forward.
    // With endurance 80 a skater gains 51 - 10 = 41 per tick, and 25 more while burstSpeed is set.
    // Teams with humans stop before the change logic unless the rule is 2.
    int ticks = FrameTicks;
    if (match && match->playState == kPlayInPlay) {
        for (int s = 5; s >= 0; --s) {
            Skater* p = slots[s];
            if (!p || p->IsGoalie() || !p->entry)
                continue;
            RosterEntry* e = p->entry;
            if (e->fatigue < 8191) {
                int f = e->fatigue + 51 * ticks - (e->info.Endurance() / 8) * ticks;
                if (p->burstSpeed != 0)
                    f += (51 * ticks) / 2;
                // The clamp keeps a negative sum from wrapping in the unsigned field. The value
                // may pass the limit once, such as 8190 + 41 = 8231, and is set to 8191 on the
                // next pass.
                e->fatigue = static_cast<uint16_t>(std::clamp(f, 0, 65535));
            } else {
                e->fatigue = 8191;
            }
            p->UpdateSpeeds();
        }
    }
    const GameSetup* setup = Setup();
    if (HasHumans() && (!setup || setup->LineChangeRule() != 2))
        return;
    if (changeShown)
        UpdateChangeOverlay();
    else
        CheckLineChange();
}

void Team::CheckLineChange() {
    // Automatic changes are planned only while play is stopped, and not while an earlier one is
    // still on display.
    if (!match || match->playState == kPlayInPlay || !lineChangeAllowed || changeShown)
        return;
    // With either side short-handed the five skaters are judged as one unit. Otherwise the pair
    // and the forward line are averaged apart, so a tired pair is not hidden by fresh forwards.
    bool special = ShortPenalties() > 0 || (opponent && opponent->ShortPenalties() > 0) || Manpower() != 0;
    bool tired;
    if (special)
        tired = MeanFatigue(0, 5) > ChangeThreshold;
    else
        tired = MeanFatigue(3, 2) > ChangeThreshold || MeanFatigue(0, 3) > ChangeThreshold;
    if (tired)
        PlanLineChange();
}

LineChangeKeyQuery g_LineChangeKeyDown = nullptr;
ControllerReadQuery g_ReadControllerInputs = nullptr;

// Picks the units to send out from the means RateUnits last stored, and opens the change display.
// Units 0-1 are the man-advantage units, 2-3 the short-handed ones, 4-7 the forward lines and 8-10
// the defence pairs. It only plans: SelectUnit is called later, by UpdateChangeOverlay or
// PutInChosenUnits.
bool Team::PlanLineChange(bool manual) {
    int m = Manpower();
    defenceInUse = static_cast<uint8_t>(kUnitDefence + defencePair % 3);
    forwardInUse = unitCode;
    if (m > 0) {
        firstUnit = 0;
        lastUnit = 1;
        // The special units include their own defence, so no pair is planned. Equal fatigue picks
        // the second unit.
        plannedForward = unitFatigue[0] < unitFatigue[1] ? 0 : 1;
        plannedDefence = kNoDefenceUnit;
        // A pulled goalie makes up for one missing player: at manpower -1 the sum is 0 and the
        // normal lines are used.
        defenceInUse = kNoDefenceUnit;
    } else if (m + (goaliePulledMark ? 1 : 0) < 0) {
        firstUnit = 2;
        lastUnit = 3;
        plannedForward = unitFatigue[2] < unitFatigue[3] ? 2 : 3;
        plannedDefence = kNoDefenceUnit;
        defenceInUse = kNoDefenceUnit;
    } else {
        firstUnit = 4;
        lastUnit = 7;
        // After a special unit unitCode is no line, so the current line is taken from forwardLine.
        uint8_t current =
            unitCode >= 4 && unitCode <= 7 ? unitCode : static_cast<uint8_t>(4 + (forwardLine & 3));
        plannedForward = current;
        // The line changes only if the forwards themselves are tired; equal means go to the lower
        // line number.
        if (MeanFatigue(0, 3) > ChangeThreshold) {
            int best = 4;
            for (int u = 5; u <= 7; ++u)
                if (unitFatigue[u] < unitFatigue[best])
                    best = u;
            plannedForward = static_cast<uint8_t>(best);
        }
        plannedDefence = defenceInUse;
        if (MeanFatigue(3, 2) > ChangeThreshold) {
            const uint16_t* f = unitFatigue;
            // Here equal means go to the higher pair: 300, 300, 500 picks 9, and 300, 400, 300
            // picks 10.
            if (f[8] < f[9] && f[8] < f[10])
                plannedDefence = 8;
            else if (f[9] <= f[8] && f[9] < f[10])
                plannedDefence = 9;
            else
                plannedDefence = 10;
        }
    }
    // An automatic plan that changes nothing opens no display, but a manual one opens it anyway so
    // that the user can choose.
    bool keeps =
        plannedForward == unitCode && (plannedDefence == kNoDefenceUnit || plannedDefence == defenceInUse);
    if (keeps && !manual)
        return false;
    changeShown = true;
    // Tells UpdateChangeOverlay that the planned units still have to go in.
    unitsPutIn_ = false;
    changeCountdown = kChangeCountdown;
    if (match && match->Scene())
        match->Scene()->ShowLineChange(side, unitFatigue, firstUnit, forwardInUse, defenceInUse);
    return true;
}

void Team::UpdateChangeOverlay() {
    // Units go in once, on the first call after planning; later calls only run the countdown. A
    // manual change sets this mark beforehand, so its plan is not put in here.
    if (!unitsPutIn_) {
        unitsPutIn_ = true;
        if (plannedDefence != kNoDefenceUnit && plannedDefence != kUnitDefence + defencePair % 3)
            SelectUnit(plannedDefence);
        if (plannedForward != unitCode)
            SelectUnit(plannedForward);
        if (match && match->Scene())
            match->Scene()->SelectLineChange(side, plannedForward);
    }
    if (changeCountdown > 0) {
        changeCountdown -= 980 * FrameTicks;
        return;
    }
    changeShown = false;
    if (match && match->Scene())
        match->Scene()->HideLineChange(side);
}

// Skaters without the on-ice flag recover, goalies are left out. With endurance 80 and one tick,
// 12 + 5 = 17 comes off, slower than the 41 gained in play. A value of 51 per tick or less goes
// straight to 0.
void Team::RestBench() {
    int ticks = FrameTicks;
    for (int i = 0; i < skaterCount && i < 29; ++i) {
        RosterEntry* e = roster[i];
        if (!e || (e->flags & kRosterOnIce))
            continue;
        if (e->fatigue > 51 * ticks)
            e->fatigue = static_cast<uint16_t>(
                std::max(0, e->fatigue - ((51 * ticks) / 4 + (e->info.Endurance() / 16) * ticks)));
        else
            e->fatigue = 0;
    }
}

void Team::RateUnits() {
    // Takes a range of line slots, such as 24-26 for the first line. Missing players are left out
    // of the mean, and a unit with nobody in it rates 0.
    auto mean = [&](int first, int count) {
        int sum = 0, n = 0;
        for (int b = first; b < first + count; ++b) {
            int idx = UnitPlayer(b);
            if (idx == kNoPlayer)
                continue;
            sum += roster[idx]->fatigue;
            ++n;
        }
        return static_cast<uint16_t>(n ? sum / n : 0);
    };
    unitFatigue[0] = mean(6, 5);
    unitFatigue[1] = mean(11, 5);
    unitFatigue[2] = mean(16, 4);
    unitFatigue[3] = mean(20, 4);
    for (int l = 0; l < 4; ++l)
        unitFatigue[4 + l] = mean(24 + 3 * l, 3);
    for (int p = 0; p < 3; ++p)
        unitFatigue[8 + p] = mean(36 + 2 * p, 2);
    // Keeps the energy shown up to date while a user is still choosing.
    if (ChangeInProgress() && match && match->Scene())
        match->Scene()->RefreshLineEnergy(side, unitFatigue);
}

namespace {

// Key 0 is the change key, 1-4 pick a forward or special unit and 5-7 a defence pair. Without a
// query installed no key counts as down.
bool KeyDown(int side, int key) {
    return g_LineChangeKeyDown && g_LineChangeKeyDown(side, key);
}

} // namespace

// manualStage is 0 when idle, 1 while the opening key press is still held, 2 once it is let go and
// 3 after the choice is over. A change led by a controller is tracked by chooser and leaves the
// stage at 0.
void Team::StartManualChange() {
    // A choice made is over once the change key is let go.
    if (manualStage == 3) {
        if (!KeyDown(side, 0))
            manualStage = 0;
        return;
    }
    if (box.shortWaiting > 0 || changeShown || chooser >= 0)
        return;
    if (KeyDown(side, 0)) {
        manualStage = 1;
        chooser = -1;
    } else {
        // Otherwise the first controller with a full set of buttons whose change button was just pressed
        // chooses; it leaves its player while it does.
        int found = -1;
        for (int i = 0; i < controllerCount && found < 0; ++i) {
            ControllerReading r;
            if (!ReadInputs(i, &r))
                continue;
            controllers[i].actions = r.actions;
            if (r.actions >= 8 && (r.pressed & (1u << kInputChangeLines)))
                found = i;
        }
        if (found < 0)
            return;
        TeamController& c = controllers[found];
        // The slot is noted before MoveController detaches the controller, so that ReturnChooser
        // can find the way back; 255 means there was no player.
        chooserSlot = c.player < 6 && slots[c.player] ? c.player : 255;
        MoveController(found, 255);
        chooser = found;
    }
    selectingDefence = 0;
    PlanLineChange(true);
    // Has to follow PlanLineChange, which resets this mark.
    unitsPutIn_ = true; // nothing is put in before the choice is confirmed
}

// Returns false without touching the output when no reader is installed or the index is out of
// range.
bool Team::ReadInputs(int controller, ControllerReading* out) const {
    if (!g_ReadControllerInputs || controller < 0 || controller >= controllerCount)
        return false;
    const TeamController& c = controllers[controller];
    *out = ControllerReading{};
    return g_ReadControllerInputs(c.number, c.device, out);
}

// Unlike the automatic path this closes the display at once, with no countdown. Units already in
// use are not selected again.
void Team::PutInChosenUnits() {
    if (plannedDefence != kNoDefenceUnit && plannedDefence != kUnitDefence + defencePair % 3)
        SelectUnit(plannedDefence);
    if (plannedForward != unitCode)
        SelectUnit(plannedForward);
    changeShown = false;
    if (match && match->Scene())
        match->Scene()->HideLineChange(side);
}

// The chooser goes back to its player, or to another one when that one has been taken meanwhile.
void Team::ReturnChooser() {
    int ci = chooser;
    chooser = -1;
    if (ci < 0 || ci >= controllerCount || !(controllers[ci].flags & 0x80))
        return;
    // The range check also rejects the 255 stored when the chooser had no player.
    auto free = [&](int s) { return s >= 0 && s < 6 && slots[s] && !slots[s]->controller; };
    int to = chooserSlot;
    if (!free(to))
        to = PickControlledPlayer(ci);
    // Last resort: the first slot with a player no controller holds. If there is none, the
    // controller stays without a player.
    for (int s = 0; s < 6 && !free(to); ++s)
        to = s;
    if (free(to))
        MoveController(ci, to);
    chooserSlot = 255;
}

// Handles one frame of choosing: the controller's buttons when there is a chooser, otherwise the
// keys. If the chooser can't be read, the plan stays as it is.
void Team::LineChangeInput() {
    if (chooser < 0) {
        PollChangeKeys();
        return;
    }
    ControllerReading r;
    if (!ReadInputs(chooser, &r))
        return;
    auto pressed = [&](int input) { return (r.pressed & (1u << input)) != 0; };
    auto show = [&](int unit) {
        if (match && match->Scene())
            match->Scene()->SelectLineChange(side, unit);
    };
    if (pressed(kInputChangeLines)) {
        ReturnChooser();
        PutInChosenUnits();
        return;
    }
    int step = pressed(kInputDown) ? 1 : pressed(kInputUp) ? -1 : 0;
    if (selectingDefence) {
        if (pressed(kInputLeft)) {
            selectingDefence = 0;
            show(plannedForward);
        } else if (step) {
            int pair = plannedDefence >= kUnitDefence && plannedDefence <= 10 ? plannedDefence : kUnitDefence;
            // The added 3 keeps the remainder from going negative: up from pair 8 gives (0 - 1 +
            // 3) % 3 = 2, pair 10, and down from pair 10 gives 0, pair 8.
            plannedDefence = static_cast<uint8_t>(kUnitDefence + (pair - kUnitDefence + step + 3) % 3);
            show(plannedDefence);
        }
        return;
    }
    // The pairs can be reached only from the normal lines, since special units have no pair of
    // their own to choose.
    if (pressed(kInputRight) && firstUnit == kUnitForward && defenceInUse != kNoDefenceUnit) {
        selectingDefence = 1;
        if (plannedDefence == kNoDefenceUnit)
            plannedDefence = defenceInUse;
        show(plannedDefence);
    } else if (step) {
        // Wraps within the units offered: with units 2 and 3, up from 2 gives 2 + (0 - 1 + 2) % 2
        // = 3.
        int count = lastUnit - firstUnit + 1;
        int unit = plannedForward >= firstUnit && plannedForward <= lastUnit ? plannedForward : firstUnit;
        plannedForward = static_cast<uint8_t>(firstUnit + (unit - firstUnit + step + count) % count);
        show(plannedForward);
    }
}

void Team::PollChangeKeys() {
    bool changeKey = KeyDown(side, 0);
    // The key that opened the change has to be let go first; otherwise the same press would also
    // confirm it.
    if (manualStage == 1 && !changeKey) {
        manualStage = 2;
        return;
    }
    if (manualStage == 1 || manualStage == 2) {
        for (int k = 1; k <= 4; ++k) {
            // Keys count from the first unit offered. When short-handed, key 1 means unit 2 and
            // key 2 unit 3, while keys 3 and 4 fall past lastUnit and are ignored.
            int unit = firstUnit + k - 1;
            if (KeyDown(side, k) && unit <= lastUnit) {
                plannedForward = static_cast<uint8_t>(unit);
                if (match && match->Scene())
                    match->Scene()->SelectLineChange(side, unit);
            }
        }
        if (defenceInUse != kNoDefenceUnit) {
            for (int k = 5; k <= 7; ++k) {
                if (KeyDown(side, k)) {
                    plannedDefence = static_cast<uint8_t>(kUnitDefence + k - 5);
                    if (match && match->Scene())
                        match->Scene()->SelectLineChange(side, plannedDefence);
                }
            }
        }
    }
    if (manualStage == 2 && changeKey) {
        PutInChosenUnits();
        // Stage 3 keeps the confirming press from opening a new change until StartManualChange
        // sees the key up.
        manualStage = 3;
    }
}

// Breaks off a change: the display closes and units not yet put in stay out. Stage 3 makes a key
// user let go before starting again, and automatic changes stay blocked until lineChangeAllowed is
// set, as BeginPeriod does.
void Team::EndLineChange() {
    if (chooser >= 0)
        ReturnChooser();
    if (manualStage == 1 || manualStage == 2)
        manualStage = 3;
    if (changeShown) {
        changeShown = false;
        if (match && match->Scene())
            match->Scene()->HideLineChange(side);
    }
    lineChangeAllowed = false;
}

bool Team::ChangeInProgress() const {
    return chooser >= 0 || manualStage == 1 || manualStage == 2;
}

// ---------------------------------------------------------------------------------------------------------
// Faceoffs

void Team::PlaceForFaceoff(int spot, int32_t spotX, int32_t spotY) {
    auto shortPenalty = [](Skater* p) { return p && p->entry && (p->entry->flags & kRosterShortPenalty); };
    // Empty or penalised defence slots take a forward.
    const int kFor3[3] = {1, 0, 2};
    // The forward of the same side is tried first, then the centre, then the other wing. If slot 1
    // has already filled slot 3, it now fails the test and slot 4 looks elsewhere.
    const int kFor4[3] = {2, 0, 1};
    for (int d = 3; d <= 4; ++d) {
        if (slots[d] && !shortPenalty(slots[d]))
            continue;
        for (int f : d == 3 ? kFor3 : kFor4) {
            if (slots[f] && !shortPenalty(slots[f])) {
                SwapOnIce(d, f);
                break;
            }
        }
    }
    if (spot == 5 || spot == 6) {
        PlaceForPenaltyShot();
        return;
    }
    // The roles must be set before the placing, which picks table rows by them. More than two
    // penalties count as two.
    AssignRoles(std::min(ShortPenalties(), 2));
    RestoreLines();
    PlaceOnFaceoffTable(spot, spotX, spotY);
    if (Setup() && Setup()->LineChangeRule() != 0)
        CheckLineChange();
}

// Gives each player a place to skate to, chooses the taker and hands out idle controllers. At
// spots 1 and 2 the two directions use tables B and C, at 3 and 4 tables A and B, and elsewhere
// both use A.
void Team::PlaceOnFaceoffTable(int spot, int32_t spotX, int32_t spotY) {
    const Offset* table;
    bool dir0 = attackDirection == 0;
    switch (spot) {
    case 1:
        table = dir0 ? kTableB : kTableC;
        break;
    case 2:
        table = dir0 ? kTableC : kTableB;
        break;
    case 3:
        table = dir0 ? kTableA : kTableB;
        break;
    case 4:
        table = dir0 ? kTableB : kTableA;
        break;
    default:
        table = kTableA;
        break;
    }
    // True when the spot lies on the team's left, seen in its direction of attack; the formation
    // is then reflected.
    bool flipX = (spotX < 0 && dir0) || (spotX > 0 && !dir0);
    auto place = [&](int role, int32_t* px, int32_t* py) {
        int row = flipX ? RoleMirror(static_cast<uint8_t>(role)) : role;
        int32_t ox = table[row].x, oy = table[row].y;
        if (flipX)
            ox = -ox;
        // Attacking the other way turns the offset half round: (-1800, -300) becomes (1800, 300).
        // If the formation is also reflected, the two changes of x cancel and only y is reversed.
        if (!dir0) {
            ox = -ox;
            oy = -oy;
        }
        *px = spotX + ToFixed(ox);
        *py = spotY + ToFixed(oy);
    };
    // The taker: by the short-handed count.
    int n = std::min(ShortPenalties(), 2);
    // A pulled goalie gives one skater back, so one penalty then uses the normal taker.
    if (goaliePulledMark && n > 0)
        --n;
    // With one man short the side decides: attacking +y, a spot at negative x gives role 7 and one
    // at positive x role 8.
    int takerRole = n == 0 ? 0 : n == 2 ? 9 : (((spotX < 0) == dir0) ? 7 : 8);
    Skater* taker = FindByRole(takerRole);
    // If nobody has that role, the first skater not on his way to the bench takes the draw.
    if (!taker)
        for (int s = 0; s < 5 && !taker; ++s)
            if (slots[s] && !(slots[s]->flags & kSkaterToBench))
                taker = slots[s];

    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p)
            continue;
        p->UpdateSpeeds();
        p->action = kActionHold;
        if (p->IsGoalie()) {
            // The goalie shifts only a sixteenth of the way towards the spot and stays in front of
            // his own goal.
            p->faceoffX = spotX / 16;
            p->faceoffY = ToFixed(dir0 ? -kGoalieFaceoffY : kGoalieFaceoffY);
        } else {
            int role = p->role <= 9 ? p->role : 0;
            place(role, &p->faceoffX, &p->faceoffY);
        }
        p->faceoffTaker = 2;
        if (!p->controller) {
            int ci = FreeController();
            if (ci >= 0)
                MoveController(ci, s);
        }
        if (p == taker) {
            p->faceoffTaker = 1;
            // Replaces the place set above: the taker stands level with the spot, using row 0's
            // distance whatever his own role is.
            p->faceoffX = spotX;
            p->faceoffY = spotY + ToFixed(dir0 ? table[0].y : -table[0].y);
            ControlPlayer(s);
        }
        // A player on its way to the bench goes on; its replacement takes the place.
        if (p->flags & kSkaterToBench)
            continue;
        // The arrived flag is cleared because AllAtFaceoff would otherwise count him as in place
        // before he gets there.
        p->flags = (p->flags & ~kSkaterFaceoff) | kSkaterToFaceoff;
    }
}

void Team::PlaceForPenaltyShot() {
    if (!match)
        return;
    bool shooting = match->penaltyShotSide == side;
    bool dir0 = attackDirection == 0;
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p)
            continue;
        p->UpdateSpeeds();
        if (p->IsGoalie()) {
            p->faceoffX = 0;
            p->faceoffY = ToFixed(dir0 ? -kGoalieFaceoffY : kGoalieFaceoffY);
            p->faceoffTaker = 2;
        } else if (shooting && s == penaltyShotShooter) {
            p->faceoffX = 0;
            p->faceoffY = ToFixed(dir0 ? -1200 : 1200);
            p->faceoffTaker = 1;
            ControlPlayer(s);
        } else {
            p->faceoffX = ToFixed(-4504);
            // Both teams wait at the same x, so the rows use separate stretches: y from -1600 to
            // 400 for one direction, 1200 to 3200 for the other.
            p->faceoffY = ToFixed(dir0 ? -1600 + 400 * s : 1200 + 400 * s);
            p->faceoffTaker = 2;
        }
        if (!(p->flags & kSkaterToBench))
            p->flags = (p->flags & ~kSkaterFaceoff) | kSkaterToFaceoff;
    }
}

// Overwrites the flags instead of adding to them, so earlier states such as going to the bench are
// dropped. Only the shooter and the other side's goalie are left free to move.
void Team::HoldForFaceoff() {
    if (!match)
        return;
    bool shooting = match->penaltyShotSide == side;
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p)
            continue;
        if (shooting && s == penaltyShotShooter)
            p->flags = kSkaterBreakaway;
        else if (!shooting && p->IsGoalie())
            p->flags = kSkaterNormal;
        else
            p->flags = kSkaterFaceoff;
    }
}

bool Team::AllAtFaceoff() const {
    // The flags must equal this value exactly, so a player who still carries another flag holds up
    // the draw. Empty slots don't.
    for (Skater* p : slots)
        if (p && p->flags != kSkaterFaceoff)
            return false;
    return true;
}

// Falls back to slot 0 and then to the first player who is not a goalie; the result is null when
// there is none.
Skater* Team::FaceoffTaker() const {
    for (Skater* p : slots)
        if (p && p->faceoffTaker == 1 && !p->IsGoalie())
            return p;
    if (slots[0])
        return slots[0];
    for (Skater* p : slots)
        if (p && !p->IsGoalie())
            return p;
    return nullptr;
}

// Gives the puck to the taker and at once passes it back to a teammate. The win is reported and
// the camera set even if there is no puck or taker.
void Team::WinFaceoff(Skater* taker) {
    ReportFaceoffWon(side);
    if (match && match->Camera())
        match->Camera()->SetSituation(kCameraNormalPlay);
    if (!g_Puck || !taker)
        return;
    g_Puck->SetCarrier(taker, this);
    // Straight back to a defenceman: a human taker steers the draw to the side held, as seen up the ice.
    int role = 0;
    ControllerReading r;
    for (int i = 0; i < controllerCount && !role; ++i) {
        if (!taker->controller || controllers[i].number != taker->controller || !ReadInputs(i, &r))
            continue;
        bool left = r.held & (1u << kInputLeft), right = r.held & (1u << kInputRight);
        // For a team attacking the other way left and right trade roles, so the draw follows the
        // player's view. With both held, role 3 is chosen.
        if (attackDirection == 0)
            role = left ? 3 : right ? 4 : 0;
        else
            role = right ? 3 : left ? 4 : 0;
    }
    if (!role)
        role = Random(2) ? 3 : 4;
    Skater* receiver = FindByRole(role);
    // Without a player in that role the search runs from slot 5 down. If only the taker is left,
    // he keeps the puck.
    if (!receiver)
        for (int s = 5; s >= 0 && !receiver; --s)
            if (slots[s] && slots[s] != taker)
                receiver = slots[s];
    if (!receiver || receiver == taker)
        return;
    const int32_t kDrawBackSpeed = Profile().faceoffDrawSpeed;
    int32_t angle, distance;
    // If no lead point is found, the pass goes straight at where the receiver is now.
    if (!taker->PassLeadPoint(receiver, kDrawBackSpeed, &angle, &distance))
        VecAngle(&angle, g_Puck->x, g_Puck->y, receiver->x, receiver->y);
    ReleasePass(receiver, angle, kDrawBackSpeed);
    // Cleared after the release, so the puck belongs to neither team while it travels.
    g_Puck->possessionTeam = nullptr;
    ReportPass(receiver, 80);
}

void Team::ReleaseFaceoffFlags() {
    for (Skater* p : slots) {
        if (!p)
            continue;
        p->flags &= ~(kSkaterToFaceoff | kSkaterFaceoff);
        // Other flags survive; a player left with none gets the normal state, so the field is
        // never 0 afterwards.
        if (p->flags == 0)
            p->flags = kSkaterNormal;
        p->action = kActionSkate;
        // The target is set to where he stands, so he does not keep heading for his old faceoff
        // place.
        p->targetX = p->x;
        p->targetY = p->y;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Period starts

void Team::PlaceAtStart() {
    // A random first row varies the picture. With first = 6, slots 0-5 take rows 6, 7, 0, 1, 2 and
    // 3, so no two players share a place.
    int first = static_cast<int>(Random(8));
    bool dir0 = attackDirection == 0;
    for (int i = 0; i < 6; ++i) {
        Skater* p = slots[i];
        if (!p)
            continue;
        int k = (first + i) % 8;
        const StartPlace& at = kStartPlaces[k];
        const StartPlace& next = kStartPlaces[(k + 1) % 8];
        int32_t sx = dir0 ? -at.x : at.x, sy = dir0 ? -at.y : at.y;
        p->SetPosition(ToFixed(sx), ToFixed(sy), 0);
        // Negating x and y turns the place half round the rink; adding 512 turns the heading to
        // match.
        p->SetHeading(dir0 ? at.heading + 512 : at.heading);
        p->speed = p->targetSpeed = p->topSpeed / 2;
        p->flags = (p->flags & ~kSkaterOverBoards) | kSkaterWarmup;
        p->visible = 1;
        // Keeps the row he is heading for, the same one his target is taken from.
        p->work1 = (k + 1) % 8;
        p->targetX = ToFixed(dir0 ? -next.x : next.x);
        p->targetY = ToFixed(dir0 ? -next.y : next.y);
        p->homeX = p->targetX;
        p->homeY = p->targetY;
    }
}

void WarmupPlace(int k, bool dir0, int32_t* x, int32_t* y) {
    // The double remainder also brings negative numbers into range: -1 gives row 7.
    const StartPlace& at = kStartPlaces[((k % 8) + 8) % 8];
    *x = ToFixed(dir0 ? -at.x : at.x);
    *y = ToFixed(dir0 ? -at.y : at.y);
}

// Resets the team for a new period. Fatigue is cleared for the whole roster, bench included, while
// half of the temper carries over.
void Team::BeginPeriod() {
    for (RosterEntry* e : roster) {
        if (!e)
            continue;
        e->fatigue = 0;
        e->temper = static_cast<int16_t>(e->temper / 2);
    }
    lineChangeAllowed = true;
    ClearIce();
    // The unit choices go back to the first ones before DressLineup runs, so the period does not
    // open with the units last used.
    forwardLine = defencePair = fourManUnit = fiveManUnit = 0;
    CountInjuries();
    DressLineup();
    AdaptTactics();
}
