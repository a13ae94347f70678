// The skater actor: construction from the player's record, speeds from ratings, the scene object, the board
// response, the rush classification and the two-stage AI dispatch.
#include "match/skater.h"

#include <algorithm>
#include <cstdlib>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/play_script.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/skater_anims.h"
#include "match/team.h"

namespace {

// Scene-object position codes of the six on-ice slots (slot 5: goalie; the extra attacker is 0x700).
constexpr uint32_t kSlotCode[6] = {0x500, 0x300, 0x400, 0x100, 0x200, 0x600};
constexpr uint32_t kExtraAttackerCode = 0x700;
// Covers the three bits that all seven codes use, so a code can be swapped without touching the
// rest of a scene object's flags.
constexpr uint32_t kSlotCodeMask = 0x700;

constexpr int32_t kBenchX = 5304;

// Slot 5 is shared: a goalie there gets 0x600, anyone else is the extra attacker. The clamp keeps
// the table lookup in bounds for other slot numbers, so 7 reads as 5 for a goalie.
uint32_t SlotCode(int slot, int role) {
    if (slot == 5 && role != kRoleGoalie)
        return kExtraAttackerCode;
    return kSlotCode[std::clamp(slot, 0, 5)];
}

// Without game data the rule counts as off.
bool OffsideRuleOn() {
    return g_GameData && g_GameData->setup.OffsideRule() != 0;
}

} // namespace

// Builds a skater standing at its bench. The order matters: the slot and position come first, then
// the rating speeds, then the on-ice slot and scene object, and last the handler and animation,
// which depend on whether this is a goalie. Entry, team and scene may each be missing.
Skater::Skater(RosterEntry* e, int s, Team* t, int teamSlot, int r, bool fromPlusXBench)
    : Actor(kActorSkater), entry(e), team(t), side(static_cast<uint8_t>(s)), role(static_cast<uint8_t>(r)) {
    Match* m = t ? t->match : g_Match;
    SetSlot(teamSlot);
    rosterIndex = e ? e->rosterIndex : 0;
    flags = kSkaterNormal;
    for (int i = 0; i < 15; ++i)
        options[i] = ScriptOption{};

    // At the benches.
    int32_t bx = fromPlusXBench ? kBenchX : -kBenchX;
    // The two sides queue in opposite directions along the boards: slot 2 stands at 1900 for side
    // 1 and at -900 for side 0.
    int32_t by = side ? 1100 + 400 * teamSlot : -200 - 350 * teamSlot;
    SetPosition(ToFixed(bx), ToFixed(by), 0);
    SetHeading(fromPlusXBench ? 512 : 0);
    homeX = ToFixed(fromPlusXBench ? 2500 : -2500);
    homeY = ToFixed(by);
    targetX = scriptTargetX = 32000;
    targetY = scriptTargetY = 32000;

    UpdateSpeeds();
    // A skater without a roster entry gets the speeds of a default record.
    const PlayerInfo& info = e ? e->info : PlayerInfo{};
    const SkaterSpeeds v = Profile().skaterSpeeds(info, IsGoalie());
    int r74 = info.Rating(74);
    topSpeed = v.topSpeed;
    cruiseSpeed = v.cruiseSpeed;
    thrust = v.turnRate;
    passSpeed = v.passSpeed;
    if (IsGoalie()) {
        weight = 3 * info.Rating(68);
        goalieReach = info.Rating(75) * 18;
    } else {
        weight = info.Rating(69);
        shooting = info.Rating(73);
        burstCapBase = v.burstCapBase;
        burstCapBasePuck = v.burstCapBasePuck;
    }
    acceleration = v.acceleration;
    rating74 = r74;
    rating66 = info.Rating(66);
    // Now that the rated speeds and burst bases are in place, the current speeds and caps are
    // worked out from them.
    UpdateSpeeds();

    iceTimeStamp = m ? m->gameClock.Value() : 0;
    radius = 400;
    tableSlot = g_OnIceSlots ? g_OnIceSlots->Add(this) : OnIceSlots::kNoSlot;

    if (m && m->Scene()) {
        // Packs kind, slot code, side and roster index into one word, the index from bit 11 up:
        // index 3 adds 0x1800.
        uint32_t kind = kScenePlayer | SlotCode(teamSlot, role) | (side ? kSceneFlagAway : 0u) |
                        (static_cast<uint32_t>(rosterIndex) << 11);
        scene = m->Scene()->AddSceneObject(kind);
    }
    SetUpdate(CallUpdate);
    Register(m);
    UpdateHandedness();
    visible = 1;

    if (IsGoalie()) {
        locomotion = GoalieLocomotion;
        anim.Bind(&Sequences::GoalieStance);
    } else {
        locomotion = SkateLocomotion;
        // Makes SelectHandler choose EnterFromBench, so a new skater climbs onto the ice before it
        // does anything else.
        flags |= kSkaterOverBoards;
        anim.Bind(&Sequences::Stride);
        // This replaces the mirroring UpdateHandedness has just set, so it must come after that
        // call. A skater on the -x side also starts hidden, while a goalie keeps both its
        // mirroring and its visibility.
        if (x > 0) {
            SetHeading(512);
            if (scene)
                scene->flags &= ~kSceneFlagMirrored;
        } else {
            visible = 0;
            if (scene)
                scene->flags |= kSceneFlagMirrored;
        }
    }
}

