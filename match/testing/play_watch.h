// What a hockey fan would not accept in a period, seen frame by frame from outside the match: skaters
// stuck for seconds, a puck off the ice or inside a net's frame, a goalie far out of his crease or frozen
// with the play in his end, a whole side on one spot, a carrier skating in circles, offsides or icings
// called again and again straight after their faceoffs, a faceoff at a dot that does not fit where play
// stopped, the clock running while play is dead, a penalised player playing, a goalie holding the puck
// while the clock runs. Nothing in the match changes for being watched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/match.h"

class Skater;

enum class Oddity : uint8_t {
    StuckSkater,      // wants to skate, has not moved for two seconds, against boards, net or a player
    SkaterOffRink,    // a skater in play beyond the boards
    PuckOffRink,      // the puck in play beyond the boards, below the glass
    PuckInNetFrame,   // the puck low inside a net's frame without having gone in through the mouth
    GoalieAstray,     // a goalie far from his net for a second with the puck in his end
    GoalieFrozen,     // a goalie not moving at all for three seconds with the puck in his half
    Bunched,          // every skater of a side on one spot for a second
    Circling,         // a carrier turning two full circles with the puck
    ParkedCarrier,    // a skater standing still with the puck for two seconds
    StoppageLoop,     // the same whistle again within seconds of the faceoff it caused
    FaceoffSpot,      // a faceoff at a dot that does not fit where and why play stopped
    ClockInDeadPlay,  // the game clock moving while play is stopped
    PenalisedOnIce,   // a player serving a penalty on the ice in play
    GoalieHoldsClock, // a goalie holding the puck for more than two seconds with the clock running
    Count
};

const char* OddityName(Oddity kind);

struct Sighting {
    Oddity kind;
    int frame = 0;     // the frame it began
    int frames = 0;    // how long it lasted
    int32_t clock = 0; // game clock at its start, 16.16 s
    int side = -1, slot = -1;
    int32_t x = 0, y = 0;     // where, whole units
    int32_t atX = 0, atY = 0; // a faceoff's dot, whole units
    const char* note = "";
};

// Where and when a sighting was, to look at it again: "frame 4533 for 121 side 1 slot 5 at -454,8139 ...".
std::string DescribeSighting(const Sighting& s);

class PlayWatch {
public:
    PlayWatch();
    // Watches the match after each frame of play.
    void Observe(const Match& match);
    // Ends the episodes still open (at the end of a period).
    void Finish();

    int Count(Oddity kind) const;
    const std::vector<Sighting>& Sightings() const { return sightings_; }

private:
    struct Episode {
        int start = -1;
        int32_t clock = 0;
        int32_t x = 0, y = 0;
        const char* note = "";
        int side = -1, slot = -1;
    };
    struct SlotState {
        const Skater* skater = nullptr;
        int32_t anchorX = 0, anchorY = 0; // where it was when it last moved on
        int still = 0;                    // frames it has wanted to move without leaving the anchor
        bool reported = false;
        int32_t lastX = 0, lastY = 0, lastFacing = 0;
        uint16_t lastFrame = 0;
        int unchanged = 0;
    };

    void Note(Oddity kind, int side, int slot, int32_t x, int32_t y, int frames, const char* note);
    // An episode that runs while `on` holds: reported when it ends after at least `minFrames`.
    void Track(Episode& e, bool on, Oddity kind, int side, int slot, int32_t x, int32_t y, int minFrames,
               const char* note = "");
    void WatchSkaters(const Match& m);
    void WatchPuck(const Match& m);
    void WatchStoppages(const Match& m);

    std::vector<Sighting> sightings_;
    int frame_ = 0;
    int32_t clockNow_ = 0;
    uint16_t lastState_ = 0;
    int32_t lastClock_ = 0;
    SlotState slots_[2][6];
    Episode astray_[2], offRink_[2][6], penalised_[2][6], bunched_[2], deadClock_, goalieHold_, puckOff_,
        inFrame_, parked_;
    // The carrier's turning in its possession.
    const Skater* carrier_ = nullptr;
    int32_t turned_ = 0;
    int32_t lastHeading_ = 0;
    bool circled_ = false;
    // The stoppages: why and where play last stopped, and how long play ran since the last drop.
    uint16_t stopState_ = 0;
    int32_t stopX_ = 0, stopY_ = 0, stopTouchY_ = 0;
    uint8_t stopOffending_ = 0;
    uint16_t lastWhistle_ = 0;
    int playSinceDrop_ = 0;
    bool spotChecked_ = true;
};
