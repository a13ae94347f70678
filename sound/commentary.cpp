// The commentary scheduler and its composers. Each call becomes a short list of announcer phrase ids: the
// away side's calls are in the 3000 range with the players' own ids, the home side's in the 4000 range with
// the players' ids + 5000; a spoken number n is 2999 + n (away) or 3999 + n (home).
#include "sound/commentary.h"

#include <iterator>

#include "sound/announcer.h"
#include "sound/crowd.h"
#include "sound/music.h"
#include "sound/sound_control.h"

namespace {

constexpr int kPhrases = 10;
constexpr int32_t kPeriod = 30;
constexpr int32_t kFadeWait = 60;
constexpr int32_t kWaitPeriod = 60;
constexpr int32_t kReactionCountdown = 30;
constexpr uint32_t kFirstCustomPlayer = 8000; // custom players have no name phrase
constexpr int32_t kHighestNumber = 99;

// The phrase ids of the calls, by side.
struct Family {
    int32_t number;     // + the number
    int32_t team;       // the goal call's team
    int32_t goal[6];    // goal kind 0 assisted, 0 alone, 1 assisted, 1 alone, other assisted, other alone
    int32_t assist;     // + (tick & 1): the first assister
    int32_t nextAssist; // + (tick & 1): the second assister
};
constexpr Family kAway = {2999, 3500, {3099, 3106, 3103, 3104, 3102, 3105}, 3138, 3136};
constexpr Family kHome = {3999, 4500, {4099, 4106, 4104, 4105, 4102, 4103}, 4109, 4107};

constexpr int32_t kPenaltyTeam = 3504; // + the side's pair value
constexpr int32_t kPenaltyType = 3107; // + the type, 0..10
constexpr int32_t kMaxPenaltyType = 10;
constexpr int32_t kPeriodCalls[10] = {3118, 3120, 3122, 3124, -1, 3127, 3119, 3121, 3123, 3125};
constexpr int32_t kGoalTimeIntro = 3133; // + (tick & 1)
constexpr int32_t kPenaltyTimeIntro = 3135;
constexpr int32_t kSecondsOnly = 3159;   // + seconds
constexpr int32_t kMinutesOfForm = 3226; // + minutes, forms 1 and 2
constexpr int32_t kMinutesPlain = 3227;  // + minutes, form 0
constexpr int32_t kLowSeconds = 3218;    // + seconds below 10
constexpr int32_t kWholeMinutes = 3139;  // + minutes
constexpr int32_t kHomeCheerCall = 4111; // + (tick & 1)
constexpr int32_t kPlayerCalls = 3129;   // + variant 1..3
constexpr int32_t kPlayerTeam = 4504;    // + the side's pair value

// The list every call is composed into; the streamer plays from it, so it is rewritten only while no call
// is being said.
PhraseNode s_nodes[kPhrases];

class Composer {
public:
    explicit Composer(uint32_t tick) : tick_(tick) {
        for (PhraseNode& n : s_nodes)
            n.reaction = nullptr;
    }
    uint32_t Parity() const { return tick_ & 1; }
    uint32_t Tick() const { return tick_; }
    void Say(int32_t id) {
        if (count_ < kPhrases)
            s_nodes[count_++].phraseId = static_cast<uint16_t>(id);
    }
    // A jersey number: phrases past 99 are other calls, so a number the roster cannot have is left out.
    void SayNumber(int32_t number, int32_t base) {
        if (number >= 0 && number <= kHighestNumber)
            Say(base + number);
    }
    // The player's name, when the player has one.
    void SayName(int32_t id, int32_t offset) {
        if (static_cast<uint16_t>(id) < kFirstCustomPlayer)
            Say(id + offset);
    }
    // The crowd reacts while the next phrase is said (or, when no phrase follows, not at all).
    void ReactOnNext(int32_t kind) {
        if (count_ < kPhrases) {
            s_nodes[count_].reaction = CrowdReaction;
            s_nodes[count_].reactionArgument = kind;
            s_nodes[count_].countdown = kReactionCountdown;
        }
    }
    // Links the list, marks the commentary running, hands the list over after `delay` ticks and sets the
    // loudness of the call.
    void Finish(int32_t delay, uint16_t loudness) {
        for (int i = 0; i < count_; ++i)
            s_nodes[i].next = i + 1 < count_ ? &s_nodes[i + 1] : nullptr;
        g_SoundControl.commentaryRunning = 1;
        g_SoundControl.queueTimer = GameWheel.Add(QueueCommentary, delay);
        AnnouncerSetVolume(
            static_cast<uint16_t>(uint32_t{g_SoundControl.announcerVolume} * loudness / 65536));
    }

private:
    uint32_t tick_;
    int count_ = 0;
};

uint16_t CallLoudness() {
    return g_SoundControl.callLoudness;
}

int32_t PairOf(bool away) {
    return g_SoundControl.sidePair[away ? 1 : 0];
}

void ComposeGoalCall(const CommentaryRequest& r, Composer& c) {
    const int32_t* d = r.data;
    const bool away = d[0] != 0;
    const Family& f = away ? kAway : kHome;
    const int32_t nameOffset = away ? 0 : kHomeNameOffset;
    c.Say(away ? kAway.team + PairOf(true)
               : kHome.team + 2 * PairOf(false) + static_cast<int32_t>(c.Parity()));
    const bool assisted = d[2] != 0 || d[3] != 0;
    const int kind = d[7] == 0 ? 0 : d[7] == 1 ? 1 : 2;
    if (kind == 0 && assisted)
        c.Say(f.goal[0] + static_cast<int32_t>(c.Tick() % 3));
    else
        c.Say(f.goal[2 * kind + (assisted ? 0 : 1)]);
    c.SayNumber(d[4], f.number);
    if (!away)
        c.ReactOnNext(0);
    c.SayName(d[1], nameOffset);
    if (d[2] != 0) {
        c.Say(f.assist + static_cast<int32_t>(c.Parity()));
        c.SayNumber(d[5], f.number);
        if (!away)
            c.ReactOnNext(1);
        c.SayName(d[2], nameOffset);
        if (d[3] != 0) {
            c.Say(f.nextAssist + static_cast<int32_t>(c.Parity()));
            c.SayNumber(d[6], f.number);
            if (!away)
                c.ReactOnNext(0);
            c.SayName(d[3], nameOffset);
        }
    }
    c.Finish(30, away ? CallLoudness() : g_SoundControl.homeCallLoudness);
}

void ComposePenaltyCall(const CommentaryRequest& r, Composer& c) {
    const int32_t* d = r.data;
    const int32_t type = d[2];
    // A type outside the known ones would name another call's phrase: nothing is said.
    if (type < 0 || type > kMaxPenaltyType)
        return;
    c.Say(kPenaltyTeam + PairOf(d[0] != 0));
    c.SayNumber(d[4], kAway.number);
    c.SayName(d[3], 0);
    c.Say(kPenaltyType + type);
    c.Finish(30, CallLoudness());
}

// A code that names no call says nothing.
void ComposePeriodCall(const CommentaryRequest& r, Composer& c) {
    const int32_t code = r.data[0];
    if (code < 0 || code >= static_cast<int32_t>(std::size(kPeriodCalls)) || kPeriodCalls[code] < 0)
        return;
    c.Say(kPeriodCalls[code]);
    c.Finish(30, CallLoudness());
}

void ComposeTimeCall(const CommentaryRequest& r, Composer& c) {
    c.Say(r.kind == kCallGoalTime ? kGoalTimeIntro + static_cast<int32_t>(c.Parity()) : kPenaltyTimeIntro);
    const int32_t form = r.data[0], minutes = r.data[1], seconds = r.data[2];
    if ((minutes == 0 || form == 1) && seconds != 60) {
        c.Say(seconds + kSecondsOnly);
    } else if (seconds != 0 && seconds != 60) {
        c.Say(minutes + (form != 0 ? kMinutesOfForm : kMinutesPlain));
        c.Say(seconds < 10 ? seconds + kLowSeconds : seconds + kAway.number);
    } else {
        c.Say(minutes + kWholeMinutes);
    }
    c.Finish(5, CallLoudness());
}

void ComposeHomeCheer(Composer& c) {
    c.Say(kHomeCheerCall + static_cast<int32_t>(c.Parity()));
    c.Finish(0, CallLoudness());
}

void ComposePlayerCall(const CommentaryRequest& r, Composer& c) {
    const int32_t* d = r.data;
    if (d[0] >= 1 && d[0] <= 3)
        c.Say(kPlayerCalls + d[0]);
    c.Say(kPlayerTeam + PairOf(d[1] != 0));
    c.SayName(d[3], kHomeNameOffset);
    c.Finish(30, CallLoudness());
}

void ComposeNameCall(const CommentaryRequest& r, Composer& c) {
    const bool away = r.data[0] != 0;
    c.Say(away ? r.data[1] : r.data[1] + kHomeNameOffset);
    c.Finish(10, away ? CallLoudness() : g_SoundControl.homeCallLoudness);
}

bool PhaseTakesCalls(int32_t phase) {
    return phase == kPhaseInPlay || phase == kPhasePeriodBreak || phase == kPhaseMatchEnding ||
           phase == kPhaseFinalHorn;
}

} // namespace