Skater::~Skater() {
    // The carrier and pass target are released through the puck's own setters, while the last
    // carrier is a bare pointer to clear.
    if (g_Puck) {
        if (g_Puck->carrier == this)
            g_Puck->SetCarrier(nullptr, nullptr);
        if (g_Puck->passTarget == this)
            g_Puck->SetPassTarget(nullptr);
        if (g_Puck->lastCarrier == this)
            g_Puck->lastCarrier = nullptr;
    }
    // Nobody keeps a pointer to a player who has left the ice.
    for (Team* t : {g_HomeTeam, g_AwayTeam}) {
        if (!t)
            continue;
        for (Skater* p : t->slots) {
            if (p && p->checkTarget == this)
                p->checkTarget = nullptr;
            if (p && p->fightOpponent == this)
                p->fightOpponent = nullptr;
        }
    }
    // Fight records belong to the match and outlive the skater, so they keep their entry but lose
    // the pointer.
    if (match) {
        for (FightRecord& f : match->fights) {
            if (f.home == this)
                f.home = nullptr;
            if (f.away == this)
                f.away = nullptr;
        }
    }
    if (scene && match && match->Scene())
        match->Scene()->RemoveSceneObject(scene);
    scene = nullptr;
    // The slot is given back only if the constructor was able to get one.
    if (g_OnIceSlots && tableSlot != OnIceSlots::kNoSlot)
        g_OnIceSlots->Remove(static_cast<int>(tableSlot));
}

bool Skater::CarriesPuck() const {
    return g_Puck && g_Puck->carrier == this;
}

int Skater::Rating(int n) const {
    return entry ? entry->info.Rating(n) : 0;
}

uint16_t Skater::Fatigue() const {
    return entry ? entry->fatigue : 0;
}

bool Skater::Handed() const {
    return entry && entry->handedness != 0;
}

bool Skater::IsHitter() const {
    return entry && entry->hitter != 0;
}

// A skater without a team is taken to attack +y.
bool Skater::AttacksPlusY() const {
    return !team || team->attackDirection == 0;
}

int32_t Skater::AttackedNetY() const {
    return AttacksPlusY() ? 8600 : -8600;
}

// Finds this skater's controller number in the team's list. A result of -1 covers no controller,
// no team and a number the team does not hold, and makes both ReadController and MaySwitchToGoalie
// answer false.
int Skater::ControllerIndex() const {
    if (!controller || !team)
        return -1;
    for (int i = 0; i < team->controllerCount; ++i)
        if (team->controllers[i].number == controller)
            return i;
    return -1;
}

