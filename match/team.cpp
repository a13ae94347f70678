// A side of the match: roster, slots, units and roles, the per-tick AI driver, controllers, goals and
// assists, the goalie.
#include "match/team.h"

#include <algorithm>
#include <cstdlib>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/skater_anims.h"

Team* g_HomeTeam = nullptr;
Team* g_AwayTeam = nullptr;

namespace {

// Null until the game data exists, so callers test the result before reading a setting from it.
const GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

// Any nonzero rule counts here. DressLineup and RunHandlers look for rule 1 in particular.
bool LineChangesOn() {
    return Setup() && Setup()->LineChangeRule() != 0;
}

// Unit-table bytes tried in order for a spare player, by role (with line changes).
struct SpareList {
    // Entries past count are zero, and 0 is itself a valid unit byte, so a loop over bytes has to
    // stop at count.
    uint8_t count;
    uint8_t bytes[7];
};
// The row is the role. Role 3, for example, tries its own byte in both five-man units (9 and 14,
// as LinePlayer computes them) and then byte 40, the first of the last defence pair.
constexpr SpareList kSpareLow[10] = {
    // unit code below 2 (a five-man unit) or, for roles 3 and 4, a code of 3 or less
    {4, {6, 11, 30, 33}}, {4, {7, 12, 31, 34}}, {4, {8, 13, 32, 35}},  {3, {9, 14, 40}},
    {3, {10, 15, 41}},    {2, {42, 43}},        {4, {24, 27, 30, 33}}, {4, {7, 12, 31, 34}},
    {4, {8, 13, 32, 35}}, {4, {8, 7, 13, 12}},
};
// Here the forward lines and defence pairs are searched: role 0 walks the first byte of the four
// lines (24, 27, 30, 33), role 3 the first byte of the three pairs (36, 38, 40).
constexpr SpareList kSpareHigh[10] = {
    {4, {24, 27, 30, 33}}, {4, {25, 28, 31, 34}}, {4, {26, 29, 32, 35}}, {3, {36, 38, 40}},
    {3, {37, 39, 41}},     {2, {42, 43}},         {4, {24, 27, 30, 33}}, {4, {24, 27, 30, 33}},
    {4, {26, 29, 32, 35}}, {4, {24, 27, 30, 33}},
};
// For roles 0 to 4 the role's own byte in the first line or pair comes first, then the other four
// of 24-26 and 36-37, then bytes from later lines or pairs.
constexpr SpareList kSpareNoChanges[10] = {
    {7, {24, 25, 26, 36, 37, 27, 30}},
    {7, {25, 24, 26, 36, 37, 28, 31}},
    {7, {26, 24, 25, 36, 37, 29, 32}},
    {7, {36, 37, 25, 24, 26, 38, 40}},
    {7, {37, 36, 26, 24, 25, 39, 41}},
    {2, {42, 43}},
    {3, {27, 30, 33}},
    {7, {25, 24, 26, 36, 37, 28, 31}},
    {7, {26, 24, 25, 36, 37, 29, 32}},
    {7, {24, 25, 26, 36, 37, 27, 30}},
};

// The celebration hexagon (radius 600).
constexpr int32_t kHexagon[6][2] = {{0, 600}, {600, 300}, {600, -300}, {0, -600}, {-600, -300}, {-600, 300}};

// Gives 0 to n - 1, and 0 for n = 0, which would otherwise divide by zero. Each draw advances the
// shared game generator, so adding, dropping or reordering calls changes the later results.
uint32_t Random(uint32_t n) {
    return n ? g_GameRandom.Next() % n : 0;
}

} // namespace

// Offset of a hexagon corner from the centre of a gathering, scaled.
void CelebrationPlace(int corner, int scale, int32_t* dx, int32_t* dy) {
    // The remainder of a negative number is negative in C++, hence the second step: corner -1
    // gives -1, then 5, and so the last corner.
    int c = ((corner % 6) + 6) % 6;
    *dx = scale * kHexagon[c][0];
    *dy = scale * kHexagon[c][1];
}

// Builds the roster from the game data but puts nobody on the ice; DressLineup does that. Without
// game data the roster gets no entries, so no player can be spawned.
Team::Team(Match* m, int s) : side(static_cast<uint8_t>(s)), match(m) {
    zoneClock = ClockTimer(0, 32400 * kClockSecond, kZoneTimeStep);
    if (!g_GameData)
        return;
    teamNumber = g_GameData->setup.TeamNumber(s);
    const TeamRecord& record = g_GameData->Record(s);
    PlayerRecord* players = g_GameData->Players(s);
    skaterCount = static_cast<uint8_t>(BoundedSkaterCount(record));
    goalieCount = static_cast<uint8_t>(BoundedGoalieCount(record));
    for (int n = 0; n < 44; ++n)
        units[n] = record.UnitByte(static_cast<size_t>(n));
    for (int i = 0; i < 32; ++i) {
        // Skaters fill the roster from index 0 and goalies from 29: with 20 skaters and 2 goalies,
        // indexes 0-19, 29 and 30 exist. The gaps stay null, which is why roster lookups test the
        // entry as well as the range.
        bool exists = i < skaterCount || (i >= 29 && i < 29 + goalieCount);
        if (!exists)
            continue;
        auto* e = new RosterEntry;
        e->record = &players[i];
        e->info = ParsePlayerRecord(players[i]);
        e->team = this;
        e->rosterIndex = static_cast<uint8_t>(i);
        e->handedness = e->info.leftHanded ? 1 : 0;
        e->hitter = e->info.hitter ? 1 : 0;
        e->flags = kRosterBench;
        roster[i] = e;
    }
    // Has to follow the loop: it adds the injury mark to the bench flag given to the new entries.
    CountInjuries();
}

// Skaters go before the roster entries because they were built on them. They are deleted directly
// rather than through RemovePlayer, so no ice time is booked and no focus is moved.
Team::~Team() {
    for (Skater*& p : slots) {
        delete p;
        p = nullptr;
    }
    for (RosterEntry*& e : roster) {
        delete e;
        e = nullptr;
    }
}

// Recounts from zero and sets or clears the injury mark to match the player records, so it can be
// called again after an injury. The mark alone makes a benched player unavailable, since Available
// wants the bench flag and nothing else.
void Team::CountInjuries() {
    injuredCount = 0;
    for (int i = 0; i < 30; ++i) {
        RosterEntry* e = roster[i];
        if (!e)
            continue;
        bool injured = e->record && e->record->Injured();
        if (injured) {
            e->flags |= kRosterInjured;
            ++injuredCount;
        } else {
            e->flags &= ~kRosterInjured;
        }
    }
}

// Turns a position in the unit table into a roster index. A byte of 32 or more, or one that names
// an empty roster place, gives kNoPlayer, so a result other than kNoPlayer can index roster
// directly.
int Team::UnitPlayer(int unitByte) const {
    if (unitByte < 0 || unitByte >= 44)
        return kNoPlayer;
    uint8_t idx = units[unitByte];
    if (idx >= 32 || !roster[idx])
        return kNoPlayer;
    return idx;
}

// The flags must equal kRosterBench exactly. A benched player who is also injured or penalised
// fails the test, as does one on the ice.
bool Team::Available(int rosterIndex) const {
    return rosterIndex >= 0 && rosterIndex < 32 && roster[rosterIndex] &&
           roster[rosterIndex]->flags == kRosterBench;
}

// The match keeps one signed number from the home side's view: at +1 the home team gets 1 and the
// away team -1. Positive means this side has the advantage.
int Team::Manpower() const {
    if (!match)
        return 0;
    return side == 0 ? match->manpower : -match->manpower;
}

// Counts the occupied slots afresh and does not rely on the running onIceCount.
int Team::OnIceCount() const {
    int n = 0;
    for (Skater* p : slots)
        n += p != nullptr;
    return n;
}

// ---------------------------------------------------------------------------------------------------------
// Line-up, slots and roles

