/*
 * Runs the face-off referee as a small state machine and sets up the two net actors. Think chooses
 * the state, animation and target values, and Move turns those into speed, heading and position.
 * The referee waits for the teams, skates in, glides to a stop beside the spot, and leaves the way
 * it came once the drop animation ends. The step from standing at the spot to dropping is not
 * taken in Think, so refState has to be set to kDropping from elsewhere.
 */
#include "match/referee.h"

#include <algorithm>
#include <cstdlib>

#include "match/match.h"
#include "match/match_profile.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/sound_events.h"
#include "match/team.h"

GoalNetPair* g_GoalNets = nullptr;

namespace {
constexpr int32_t kStartOffset = 1500;
constexpr int32_t kStopOffset = 200;
constexpr int32_t kSlowDownDistance = 400;
// Equal to kStartOffset minus kStopOffset, so the referee is finished once it is back beyond its
// starting point.
constexpr int32_t kLeaveDistance = 1300;
} // namespace

// Comes in from the side of the rink the spot is on, with zero counting as right. A spot at x
// -2000 gives a start at -3500 and a stop at -2200. stopX keeps the sign of the side, and Think
// relies on that.
Referee::Referee(Match* m, int32_t spotX, int32_t spotY) : Actor(kActorReferee) {
    bool left = spotX < 0;
    SetPosition(left ? spotX - ToFixed(kStartOffset) : spotX + ToFixed(kStartOffset), spotY, 0);
    SetHeading(left ? 0 : 512);
    targetHeading = heading;
    stopX = left ? spotX - ToFixed(kStopOffset) : spotX + ToFixed(kStopOffset);
    if (m && m->Scene())
        scene = m->Scene()->AddSceneObject(kSceneReferee);
    SetUpdate(CallUpdate);
    Register(m);
    anim.Bind(&Sequences::RefereeSkate);
    if (m) {
        clockAtCreation = m->gameClock.Value();
        hadClock = true;
    }
}

Referee::~Referee() {
    if (scene && match && match->Scene())
        match->Scene()->RemoveSceneObject(scene);
    scene = nullptr;
    // Cleared only if it is still this referee, so a successor already installed is left in place.
    if (match && match->referee == this)
        match->referee = nullptr;
}

void Referee::UpdateScene() {
    if (!scene)
        return;
    WriteScenePose(heading, anim.Frame());
    if (match && match->Scene())
        match->Scene()->DrawSceneObject(scene, 0);
}

// Returns false once the referee has skated far enough away, and true in every other case.
bool Referee::Think() {
    const MatchProfile& p = Profile();
    // The referee comes in from the side of its stop: towards +x from the left, towards -x from the right.
    int32_t towards = stopX < 0 ? 1 : -1;
    switch (refState) {
    case kWaiting: {
        // One team in place is enough, but a line change by either team holds the referee back. A
        // missing team counts as neither placed nor changing.
        bool placed =
            (g_HomeTeam && g_HomeTeam->AllAtFaceoff()) || (g_AwayTeam && g_AwayTeam->AllAtFaceoff());
        bool changing =
            (g_HomeTeam && g_HomeTeam->ChangeInProgress()) || (g_AwayTeam && g_AwayTeam->ChangeInProgress());
        if (placed && !changing) {
            refState = kSkatingIn;
            SoundEvent(kSoundMatchEvent, 1, 0, 0);
        }
        break;
    }
    case kSkatingIn:
        anim.Set(&Sequences::RefereeSkate);
        targetSpeed = p.refereeSkateInSpeed;
        if (std::abs(x - stopX) < ToFixed(kSlowDownDistance))
            refState = kGliding;
        break;
    case kGliding: {
        anim.Set(&Sequences::RefereeGlide);
        targetSpeed = 0;
        bool past = towards > 0 ? x >= stopX : x <= stopX;
        // Stopping short also counts as arriving; otherwise a referee whose glide ran out early
        // would stay in this state for good.
        if (past || speed == 0) {
            speed = 0;
            refState = kAtSpot;
        }
        break;
    }
    case kAtSpot:
        break;
    case kDropping:
        anim.Set(&Sequences::RefereeDrop);
        if (anim.finished)
            refState = kSkatingAway;
        break;
    case kSkatingAway:
        if (anim.sequence != &Sequences::RefereeSkateAway) {
            anim.Set(&Sequences::RefereeSkateAway);
            // Turned round: back out the way it came.
            targetHeading = stopX < 0 ? 512 : 0;
        }
        targetSpeed = p.refereeSkateAwaySpeed;
        return std::abs(x - stopX) <= ToFixed(kLeaveDistance);
    }
    return true;
}