bool Skater::ReadController(ControllerReading* out) const {
    int i = ControllerIndex();
    return i >= 0 && team->ReadInputs(i, out);
}

bool Skater::MaySwitchToGoalie() const {
    int i = ControllerIndex();
    return i >= 0 && (team->controllers[i].flags & 0x80) != 0;
}

void Skater::UpdateScene() {
    if (!scene)
        return;
    // The carrier mark and the four-bit controller number at bit 18 are cleared first, since the
    // code below only sets bits and last frame's values would mix with the new ones.
    uint32_t f = scene->flags & ~(kSceneFlagCarrier | (0xFu << 18));
    // A carrier with no controller is marked 9, while any other skater without one leaves the
    // field at 0.
    if (CarriesPuck())
        f |= kSceneFlagCarrier | (static_cast<uint32_t>(controller ? controller : 9) << 18);
    else if (controller)
        f |= static_cast<uint32_t>(controller) << 18;
    scene->flags = f;
    const MatchProfile& p = Profile();
    int32_t shown = facing;
    if (p.spriteDirections) {
        // A turn to the neighbouring direction is not shown: a smooth turn steps two at a time and a
        // player wavering about a boundary does not flicker.
        auto d = static_cast<uint16_t>(((facing + 7) >> 4) & 63);
        // There are 64 directions of 16 angle units, and 63 is also a step to a neighbour, across
        // the wrap between 63 and 0. With 10 shown, 11 is ignored and 12 is taken.
        int step = std::abs(static_cast<int16_t>(d - shownDirection));
        if (step != 1 && step != 63)
            shownDirection = d;
        shown = shownDirection * 16;
    }
    WriteScenePose(shown, anim.Frame());
    // The pose above is written even for a hidden skater; only the drawing depends on visibility.
    if (visible && match && match->Scene())
        match->Scene()->DrawSceneObject(scene, p.leanPose ? pose : 0);
}

void Skater::MirrorAtBench(bool mirrored) {
    if (!scene || !Profile().benchMirrors)
        return;
    if (mirrored)
        scene->flags |= kSceneFlagMirrored;
    else
        scene->flags &= ~kSceneFlagMirrored;
}

void Skater::UpdateHandedness() {
    if (!scene || !entry)
        return;
    // Goalies and skaters mirror on opposite handedness: a value of 1 mirrors a skater but not a
    // goalie.
    bool mirrored = IsGoalie() ? entry->handedness != 1 : entry->handedness == 1;
    if (mirrored)
        scene->flags |= kSceneFlagMirrored;
    else
        scene->flags &= ~kSceneFlagMirrored;
}

// Derives the current speeds from the rated ones. Fatigue is read here and nowhere else in the
// calculation, so a change in it has no effect on these speeds until this runs again.
void Skater::UpdateSpeeds() {
    if (IsGoalie()) {
        // A goalie ignores fatigue and gets fixed shares of the whole-unit speed: 0xD800 / 0x10000
        // is 0.84375, so a top speed of 200 becomes 168.75, and the cruise share is 0.8125. It has
        // no burst.
        currentTopSpeed = (topSpeed >> 16) * 0xD800;
        currentCruiseSpeed = (cruiseSpeed >> 16) * 0xD000;
        burstCap = burstCapPuck = 0;
        return;
    }
    // Sixty-four bits are needed because a fixed-point speed times this factor does not fit in 32.
    int64_t rest = 32767 - static_cast<int64_t>(Fatigue());
    currentTopSpeed = static_cast<int32_t>(static_cast<int64_t>(topSpeed) * rest / 32768);
    currentCruiseSpeed = static_cast<int32_t>(static_cast<int64_t>(cruiseSpeed) * rest / 32768);
    // Fatigue counts double against the burst: at 8192 a skater keeps about three quarters of its
    // top speed but only half of its burst cap.
    int64_t burstRest = 32767 - 2 * static_cast<int64_t>(Fatigue());
    burstCap = static_cast<int32_t>(burstCapBase / 32768 * burstRest);
    burstCapPuck = static_cast<int32_t>(burstCapBasePuck / 32768 * burstRest);
}