void Team::DressLineup() {
    const GameSetup* setup = Setup();
    if (!setup || setup->LineChangeRule() != 1)
        unitCode = kUnitForward;
    else if (box.shortServing > 0)
        unitCode = kUnitFourMan;
    else if (opponent && opponent->box.shortServing > 0)
        unitCode = kUnitFiveMan;
    else
        unitCode = kUnitForward;
    // Slot 5 is filled last, and the forward slots left out are the ones a short-handed side plays
    // without. With one penalty served and none waiting, slot 1 stays empty, so SlotRole gives
    // slot 2 role 8 and slot 0 role 7.
    static const int kOrder0[6] = {1, 2, 0, 3, 4, 5};
    static const int kOrder1[5] = {2, 0, 3, 4, 5};
    static const int kOrder2[4] = {0, 3, 4, 5};
    int served = box.shortServing;
    const int* order = served == 0 ? kOrder0 : served == 1 ? kOrder1 : kOrder2;
    int count = served == 0 ? 6 : served == 1 ? 5 : 4;
    for (int i = 0; i < count; ++i)
        if (!slots[order[i]])
            FillSlot(order[i]);
}

// Puts a benched player into an empty slot. It fails without changing anything when the slot is
// taken or out of range, or the player is not available, so callers may pass on an unsuccessful
// search result as it is.
bool Team::SpawnPlayer(int slot, int rosterIndex, bool fromBox) {
    if (slot < 0 || slot > 5 || !Available(rosterIndex) || slots[slot])
        return false;
    RosterEntry* e = roster[rosterIndex];
    // Plain assignment is enough, as Available has just shown that the bench flag was the only one
    // set.
    e->flags = kRosterOnIce;
    int role = SlotRole(slot);
    if (slot == 5 && !goaliePulledMark)
        role = kRoleGoalie;
    // From the bench behind the -x boards, or from the penalty box across the ice.
    slots[slot] = new Skater(e, side, this, slot, role, fromBox);
    ++onIceCount;
    return true;
}

// Brings a player on for a slot, replacing the one in it if there is one. What the newcomer needs
// from the old skater is copied out first, because RemovePlayer deletes him; the new player is
// then chosen by role, spawned, placed and offered a free controller.
void Team::FillSlot(int slot) {
    if (slot < 0 || slot > 5)
        return;
    Skater* old = slots[slot];
    int target = slot;
    int role;
    // This reads the game setup's setting, while SlotRole goes by goaliePulledMark. The two are
    // separate, and both have a say in who ends up in slot 5.
    bool pulled = Setup() && Setup()->GoaliePulled(side) == kGoaliePulled;
    if (!old) {
        role = SlotRole(slot);
    } else {
        old->SetController(0);
        role = old->role;
        if (slot == 5 && pulled) {
            old->substate = 0;
            // With six on the ice the pulled goalie's successor is the extra attacker in slot 5.
            // With fewer, the lowest empty slot is filled first, in that slot's own role.
            if (OnIceCount() == 6) {
                role = kRoleExtraAttacker;
            } else {
                for (int s = 0; s < 6; ++s) {
                    if (!slots[s]) {
                        target = s;
                        role = SlotRole(s);
                        break;
                    }
                }
            }
        } else if (slot == 5) {
            role = kRoleGoalie;
        }
    }
    // What a newcomer in the same slot takes over.
    int32_t homeX = 0, homeY = 0, tx = 0, ty = 0, fx = 0, fy = 0;
    int32_t substate = 0, faceoffTaker = 0;
    bool toFaceoff = false, inherit = false, takeTarget = false;
    // Home, target and faceoff place belong to the slot, so they pass on only when the newcomer
    // takes the same one.
    if (old && target == slot) {
        inherit = true;
        homeX = old->homeX;
        homeY = old->homeY;
        tx = old->targetX;
        ty = old->targetY;
        // The goalie went off making for the bench door, right where the extra attacker comes over the
        // boards: as his target it would hold him against them, so he keeps his own, as in an empty slot.
        takeTarget = !((old->flags & kSkaterToBench) && role == kRoleExtraAttacker);
        // Someone heading for a faceoff place, already standing at one, or replaced while a
        // faceoff is on hands that place to the newcomer. Otherwise the home position stands in as
        // the faceoff place.
        toFaceoff = (old->flags & kSkaterToFaceoff) || (old->flags & kSkaterFaceoff) ||
                    (match && (match->playState & kPlayFaceoff));
        fx = toFaceoff ? old->faceoffX : old->homeX;
        fy = toFaceoff ? old->faceoffY : old->homeY;
        substate = old->substate;
        faceoffTaker = old->faceoffTaker;
        if (old->entry && !(old->entry->flags & kRosterLongPenalty))
            old->entry->flags |= kRosterBench;
        // Must come before the spawn, which refuses an occupied slot. It also frees the controller
        // of the old player, so that FreeController can find it further down.
        RemovePlayer(slot);
    }
    // The line's own man comes first. If he is already on the ice, injured or penalised, the spare
    // lists are searched for the same role.
    int idx = LinePlayer(role);
    if (!Available(idx))
        idx = SparePlayer(role);
    // With nobody left to send, the slot stays empty.
    if (!SpawnPlayer(target, idx, false))
        return;
    // From here on p is the newcomer; old may already be deleted.
    Skater* p = slots[target];
    // A goalie's speeds and locomotion were chosen by its slot; other players take the role wanted.
    if (!p->IsGoalie() && role != kRoleGoalie)
        p->role = static_cast<uint8_t>(role);
    p->UpdateSceneKind();
    if (inherit) {
        p->homeX = homeX;
        p->homeY = homeY;
        if (takeTarget) {
            p->targetX = tx;
            p->targetY = ty;
        }
        p->faceoffX = fx;
        p->faceoffY = fy;
        p->substate = substate;
        p->faceoffTaker = faceoffTaker;
        if (toFaceoff) {
            p->flags |= kSkaterToFaceoff;
            // A goalie and an extra attacker trade places with what they replace: the crease, or the
            // centre's place 2200 back.
            if (match && match->playState != kPlayInPlay) {
                // Direction of the own end: -1 when the side attacks towards +y (attackDirection
                // 0). The goalie then goes to y = -8200, and an extra attacker stands 2200 lower
                // in y than slot 0.
                int32_t back = attackDirection == 0 ? -1 : 1;
                if (p->IsGoalie()) {
                    p->faceoffX = match->faceoffX / 16;
                    p->faceoffY = ToFixed(back * 8200);
                } else if (p->role == kRoleExtraAttacker && slots[0] && slots[0] != p) {
                    p->faceoffX = slots[0]->faceoffX;
                    p->faceoffY = slots[0]->faceoffY + ToFixed(back * 2200);
                }
            }
        }
    } else if (match && (match->playState & kPlaySkatingToPlaces)) {
        // With no predecessor to inherit from, the whole side is placed again for the current
        // faceoff spot.
        PlaceForFaceoff(match->faceoffSpot, match->faceoffX, match->faceoffY);
    } else if (match && match->playState == kPlayInPlay) {
        // In play the roles of slots 0-2 depend on who else is there, so they are dealt again
        // after someone joins. More than two short penalties count as two, as a side does not play
        // with fewer men than that.
        AssignRoles(std::min(ShortPenalties(), 2));
    }
    // The newcomer takes a human controller left free (the one its predecessor had, among others).
    if (!p->controller) {
        int ci = FreeController();
        if (ci >= 0)
            MoveController(ci, target);
    }
}

// The role a slot should have now, whoever is in it. Slots 0-2 change role with the penalties,
// slot 5 with the goalie mark, and slots 3 and 4 keep their own number.
int Team::SlotRole(int slot) const {
    if (slot >= 0 && slot <= 2) {
        bool inPlay = match && match->playState == kPlayInPlay;
        // During play a waiting penalty has not yet cost a man. At a stoppage it counts already,
        // because the line-up for the coming faceoff must do without him.
        int n = inPlay ? box.shortServing : box.shortWaiting + box.shortServing;
        n = std::min(n, 2);
        // The extra attacker makes up for one missing man: a side one short with its goalie off
        // uses the full-strength roles.
        if (goaliePulledMark && n > 0)
            --n;
        if (n == 0)
            return slot;
        if (n == 2)
            return 9;
        if (slot == 1)
            return 7;
        if (slot == 2)
            return 8;
        // With one man short, roles 7 and 8 must go to different players. Slot 0 takes 7 when slot
        // 1 is empty, or at a stoppage when slot 1's man is penalised and about to leave, and 8
        // otherwise. AssignRoles pairs them the same way.
        bool slot1Empty = !slots[1];
        if (!inPlay && slots[1] && slots[1]->entry && (slots[1]->entry->flags & kRosterShortPenalty))
            slot1Empty = true;
        return slot1Empty ? 7 : 8;
    }
    if (slot == 5 && goaliePulledMark)
        return kRoleExtraAttacker;
    return slot;
}