// Measures game clock, which counts down, so time with the clock stopped does not count. Without a
// match or a starting clock value it is done at once.
bool Referee::Done() const {
    if (!match || !hadClock)
        return true;
    return clockAtCreation - match->gameClock.Value() > 4 * kClockSecond;
}

// Only the sign of targetSpeed matters here: negative freezes the referee, zero brakes, positive
// accelerates up to refereeSpeedCap.
void Referee::Move() {
    const MatchProfile& p = Profile();
    if (targetSpeed < 0)
        return;
    int n = FrameTicks;
    if (targetSpeed == 0)
        speed = std::max(0, speed - 4 * p.actorFriction * n);
    int32_t d = AngleDiff(heading, targetHeading);
    // For a near reversal the referee brakes to a standstill before turning. From 0 towards 512
    // the first turn is a quarter of 512, which leaves 384, and the branch below takes over.
    if (std::abs(d) >= 470) {
        speed = std::max(0, speed - p.refereeBraking * n);
        if (speed == 0)
            heading = (heading + d / 4) & 1023;
    } else if (targetSpeed > 0 || speed > 0) {
        int32_t h, l;
        HeadingSum(&h, &l, heading, speed, targetHeading, targetSpeed > 0 ? p.refereeTurnStep * n : 0);
        // With no speed left and none wanted the resulting direction means nothing, so the old
        // heading is kept.
        if (l > 0 || targetSpeed > 0)
            heading = h;
        speed = l;
    }
    speed = std::min(speed, p.refereeSpeedCap);
    facing = heading;
    MoveTicks(n);
}

// ---------------------------------------------------------------------------------------------------------
// Nets

GoalNet::GoalNet(Match* m, int e) : Actor(kActorNet), end(e) {
    if (g_OnIceSlots)
        slot = g_OnIceSlots->Add(this);
    radius = 400;
    anim.Bind(&Sequences::NetStill);
    SetPosition(0, e == 0 ? ToFixed(-8600) : ToFixed(8600), 0);
    SetHeading(e == 0 ? 512 : 0);
    if (m && m->Scene())
        scene = m->Scene()->AddSceneObject(e == 1 ? kSceneNet : kSceneNetMirrored);
    SetUpdate(CallUpdate);
    Register(m);
}

GoalNet::~GoalNet() {
    if (scene && match && match->Scene())
        match->Scene()->RemoveSceneObject(scene);
    scene = nullptr;
    if (g_OnIceSlots)
        g_OnIceSlots->Remove(this);
}

void GoalNet::UpdateScene() {
    if (!scene)
        return;
    WriteScenePose(heading, 0);
    if (match && match->Scene())
        match->Scene()->DrawSceneObject(scene, 0);
}

// The pair owns both nets, and index 0 is the -y end, matching the end numbers the puck uses.
GoalNetPair::GoalNetPair(Match* m) {
    nets[0] = new GoalNet(m, 0);
    nets[1] = new GoalNet(m, 1);
}

GoalNetPair::~GoalNetPair() {
    delete nets[0];
    delete nets[1];
    if (g_GoalNets == this)
        g_GoalNets = nullptr;
}

void GoalNetPair::ClearContacts() {
    nets[0]->ClearContacts();
    nets[1]->ClearContacts();
}
