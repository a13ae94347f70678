/*
 * Keeps up to fifteen objects in fixed slots and answers how far apart they are, which ones touch
 * and who is ahead of whom along the rink. Add gives an actor a slot and links a skater who is not
 * a goalie into a list sorted by y; Remove undoes both. Update refreshes pairs and contacts, and
 * on odd match ticks calls SortPass. The queries read stored results, so their answers are as old
 * as the last update or sort. A list node shares its slot's index and has a null actor while
 * unlisted.
 */
#include "match/onice_slots.h"

#include <cstdlib>

#include "match/match.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/team.h"

OnIceSlots* g_OnIceSlots = nullptr;

namespace {

constexpr int32_t kBlueLine = 2800;
constexpr int32_t kContactDistance = 500;
constexpr int32_t kPuckContactHeight = 400;
constexpr int32_t kPossessedContact = 10924851; // 166.7 units, 16.16
constexpr int16_t kPassContactLimit = 3584;
constexpr int32_t kShotContact = 125;

bool IsSkater(const Actor* a) {
    return a && a->type == kActorSkater;
}

} // namespace

OnIceSlots::OnIceSlots() {
    ResetLists();
}

void OnIceSlots::ResetLists() {
    for (int i = 0; i < kSlots; ++i) {
        actors_[i] = nullptr;
        contactCount_[i] = 0;
        nodes_[i] = Node{};
        for (int j = 0; j < kSlots; ++j) {
            pairs_[i][j] = Pair{0, ToFixed(kFarAway)};
            countdown_[i][j] = 0;
        }
    }
    // The sentinels start linked to each other, so the list has a head and a tail even with no
    // skater in it. Their actor stays null, which is how the walks pass over them.
    top_ = Node{kNodeTopSentinel, nullptr, &bottom_, nullptr, ToFixed(kBlueLine)};
    bottom_ = Node{kNodeBottomSentinel, &top_, nullptr, nullptr, ToFixed(-kBlueLine)};
    head_ = &top_;
    tail_ = &bottom_;
    listed_ = 0;
    for (auto& side : cursor_)
        side[0] = side[1] = nullptr;
}

uint8_t OnIceSlots::Add(Actor* actor) {
    for (int i = 0; i < kSlots; ++i) {
        if (!actors_[i]) {
            actors_[i] = actor;
            contactCount_[i] = 0;
            for (int j = 0; j < kSlots; ++j) {
                pairs_[i][j] = pairs_[j][i] = Pair{0, ToFixed(kFarAway)};
                // A countdown of 0 drops to -1 in the next Update, so the newcomer's pairs are
                // measured there. Both directions are reset because an earlier occupant may have
                // left values in this slot.
                countdown_[i][j] = countdown_[j][i] = 0;
            }
            Insert(actor, i);
            return static_cast<uint8_t>(i);
        }
    }
    return kNoSlot;
}

void OnIceSlots::Remove(int slot) {
    if (slot < 0 || slot >= kSlots)
        return;
    Unlink(slot);
    actors_[slot] = nullptr;
    contactCount_[slot] = 0;
    // Nobody keeps a contact with an object that has left.
    for (int i = 0; i < kSlots; ++i) {
        // Compacts in place: kept never passes n, so no entry is overwritten before it is read.
        int kept = 0;
        for (int n = 0; n < contactCount_[i]; ++n)
            if (contacts_[i][n] != slot)
                contacts_[i][kept++] = contacts_[i][n];
        contactCount_[i] = static_cast<uint8_t>(kept);
    }
}

void OnIceSlots::Remove(Actor* actor) {
    for (int i = 0; i < kSlots; ++i)
        if (actor && actors_[i] == actor)
            Remove(i);
}

bool OnIceSlots::Listed(const Actor* actor) const {
    return IsSkater(actor) && actor->Role() != kRoleGoalie;
}

// Side and y are copied into the node. SortPass refreshes y later, but the side stays as it was
// until the actor is inserted again.
void OnIceSlots::Insert(Actor* actor, int slot) {
    if (slot < 0 || slot >= kSlots || !Listed(actor))
        return;
    Node& node = nodes_[slot];
    if (node.actor)
        Unlink(slot);
    node.actor = actor;
    node.kind = static_cast<const Skater*>(actor)->Side() ? kNodeAway : kNodeHome;
    node.y = actor->y;
    // Sorted by y from the top down: in front of the first node that lies lower.
    Node* at = head_;
    // Stops at an equal y too, so a newcomer lands above a skater level with him.
    while (at && at->y > node.y)
        at = at->next;
    node.next = at;
    node.prev = at ? at->prev : tail_;
    if (node.prev)
        node.prev->next = &node;
    else
        head_ = &node;
    if (at)
        at->prev = &node;
    else
        tail_ = &node;
    ++listed_;
}