// Deals the forward roles for n men short to the players now on the ice. Unlike SlotRole, it
// changes the skaters themselves.
void Team::AssignRoles(int n) {
    n = std::min(n, 2);
    if (n != 0 && goaliePulledMark) {
        // As in SlotRole, the extra attacker covers one absence. He is also moved from slot 5 into
        // the first of slots 0-4 that is empty or held by a player who is not plainly on the ice,
        // so that the normal positions are manned first.
        --n;
        Skater* extra = slots[5];
        if (extra && extra->entry && extra->entry->flags == kRosterOnIce && !extra->IsGoalie()) {
            for (int s = 0; s < 5; ++s) {
                if (!slots[s] || !slots[s]->entry || slots[s]->entry->flags != kRosterOnIce) {
                    SwapOnIce(5, s);
                    break;
                }
            }
        }
    }
    auto shortPenalty = [](Skater* p) { return p && p->entry && (p->entry->flags & kRosterShortPenalty); };
    if (n == 0) {
        for (int s = 0; s < 3; ++s)
            if (slots[s])
                slots[s]->role = static_cast<uint8_t>(s);
    } else if (n == 1) {
        // The pair a man short takes two of slots 0-2; a forward left over (a third one on the ice, or a
        // penalised one still playing on a delayed call) goes back to his slot's own role rather than keep
        // a short-handed role from before, which would give one role to two players.
        int left = 2;
        // With slots 0 and 1 both playing they become 8 and 7 and slot 2 is left over. With slot 1
        // missing, slots 0 and 2 become 7 and 8. With slot 0 missing, slots 1 and 2 do.
        if (slots[0] && !shortPenalty(slots[0])) {
            if (slots[1] && !shortPenalty(slots[1])) {
                slots[0]->role = 8;
                slots[1]->role = 7;
            } else {
                slots[0]->role = 7;
                if (slots[2])
                    slots[2]->role = 8;
                left = 1;
            }
        } else {
            if (slots[1])
                slots[1]->role = 7;
            if (slots[2])
                slots[2]->role = 8;
            left = 0;
        }
        if (slots[left])
            slots[left]->role = static_cast<uint8_t>(left);
    } else {
        // Two men short, the remaining forward has role 9 whichever slot he holds. Several players
        // can share it for a while, until the penalised ones have gone.
        for (int s = 0; s < 3; ++s)
            if (slots[s])
                slots[s]->role = 9;
    }
}

// Finds the roster index the current unit names for a role, without checking that he can play. The
// unit table runs: five-man units at 6-15, four-man units at 16-23, forward lines at 24-35,
// defence pairs at 36-41, goalies at 42 and 43.
int Team::LinePlayer(int role) {
    // The masks and the remainder keep the choice inside the table: four lines, three pairs, two
    // of each special unit.
    int line = forwardLine & 3, pair = defencePair % 3, four = fourManUnit & 1, five = fiveManUnit & 1;
    bool fiveMan = unitCode <= 1, fourMan = unitCode == 2 || unitCode == 3;
    if (!LineChangesOn()) {
        if (role == 7 || role == 8) {
            int b = role == 7 ? 25 : 26;
            int idx = UnitPlayer(b);
            // The first-line man for roles 7 and 8 may already be on the ice outside the forward
            // slots. Byte 24 then replaces him, so that one player is not wanted in two places.
            if (idx != kNoPlayer && roster[idx]->slot > 2 && roster[idx]->flags == kRosterOnIce)
                b = 24;
            return UnitPlayer(b);
        }
        if (role == 9)
            return UnitPlayer(24);
    }
    switch (role) {
    case 0:
    case 1:
    case 2:
        // Second five-man unit, role 2: 6 + 5 + 2 = byte 13. Third forward line (forwardLine 2),
        // role 2: 24 + 6 + 2 = byte 32.
        return UnitPlayer(fiveMan ? 6 + 5 * five + role : 24 + 3 * line + role);
    case 3:
    case 4:
        if (fiveMan)
            return UnitPlayer(6 + 5 * five + role);
        // Roles 3 and 4 are the last two of a four-man unit: bytes 18 and 19 in the first, 22 and
        // 23 in the second.
        if (fourMan)
            return UnitPlayer(15 + 4 * four + role);
        return UnitPlayer(36 + 2 * pair + role - 3);
    case kRoleGoalie:
        return UnitPlayer(42);
    case kRoleExtraAttacker:
        // The extra attacker has no place in the table and is picked by freshness. He is found
        // among available players, so unlike the others he is known to be on the bench.
        return PickRestedPlayer();
    case 7:
    case 8:
        if (fiveMan)
            return UnitPlayer(7 + 5 * five + role - 7);
        if (fourMan)
            return UnitPlayer(16 + 4 * four + role - 7);
        return UnitPlayer(24 + 3 * line + 2 * (role - 7));
    case 9:
        return UnitPlayer(Manpower() < 0 ? 16 + 4 * four : 24 + 3 * line);
    default:
        return kNoPlayer;
    }
}

// Finds someone on the bench when the line's own man cannot come on. The role's list is tried in
// order, then the roster from index 0, so a short bench gives a player out of position rather than
// an empty slot.
int Team::SparePlayer(int role) {
    if (role < 0 || role > 9)
        role = 0;
    // Roles 0-2 move to the high lists from unit code 2, the other roles from code 4. With a
    // four-man unit out, forwards are thus sought in the lines while defencemen are still sought
    // in the five-man units first.
    const SpareList* list;
    if (!LineChangesOn())
        list = &kSpareNoChanges[role];
    else if (role == 3 || role == 4)
        list = unitCode > 3 ? &kSpareHigh[role] : &kSpareLow[role];
    else if (role == 0 || role == 1 || role == 2)
        list = unitCode >= 2 ? &kSpareHigh[role] : &kSpareLow[role];
    else
        list = unitCode > 3 ? &kSpareHigh[role] : &kSpareLow[role];
    for (int i = 0; i < list->count; ++i) {
        int idx = UnitPlayer(list->bytes[i]);
        if (Available(idx))
            return idx;
    }
    // With no goalie who can play (none on the roster, or the only one injured) a skater takes the net
    // rather than leave it empty.
    if (role == kRoleGoalie)
        for (int i = 29; i < 32; ++i)
            if (Available(i))
                return i;
    for (int i = 0; i < skaterCount; ++i)
        if (Available(i))
            return i;
    return kNoPlayer;
}

bool Team::InCurrentUnit(int rosterIndex) const {
    auto has = [&](int first, int count) {
        for (int b = first; b < first + count; ++b)
            if (UnitPlayer(b) == rosterIndex)
                return true;
        return false;
    };
    if (unitCode <= 1)
        return has(6 + 5 * (fiveManUnit & 1), 5);
    return has(24 + 3 * (forwardLine & 3), 3) || has(36 + 2 * (defencePair % 3), 2);
}

// Picks an extra attacker from outside the current unit, so that the unit keeps its men. The first
// player of a line may have fatigue up to 2730; the second, and then the first 20 skaters of the
// roster, must be at 2340 or less.
int Team::PickRestedPlayer() {
    auto rested = [&](int idx, int limit) {
        return Available(idx) && !InCurrentUnit(idx) && roster[idx]->fatigue <= limit;
    };
    for (int b : {24, 27, 30, 33})
        if (rested(UnitPlayer(b), 2730))
            return UnitPlayer(b);
    for (int b : {25, 28, 31, 34})
        if (rested(UnitPlayer(b), 2340))
            return UnitPlayer(b);
    for (int i = 0; i < 20 && i < skaterCount; ++i)
        if (rested(i, 2340))
            return i;
    // If everyone is too tired, FillSlot turns to SparePlayer, which does not look at fatigue.
    return kNoPlayer;
}

