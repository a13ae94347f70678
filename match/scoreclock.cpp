/*
 * Keeps the score, a ring of pending messages and the man-advantage banner, and turns them into
 * payload bytes on two scene objects, the scoreboard and the message. The Post methods append to
 * the ring through Queue, and UpdateScene shows the entry at readIndex until messageTimer runs
 * out, then moves on. The banner depends on its own previous state as well as on the current
 * manpower, so SetManpowerBanner has to see the changes in sequence. Times are 16.16 seconds.
 */
#include "match/scoreclock.h"

#include <cstdlib>

#include "match/clock_timer.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/scene_interface.h"
#include "match/team.h"

Scoreclock* g_Scoreclock = nullptr;

namespace {

constexpr int32_t kSeparatorTime = 8192;        // 0.125 s
constexpr int32_t kNoticeSeparatorTime = 16384; // 0.25 s
constexpr int32_t kMessageTime = 5 * kClockSecond;
constexpr int32_t kBannerTime = 3 * kClockSecond;

// The low bit of a message kind is the side, so it is masked off before the match. Kinds not
// listed give 22, the value UpdateScene also writes when no message is showing.
uint8_t DisplayKind(uint8_t kind) {
    switch (kind & ~1) {
    case kMessageGoal:
        return 16;
    case kMessagePenalty:
        return 17;
    case kMessageNotice:
        return 18;
    case kMessageIcing:
        return 19;
    case kMessageOffside:
        return 20;
    case kMessageTwoLinePass:
        return 21;
    default:
        return 22;
    }
}

// game2d numbers the banner states differently.
uint8_t BannerCode(uint8_t banner) {
    if (!Profile().bannerCodes2d)
        return banner;
    // Indexed by the banner state: states 1 and 2 trade places with 3 and 4, while 0 and 5 keep
    // their numbers. State 3, for example, goes out as 1.
    static const uint8_t k2d[6] = {0, 3, 4, 1, 2, 5};
    return banner < 6 ? k2d[banner] : 0;
}

bool HasShortPenalty(const Team* team) {
    return team && (team->box.shortWaiting > 0 || team->box.shortServing > 0);
}

// Fills three consecutive bytes with minutes, seconds and tenths, cutting off rather than
// rounding. 5472256 is 83.5 s and gives 1, 23, 5. Negative values show as zero.
void WriteClock(uint8_t* out, int32_t value) {
    if (value < 0)
        value = 0;
    int32_t whole = value >> 16;
    out[0] = static_cast<uint8_t>(whole / 60);
    out[1] = static_cast<uint8_t>(whole % 60);
    out[2] = static_cast<uint8_t>(((value & 0xFFFF) * 10) >> 16);
}

} // namespace

Scoreclock::Scoreclock(Match* m, ClockTimer* clock) : Actor(kActorScoreclock), gameClock(clock) {
    if (m && m->Scene()) {
        clockObject = m->Scene()->AddSceneObject(kSceneScoreboard);
        messageObject = m->Scene()->AddSceneObject(kSceneScoreMessage);
    }
    // An alias of clockObject, not a third object, so the destructor removes it once and clears
    // all three pointers together.
    scene = clockObject;
    showElapsed = g_GameData && (g_GameData->setup.ModeWord() & kModeElapsedClock);
    SetUpdate(CallUpdate);
    Register(m);
}

Scoreclock::~Scoreclock() {
    if (match && match->Scene()) {
        if (clockObject)
            match->Scene()->RemoveSceneObject(clockObject);
        if (messageObject)
            match->Scene()->RemoveSceneObject(messageObject);
    }
    scene = clockObject = messageObject = nullptr;
    if (g_Scoreclock == this)
        g_Scoreclock = nullptr;
}

// separatorTime matters only when the ring is empty; a message that joins others waits its turn
// and gets kMessageTime from UpdateScene.
void Scoreclock::Queue(uint8_t kind, const uint8_t args[4], int32_t separatorTime) {
    if (count == 0) {
        // Nothing showing: a short blank first, then the message.
        ring[writeIndex] = Message{kMessageBlank, {0, 0, 0, 0}};
        writeIndex = (writeIndex + 1) % kRingSize;
        ++count;
        messageTimer = separatorTime;
    }
    if (count == kRingSize) {
        // A full ring loses its oldest message, not the whole queue.
        readIndex = (readIndex + 1) % kRingSize;
        --count;
    }
    Message& m = ring[writeIndex];
    m.kind = kind;
    for (int i = 0; i < 4; ++i)
        m.args[i] = args[i];
    writeIndex = (writeIndex + 1) % kRingSize;
    ++count;
}

// The score goes up at once, even if the message still has to wait in the ring. Arguments are
// narrowed to bytes, so -1 would be stored as 255.
void Scoreclock::PostGoal(int side, int scorer, int assist1, int assist2, int goalFlags) {
    const uint8_t args[4] = {static_cast<uint8_t>(scorer), static_cast<uint8_t>(assist1),
                             static_cast<uint8_t>(assist2), static_cast<uint8_t>(goalFlags)};
    Queue(static_cast<uint8_t>(kMessageGoal | (side & 1)), args, kSeparatorTime);
    if (side)
        ++awayGoals;
    else
        ++homeGoals;
}