void OnIceSlots::Unlink(int slot) {
    if (slot < 0 || slot >= kSlots)
        return;
    Node& node = nodes_[slot];
    if (!node.actor)
        return;
    // A cursor left here would send NextOfSide into a cleared node; null makes that walk start
    // again from its end.
    for (auto& side : cursor_)
        for (Node*& c : side)
            if (c == &node)
                c = nullptr;
    if (node.prev)
        node.prev->next = node.next;
    else
        head_ = node.next;
    if (node.next)
        node.next->prev = node.prev;
    else
        tail_ = node.prev;
    node = Node{};
    --listed_;
}

const OnIceSlots::Pair& OnIceSlots::PairOf(int i, int j) const {
    static const Pair far{0, ToFixed(kFarAway)};
    if (i < 0 || j < 0 || i >= kSlots || j >= kSlots)
        return far;
    return pairs_[i][j];
}

int32_t OnIceSlots::Distance(int i, int j) const {
    return WholeUnits(PairOf(i, j).distance);
}

// Measures once and stores both directions, the reverse being half a turn (512) away: 900 one way
// gives (900 + 512) & 1023 = 388 the other. Both slots must be occupied, since neither actor is
// checked.
void OnIceSlots::ComputePair(int i, int j) {
    Actor* a = actors_[i];
    Actor* b = actors_[j];
    int32_t angle, distance;
    VecToAngleDist(&angle, &distance, a->x, a->y, b->x, b->y);
    pairs_[i][j] = Pair{static_cast<int16_t>(angle & 1023), distance};
    pairs_[j][i] = Pair{static_cast<int16_t>((angle + 512) & 1023), distance};
    int32_t whole = WholeUnits(distance);
    // How many updates may reuse the distance. At 5000 units it is 2, so the next two updates
    // leave the pair alone and the third measures it again; up to 2500 the pair is measured every
    // time.
    int16_t next = whole <= 2500 ? 0 : whole <= 4000 ? 1 : whole < 6000 ? 2 : 4;
    countdown_[i][j] = countdown_[j][i] = next;
}

void OnIceSlots::AddContacts(int i, int j) {
    if (contactCount_[i] < kSlots - 1)
        contacts_[i][contactCount_[i]++] = static_cast<uint8_t>(j);
    if (contactCount_[j] < kSlots - 1)
        contacts_[j][contactCount_[j]++] = static_cast<uint8_t>(i);
}

void OnIceSlots::Update(bool pending) {
    faceoffPending = pending;
    for (int i = 0; i < kSlots; ++i) {
        contactCount_[i] = 0;
        if (actors_[i])
            actors_[i]->contactCount = 0;
    }
    for (int i = 0; i < kSlots; ++i) {
        Actor* a = actors_[i];
        if (!a)
            continue;
        if (a == g_Puck && g_RinkZones) {
            puckZone = g_RinkZones->ZoneAt(WholeUnits(a->x), WholeUnits(a->y), 2);
            g_Puck->gridZone = puckZone;
        }
        for (int j = i + 1; j < kSlots; ++j) {
            Actor* b = actors_[j];
            if (!b)
                continue;
            if (--countdown_[i][j] < 0)
                ComputePair(i, j);
            countdown_[j][i] = countdown_[i][j];
            if (faceoffPending)
                continue;
            // This may be a reused distance, but only for a pair that was more than 2500 apart
            // when last measured, far outside the contact distance.
            int32_t d = pairs_[i][j].distance;
            if (d >= ToFixed(kContactDistance))
                continue;
            bool puckPair = a == g_Puck || b == g_Puck;
            Actor* other = a == g_Puck ? b : a;
            if (puckPair && IsSkater(other)) {
                // A puck above this height passes over skaters, goalies included; its contact with
                // a net is not tested for height.
                if (WholeUnits(g_Puck->z) > kPuckContactHeight)
                    continue;
                auto* s = static_cast<Skater*>(other);
                // Opponents of the team in possession must be within 166.7 units instead of 500,
                // and get no contact while passFlag is above 3584; goalies are exempt. ReleasePass
                // starts the flag at 4096, so opponents can't touch a new pass at first, while a
                // slap pass starts at 2048 and gets no such cover.
                if (g_Puck->possessionTeam && s->team != g_Puck->possessionTeam && !s->IsGoalie() &&
                    (d >= kPossessedContact || g_Puck->passFlag > kPassContactLimit))
                    continue;
                if (g_Puck->shotCountdown > 2048 && d >= ToFixed(kShotContact))
                    continue;
            }
            AddContacts(i, j);
        }
    }
    for (int i = 0; i < kSlots; ++i)
        if (actors_[i])
            actors_[i]->contactCount = contactCount_[i];
    if (g_Match && (g_Match->tickCounter & 1))
        SortPass();
}