// Takes a skater off the ice and deletes him. References to him from the puck, the controllers,
// the roster entry and the match focus have to be cleared before the delete, or they would point
// at freed memory.
void Team::RemovePlayer(int slot) {
    if (slot < 0 || slot > 5)
        return;
    Skater* p = slots[slot];
    if (!p)
        return;
    if (g_Puck && g_Puck->carrier == p)
        g_Puck->SetCarrier(nullptr, nullptr);
    for (int i = 0; i < controllerCount; ++i)
        if (controllers[i].player == slot)
            controllers[i].player = 255;
    // The bench flag is added to the marks he has, so an injured or short-penalised player is off
    // the ice yet still unavailable. One with a long penalty does not get it.
    if (p->entry) {
        p->entry->flags = static_cast<uint8_t>((p->entry->flags & ~kRosterOnIce) |
                                               ((p->entry->flags & kRosterLongPenalty) ? 0 : kRosterBench));
        p->entry->slot = 255;
    }
    // Clearing the actor may not be the end of it, so the focus is checked again and reset if it
    // still holds this skater.
    if (match && match->focusActor == p)
        match->SetFocusActor(nullptr, match->focusKind, match->focusSlot);
    if (match && match->focusActor == p)
        match->ResetFocus();
    // The time of this shift is booked here, while the skater that carries its start stamp still
    // exists.
    p->AddIceTime();
    slots[slot] = nullptr;
    if (onIceCount)
        --onIceCount;
    delete p;
}

// Empties the six slots and goes back to the first line, pair and special units. The flags are
// assigned, not added to, so apart from a long penalty the earlier marks of the players on the ice
// are dropped.
void Team::ClearIce() {
    for (int s = 0; s < 6; ++s) {
        if (slots[s] && slots[s]->entry && !(slots[s]->entry->flags & kRosterLongPenalty))
            slots[s]->entry->flags = kRosterBench;
        RemovePlayer(s);
    }
    forwardLine = defencePair = fourManUnit = fiveManUnit = 0;
}

// Exchanges two slots, either of which may be empty. Roles stay with the slots: each player takes
// the role of the one he replaces, or the default of an empty slot, which is the extra attacker's
// for slot 5.
void Team::SwapOnIce(int a, int b) {
    if (a < 0 || a > 5 || b < 0 || b > 5 || a == b)
        return;
    Skater* pa = slots[a];
    Skater* pb = slots[b];
    slots[a] = pb;
    slots[b] = pa;
    uint8_t ra = pa ? pa->role : 0, rb = pb ? pb->role : 0;
    if (pa) {
        pa->SetSlot(b);
        pa->role = pb ? rb : static_cast<uint8_t>(b == 5 ? kRoleExtraAttacker : b);
        pa->UpdateSceneKind();
    }
    if (pb) {
        pb->SetSlot(a);
        pb->role = pa ? ra : static_cast<uint8_t>(a == 5 ? kRoleExtraAttacker : a);
        pb->UpdateSceneKind();
    }
    // The humans steering them, the slot a line-change chooser goes back to and a penalty shot's shooter
    // follow the players.
    auto follow = [&](uint8_t& slot) {
        if (slot == a)
            slot = static_cast<uint8_t>(b);
        else if (slot == b)
            slot = static_cast<uint8_t>(a);
    };
    for (int i = 0; i < controllerCount; ++i)
        follow(controllers[i].player);
    // Only a value equal to one of the two slots changes, so the 255 of a free controller stays as
    // it is.
    follow(chooserSlot);
    if (match)
        match->RemapFocusSlot(side + 1, a, b);
    follow(penaltyShotShooter);
    if (match && match->penaltyShotSide == side)
        follow(match->penaltyShotShooter);
}

// Moves players already on the ice into the slots the current unit wants them in, so that a change
// sends off fewer men. It brings nobody on; PlayerForSlot does that afterwards.
void Team::SortSlots(int count, int firstSlot) {
    int checks = 0;
    bool swapped = true;
    // Passes repeat until one makes no swap. The limit of 25 checks is needed because several
    // slots can want the same man, as slots 0-2 do in role 9: two of them would then swap him back
    // and forth for ever.
    while (swapped && checks < 25) {
        swapped = false;
        for (int s = firstSlot; s < firstSlot + count && s < 6 && checks < 25; ++s, ++checks) {
            // A penalised player keeps his slot until he is off, so anyone not plainly on the ice
            // is passed over.
            Skater* p = slots[s];
            if (!p || !p->entry || p->entry->flags != kRosterOnIce)
                continue;
            int want = LinePlayer(SlotRole(s));
            if (want == kNoPlayer || p->rosterIndex == want)
                continue;
            for (int t = 0; t < 6; ++t) {
                if (t != s && slots[t] && slots[t]->rosterIndex == want && slots[t]->entry &&
                    slots[t]->entry->flags == kRosterOnIce) {
                    SwapOnIce(s, t);
                    swapped = true;
                    break;
                }
            }
        }
    }
}

// Starts the change for one slot. An empty slot is filled at once; a man who is not the wanted one
// is only sent to the bench, and FillSlot chooses again when he gets there, so the final choice
// may differ from want.
void Team::PlayerForSlot(int slot) {
    Skater* p = slots[slot];
    int role = p ? p->role : SlotRole(slot);
    int want = LinePlayer(role);
    if (want == kNoPlayer ||
        (roster[want]->flags & (kRosterInjured | kRosterShortPenalty | kRosterLongPenalty)))
        want = SparePlayer(role);
    if (!p) {
        FillSlot(slot);
        return;
    }
    // Someone already on his way off is not sent again.
    if (want != kNoPlayer && p->rosterIndex != want && !(p->flags & kSkaterToBench)) {
        // Off to the bench; its slot is filled when it gets there. A faceoff place goes with the slot.
        p->SendToBench();
    }
}

// Codes 0-1 are five-man units, 2-3 four-man units, 4-7 forward lines and 8-10 defence pairs;
// others are ignored. Code 5, for example, sets forwardLine 1, whose first player is unit byte 27.
void Team::SelectUnit(int code) {
    if (code < 0 || code > 10)
        return;
    if (code <= 3) {
        if (code <= 1)
            fiveManUnit = static_cast<uint8_t>(code);
        else
            fourManUnit = static_cast<uint8_t>(code - 2);
        unitCode = static_cast<uint8_t>(code);
        // Sorting comes after the new unit is stored, since LinePlayer reads it, and before
        // PlayerForSlot, which would otherwise send off a man who merely stands in the wrong slot.
        SortSlots(5, 0);
        for (int s = 0; s < 5; ++s)
            PlayerForSlot(s);
    } else if (code <= 7) {
        forwardLine = static_cast<uint8_t>(code - 4);
        unitCode = static_cast<uint8_t>(code);
        SortSlots(3, 0);
        for (int s = 0; s < 3; ++s)
            PlayerForSlot(s);
    } else {
        // A pair does not change unitCode. While a five- or four-man unit is out, LinePlayer goes
        // on naming that unit's defencemen, and the new pair takes effect with the next forward
        // line.
        defencePair = static_cast<uint8_t>(code - 8);
        SortSlots(2, 3);
        PlayerForSlot(3);
        PlayerForSlot(4);
    }
}

// Brings on one forward when more than two short penalties have left none playing in slots 0-2.
void Team::RefillSkaters() {
    // A penalised forward is asked for this on his way to the box, while he still holds his slot: he is
    // not one of the skaters left, or his side would play on two once he is in.
    auto playing = [](const Skater* p) {
        return p && !(p->entry && (p->entry->flags & (kRosterShortPenalty | kRosterLongPenalty)));
    };
    if (ShortPenalties() <= 2 || playing(slots[0]) || playing(slots[1]) || playing(slots[2]))
        return;
    for (int s = 0; s < 3; ++s) {
        if (slots[s])
            continue;
        FillSlot(s);
        Skater* p = slots[s];
        if (!p || !match)
            return;
        int spot = match->faceoffSpot;
        if (spot == 5 || spot == 6) {
            p->faceoffTaker = 2;
            p->faceoffX = ToFixed(-4504);
            // The place depends on the slot filled: for slot 1 it is y = -1200 when attacking
            // towards +y and 1600 the other way.
            p->faceoffY = ToFixed(attackDirection == 0 ? -1600 + 400 * s : 1200 + 400 * s);
        } else {
            p->faceoffTaker = 1;
            p->faceoffX = match->faceoffX;
            // Elsewhere he stands at the faceoff point itself, 300 towards his own end.
            p->faceoffY = match->faceoffY + ToFixed(attackDirection == 0 ? -300 : 300);
        }
        p->flags |= kSkaterToFaceoff;
        // The newcomer is the only forward left: a human steering someone else takes it.
        if (!p->controller)
            GiveControlToSlot(s);
        return;
    }
}