// The roster entry holds a copy of the slot, so a change has to go through here to keep the two
// equal.
void Skater::SetSlot(int newSlot) {
    slot = static_cast<uint8_t>(newSlot);
    if (entry)
        entry->slot = slot;
}

void Skater::SetController(uint8_t number) {
    controller = number;
    // Only the removal of a controller touches the human flag here; CheckHumanControl sets it once
    // the player is free to be steered.
    if (!number)
        flags &= ~kSkaterHuman;
}

void Skater::DropControl() {
    handler = nullptr;
    pose /= 2;
}

void Skater::MarkNearPuck() {
    // The timers all run by FrameDecay and stop at 0, so a step larger than what is left cannot
    // take one below zero: 20 with a step of -34 ends at 0.
    for (int16_t* c :
         {&recovery, &shotPassDelay, &fromBehind, &recentlyHit, &fallTimer, &holdTimer, &boardCooldown})
        *c = static_cast<int16_t>(std::max(0, *c + FrameDecay));
    nearPuck = 0;
    // The carrier always counts as near, even when two teammates already do. The others must be
    // within range and are taken in the order they are updated until the team has two.
    if (CarriesPuck()) {
        nearPuck = 1;
    } else if (g_Puck && g_OnIceSlots && team && team->nearPuckCount < 2 &&
               g_OnIceSlots->Distance(tableSlot, g_Puck->slot) < g_NearPuckDistance) {
        nearPuck = 1;
    }
    if (nearPuck && team)
        ++team->nearPuckCount;
}

void Skater::StickPoint(int32_t* outX, int32_t* outY) const {
    int32_t dx, dy;
    // The stick reaches 550 units ahead along the facing, or 300 for a goalie. A skater at the
    // origin facing 256 has its stick at (0, 550).
    AngleToVector(&dx, &dy, facing, ToFixed(IsGoalie() ? 300 : 550));
    *outX = x + dx;
    *outY = y + dy;
}

void Skater::FaceTeammate() {
    if (speed >= Profile().faceTeammateSpeed || !team)
        return;
    NearestTwo mates(INT32_MAX);
    for (Skater* p : team->slots) {
        if (!p || p == this)
            continue;
        mates.Offer(p, g_OnIceSlots ? g_OnIceSlots->Distance(tableSlot, p->tableSlot) : INT32_MAX);
    }
    // Bit 0x10 flips every 16 ticks, so the skater turns to the second nearest mate for ticks 0 to
    // 15 and to the nearest for 16 to 31. With a single mate it stays on that one.
    Skater* to = (match && (match->tickCounter & 0x10)) ? mates.nearest
                                                        : (mates.second ? mates.second : mates.nearest);
    if (to)
        VecAngle(&heading3, x, y, to->x, to->y);
}

void Skater::SendToBench() {
    // SelectHandler tests each of these flags before the bench flag, so one left set would keep
    // the player from leaving. Flags not listed, such as falling, stay and still come first.
    flags = (flags & ~(kSkaterToFaceoff | kSkaterFaceoff | kSkaterCelebrating | kSkaterPlayIcedPuck |
                       kSkaterAfterGoal | kSkaterWarmup | kSkaterGoalieCover)) |
            kSkaterToBench;
}

void Skater::UpdateSceneKind() {
    if (!scene)
        return;
    // Only the slot code changes; roster index, side and mirroring stay. The model is bound
    // afterwards so that it matches the new code.
    scene->flags = (scene->flags & ~kSlotCodeMask) | SlotCode(slot, role);
    if (match && match->Scene())
        match->Scene()->BindSceneModel(scene);
}

