// The sound system's one entry for the rest of the game: an event code and three integers. The sound
// system installs its handler when it starts; before that (or without sound) every event answers -1 and
// does nothing.
//
// The three arguments are pointer-sized: the goal, penalty and penalty-shot records travel by pointer in
// them and are read during the call only.
#pragma once

#include <cstdint>

using SoundArg = intptr_t;

// The event codes. The simulation posts the play codes (100 and up); the presentation, the front end and the
// program shell post the others. Arguments a, b, c as each code's comment gives them ("loudness" is
// 0..65535).
enum SoundCode : int {
    kSoundStartUp = 51, // the announcer's index files are opened
    kSoundMatchSoundOn = 52,
    kSoundMatchSoundOff = 53,
    kSoundCrowdVolume = 55,     // a volume
    kSoundAnnouncerVolume = 56, // a volume
    kSoundEffectsVolume = 57,   // a volume
    kSoundMusicVolume = 58,     // a volume
    kSoundScreenMusic = 61,     // a music category of a front-end screen
    kSoundTeams = 62,           // a home team, b away team
    kSoundShutdown = 64,
    kSoundAnnouncerCache = 65, // a home ids, b away ids
    kSoundMatchOver = 66,      // a: 0 stop, else fade the crowd
    kSoundMatchResumed = 67,
    kSoundLoadSet = 68,           // a: 1 or 3 the front-end set, 2 the match set
    kSoundOrganVolume = 69,       // a volume
    kSoundFrontEndMusic = 70,     // a music category
    kSoundFrontEndMusicStop = 71, // a: 1 at once, else fade
    kSoundPeriodStart = 72,       // a period
    kSoundPeriodEnd = 73,         // a: 1 stops the match sound, else the period-end horn and crowd
    kSoundGoal = 100,             // a -> GoalSoundRecord
    kSoundPenalty = 101,          // a -> PenaltySoundRecord
    kSoundShotWide = 102,         // a end, b offset
    kSoundTurnover = 103,         // a side
    kSoundWhistle = 104,
    kSoundFaceoffSet = 105,
    kSoundSlapShot = 107,     // a loudness: slap shots and one-timers
    kSoundWristShot = 108,    // a loudness: wrist shots and dump-ins
    kSoundWristShotAlt = 109, // a loudness
    kSoundHit = 110,          // a loudness, b side, c kind: 0 check, 1 stick hit, 2 big hit, 3 bump
    kSoundBigHit = 111,       // a loudness
    kSoundPlayerBoards = 112, // a loudness: a player into or off the boards
    kSoundPlayerThrown = 113, // a loudness: a player thrown or landing
    kSoundPuckGlass = 114,    // a loudness
    kSoundPuckBoards = 115,   // a loudness, b 1 when high
    kSoundPost = 116,         // a loudness, b side
    kSoundPuckLanding = 117,  // a loudness
    kSoundCrowdBase = 118,
    kSoundSave = 119,         // a save class, b side
    kSoundSaveFollowUp = 120, // 120, 121 or 122 by the save class
    kSoundStickCheck = 123,   // a loudness
    kSoundPass = 124,         // a loudness, b side
    kSoundPassReceived = 125, // a loudness, b side
    kSoundStoppage = 126,     // a kind (StoppageSound), b side or a record
    kSoundFaceoffWon = 127,   // a loudness
    kSoundFaceoffSwipe = 128, // a loudness
    kSoundRush = 129,         // a side
    kSoundBreakaway = 131,    // a side
    kSoundFightStart = 144,
    kSoundPunch = 145,
    kSoundPunchBlocked = 146,
    kSoundFightOver = 147,
    kSoundPunchLanded = 148,
    kSoundSaveAlt = 153, // a loudness
    kSoundPlayerDown = 154,
    kSoundMenu = 155, // a menu sound kind
    kSoundPokeCheck = 158,
    kSoundStickOnPuck = 159, // a loudness
    kSoundLastMinute = 160,  // a the call of the period's last minute
    kSoundGoalTime = 161,    // a form, b minutes, c seconds
    kSoundPenaltyTime = 162, // a form, b minutes, c seconds
    kSoundCallKind6 = 163,
    kSoundPlayerCall = 164, // a -> 10 ints: a call variant, the side, the player id
    kSoundCallKind8 = 165,  // a, b
    kSoundNameCall = 166,   // a side, b player id
    kSoundFinalHorn = 167,
    kSoundCommentaryStop = 169,
    kSoundMatchEvent = 171, // a: 0 match made, 1 referee skating in, 2 puck dropped
};

// The kinds of kSoundMenu while a match is paused; the front end's screens use kinds of their own, each with
// its sample (kSoundMenuReveal, kSoundMenuCover for a screen's transitions).
enum MenuSoundKind : int {
    kMenuSoundMove = 0,
    kMenuSoundCameraMove = 1,
    kMenuSoundConfirm = 2,
    kMenuSoundReplayOver = 4,
    kMenuSoundReveal = 2,
    kMenuSoundCover = 3,
};

// The kinds of kSoundStoppage.
enum StoppageSound : int {
    kStoppagePuckOutOfPlay = 0,
    kStoppageIcing = 2,
    kStoppageInjury = 2,
    kStoppageOffside = 3, // and the two-line pass
    kStoppagePenalties = 4,
    kStoppagePenaltyShot = 5, // b -> PenaltyShotSoundRecord
    kStoppagePuckFrozen = 6,
};

class SoundEventSink {
public:
    virtual ~SoundEventSink() = default;
    virtual int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) = 0;
    // The period-end request (music and crowd at the end of a period).
    virtual void OnPeriodEndSound() = 0;
};

// Installs (or, with null, removes) the handler of sound events.
void SetSoundEventSink(SoundEventSink* sink);
SoundEventSink* GetSoundEventSink();

int SoundEvent(int code, SoundArg a, SoundArg b, SoundArg c);
void PostPeriodEndSound();

// Records passed with events 100 (goal), 101 (penalty) and 126 with first argument 5 (penalty shot): 32-bit
// fields in this order.
struct GoalSoundRecord {
    int32_t side;
    int32_t scorerId;
    int32_t assist1Id, assist2Id;
    int32_t scorerNumber, assist1Number, assist2Number; // rating byte 63 of each player record
    int32_t goalKind;                                   // 0, 1 short-handed, 2 man advantage
    int32_t scorerGoals;                                // in this game, this one included
    int32_t seasonValue;
};
struct PenaltySoundRecord {
    int32_t side;
    int32_t longPenalty; // 1 for penalty code 10
    int32_t code;
    int32_t playerId;
    int32_t playerNumber;
    int32_t unused[5];
};
struct PenaltyShotSoundRecord {
    int32_t side;
    int32_t shooterId;
    int32_t shooterNumber;
    int32_t unused[7]; // the commentary takes ten words of every record
};