// Puts the unit that fits the present manpower back in charge, without changing which line, pair
// or special unit was last chosen.
void Team::RestoreLines() {
    int m = Manpower();
    // The extra attacker is worth one man: at even strength a pulled goalie brings out the
    // five-man unit, and a side one short plays its ordinary lines.
    if (goaliePulledMark)
        ++m;
    if (!LineChangesOn()) {
        forwardLine = defencePair = 0;
        unitCode = kUnitForward;
    } else if (m > 0) {
        unitCode = fiveManUnit;
    } else if (m < 0) {
        unitCode = static_cast<uint8_t>(2 + fourManUnit);
    } else {
        unitCode = static_cast<uint8_t>(4 + forwardLine);
        // A change put in while the unit was still the five- or four-man one of a finished advantage took
        // that unit's defencemen for the pair: the pair itself comes on now.
        SortSlots(2, 3);
        PlayerForSlot(3);
        PlayerForSlot(4);
    }
    // Another goalie gives way to the starting one only when he can come on: one injured or missing
    // leaves the net to the goalie who took his place.
    Skater* g = slots[5];
    if (g && g->IsGoalie() && g->rosterIndex != UnitPlayer(42) && Available(UnitPlayer(42)))
        g->SendToBench();
}

// ---------------------------------------------------------------------------------------------------------
// Per-tick AI and motion

void Team::PrepareHandlers() {
    nearPuckCount = 0;
    for (Skater* p : slots) {
        if (!p)
            continue;
        p->DropControl();
        p->MarkNearPuck();
    }
}

// Lets the players choose their action for the tick, then settles as a team who goes for the puck.
// The second part can overrule a player's own choice, so it has to wait until the loop is done.
void Team::Think() {
    // Only players whose ChooseAction gave 1 are offered, and none while this side has the puck.
    NearestTwo chasers(20000);
    int defenders = 0;
    bool ownPossession = g_Puck && g_Puck->possessionTeam == this;
    for (Skater* p : slots) {
        if (!p)
            continue;
        p->ApplyImpulse();
        p->CheckHumanControl();
        int choice = p->SelectHandler() ? p->ChooseAction() : 0;
        if (choice != 1 || ownPossession || !g_Puck || !g_OnIceSlots)
            continue;
        if (p->action == kActionDefend)
            ++defenders;
        chasers.Offer(p, g_OnIceSlots->Distance(p->tableSlot, g_Puck->slot));
    }
    Skater* nearest = chasers.nearest;
    Skater* second = chasers.second;
    int32_t nearestD = chasers.nearestD, secondD = chasers.secondD;
    // Offers need a puck, so getting past this test also means that g_Puck is set; the code below
    // uses it unchecked. With fewer than two candidates nothing is changed.
    if (!nearest || !second)
        return;
    // The nearest man is already on it. If more than two are defending, the others go back to
    // their home positions, except those with any flag beyond the normal one.
    if (nearest->action == kActionDefend) {
        if (defenders > 2) {
            for (Skater* p : slots) {
                if (p && p != nearest && p != second && p->action == kActionDefend &&
                    p->flags == kSkaterNormal) {
                    p->action = kActionSkate;
                    p->targetX = p->homeX;
                    p->targetY = p->homeY;
                    p->handler = Skater::SkateToTarget;
                }
            }
        }
        return;
    }
    Skater* chosen = nullptr;
    if (!g_Puck->possessionTeam) {
        // A human who is nearest to a loose puck is left to play it, and no teammate is sent after
        // it.
        if (nearest->flags == kSkaterHuman)
            return;
        if (nearest->flags == kSkaterNormal && nearestD < 2500) {
            // Avoids sending two men at much the same distance. With the nearest at 1500 and the
            // second already defending at 2000, nobody is added; with the second at 2300, more
            // than 700 farther, the nearest goes too.
            if (nearestD < 700 || second->action != kActionDefend || secondD > nearestD + 700)
                chosen = nearest;
        } else if (second->flags == kSkaterNormal && secondD < 2500 && secondD / 2 < nearestD) {
            chosen = second;
        }
    } else if (g_Puck->sameZoneFrames > 150) {
        if (nearest->flags == kSkaterNormal)
            chosen = nearest;
        else if (second->flags == kSkaterNormal && secondD < 9000)
            chosen = second;
    }
    if (chosen) {
        chosen->action = kActionDefend;
        chosen->holdTimer = 1228;
        chosen->handler = Skater::Defend;
    }
}

// Runs the action handlers and acts on their results. The slot is read anew each time round and p
// is not used after HandleResult, because that call can delete, replace or move skaters.
void Team::RunHandlers() {
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p || !p->handler)
            continue;
        int result = p->handler(p);
        HandleResult(s, result);
    }
    // A change already under way goes on taking input; otherwise one can start, under rule 1 and
    // with a human on the side.
    if (chooser >= 0 || manualStage == 1 || manualStage == 2)
        LineChangeInput();
    else if (Setup() && Setup()->LineChangeRule() == 1 && (lineChangeAllowed || manualStage == 3) &&
             HasHumans())
        StartManualChange();
}

// Acts on what a handler reports about its player: leaving the ice, reaching the bench, or passing
// his human to someone else.
void Team::HandleResult(int slot, int result) {
    Skater* p = slots[slot];
    if (!p)
        return;
    switch (result) {
    case kResultLeftIce:
        // At the end of a period the players go off without replacement; at other times the slot
        // is filled again at once.
        if (match && match->playState == kPlayPeriodEnd) {
            if (p->entry && !(p->entry->flags & kRosterLongPenalty))
                p->entry->flags = kRosterBench;
            RemovePlayer(slot);
        } else {
            FillSlot(slot);
            if (match && match->playState != kPlayInPlay)
                match->ChooseFocusActor();
        }
        break;
    case kResultAtBench:
        // A long penalty does not leave the side short, so a substitute comes on. Otherwise the
        // slot is left empty.
        if (p->entry && (p->entry->flags & kRosterLongPenalty)) {
            FillSlot(slot);
        } else {
            // The human steering the player takes another one.
            for (int i = 0; i < controllerCount; ++i) {
                if (controllers[i].player != slot)
                    continue;
                // Control moves before the player is removed. If nobody can take it, RemovePlayer
                // leaves the controller free for a later newcomer.
                int to = PickControlledPlayer(i);
                if (to != 255 && to != slot)
                    MoveController(i, to);
            }
            RemovePlayer(slot);
        }
        ShowPenaltyCount();
        break;
    case kResultPickPlayer:
    case kResultToReceiver:
    case kResultToGoalie: {
        int ci = -1;
        for (int i = 0; i < controllerCount; ++i)
            if (controllers[i].player == slot)
                ci = i;
        if (ci < 0)
            break;
        if (result == kResultPickPlayer) {
            int to = PickControlledPlayer(ci);
            if (to != 255)
                MoveController(ci, to);
        } else if (result == kResultToReceiver) {
            Skater* r = g_Puck ? g_Puck->passTarget : nullptr;
            // Control follows the pass only to a teammate whom no other human is steering.
            if (r && r->team == this && !r->controller)
                MoveController(ci, r->slot);
        } else {
            Skater* g = slots[5];
            bool pulls = Setup() && Setup()->PullGoalieOnDelayedPenalty(side) != 0;
            if (!pulls && g && g->role == kRoleGoalie && !g->controller)
                MoveController(ci, 5);
        }
        break;
    }
    default:
        break;
    }
}

// Net contact is dealt with before the tick's movement, and a skater without a locomotion function
// still gets the first two steps.
void Team::MovePlayers() {
    for (Skater* p : slots) {
        if (!p)
            continue;
        p->CollideWithNet();
        p->SavePosition();
        if (p->locomotion)
            p->locomotion(p, FrameTicks);
    }
}

void Team::AnimatePlayers() {
    for (Skater* p : slots)
        if (p && p->anim.stepCallback)
            p->anim.stepCallback(p);
}