void Skater::AddIceTime() {
    if (!match)
        return;
    int32_t now = match->gameClock.Value();
    // The absolute value makes this work whichever way the clock counts.
    int32_t elapsed = std::abs(iceTimeStamp - now);
    iceTimeRemainder += elapsed;
    int whole = iceTimeRemainder / kClockSecond;
    // The part of a second left over is carried to the next call, so frequent calls lose no time:
    // 0.6 seconds and then 0.7 credit one second and keep 0.3.
    iceTimeRemainder -= whole * kClockSecond;
    if (whole > 0 && g_GameData) {
        PlayerStats::Entry& stats = g_GameData->playerStats.At(side, rosterIndex);
        uint16_t seconds = bytes::U16(stats.iceSeconds);
        // The stored count has 16 bits, so it stops at 65535 instead of wrapping to a small
        // number.
        bytes::SetU16(stats.iceSeconds, static_cast<uint16_t>(std::min(65535, seconds + whole)));
    }
    iceTimeStamp = now;
}

// The score is lowest near animation frame 5 and with a high rating. Frame 8 with a rating of 70
// gives 3 + (30 >> 4) = 4, and frame 5 with a rating above 84 gives 0.
int Skater::FaceoffScore() const {
    int frame = anim.Frame() & 0xFF;
    return std::abs(frame - 5) + ((100 - rating74) >> 4);
}

