// The base of every object on the ice (puck, nets, referee, scoreclock, skaters and goalies): position,
// headings, speed, its scene object, an animation sequencer and the board collision. Also the shared motion
// steps (friction, forward motion, gravity) and the motion sequences the actors animate by.
#pragma once

#include <cstdint>

#include "match/motion_tables.h"

struct SceneObject;
class Actor;
class Match;

enum ActorType : uint8_t {
    kActorSkater = 0,
    kActorPuck = 1,
    kActorNet = 2,
    kActorReferee = 3,
    kActorScoreclock = 4,
};

using ActorCallback = void (*)(Actor*);

// The animation sequencer of an actor.
struct ActorAnim {
    Actor* owner = nullptr;
    int32_t framesPerTick = 0; // sequence rate / 2, in 1/256 frame
    int16_t frameIndex = 0;
    int16_t fraction = 0; // 0-255
    const MotionSequence* sequence = nullptr;
    uint16_t lastSwitchTick = 0;
    const uint16_t* frames = nullptr;
    uint16_t frameCount = 0;
    MotionAdvance advance = nullptr;
    ActorCallback stepCallback = nullptr; // run once per frame by the actor's owner
    bool finished = false;                // set by Advance when the last frame is reached
    int16_t followCountdown = 0;          // the counting stock callback's counter
    const MotionSequence* followUp = nullptr;

    void Bind(const MotionSequence* seq);
    void Set(const MotionSequence* seq);
    // Switches to a sequence at a given frame (restarts it when it is the current one).
    void SetAt(const MotionSequence* seq, int frame);
    bool Playing(const MotionSequence* seq) const { return sequence == seq; }
    bool AtLastFrame() const { return frameIndex + 1 >= frameCount; }
    // Moves on to the next frame; false (and no move) on the last one.
    bool StepUnlessLast() {
        if (AtLastFrame())
            return false;
        ++frameIndex;
        return true;
    }
    void Step();
    uint16_t Frame() const;

    // Frame-advance callbacks.
    static void Loop(ActorAnim* anim);
    static void StrideLoop(ActorAnim* anim); // a Loop that marks the skaters' stride sequences
    static void Advance(ActorAnim* anim);
    static void AdvanceOrSwitch(ActorAnim* anim);
    static void AdvanceCountdown(ActorAnim* anim);
    static void AdvanceOnly(ActorAnim* anim);
    // The stride loops (ActorAnim::StrideLoop and the skaters' stride with its rate).
    static bool IsStride(MotionAdvance advance);

private:
    void Start(const MotionSequence* seq, int frame);
};

// The board collision record of an actor.
struct BoardContact {
    int32_t x = 0, y = 0;               // position in whole units
    int32_t contactX = 0, contactY = 0; // whole units
    int32_t boardsAngle = 0;
    int32_t cornerHeading = 0;
    bool hit = false;
    bool overGlass = false;
};

class Actor {
public:
    explicit Actor(uint8_t type);
    virtual ~Actor(); // slot 0: unlinks the actor from the match's actor list
    // Slot 1: copies the actor's state into its scene object.
    virtual void UpdateScene() {}
    // Slot 2: the role byte (goalies answer 5).
    virtual int Role() const { return 0; }
    // Slot 3: the response to a board hit.
    virtual void BounceOffBoards() {}

    // Links the actor at the head of a match's actor list.
    void Register(Match* match);
    void SetUpdate(ActorCallback callback) { update = callback; }
    void RunUpdate();
    static void CallUpdate(Actor* actor) { actor->UpdateScene(); }
    void FocusCamera();
    // Copies the position, a heading and an animation frame into the scene object (which must exist).
    void WriteScenePose(int32_t h, uint16_t frame);

    void SetPosition(int32_t nx, int32_t ny, int32_t nz);
    void SetHeading(int32_t angle);
    void SavePosition();
    void ApplyFriction(int ticks);
    void StepForward();
    void MoveTicks(int ticks);
    void PredictPosition(int32_t* outX, int32_t* outY, int ticks) const;
    void CollideBoards(int32_t r);
    void MeetCorner(int32_t bx, int32_t by, int32_t bz, int32_t r);

    uint8_t type;
    SceneObject* scene = nullptr;
    int32_t x = 0, y = 0, z = 0;
    int32_t prevX = 0, prevY = 0, prevZ = 0;
    ActorCallback update = nullptr;
    ActorAnim anim;
    int32_t speed = 0, targetSpeed = 0;
    int32_t heading = 0, facing = 0, heading2 = 0, heading3 = 0;
    int32_t verticalSpeed = 0;
    uint8_t slot = 255; // on-ice slot
    int16_t contactCount = 0;
    BoardContact board;
    int32_t radius = 400;
    Match* match = nullptr; // the match whose actor list holds it
};

// Corner arcs: 256 points each of the radius-1900 and radius-2220 arcs around (2604, 7700).
struct CornerArcs {
    int16_t small[256][2];
    int16_t large[256][2];
};
const CornerArcs& GetCornerArcs();