void Team::ResolveCollisions() {
    for (Skater* p : slots) {
        if (!p)
            continue;
        // Players at the bench or going over the boards have to pass the rink's edge, so the
        // boards must not stop them; their contacts are dropped unresolved.
        if (p->flags & (kSkaterAtBench | kSkaterOverBoards)) {
            p->ClearContacts();
            continue;
        }
        p->CollideBoards(p->radius);
        p->ResolveContacts();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Controllers

void Team::AddController(uint32_t device, int number, int flags) {
    // The device's buttons decide what it can steer: one with fewer than eight may also take the goalie.
    auto takeActions = [&](int i) {
        ControllerReading r;
        if (ReadInputs(i, &r))
            controllers[i].actions = r.actions;
    };
    for (int i = 0; i < controllerCount; ++i) {
        if (controllers[i].number == number) {
            controllers[i].device = device;
            takeActions(i);
            return;
        }
    }
    if (controllerCount >= 8)
        return;
    TeamController& c = controllers[controllerCount++];
    c = TeamController{device, static_cast<uint8_t>(number), static_cast<uint8_t>(flags), 255};
    // The actions must be known before the pick below, which uses them to decide whether the
    // goalie may be chosen.
    takeActions(controllerCount - 1);
    int slot = PickControlledPlayer(controllerCount - 1);
    // A result of 255 fails this test and leaves the controller free.
    if (slot >= 0 && slot < 6 && slots[slot]) {
        c.player = static_cast<uint8_t>(slot);
        slots[slot]->SetController(c.number);
    }
}

// Drops controllers that the setup no longer assigns to this side and closes the gaps in place.
// kept is at most i, so an entry is read before anything is written over it.
void Team::PruneControllers() {
    if (!g_GameData)
        return;
    int kept = 0;
    for (int i = 0; i < controllerCount; ++i) {
        TeamController c = controllers[i];
        // Controller numbers start at 1 and the setup's table at 0. A byte of 255 means no team, 0
        // the home side, and other values the away side.
        uint8_t teamByte =
            c.number >= 1 && c.number <= 8 ? g_GameData->setup.ControllerTeam(c.number - 1) : 255;
        bool mine = teamByte != 255 && (teamByte == 0 ? 0 : 1) == side;
        if (mine) {
            // The chooser keeps choosing under its new index.
            if (i == chooser)
                chooser = kept;
            controllers[kept++] = c;
            continue;
        }
        // The player would otherwise keep the number of a controller that is gone and could not be
        // given to another human.
        if (c.player < 6 && slots[c.player])
            slots[c.player]->SetController(0);
        if (i == chooser) {
            // Its choice is dropped with it.
            chooser = -1;
            changeShown = false;
            if (match && match->Scene())
                match->Scene()->HideLineChange(side);
        }
    }
    controllerCount = kept;
}

// One controller's press is enough.
bool Team::SkipRequested() const {
    for (int i = 0; i < controllerCount; ++i) {
        ControllerReading r;
        if (ReadInputs(i, &r) && (r.pressed & (1u << (6 + 2))))
            return true;
    }
    return false;
}

// A controller without a player, leaving out the one busy choosing a line change and those without
// flag 0x80.
int Team::FreeController() const {
    for (int i = 0; i < controllerCount; ++i)
        if (controllers[i].player == 255 && i != chooser && (controllers[i].flags & 0x80))
            return i;
    return -1;
}

// Puts a human on this player if the side has one: a free controller first, otherwise one taken
// from a teammate. A player already steered by a human is left alone.
void Team::ControlPlayer(int slot) {
    if (slot < 0 || slot > 5 || !slots[slot] || slots[slot]->controller)
        return;
    int ci = FreeController();
    if (ci >= 0)
        MoveController(ci, slot);
    else
        GiveControlToSlot(slot);
}

// The slot must hold a skater without a controller; both callers see to that. The first human
// found on another slot is moved, and with none nothing happens.
void Team::GiveControlToSlot(int slot) {
    for (int s = 0; s < 6; ++s) {
        if (s == slot || !slots[s] || !slots[s]->controller)
            continue;
        for (int i = 0; i < controllerCount; ++i) {
            if (controllers[i].player == s) {
                slots[s]->SetController(0);
                controllers[i].player = static_cast<uint8_t>(slot);
                slots[slot]->SetController(controllers[i].number);
                return;
            }
        }
    }
}

// Suggests a slot for a controller, or 255 to leave things alone. It moves nothing itself, but it
// updates the stamp and cursor, so a call counts as a request even when its result is not used.
int Team::PickControlledPlayer(int controller) {
    if (controller < 0 || controller >= controllerCount || !g_Puck)
        return 255;
    TeamController& c = controllers[controller];
    const GameSetup* setup = Setup();
    bool pullsOnDelayed = setup && setup->PullGoalieOnDelayedPenalty(side) != 0;
    // Last slot that may be chosen. If the goalie is pulled on delayed penalties, slot 5 is open
    // only while he is off; otherwise it is open to devices with fewer than eight actions.
    int last = (pullsOnDelayed ? goaliePulledMark != 0 : c.actions < 8) ? 5 : 4;
    // One choice per clock value.
    int32_t now = RealClock ? RealClock->Value() : 0;
    if (now == c.stamp)
        return 255;
    c.stamp = now;
    auto candidate = [&](int s) {
        Skater* p = slots[s];
        return p && (!p->controller || p->controller == c.number) &&
               !(p->flags & (kSkaterToBench | kSkaterFalling));
    };
    // Before the drop, requests step through the slots in turn: with last = 4 and the cursor at 3,
    // the order is 4, 0, 1, 2, 3. The player already steered is skipped along with those of other
    // humans.
    if (!g_Puck->carrier && match && match->playState == kPlayFaceoff) {
        for (int i = 1; i <= last + 1; ++i) {
            int s = (c.cursor + i) % (last + 1);
            if (candidate(s) && !slots[s]->controller) {
                c.cursor = static_cast<uint8_t>(s);
                return s;
            }
        }
        return 255;
    }
    // Where the puck will be: a carried one 25 ticks ahead, a loose one 15.
    int32_t px, py;
    g_Puck->PredictPosition(&px, &py, g_Puck->carrier ? 25 : 15);
    // A prediction that runs through the boards is brought back inside, where a player can reach
    // it.
    ClampToRink(px, py);
    int best[3] = {255, 255, 255};
    int32_t bestD[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    for (int s = 0; s <= last; ++s) {
        if (!candidate(s))
            continue;
        int32_t d;
        VecLength(&d, slots[s]->x, slots[s]->y, px, py);
        // Keeps the three nearest in order by insertion. Slots 0, 1 and 2 at 900, 400 and 600 end
        // up as 1, 2, 0; unfilled places stay at 255.
        for (int k = 0; k < 3; ++k) {
            if (d < bestD[k]) {
                for (int j = 2; j > k; --j) {
                    best[j] = best[j - 1];
                    bestD[j] = bestD[j - 1];
                }
                best[k] = s;
                bestD[k] = d;
                break;
            }
        }
    }
    if (best[0] == 255)
        return 255;
    // Asked again within half a second: the next of the three nearest.
    bool quick = c.lastChoice != INT32_MIN && std::abs(c.lastChoice - now) < kClockSecond / 2;
    // The cursor is a rank among the three here, though at a faceoff it is a slot. Both uses
    // reduce it to their own range, so the change of meaning does not lead outside the array.
    int k = quick ? (c.cursor + 1) % 3 : 0;
    if (best[k] == 255)
        k = 0;
    // A request should lead to someone new, so the player already steered is passed over. If he is
    // the only candidate he is returned again.
    if (best[k] == c.player) {
        k = (k + 1) % 3;
        if (best[k] == 255)
            k = 0;
    }
    c.cursor = static_cast<uint8_t>(k);
    c.lastChoice = now;
    return best[k];
}

// Releases the controller from its player and gives it to the slot, if a skater without a
// controller is there. If not, the controller ends up free, so callers check for 255 first when
// they want to keep the old player.
void Team::MoveController(int controller, int slot) {
    if (controller < 0 || controller >= controllerCount)
        return;
    TeamController& c = controllers[controller];
    // The number is compared so that a player who has since been given to another human is not
    // taken from him.
    if (c.player < 6 && slots[c.player] && slots[c.player]->controller == c.number)
        slots[c.player]->SetController(0);
    c.player = 255;
    if (slot >= 0 && slot < 6 && slots[slot] && !slots[slot]->controller) {
        c.player = static_cast<uint8_t>(slot);
        slots[slot]->SetController(c.number);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The rules' questions

void Team::CallOffIce() {
    // Celebrations and faceoff places end here: everybody heads for the bench.
    for (Skater* p : slots)
        if (p)
            p->flags = (p->flags & ~(kSkaterCelebrating | kSkaterAfterGoal | kSkaterToFaceoff |
                                     kSkaterFaceoff | kSkaterPlayIcedPuck)) |
                       kSkaterToBench;
}

void Team::ResetLocomotion() {
    for (Skater* p : slots)
        if (p)
            p->locomotion = p->IsGoalie() ? Skater::GoalieLocomotion : Skater::SkateLocomotion;
}

// One player over the line is enough for the flag to go to the whole side except the goalie,
// including those who are not in the zone. The result tells whether that happened.
bool Team::FlagPlayersInZone(uint32_t flag) {
    bool any = false;
    for (Skater* p : slots)
        if (p && IsPastLine(WholeUnits(p->y), 2944, attackDirection != 0))
            any = true;
    if (!any)
        return false;
    for (Skater* p : slots)
        if (p && !p->IsGoalie())
            p->flags |= flag;
    return true;
}

void Team::DefenceHoldLine() {
    for (int s = 3; s <= 4; ++s)
        if (slots[s] && !slots[s]->IsGoalie())
            slots[s]->HoldBlueLine();
}

// Gives the lowest such slot, or 7 for none, which is not a slot number. Pass a value outside 0-5
// to leave nobody out.
int Team::PlayerBeyondLine(int excludedSlot) const {
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (p && s != excludedSlot && IsPastLine(WholeUnits(p->y), 3088, attackDirection != 0))
            return s;
    }
    return 7;
}

// A goalie steered by a human is not sent, nor is an extra attacker in slot 5.
void Team::SendGoalieToPuck() {
    Skater* g = slots[5];
    if (g && g->role == kRoleGoalie && !g->controller) {
        g->flags |= kSkaterPlayIcedPuck;
        g->substate = 27;
    }
}

// Takes one player from either end of the ice table. Players steered by a human are left out, so
// there may be two chasers, one or none.
void Team::PickChasers() {
    if (!g_OnIceSlots)
        return;
    for (bool fromTop : {true, false}) {
        Skater* p = g_OnIceSlots->NextOfSide(side, fromTop);
        if (p && !p->controller) {
            p->flags |= kSkaterChase;
            p->holdTimer = 10240;
        }
    }
}

void Team::ResetPlayerFlags() {
    for (Skater* p : slots)
        if (p)
            p->flags &= ~kSkaterOffsideMark;
}

// ---------------------------------------------------------------------------------------------------------
// Scoring and assists

void Team::ScoreGoal(int) {
    // Shootout goals are not added to the score, and it stops at 127.
    if (!(match && match->shootout) && score < 127)
        ++score;
    int goalFlags;
    if (match && match->penaltyShotRunning)
        goalFlags = 32;
    else if (opponent && box.shortServing > opponent->box.shortServing)
        goalFlags = 1;
    else if (opponent && box.shortServing < opponent->box.shortServing)
        goalFlags = 2;
    else
        goalFlags = 0;
    if (g_Puck)
        goalFlags |= g_Puck->touchFlags & (8 | 16);
    Skater* empty[6] = {};
    RecordGoal(assist, goalFlags, slots, opponent ? opponent->slots : empty);
    if (match && match->Camera())
        match->Camera()->QueueSituation(kCameraAfterGoal, 120);
    // The celebration near the attacked net.
    int32_t sign = TargetNetY() > 0 ? 1 : -1;
    // With a draw of 3 this is (500 + 75) * 4 = 2300; the range is 2000 to 2700, on the negative
    // side on odd ticks.
    celebrationX = (500 + 25 * static_cast<int32_t>(Random(8))) * 4;
    if (match && (match->tickCounter & 1))
        celebrationX = -celebrationX;
    celebrationY = sign * (7100 + static_cast<int32_t>(Random(8)));
    uint8_t scorer = assist[0];
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p || p->IsGoalie() || (p->flags & kSkaterInjured))
            continue;
        p->flags = (p->flags & ~(kSkaterToFaceoff | kSkaterFaceoff)) | kSkaterCelebrating;
        p->substate = 11;
        // Six slots and six corners: adding the slot gives no two players the same corner, and the
        // tick turns the arrangement. On tick 10, slot 3 gets corner 1.
        int corner = ((match ? match->tickCounter : 0) + s) % 6;
        p->targetX = ToFixed(celebrationX + kHexagon[corner][0]);
        p->targetY = ToFixed(celebrationY + kHexagon[corner][1]);
        // assist[0] is the last of the side to touch the puck, and so the scorer.
        if (p->rosterIndex == scorer && Profile().scorerCelebrates) {
            p->substate = 12;
            if (match)
                match->SetFocusActor(p, side + 1, s);
        }
    }
    if (opponent)
        opponent->OnGoalAgainst();
    AdaptTactics();
}

// The conceding side's half of a goal: a penalty may end, the goalie may be changed, and the
// players gather. ScoreGoal has already raised the other side's score, so the deficit includes
// this goal.
void Team::OnGoalAgainst() {
    bool penaltyShot = match && match->penaltyShotRunning;
    if (!penaltyShot) {
        // A penalty still waiting to be served is dropped first; only without one is a man let out
        // early, and only when the side is short.
        if (box.shortWaiting > 0)
            box.DropFirstWaiting();
        else if (Manpower() < 0)
            ReleaseEarly();
    }
    // A computer team far behind early on changes goalies, to a backup who can come on: one injured or
    // missing would leave the net to the goalie just sent off, who would come straight back.
    if (!HasHumans() && !goalieChangedMark && !goaliePulledMark && match && opponent) {
        int deficit = opponent->score - score;
        if (deficit >= 3 && deficit <= 5 && match->period <= 2 &&
            match->gameClock.Value() > 100 * kClockSecond &&
            static_cast<int>(Random(32)) + 2 < 7 * deficit - 14 && Available(UnitPlayer(43))) {
            // Swapping the two goalie bytes is what makes the backup LinePlayer's choice when the
            // old goalie reaches the bench. The mark keeps it to one change.
            std::swap(units[42], units[43]);
            goalieChangedMark = 1;
            if (Skater* g = Goalie())
                g->flags |= kSkaterToBench;
        }
    }
    // Gather at the own end.
    int32_t sign = OwnNetY() > 0 ? 1 : -1;
    int32_t cx = (375 + 25 * static_cast<int32_t>(Random(8))) * 4;
    if (match && (match->tickCounter & 1))
        cx = -cx;
    int32_t cy = sign * (7100 + static_cast<int32_t>(Random(4)));
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        // Also skips a goalie just sent off above, who would otherwise be given the substate for
        // staying.
        if (!p || (p->flags & kSkaterToBench))
            continue;
        if (p->IsGoalie() || (p->flags & kSkaterInjured)) {
            p->flags |= kSkaterPlayIcedPuck;
            p->substate = 28;
            continue;
        }
        p->flags = (p->flags & ~(kSkaterToFaceoff | kSkaterFaceoff)) | kSkaterAfterGoal;
        p->substate = 5;
        int corner = ((match ? match->tickCounter : 0) + s) % 6;
        // Twice the hexagon: this side gathers in a wider ring than the scorers do.
        p->targetX = ToFixed(cx + 2 * kHexagon[corner][0]);
        p->targetY = ToFixed(cy + 2 * kHexagon[corner][1]);
    }
}

// Gathers the skaters on the puck's half of the ice. Players on their way to the bench are called
// back, as that flag is cleared too.
void Team::Celebrate(bool longCelebration) {
    int32_t sign = g_Puck && g_Puck->y < 0 ? -1 : 1;
    celebrationX = (250 + 25 * static_cast<int32_t>(Random(8))) * 4;
    celebrationY = sign * (500 + 25 * static_cast<int32_t>(Random(8))) * 4;
    celebrating = true;
    bool first = true;
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p || p->IsGoalie())
            continue;
        p->flags = (p->flags & ~(kSkaterToFaceoff | kSkaterFaceoff | kSkaterToBench)) | kSkaterCelebrating;
        p->substate = 11;
        int corner = ((match ? match->tickCounter : 0) + s) % 6;
        p->targetX = ToFixed(celebrationX + kHexagon[corner][0]);
        p->targetY = ToFixed(celebrationY + kHexagon[corner][1]);
        // The first skater in slot order leads the celebration: he gets the camera focus and, if
        // there is one, a human.
        if (first) {
            first = false;
            if (match) {
                match->SetFocusActor(p, side + 1, s);
                if (match->Camera())
                    match->Camera()->SetSituation(kCameraCelebration);
            }
            ControlPlayer(s);
            if (longCelebration) {
                p->substate = 10;
                // game3d's winner carries the cup off: the puck, drawn as the cup, stays in his hands.
                if (Profile().puckAsCup && g_Puck) {
                    if (p->flags & kSkaterShooting) {
                        p->flags &= ~kSkaterShooting;
                        p->anim.Set(&Sequences::Glide);
                    }
                    // Whoever had the puck is released before it is given to the leader.
                    g_Puck->SetCarrier(nullptr, nullptr);
                    g_Puck->SetCarrier(p, this);
                    g_Puck->state = kPuckHeld;
                }
            }
        }
    }
    if (g_Puck && !longCelebration)
        g_Puck->anim.Bind(&Sequences::PuckRest);
}