void Skater::BounceOffBoards() {
    x = ToFixed(board.contactX);
    y = ToFixed(board.contactY);
    int32_t n = board.boardsAngle;
    int32_t d = AngleDiff(heading, n);
    int32_t second = std::abs(AngleDiff(heading2, n));
    // A quarter turn is 256, so this is a second heading nearly square to the boards, which costs
    // an eighth of the speed: 160 becomes 140.
    if (second >= 247 && second <= 265)
        speed -= speed / 8;
    // Shallow contacts slide along the boards, 3 units off their line, in the direction already
    // travelled: a d of 40 gives n + 3 and -450 gives n - 509. Steeper ones are mirrored, so
    // heading 200 on boards at 0 becomes 824, and only they have the speed capped. A d of exactly
    // 0 also lands there and keeps its heading.
    if (d >= 433)
        heading = (n + 509) & 1023;
    else if (d <= -433)
        heading = (n - 509) & 1023;
    else if (d >= 1 && d <= 79)
        heading = (n + 3) & 1023;
    else if (d >= -79 && d <= -1)
        heading = (n - 3) & 1023;
    else {
        heading = (2 * n - heading) & 1023;
        speed = std::min(speed, Profile().boardBounceCap);
    }
    if ((flags & kSkaterFalling) && boardCooldown == 0) {
        int g = std::abs(d);
        // Folds the angle so that 0 is along the boards and 256 square to them, whichever way the
        // skater came: 400 becomes 112. At a speed of 150 that gives a level of 150 + 100 + 56 =
        // 306.
        if (g > 256)
            g = 512 - g;
        int level = WholeUnits(speed) + 100 + g / 2;
        if (anim.Playing(Sequences::HardCheckFall))
            ReportPlayerIntoBoards(x, y, level);
        else
            ReportPlayerOffBoards(x, y, level);
        // MarkNearPuck runs this down, and until it reaches 0 further contacts in the same fall
        // are not reported.
        boardCooldown = 1638;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Rushes

int Skater::DetectRush() {
    // The answers are 0 for no rush, 1 for a breakaway, 2 for a rush with support, 3 for one on
    // one and 5 for a skater already in a rush, which is not classified or reported again.
    if (IsGoalie())
        return 0;
    if (flags & kSkaterRush)
        return 5;
    if (!team || !g_OnIceSlots)
        return 0;
    bool mirrored = team->attackDirection != 0;
    int32_t wy = WholeUnits(y);
    // A rush can only start between -1000 and 6200, measured in the team's attacking direction.
    if (!IsPastLine(wy, -1000, mirrored) || IsPastLine(wy, 6200, mirrored))
        return 0;
    int direction = team->attackDirection == 0 ? 1 : -1;
    OnIceSlots::AheadCounts c = g_OnIceSlots->CountAhead(tableSlot, direction);
    if (c.opponentsAhead == 0) {
        flags |= kSkaterRush;
        rushKind = kRushBreakaway;
        ReportBreakaway(this);
        return 1;
    }
    if (c.opponentsAhead > 1)
        return 0;
    if (Skater* lone = g_OnIceSlots->FirstOpponentAhead(tableSlot, direction)) {
        lone->flags |= kSkaterRush;
        lone->rushKind = kRushLoneDefender;
    }
    if (c.teammatesAhead == 0 && c.teammatesBehind == 0) {
        flags |= kSkaterRush;
        rushKind = kRushOneOnOne;
        ReportRush(side);
        return 3;
    }
    if (c.teammatesAhead == 0) {
        flags |= kSkaterRush;
        rushKind = kRushCarrier;
        // With nobody ahead, the first teammate behind becomes the support; in the case below it
        // is the one teammate ahead.
        if (Skater* mate = g_OnIceSlots->FirstTeammateBehind(tableSlot, direction)) {
            mate->flags |= kSkaterRush;
            mate->rushKind = kRushSupport;
        }
        ReportRush(side);
        return 2;
    }
    if (c.teammatesAhead == 1) {
        flags |= kSkaterRush;
        rushKind = kRushCarrier;
        if (Skater* mate = g_OnIceSlots->FirstTeammateAhead(tableSlot, direction)) {
            mate->flags |= kSkaterRush;
            mate->rushKind = kRushSupport;
        }
        return 2;
    }
    return 0;
}

// Answers true when the rush has just ended and the flag is cleared. While it goes on, carrier and
// support trade kinds as the puck changes hands between them.
bool Skater::CheckRush() {
    if (!team || !g_Puck)
        return false;
    bool keep;
    bool passInFlight = g_Puck->passTarget != nullptr;
    if (rushKind == kRushLoneDefender) {
        // The defender's rush lasts only while the opponents hold the puck, no pass is under way
        // and the puck still has a rush state.
        keep = g_Puck->possessionTeam == team->opponent && !passInFlight && g_Puck->rushState != 0;
    } else {
        int direction = team->attackDirection == 0 ? 1 : -1;
        bool mirrored = team->attackDirection != 0;
        int opponents = g_OnIceSlots ? g_OnIceSlots->CountAhead(tableSlot, direction).opponentsAhead : 0;
        if (CarriesPuck()) {
            int32_t wy = WholeUnits(y);
            // The near limit lies 500 behind the one DetectRush starts from, so a carrier wavering
            // about that line does not lose the rush: at -1200 none begins, but a running one goes
            // on.
            keep = IsPastLine(wy, -1500, mirrored) && !IsPastLine(wy, 8600, mirrored) && opponents <= 1;
            if (keep && rushKind == kRushSupport)
                rushKind = kRushCarrier;
        } else {
            // Without the puck it is the puck's position that counts, not the skater's own, and
            // the opponents ahead are not considered.
            int32_t py = WholeUnits(g_Puck->y);
            keep = (g_Puck->possessionTeam == team || passInFlight) && IsPastLine(py, -1500, mirrored) &&
                   !IsPastLine(py, 8600, mirrored);
            if (keep && rushKind == kRushCarrier)
                rushKind = kRushSupport;
        }
    }
    if (keep)
        return false;
    flags &= ~kSkaterRush;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

int Skater::CheckHumanControl() {
    // A flag of 256 or more means the skater is busy with something, such as falling or shooting,
    // that a controller may not interrupt.
    if (flags >= 256)
        return 0;
    if (!controller) {
        flags &= ~kSkaterHuman;
        return 0;
    }
    handler = IsGoalie() ? GoalieUserControl : UserControl;
    action = kActionSkate;
    flags |= kSkaterHuman;
    return 1;
}

// First stage of the AI. It answers 0 when a flag or the situation has settled the handler and 1
// when the skater is still free for a further choice. The order of the tests is the priority, so
// moving one changes which behaviour wins when several flags are set.
int Skater::SelectHandler() {
    auto set = [this](SkaterHandler h) {
        handler = h;
        return 0;
    };
    // Goalies read some flags in their own way: a checking run holds the post, shooting is a
    // charge, after-goal plays a loose puck and the iced-puck flag is a stoppage.
    if (IsGoalie()) {
        if (flags & kSkaterAtBench)
            return set(AtBench);
        if (flags & kSkaterFalling)
            return set(Fall);
        if (flags & kSkaterToFaceoff)
            return set(ReturnToPlay);
        if (flags & kSkaterDiveSave)
            return set(GoalieDiveSave);
        if (flags & kSkaterShooting)
            return set(GoalieCharge);
        if (flags & kSkaterFaceoff)
            return set(FaceoffWait);
        if (flags & kSkaterCheckingRun)
            return set(GoalieHoldPost);
        if (flags & kSkaterGoalieCover)
            return set(GoalieCover);
        if (flags & kSkaterWarmup)
            return set(WarmupSkate);
        if (flags & kSkaterAfterGoal)
            return set(GoaliePlayLoosePuck);
        if (flags & kSkaterPlayIcedPuck)
            return set(GoalieStoppage);
        if (flags & kSkaterFollowThrough)
            return set(FollowThrough);
        if (flags & kSkaterPokeCheck)
            return set(GoaliePokeCheck);
        // A goalie under human control is sent off only at the end of a period, and one holding
        // the puck plays it before skating to the bench.
        if ((flags & kSkaterToBench) &&
            (!(flags & kSkaterHuman) || (match && match->playState == kPlayPeriodEnd)))
            return set(CarriesPuck() ? GoaliePlay : SkateToBench);
        return 1;
    }
    // The high flags are tested before those from 256 up, and both before the low ones, so a
    // skater who falls during a poke check falls first.
    if (flags > 0x10000) {
        if (flags & kSkaterAtBench)
            return set(AtBench);
        if (flags & kSkaterOverBoards)
            return set(EnterFromBench);
        if (flags & kSkaterInjured)
            return set(LieInjured);
        if (flags & kSkaterFalling)
            return set(Fall);
        if (flags & kSkaterToFaceoff)
            return set(ReturnToPlay);
        if (flags & kSkaterShooting)
            return set(ShootHandler);
        if (flags & kSkaterFaceoff)
            return set(faceoffTaker == 1 ? FaceoffTake : FaceoffWait);
        if (flags & kSkaterCheckingRun)
            return set(CheckingRun);
        if (flags & kSkaterWarmup) {
            // Unlike the others it answers 1: a warming-up player still counts among those free to chase.
            handler = WarmupSkate;
            return 1;
        }
    }
    if (flags >= 256) {
        if (flags & kSkaterAfterGoal)
            return set(AfterGoalAgainst);
        if (flags & kSkaterCelebrating)
            return set(CelebrateGoal);
        if (flags & kSkaterBreakaway)
            return set(Breakaway);
        if (flags & kSkaterFollowThrough)
            return set(FollowThrough);
        if (flags & kSkaterStickCheck)
            return set(StickCheck);
        if (flags & kSkaterPokeCheck)
            return set(PokeCheck);
        if (flags & kSkaterOneTimer)
            return set(OneTimer);
        if (flags & kSkaterFighting)
            return set(FightBehaviour);
        return 1;
    }
    bool offside = OffsideRuleOn();
    if (!CarriesPuck()) {
        // Without the puck the bench comes before the human flag, so even a steered player skates
        // off. For a carrier the order below is the reverse, and the human keeps control.
        if (flags & kSkaterToBench)
            return set(SkateToBench);
        if (flags & kSkaterHuman)
            return 1;
        if (flags & kSkaterMarking)
            return set(MarkOpponent);
        if (offside) {
            if (flags & kSkaterOffsideMark)
                return set(SkateDrill);
            if ((flags & kSkaterTagUp) || CheckOffsidePosition())
                return set(TagUp);
        }
        // When the chase goes on, the current handler is left as it is.
        if ((flags & kSkaterChase) && ContinueChase())
            return 0;
        if (flags & kSkaterRush)
            CheckRush();
        return 1;
    }
    if (flags & kSkaterHuman)
        return 1;
    if (flags & kSkaterToBench)
        return set(DumpBeforeChange);
    if (offside && ((flags & kSkaterTagUp) || CheckOffsidePosition()))
        return set(TagUp);
    // The offside mark becomes a tag-up, which the next test acts on in this same call.
    if (flags & kSkaterOffsideMark)
        flags = (flags & ~kSkaterOffsideMark) | kSkaterTagUp;
    if (flags & kSkaterTagUp)
        return set(TagUp);
    EndChase();
    if (flags & kSkaterRush) {
        CheckRush();
        // The flag is tested again because CheckRush may just have cleared it.
        if ((flags & kSkaterRush) && rushKind == kRushBreakaway) {
            action = kActionSkate;
            return set(Breakaway);
        }
    }
    if (WantsToShoot())
        return set(ShootHandler);
    return 1;
}

// Second stage: turns the script's action into a handler. It answers 0 only for a goalie, who
// always gets GoaliePlay, and 1 otherwise.
int Skater::ChooseAction() {
    // A pass on its way to this player: it keeps the puck's AwaitPass.
    if (flags >= 4 || (g_Puck && g_Puck->passTarget == this))
        return 1;
    // With the clock stopped the script below does not run either, so the skater falls back to
    // plain skating.
    if (!match || match->gameClock.GetState() != ClockTimer::kRunning) {
        ResetForStoppage();
        action = kActionSkate;
    }
    if (IsGoalie()) {
        handler = GoaliePlay;
        return 0;
    }
    // The sides take turns, each running its script every other tick. In between, the action from
    // the last run is used again.
    if (match && match->gameClock.GetState() == ClockTimer::kRunning && side == (match->tickCounter & 1)) {
        if (PlayScript* script = match->playScripts) {
            script->SetPlayer(this);
            script->SetTeam(team);
            script->SetMatch(match);
            script->Run();
            action = script->Action();
        }
    }
    switch (action) {
    case kActionSkate:
        handler = SkateToTarget;
        break;
    case kActionShoot:
    case kActionCoachShot:
        // While the delay runs, the handler already set carries on.
        if (shotPassDelay == 0)
            handler = StartShotOrDump;
        break;
    case kActionPass:
    case kActionForwardPass:
        // If the delay is running or no pass is found, the skater waits at its target or keeps
        // skating to it.
        if (shotPassDelay == 0 &&
            ChoosePass(action == kActionPass ? &Skater::ScorePassLane : &Skater::ScoreForwardPass))
            break;
        handler = NearTarget() ? HoldPosition : SkateToTarget;
        break;
    case kActionDefend:
        handler = Defend;
        break;
    case kActionDump:
        handler = StartDump;
        break;
    case kActionHold:
        handler = HoldPosition;
        break;
    case kActionDefendZone:
        handler = DefendZone;
        break;
    case kActionClear:
        handler = StartClear;
        break;
    case kActionWait:
        handler = WaitForPlay;
        break;
    case kActionScriptedPass:
        // The script's own pass is tried first, and only when the delay is over. If it fails, the
        // skater turns towards a mate and looks for a forward pass instead.
        if (shotPassDelay == 0 && !ScriptedPass()) {
            FaceTeammate();
            ChoosePass(&Skater::ScoreForwardPass);
        }
        break;
    default:
        break;
    }
    return 1;
}
