// Small helpers the skater behaviours share: the game's random draws, angles and distances between actors
// (from the on-ice pair table where both actors are in it), the attack direction and the match's state.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "match/match.h"
#include "match/match_profile.h"
#include "match/onice_slots.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/team.h"

namespace SkaterBasics {

inline uint32_t Rand() {
    return g_GameRandom.Next();
}

inline int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

// |AngleDiff(a, b)|: 0 … 512.
inline int32_t AngleApart(int32_t a, int32_t b) {
    return Abs(AngleDiff(a, b));
}

inline int32_t Wrap(int32_t angle) {
    return angle & 1023;
}

struct Polar {
    int32_t angle;    // 10-bit
    int32_t distance; // 16.16
    int32_t Whole() const { return WholeUnits(distance); }
};

inline Polar PolarTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    Polar p{};
    VecToAngleDist(&p.angle, &p.distance, fromX, fromY, toX, toY);
    p.angle &= 1023;
    return p;
}

inline Polar PolarTo(const Actor* from, const Actor* to) {
    return PolarTo(from->x, from->y, to->x, to->y);
}

inline uint8_t TableSlotOf(const Actor* a) {
    return a->type == kActorSkater ? static_cast<const Skater*>(a)->tableSlot : a->slot;
}

// Angle and distance from one object on the ice to another as the on-ice pair table holds them; computed
// when either is not in the table.
inline Polar PairPolar(const Actor* from, const Actor* to) {
    if (g_OnIceSlots && from && to) {
        uint8_t i = TableSlotOf(from), j = TableSlotOf(to);
        if (i != OnIceSlots::kNoSlot && j != OnIceSlots::kNoSlot && g_OnIceSlots->At(i) == from &&
            g_OnIceSlots->At(j) == to) {
            const OnIceSlots::Pair& pair = g_OnIceSlots->PairOf(i, j);
            return Polar{pair.angle & 1023, pair.distance};
        }
    }
    return PolarTo(from, to);
}

inline int32_t PairDistance(const Actor* from, const Actor* to) {
    return PairPolar(from, to).Whole();
}

inline bool PuckLoose() {
    return g_Puck && !g_Puck->carrier && g_Puck->state == kPuckFree;
}

inline bool InPlay(const Skater* s) {
    return s->match && s->match->playState == kPlayInPlay;
}

inline uint16_t Tick(const Skater* s) {
    return s->match ? s->match->tickCounter : 0;
}

// y measured towards the skater's attacked end (whole units).
inline int32_t AlongAttack(const Skater* s, int32_t y16) {
    int32_t y = WholeUnits(y16);
    return s->AttacksPlusY() ? y : -y;
}

inline Team* Opponents(const Skater* s) {
    return s->team ? s->team->opponent : nullptr;
}

// The slot's player of a team, or none for a slot out of range.
inline Skater* SlotPlayer(const Team* t, int slot) {
    return t && slot >= 0 && slot < 6 ? t->slots[slot] : nullptr;
}

inline void Stop(Skater* s) {
    s->targetSpeed = 0;
    s->heading2 = s->heading;
}

inline void FaceAt(Skater* s, int32_t x, int32_t y) {
    s->heading3 = PolarTo(s->x, s->y, x, y).angle;
}

inline int32_t Sign(int32_t v) {
    return v < 0 ? -1 : 1;
}

} // namespace SkaterBasics