// Those already marked as fighting are skipped, so the fighters keep their own substate.
void Team::GatherAroundFight() {
    for (Skater* p : slots) {
        if (!p || p->IsGoalie() || (p->flags & kSkaterFighting))
            continue;
        p->flags |= kSkaterFighting;
        p->fightSubstate = 38;
    }
}

// Keeps the side's last three different touches, newest first: assist[0] is the scorer if a goal
// follows, the others the assists. Null forgets them.
void Team::NoteTouch(Skater* player) {
    if (!player) {
        ClearTouches();
        return;
    }
    uint8_t idx = static_cast<uint8_t>(player->rosterIndex);
    if (touchedLast_) {
        if (assist[0] != idx) {
            // After touches by A, B and C the list is C, B, A. If B touches it again he must not
            // assist himself, so it becomes B, C and empty.
            assist[2] = assist[1] == idx ? 255 : assist[1];
            assist[1] = assist[0];
            assist[0] = idx;
        }
    } else {
        assist[0] = idx;
        assist[1] = assist[2] = 255;
    }
    touchedLast_ = true;
    assistCountdown = 12288;
    if (opponent) {
        opponent->touchedLast_ = false;
        // The other side loses its assists but keeps assist[0], so ScoreGoal still has a scorer if
        // the puck goes in off this side.
        opponent->assist[1] = opponent->assist[2] = 255;
    }
}

