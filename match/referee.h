// The referee who skates in for every faceoff away from the penalty-shot spots, and the two goal nets.
#pragma once

#include "match/actor.h"

class Referee : public Actor {
public:
    enum RefState : uint8_t { kWaiting = 0, kSkatingIn, kGliding, kAtSpot, kDropping, kSkatingAway };

    Referee(Match* match, int32_t spotX, int32_t spotY);
    ~Referee() override;
    void UpdateScene() override;
    // Whether the referee stays.
    bool Think();
    bool Done() const;
    void Move();

    static void MoveCallback(Actor* actor) { static_cast<Referee*>(actor)->Move(); }

    uint8_t refState = kWaiting;
    int32_t stopX = 0;
    ActorCallback moveCallback = MoveCallback;
    bool hasThink = true;
    int32_t clockAtCreation = 0;
    bool hadClock = false;
    int32_t targetHeading = 0;
};

class GoalNet : public Actor {
public:
    GoalNet(Match* match, int end);
    ~GoalNet() override;
    void UpdateScene() override;
    void ClearContacts() { contactCount = 0; }

    int end;
};

class GoalNetPair {
public:
    explicit GoalNetPair(Match* match);
    ~GoalNetPair();
    void ClearContacts();
    void Update() {}

    GoalNet* nets[2];
};

extern GoalNetPair* g_GoalNets;