// Re-reads the listed skaters' y and sinks nodes past higher ones. One pass may not finish the
// sort: neighbours at y 1, 2, 3 from the top become 2, 3, 1 after two swaps, and the next pass
// puts 3 first. Returns the number of swaps.
int OnIceSlots::SortPass() {
    for (int i = 0; i < kSlots; ++i)
        if (nodes_[i].actor)
            nodes_[i].y = nodes_[i].actor->y;
    // One exchange pass down the list (the sentinels keep the blue lines' y and take part).
    int swaps = 0;
    Node* a = head_;
    while (a && a->next) {
        Node* b = a->next;
        if (b->y > a->y) {
            Node* before = a->prev;
            Node* after = b->next;
            if (before)
                before->next = b;
            b->prev = before;
            b->next = a;
            a->prev = b;
            a->next = after;
            if (after)
                after->prev = a;
            ++swaps;
            continue; // a moved one down: compare it with its new neighbour
        }
        a = b;
    }
    // A swap at either end of the list has moved its head or its tail.
    while (head_ && head_->prev)
        head_ = head_->prev;
    while (tail_ && tail_->next)
        tail_ = tail_->next;
    return swaps;
}

// Ahead goes by list order with no limit on distance, while behind counts only team-mates less
// than 1000 away. An unlisted slot, such as the puck's or a goalie's, gives zeros.
OnIceSlots::AheadCounts OnIceSlots::CountAhead(int slot, int direction) const {
    AheadCounts counts;
    if (slot < 0 || slot >= kSlots || !nodes_[slot].actor)
        return counts;
    const Node* me = &nodes_[slot];
    int side = SideOf(me);
    for (const Node* n = direction > 0 ? me->prev : me->next; n; n = direction > 0 ? n->prev : n->next) {
        if (!n->actor)
            continue;
        if (SideOf(n) == side)
            ++counts.teammatesAhead;
        else
            ++counts.opponentsAhead;
    }
    for (const Node* n = direction > 0 ? me->next : me->prev; n; n = direction > 0 ? n->next : n->prev) {
        if (!n->actor)
            continue;
        if (std::abs(n->y - me->y) >= ToFixed(1000))
            break;
        if (SideOf(n) == side)
            ++counts.teammatesBehind;
    }
    return counts;
}

Skater* OnIceSlots::FirstAhead(int slot, int direction, bool teammate) const {
    if (slot < 0 || slot >= kSlots || !nodes_[slot].actor)
        return nullptr;
    const Node* me = &nodes_[slot];
    for (const Node* n = direction > 0 ? me->prev : me->next; n; n = direction > 0 ? n->prev : n->next)
        if (n->actor && (SideOf(n) == SideOf(me)) == teammate)
            return static_cast<Skater*>(n->actor);
    return nullptr;
}

Skater* OnIceSlots::FirstTeammateAhead(int slot, int direction) const {
    return FirstAhead(slot, direction, true);
}

Skater* OnIceSlots::FirstOpponentAhead(int slot, int direction) const {
    return FirstAhead(slot, direction, false);
}

Skater* OnIceSlots::FirstTeammateBehind(int slot, int direction) const {
    if (slot < 0 || slot >= kSlots || !nodes_[slot].actor)
        return nullptr;
    const Node* me = &nodes_[slot];
    for (const Node* n = direction > 0 ? me->next : me->prev; n; n = direction > 0 ? n->next : n->prev) {
        if (!n->actor)
            continue;
        if (std::abs(n->y - me->y) >= ToFixed(1000))
            break;
        if (SideOf(n) == SideOf(me))
            return static_cast<Skater*>(n->actor);
    }
    return nullptr;
}

// Each side and end has its own cursor, so four walks can be under way at once. The cursor is the
// node last returned, and the walk goes on from wherever a sort has moved it, so a SortPass
// between calls can make it repeat or miss a skater.
Skater* OnIceSlots::NextOfSide(int side, bool fromTop) {
    Node*& cursor = cursor_[side ? 1 : 0][fromTop ? 0 : 1];
    Node* start = cursor ? (fromTop ? cursor->next : cursor->prev) : (fromTop ? head_ : tail_);
    for (Node* n = start; n; n = fromTop ? n->next : n->prev) {
        if (n->actor && SideOf(n) == (side ? 1 : 0)) {
            cursor = n;
            return static_cast<Skater*>(n->actor);
        }
    }
    cursor = nullptr;
    return nullptr;
}

// The head may be a skater or a sentinel: a skater at y 5000 sorts above the top sentinel at 2800,
// one at 1000 below it.
Skater* OnIceSlots::FrontSkater() const {
    for (const Node* n = head_; n; n = n->next)
        if (n->actor)
            return static_cast<Skater*>(n->actor);
    return nullptr;
}

Skater* OnIceSlots::BackSkater() const {
    for (const Node* n = tail_; n; n = n->prev)
        if (n->actor)
            return static_cast<Skater*>(n->actor);
    return nullptr;
}