// Assists expire one at a time, the older first, each after a full countdown. At one frame tick a
// call, 12288 lasts 13 calls, as 12 take off only 11760. assist[0] does not expire here.
void Team::AgeTouches() {
    if (assist[1] == 255 && assist[2] == 255)
        return;
    assistCountdown -= 980 * FrameTicks;
    if (assistCountdown > 0)
        return;
    if (assist[2] != 255) {
        assist[2] = 255;
        assistCountdown = 12288;
    } else {
        assist[1] = 255;
    }
}

void Team::ClearTouches() {
    assist[0] = assist[1] = assist[2] = 255;
    touchedLast_ = false;
}

// Lets a computer side adjust four coach settings to the score; with a human on the side nothing
// is touched.
void Team::AdaptTactics() {
    if (HasHumans() || !g_GameData || !opponent)
        return;
    GameSetup& setup = g_GameData->setup;
    auto get = [&](int n) { return setup.CoachSetting(side, n); };
    auto set = [&](int n, int32_t v) { setup.SetCoachSetting(side, n, v); };
    int diff = score - opponent->score;
    // Three or more ahead, settings at 2 are lowered and setting 2 goes to 0. Three or more
    // behind, settings 0 and 2 go to 2 and setting 3 is raised from 0. In between, mostly the
    // extremes are undone.
    if (diff >= 3) {
        if (get(3) == 2)
            set(3, static_cast<int32_t>(Random(2)));
        if (get(0) == 2)
            set(0, 1);
        if (get(1) == 2)
            set(1, 0);
        set(2, 0);
    } else if (diff <= -3) {
        if (get(3) == 0)
            set(3, 1 + static_cast<int32_t>(Random(2)));
        set(0, 2);
        set(2, 2);
    } else {
        if (get(0) == 0 && diff < 0)
            set(0, 2);
        if (get(3) == 2)
            set(3, static_cast<int32_t>(Random(2)));
        if (get(2) == 0)
            set(2, 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Clocks

void Team::UpdateBoxAndZoneTime() {
    if (box.StepClocks()) {
        // More than one penalty can run out on the same tick, so releases go on until none is
        // left.
        while (RosterEntry* released = box.ReleaseExpired())
            ReleaseFromBox(released);
    }
    // A loose puck counts as well as one this side holds; only the opponent's possession stops the
    // clock.
    bool inZone = g_Puck && opponent && g_Puck->possessionTeam != opponent &&
                  (attackDirection == 0 ? g_Puck->y > ToFixed(2800) : g_Puck->y < ToFixed(-2800));
    if (inZone && match && match->playState == kPlayInPlay)
        zoneClock.Start();
    else
        zoneClock.Stop();
    zoneClock.Step();
    int32_t whole = zoneClock.Value() / kClockSecond;
    // Only whole seconds are booked, as the difference from what was booked before: at 12.9
    // seconds with 11 booked, 1 is added, and the fraction stays in the clock.
    if (whole > zoneSecondsBooked && g_GameData) {
        g_GameData->teamStats.Add(side, kStatZoneSeconds, whole - zoneSecondsBooked);
        zoneSecondsBooked = whole;
    }
}

// Ice time is booked up to the stop, and ResumeClocks stamps the players anew, so the next stretch
// is measured from the clock as it stands then.
void Team::PauseClocks() {
    box.PauseClocks();
    zoneClock.Stop();
    BookIceTime();
}

void Team::ResumeClocks() {
    box.ResumeClocks();
    for (Skater* p : slots)
        if (p && match)
            p->iceTimeStamp = match->gameClock.Value();
}

void Team::BookIceTime() {
    for (Skater* p : slots)
        if (p)
            p->AddIceTime();
}

// ---------------------------------------------------------------------------------------------------------
// Goalie

void Team::PullGoalie() {
    if (Skater* g = Goalie())
        g->SendToBench();
    goaliePulledMark = 1;
}

// Undoes a pull. The goalie does not appear here: whoever holds slot 5 is sent off, and FillSlot
// brings the goalie on when he reaches the bench.
void Team::ReturnGoalie() {
    // A goalie called back on his way off stays; with a faceoff being set up he makes for the place it gave
    // him, as going off ended his way there, and the drop would otherwise wait out its time limit for him.
    auto stay = [this](Skater* g) {
        if (!(g->flags & kSkaterToBench))
            return;
        g->flags &= ~kSkaterToBench;
        if (match && (match->playState & kPlayFaceoff) && match->stoppageTimer)
            g->flags |= kSkaterToFaceoff;
    };
    if (!goaliePulledMark) {
        // Without a pull, only the starting goalie is told to stay. One on his way off because he
        // is being replaced carries on.
        if (Skater* g = Goalie(); g && g->rosterIndex == UnitPlayer(42))
            stay(g);
        return;
    }
    Skater* p = slots[5];
    if (p && !p->IsGoalie()) {
        p->SendToBench();
    } else if (p) {
        stay(p);
    } else {
        // With slot 5 empty, a forward is moved into it and sent off, so that his arrival at the
        // bench opens the way for the goalie and the side does not gain a man.
        for (int s : {2, 1, 0}) {
            if (slots[s]) {
                SwapOnIce(s, 5);
                slots[5]->SendToBench();
                break;
            }
        }
    }
    goaliePulledMark = 0;
}

// Null when slot 5 is empty or holds an extra attacker, so it also answers whether a goalie is on
// the ice.
Skater* Team::Goalie() const {
    return slots[5] && slots[5]->IsGoalie() ? slots[5] : nullptr;
}

// Roles can be shared, as role 9 is among slots 0-2; the lowest slot wins.
Skater* Team::FindByRole(int role) const {
    for (Skater* p : slots)
        if (p && p->role == role)
            return p;
    return nullptr;
}

// Gives 12 when nobody without the puck is rushing, a value outside the roles 0-9 used here.
int Team::RushRole() const {
    for (Skater* p : slots)
        if (p && (p->flags & kSkaterRush) && !p->CarriesPuck())
            return p->role;
    return 12;
}

// Divides by the count asked for, so an empty slot weighs as zero fatigue: 3000, 2400 and an empty
// slot give 1800.
int Team::MeanFatigue(int firstSlot, int count) const {
    if (count <= 0)
        return 0;
    int sum = 0;
    for (int s = firstSlot; s < firstSlot + count && s < 6; ++s)
        if (slots[s] && slots[s]->entry)
            sum += slots[s]->entry->fatigue;
    return sum / count;
}