void Scoreclock::PostPenalty(int side, int rosterIndex, int code) {
    const uint8_t args[4] = {static_cast<uint8_t>(rosterIndex), static_cast<uint8_t>(code), 0, 0};
    Queue(static_cast<uint8_t>(kMessagePenalty | (side & 1)), args, kSeparatorTime);
}

void Scoreclock::PostNotice(int side, int a, int b) {
    const uint8_t args[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), 0, 0};
    Queue(static_cast<uint8_t>(kMessageNotice | (side & 1)), args, kNoticeSeparatorTime);
}

void Scoreclock::PostIcing() {
    const uint8_t args[4] = {};
    Queue(kMessageIcing, args, kSeparatorTime);
}

void Scoreclock::PostOffside() {
    const uint8_t args[4] = {};
    Queue(kMessageOffside, args, kSeparatorTime);
}

void Scoreclock::PostTwoLinePass() {
    const uint8_t args[4] = {};
    Queue(kMessageTwoLinePass, args, kSeparatorTime);
}

// The order of the tests is the priority: a pending penalty, then the sign of the manpower
// (positive is home), then the ending of an earlier advantage.
void Scoreclock::SetManpowerBanner(int manpowerValue) {
    if (match && match->penaltyPending && !match->PenaltyShotAwarded()) {
        banner = kBannerDelayedPenalty;
    } else if (manpowerValue > 0) {
        banner = kBannerHomeAdvantage;
    } else if (manpowerValue < 0) {
        banner = kBannerAwayAdvantage;
    } else if (banner == kBannerHomeAdvantage && !HasShortPenalty(g_AwayTeam)) {
        // Reached only at even manpower straight after a home advantage. If the away team still
        // has a short penalty waiting or serving, the banner drops to none instead of announcing
        // full strength.
        banner = kBannerAwayFullStrength;
        bannerTimer = kBannerTime;
    } else if (banner == kBannerAwayAdvantage && !HasShortPenalty(g_HomeTeam)) {
        banner = kBannerHomeFullStrength;
        bannerTimer = kBannerTime;
    } else if ((banner == kBannerHomeFullStrength || banner == kBannerAwayFullStrength) && bannerTimer > 0) {
        // The end of a man advantage stays up while its timer runs.
    } else {
        banner = kBannerNone;
    }
}

void Scoreclock::UpdateScene() {
    int ticks = FrameTicks;
    if (!MessageShowing() && (banner == kBannerHomeFullStrength || banner == kBannerAwayFullStrength)) {
        // 1092 is 65536 / 60 rounded down, so 60 ticks take off about one second. This countdown
        // pauses while a message is showing.
        bannerTimer -= 1092 * ticks;
        if (bannerTimer <= 0)
            SetManpowerBanner(0);
    } else {
        SetManpowerBanner(match ? match->manpower : 0);
    }
    if (clockObject) {
        uint8_t* b = clockObject->payload;
        b[kBoardBanner] = BannerCode(banner);
        b[kBoardHomeGoals] = homeGoals;
        b[kBoardAwayGoals] = awayGoals;
        int32_t value = gameClock ? gameClock->Value() : 0;
        // Turns remaining time into elapsed time; a clock standing at kClockZeroTarget shows
        // exactly periodLength.
        if (showElapsed && match)
            value = match->periodLength - value + kClockZeroTarget;
        WriteClock(b + kBoardMinutes, value);
        // Both advantage clocks are cleared first because at most one is written below; otherwise
        // the last time of a finished advantage would stay on the board.
        for (int i = kBoardHomeAdvMinutes; i <= kBoardAwayAdvTenths; ++i)
            b[i] = 0;
        int8_t mp = match ? match->manpower : 0;
        if (mp > 0)
            WriteClock(b + kBoardHomeAdvMinutes, match->manAdvantageTime);
        else if (mp < 0)
            WriteClock(b + kBoardAwayAdvMinutes, match->manAdvantageTime);
        if (match && match->Scene())
            match->Scene()->DrawSceneObject(clockObject, 0);
    }
    if (messageObject) {
        uint8_t* b = messageObject->payload;
        if (MessageShowing()) {
            const Message& m = ring[readIndex];
            // A bit test, so it holds only while no sideless kind shares a bit with these three.
            bool sided = (m.kind & (kMessageGoal | kMessagePenalty | kMessageNotice)) != 0;
            b[kMessageSide] = sided ? (m.kind & 1) : 0;
            for (int i = 0; i < 4; ++i)
                b[kMessageArgs + i] = m.args[i];
            b[kMessageDisplayKind] = DisplayKind(m.kind);
            messageTimer -= 1092 * ticks;
            // At most one message is retired per call, and its payload, already written, is still
            // drawn this frame. When the ring empties, the timer is left alone because Queue sets
            // it again for the next blank.
            if (messageTimer <= 0) {
                readIndex = (readIndex + 1) % kRingSize;
                --count;
                if (count > 0)
                    messageTimer = kMessageTime;
            }
        } else {
            b[kMessageDisplayKind] = 22;
        }
        // Replaces only the kind in bits 0-5 and keeps the higher flag bits, so the object's kind
        // follows the message being drawn.
        messageObject->flags = (messageObject->flags & ~0x3Fu) | b[kMessageDisplayKind];
        if (match && match->Scene())
            match->Scene()->DrawSceneObject(messageObject, 0);
    }
}
