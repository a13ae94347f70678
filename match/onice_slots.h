// The table of objects on the ice (the puck, the two nets and the twelve players): a slot for each, the angle
// and distance of every pair (recomputed less often for distant pairs), each object's contact list, the
// puck's grid zone, and the skaters sorted along the rink for the who-is-ahead questions.
#pragma once

#include <cstdint>

class Actor;
class Skater;

class OnIceSlots {
public:
    static constexpr int kSlots = 15;
    static constexpr uint8_t kNoSlot = 255;
    static constexpr int32_t kFarAway = 32000; // whole units: the distance of a pair never computed

    struct Pair {
        int16_t angle = 0;    // 10-bit, from the first object to the second
        int32_t distance = 0; // 16.16 rink units
    };
    enum NodeKind : uint8_t { kNodeTopSentinel = 1, kNodeBottomSentinel = 2, kNodeHome = 3, kNodeAway = 4 };
    struct Node {
        uint8_t kind = 0;
        Node* prev = nullptr; // towards +y
        Node* next = nullptr; // towards -y
        Actor* actor = nullptr;
        int32_t y = 0; // 16.16
    };
    // What CountAhead found.
    struct AheadCounts {
        int teammatesAhead = 0;
        int opponentsAhead = 0;
        int teammatesBehind = 0; // within 1000 behind
    };

    OnIceSlots();
    ~OnIceSlots() = default;
    OnIceSlots(const OnIceSlots&) = delete;
    OnIceSlots& operator=(const OnIceSlots&) = delete;

    void ResetLists();
    // A free slot for the actor, or kNoSlot when all are taken (the actor then stays out of the table and
    // of every pair and contact).
    uint8_t Add(Actor* actor);
    void Remove(int slot);
    void Remove(Actor* actor);
    void Insert(Actor* actor, int slot);
    void Unlink(int slot);
    // Once per frame: pairs, contacts, the puck's zone and (on odd match ticks) a sort pass.
    void Update(bool faceoffPending);
    int SortPass();

    // Direction +1 looks towards +y, -1 towards -y.
    AheadCounts CountAhead(int slot, int direction) const;
    Skater* FirstTeammateAhead(int slot, int direction) const;
    Skater* FirstOpponentAhead(int slot, int direction) const;
    Skater* FirstTeammateBehind(int slot, int direction) const;
    // The next skater of a side from the top (+y) end or the bottom end; the cursor is kept between calls
    // and restarts at the end after the last one.
    Skater* NextOfSide(int side, bool fromTop);
    Skater* FrontSkater() const;
    Skater* BackSkater() const;

    Actor* At(int slot) const { return slot >= 0 && slot < kSlots ? actors_[slot] : nullptr; }
    const Pair& PairOf(int i, int j) const;
    // Whole-unit distance of a pair (kFarAway when either slot is out of the table).
    int32_t Distance(int i, int j) const;
    int ContactCount(int slot) const { return slot >= 0 && slot < kSlots ? contactCount_[slot] : 0; }
    int Contact(int slot, int n) const { return contacts_[slot][n]; }
    int ListedCount() const { return listed_; }
    // The list from the top, for checks.
    const Node* Head() const { return head_; }

    bool faceoffPending = false;
    uint8_t puckZone = 13;
    int tick = 0;

private:
    void ComputePair(int i, int j);
    void AddContacts(int i, int j);
    bool Listed(const Actor* actor) const;
    // The first skater of the same side (or of the other) ahead of a slot in the given direction.
    Skater* FirstAhead(int slot, int direction, bool teammate) const;
    int SideOf(const Node* node) const { return node->kind == kNodeAway ? 1 : 0; }

    Actor* actors_[kSlots] = {};
    Pair pairs_[kSlots][kSlots];
    int16_t countdown_[kSlots][kSlots] = {};
    uint8_t contacts_[kSlots][kSlots] = {};
    uint8_t contactCount_[kSlots] = {};
    Node nodes_[kSlots];
    Node top_, bottom_; // the blue-line sentinels
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int listed_ = 0;
    Node* cursor_[2][2] = {};
};

extern OnIceSlots* g_OnIceSlots;