int CommentaryScheduler(TimerNode*) {
    SoundControl& sc = g_SoundControl;
    if (sc.commentaryRunning)
        return kPeriod;
    if (!PhaseTakesCalls(sc.soundPhase))
        return kPeriod;
    const uint32_t now = GameTickCount.load();
    const CommentaryRequest& due = sc.requests[sc.readIndex];
    if (static_cast<int32_t>(due.posted + static_cast<uint32_t>(due.delay) - now) > 0)
        return kPeriod;
    // A tune that has played to its end is no longer heard: fading it would only hold the call back.
    if (sc.musicState == kMusicPlaying && MusicStatus() == 0)
        sc.musicState = kMusicNone;
    if (sc.musicState == kMusicPlaying) {
        StartMusicFade(static_cast<uint16_t>(sc.organVolume * 1000 / 6000), sc.organVolume);
        sc.musicState = kMusicFading;
        return kFadeWait;
    }
    if (sc.musicState == kMusicFading)
        return kPeriod;
    if (sc.readIndex == sc.writeIndex) {
        sc.schedulerTimer = nullptr;
        return -1;
    }
    const CommentaryRequest r = sc.requests[sc.readIndex];
    sc.readIndex = (sc.readIndex + 1) % kCommentaryRing;
    Composer c(now);
    switch (r.kind) {
    case kCallGoal:
        ComposeGoalCall(r, c);
        break;
    case kCallPenalty:
        ComposePenaltyCall(r, c);
        break;
    case kCallLastMinute:
        ComposePeriodCall(r, c);
        break;
    case kCallGoalTime:
    case kCallPenaltyTime:
        ComposeTimeCall(r, c);
        break;
    case kCallHomeCheer:
        ComposeHomeCheer(c);
        break;
    case kCallPlayer:
        ComposePlayerCall(r, c);
        break;
    case kCallName:
        ComposeNameCall(r, c);
        break;
    default: // the penalty shot and kind 8 have nothing to say
        break;
    }
    return kPeriod;
}

const PhraseNode* CommentaryPhrases() {
    return s_nodes;
}

int QueueCommentary(TimerNode*) {
    const int32_t phase = g_SoundControl.soundPhase;
    if (phase != kPhaseFrontEnd && !PhaseTakesCalls(phase))
        return kPeriod;
    QueueAnnouncerPhrases(s_nodes);
    g_SoundControl.waitTimer = GameWheel.Add(CommentaryWait, kWaitPeriod);
    g_SoundControl.queueTimer = nullptr;
    return -1;
}

int CommentaryWait(TimerNode*) {
    if (AnnouncerIsActive())
        return kWaitPeriod;
    g_SoundControl.commentaryRunning = 0;
    g_SoundControl.waitTimer = nullptr;
    return -1;
}

void CrowdReaction(int32_t kind) {
    if (kind == 0) {
        CrowdAmbience::Cheer(100, 25, 400, 350);
        CrowdAmbience::Swell(50, 200, 300, 300);
    } else if (kind == 1) {
        CrowdAmbience::Swell(100, 200, 300, 300);
    } else {
        CrowdAmbience::Swell(50, 200, 300, 300);
    }
}
