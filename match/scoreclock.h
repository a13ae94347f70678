// The scoreclock: writes the game clock, the goals, the man-advantage clock, the banner and a queue of
// messages into two scene objects, from which the head-up display draws the scoreboard.
#pragma once

#include "match/actor.h"

class ClockTimer;

enum ScoreMessageKind : uint8_t {
    kMessageGoal = 2,
    kMessagePenalty = 4,
    kMessageNotice = 8,
    kMessageIcing = 16,
    kMessageOffside = 32,
    kMessageTwoLinePass = 64,
    kMessageBlank = 128,
};

// The banner under the clock, in game3d's numbering: a side's man advantage, a side back to full strength
// (shown for a while after the advantage ends), a delayed penalty.
enum ScoreclockBanner : uint8_t {
    kBannerNone = 0,
    kBannerHomeFullStrength = 1,
    kBannerAwayFullStrength = 2,
    kBannerHomeAdvantage = 3,
    kBannerAwayAdvantage = 4,
    kBannerDelayedPenalty = 5,
};

class Scoreclock : public Actor {
public:
    static constexpr int kRingSize = 16;
    struct Message {
        uint8_t kind;
        uint8_t args[4];
    };

    Scoreclock(Match* match, ClockTimer* gameClock);
    ~Scoreclock() override;
    void UpdateScene() override;

    void PostGoal(int side, int scorer, int assist1, int assist2, int goalFlags);
    void PostPenalty(int side, int rosterIndex, int code);
    void PostNotice(int side, int a, int b);
    void PostIcing();
    void PostOffside();
    void PostTwoLinePass();
    void SetManpowerBanner(int manpowerValue);

    bool MessageShowing() const { return count > 0; }
    int QueuedMessages() const { return count; }
    uint8_t Banner() const { return banner; }

    ClockTimer* gameClock;
    SceneObject* clockObject = nullptr;
    SceneObject* messageObject = nullptr;
    bool showElapsed = false;
    uint8_t homeGoals = 0, awayGoals = 0;
    int32_t bannerTimer = 0;
    int32_t messageTimer = 0;
    Message ring[kRingSize] = {};
    uint8_t readIndex = 0, writeIndex = 0;
    // Queued messages, the one showing included: with 16 queued a new one replaces the oldest.
    uint8_t count = 0;
    uint8_t banner = kBannerNone; // game3d numbering

private:
    void Queue(uint8_t kind, const uint8_t args[4], int32_t separatorTime);
};

extern Scoreclock* g_Scoreclock;
