// The puck: slides, flies, bounces off the boards, the glass and the nets, and is carried, held, passed and
// shot. It tells the rules who touched it, when it went into a net and when it left the rink.
#pragma once

#include "match/actor.h"

class Skater;
class Team;

enum PuckState : uint16_t { kPuckFree = 0, kPuckCarried = 1, kPuckHeld = 2, kPuckDead = 3 };

constexpr int32_t kPuckGravity = 58378;
constexpr uint16_t kPuckInNet = 512;
constexpr uint16_t kShotCountdown = 3072;

class Puck : public Actor {
public:
    explicit Puck(Match* match);
    ~Puck() override;
    void UpdateScene() override;
    void BounceOffBoards() override;

    void SetCarrier(Skater* player, Team* team);
    bool IsHeldBy(const Team* team) const { return holderTeam == team; }
    bool LastTouchedBy(const Skater* player) const;
    bool LastTouchedByTeam(const Team* team) const;
    void SetPassTarget(Skater* player);
    void PlaceAt(int32_t px, int32_t py, int spot);
    void Launch(int32_t targetX, int32_t targetY, int32_t loft, int32_t launchSpeed, int accuracy,
                int32_t facingAngle, int32_t offset);
    void Deflect(Skater* player);
    void SelectCallback();
    void UpdateRushState();
    void Physics();
    void CrossGoalMouth(int end, int32_t ix, int32_t iy, int32_t h);
    void CollideOuterFrame(int end, int32_t px, int32_t py, int32_t cx, int32_t cy);
    void CollideNetFrame();
    void Tumble();

    // Per-tick movement callbacks.
    static void FollowCarrier(Actor* actor);
    static void FreeMotion(Actor* actor);
    static void StayWithHolder(Actor* actor);
    ActorCallback movement = nullptr;

    uint16_t state = kPuckFree;
    Team* holderTeam = nullptr;
    Skater* carrier = nullptr;
    Team* possessionTeam = nullptr;
    Skater* passTarget = nullptr;
    uint8_t lastTouchSlot = 255;
    int8_t lastTouchSide = -1;
    uint8_t rushState = 0;
    uint8_t touchFlags = 0;
    uint16_t shotCountdown = 0;
    int16_t passFlag = 0;
    uint16_t inNet = 0;
    uint8_t ownHalf = 0;
    uint8_t gridZone = 13;
    uint8_t lastGridZone = 255;
    uint16_t sameZoneFrames = 0;
    int16_t tumbleCountdown = 0;
    uint32_t drawFlags = 0;
    int8_t spinDirection = 0;
    // The net whose inside the puck is in (0 the -y net, 1 the +y net), -1 outside.
    int8_t insideNet = -1;
    Skater* lastCarrier = nullptr;
};

extern Puck* g_Puck;

// Whether a point on the ice (whole units) lies inside a net's outer frame, behind its goal line: where
// nothing from outside reaches but through the goal mouth.
bool InsideNetFrame(int32_t x, int32_t y);
