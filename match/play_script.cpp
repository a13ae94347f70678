/*
 * Interprets byte code that picks one skater's next action. Run counts faults around RunOnce,
 * which fetches opcodes and hands them to Step; steps move the read position, set the script
 * target or build the option list, until ChooseOption or Hold settles the action. The skater, team
 * and match have to be set before Run, and Action is read after it. What must outlast a run
 * (target, option list, hold timer, branch and resume point) lives in the skater, while
 * PassReceivers and the hysteresis pair are shared between skaters.
 */
#include "match/play_script.h"

#include <algorithm>
#include <cstdlib>

#include "base/file_access.h"
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/team.h"

// One record serves all skaters, so a later receivers step, whoever it runs for, replaces what an
// earlier one wrote.
PassReceiverRecord PassReceivers;

namespace {

constexpr char kScriptFile[] = "scripts\\SCRIPTS.bin";
// Weight of an option from an unweighted list, before WeighOption adjusts it.
constexpr uint8_t kBaseWeight = 75;
// In whole rink units; Evaluate converts it to fixed point before storing it.
constexpr int32_t kHysteresis = 200;
// The cue step's one cue: the sound of the puck off the glass, at this strength.
constexpr uint8_t kCuePuckOffGlass = 99;
constexpr int kPuckOffGlassLevel = 150;

} // namespace

// Turns the grid of eight rows of three by half a turn, so row and lane both flip: 5 (row 1, lane
// 2) becomes 18 (row 6, lane 0). Values from 24 up are not grid zones and pass through.
uint8_t ZoneMirror(uint8_t zone) {
    return zone < 24 ? static_cast<uint8_t>(23 - zone) : zone;
}

// Keeps the row and flips the lane: 5 is 3 * 1 + 2 and becomes 3 * 1 + 0 = 3. Applying it twice
// gives the zone back.
uint8_t ZoneLaneSwap(uint8_t zone) {
    return zone < 24 ? static_cast<uint8_t>(3 * (zone / 3) + (2 - zone % 3)) : zone;
}

// Swaps the paired roles 1/2, 3/4 and 7/8. Other values, including the special receiver code 11,
// come back unchanged.
uint8_t RoleMirror(uint8_t role) {
    switch (role) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 3;
    case 7:
        return 8;
    case 8:
        return 7;
    default:
        return role;
    }
}

const char* PlayScriptProblem(const PlayScript* scripts) {
    // Size is tested before faults because a run on an empty image also counts as faulted, and
    // would otherwise be reported as damage.
    if (!scripts || scripts->Size() == 0)
        return "Can't read the play scripts \"scripts\\SCRIPTS.bin\": the players will make no plays.";
    if (scripts->FaultedRuns() > 0)
        return "The play scripts \"scripts\\SCRIPTS.bin\" are damaged: the players will make no new plays.";
    return nullptr;
}

PlayScript::PlayScript() {
    long size = FileAccess::FileSize(kScriptFile);
    // The size limit of 16 MiB bounds the allocation. If the read fails the image is emptied,
    // since resize has filled it with zeros and those would run as end opcodes without a fault.
    if (size > 0 && size < (1L << 24)) {
        image_.resize(static_cast<size_t>(size));
        if (FileAccess::ReadSpan(kScriptFile, image_.data(), 0, image_.size()) != 0)
            image_.clear();
    }
}

PlayScript::PlayScript(std::vector<uint8_t> image) : image_(std::move(image)) {}

// Leaves Size() at 0, so PlayScriptProblem then gives its "can't read" message. The fault count is
// kept.
void PlayScript::Free() {
    image_.clear();
    image_.shrink_to_fit();
}

// On failure the output is left untouched. Callers often advance their position even then, which
// does no harm because they end the run with a fault.
bool PlayScript::U8(size_t pos, uint8_t* out) const {
    if (pos >= image_.size())
        return false;
    *out = image_[pos];
    return true;
}

// Low byte first: bytes 3, 0 give 3. The second comparison catches pos + 1 wrapping round to 0.
bool PlayScript::U16(size_t pos, uint16_t* out) const {
    if (pos + 1 >= image_.size() || pos + 1 < pos)
        return false;
    *out = static_cast<uint16_t>(image_[pos] | (image_[pos + 1] << 8));
    return true;
}

// Targets are absolute offsets from the start of the image, and the position moves only if the
// target lies inside it.
bool PlayScript::Jump(uint16_t target, size_t* pos) const {
    if (target >= image_.size())
        return false;
    *pos = target;
    return true;
}

// Scripts are written for roles 2, 4 and 8; their partners run the same code with lanes, x and
// role numbers flipped.
bool PlayScript::Mirrored() const {
    int r = player_->Role();
    return r == 1 || r == 3 || r == 7;
}

bool PlayScript::Reversed() const {
    return team_ && team_->attackDirection == 1;
}

int PlayScript::SkaterZone() const {
    return g_RinkZones ? g_RinkZones->ZoneAt(WholeUnits(player_->x), WholeUnits(player_->y), 2) : 0;
}

int PlayScript::Pressure() const {
    return player_->Pressure();
}

// The count is raised here, in one place, so RunOnce can return from several points without each
// having to keep it.
void PlayScript::Run() {
    RunOnce();
    if (faulted_)
        ++faultedRuns_;
}

void PlayScript::RunOnce() {
    faulted_ = false;
    // With no skater set the run is no fault, and action_ still holds the previous result.
    if (!player_)
        return;
    zoneCount_ = 0;
    // Each run begins at the first byte. Continuing an earlier play happens only when a puck-zone
    // step jumps to the skater's resume point.
    size_t pos = 0;
    // A run that ends without choosing leaves the skater's own action as it was.
    action_ = player_->action;
    for (int steps = 0; steps < kStepLimit; ++steps) {
        // The opcode's own offset is what gets stored as a resume point, so a resumed run executes
        // that opcode again.
        const size_t at = pos;
        uint8_t op;
        if (!U8(pos++, &op))
            break;
        switch (Step(op, at, &pos)) {
        case StepEnd::kNext:
            continue;
        case StepEnd::kStop:
            return;
        case StepEnd::kFault:
            faulted_ = true;
            return;
        }
    }
    // Ran off the end of the image, or past the step limit (a script that loops).
    faulted_ = true;
}

// On entry *pos is just past the opcode, at its first operand; at is the opcode itself.
PlayScript::StepEnd PlayScript::Step(uint8_t op, size_t at, size_t* pos) {
    switch (op) {
    case ScriptOp::kJump: {
        uint16_t target;
        return U16(*pos, &target) && Jump(target, pos) ? StepEnd::kNext : StepEnd::kFault;
    }
    case ScriptOp::kChoose:
        // Cleared before choosing, because ChooseOption sets it again for the actions that are to
        // be continued. The other order would wipe that out.
        player_->resumePoint = kNoScriptPosition;
        ChooseOption(static_cast<int32_t>(at));
        return StepEnd::kStop;
    case ScriptOp::kTest:
        return StepTest(pos);
    case ScriptOp::kOptions:
    case ScriptOp::kWeighted:
        return ReadOptions(pos, op == ScriptOp::kWeighted) ? StepEnd::kNext : StepEnd::kFault;
    case ScriptOp::kZones:
        return StepZones(pos);
    case ScriptOp::kPossession:
    case ScriptOp::kManAdvantage:
    case ScriptOp::kPlayersOnIce:
    case ScriptOp::kRoleGroup: {
        uint16_t target;
        // Table entries are two-byte offsets straight after the opcode, so entry 2 is read 4 bytes
        // in. Only the picked entry is checked, as the table stores no length.
        const size_t entry = static_cast<size_t>(BranchEntry(op));
        return U16(*pos + 2 * entry, &target) && Jump(target, pos) ? StepEnd::kNext : StepEnd::kFault;
    }
    case ScriptOp::kPuckZone:
        return StepPuckZone(pos);
    case ScriptOp::kTarget:
        return StepTarget(pos);
    case ScriptOp::kWaitTarget:
        // On arrival the script simply goes on. Until then the skater keeps skating and the next
        // visit resumes here; a running hold timer keeps its current aim from being replaced.
        if (player_->AtScriptTarget())
            return StepEnd::kNext;
        player_->resumePoint = static_cast<int32_t>(at);
        if (player_->holdTimer == 0) {
            player_->targetX = player_->scriptTargetX;
            player_->targetY = player_->scriptTargetY;
        }
        action_ = kActionSkate;
        return StepEnd::kStop;
    // The two hold opcodes differ only in the action taken once the skater stands at his target.
    case ScriptOp::kHold:
        Hold(static_cast<int32_t>(at), kActionHold);
        return StepEnd::kStop;
    case ScriptOp::kHoldWait:
        Hold(static_cast<int32_t>(at), kActionWait);
        return StepEnd::kStop;
    case ScriptOp::kCue: {
        uint8_t cue;
        if (!U8((*pos)++, &cue))
            return StepEnd::kFault;
        if (cue == kCuePuckOffGlass)
            ReportPuckOffGlass(0, 0, kPuckOffGlassLevel);
        return StepEnd::kNext;
    }
    case ScriptOp::kReceivers:
        return StepReceivers(pos);
    default:
        // 0 and every undefined opcode end the run.
        return StepEnd::kStop;
    }
}

PlayScript::StepEnd PlayScript::StepTest(size_t* pos) {
    const Cond c = Evaluate(pos);
    if (c == Cond::kBad)
        return StepEnd::kFault;
    // An unknown code has no operand or skip byte that could be stepped over, so the byte after it
    // is run as the next opcode.
    if (c == Cond::kUnknown)
        return StepEnd::kNext;
    uint8_t skip;
    // The skip counts from the skip byte itself. With that byte at offset 6 and value 7, a failed
    // test goes on at 13 and a held one at 7.
    if (!U8(*pos, &skip))
        return StepEnd::kFault;
    *pos = c == Cond::kHeld ? *pos + 1 : *pos + skip;
    return StepEnd::kNext;
}

PlayScript::StepEnd PlayScript::StepZones(size_t* pos) {
    for (;;) {
        uint8_t b;
        if (!U8((*pos)++, &b))
            return StepEnd::kFault;
        // The low seven bits are the zone; the top bit marks the last one in the list.
        uint8_t zone = b & 0x7F;
        if (zone >= RinkZones::kZoneCount)
            return StepEnd::kFault;
        if (Mirrored())
            zone = ZoneLaneSwap(zone);
        if (Reversed())
            zone = ZoneMirror(zone);
        // Only the first zone of a run sets the target. zoneCount_ is reset in RunOnce and not
        // here, so a second zones step in the same run leaves the target alone.
        if (zoneCount_ == 0 && g_RinkZones) {
            const RinkZones::Zone& z = g_RinkZones->GetZone(zone);
            player_->scriptTargetX = ToFixed((z.x1 + z.x2) / 2);
            player_->scriptTargetY = ToFixed((z.y1 + z.y2) / 2);
        }
        zones_[zoneCount_] = zone;
        // The count stops at 3, which keeps the index inside the four-element array; a fifth zone
        // overwrites the fourth.
        if (zoneCount_ < 3)
            ++zoneCount_;
        if (b & 0x80)
            return StepEnd::kNext;
    }
}

// The numbers returned are table positions that compiled scripts depend on, so renumbering a case
// would send existing scripts to the wrong label.
int PlayScript::BranchEntry(uint8_t op) const {
    switch (op) {
    case ScriptOp::kPossession: {
        Team* own = team_;
        Team* opp = team_ ? team_->opponent : nullptr;
        Team* has = g_Puck ? g_Puck->possessionTeam : nullptr;
        const bool carrying = player_->CarriesPuck();
        const bool rush = (player_->flags & kSkaterRush) != 0;
        // Carrying the puck outranks the recorded possession team, so the carrier never takes the
        // opponent or loose-puck entry while his team is set.
        if (carrying)
            has = own;
        // The null check matters: without it, a loose puck and a team with no opponent would
        // compare equal.
        if (has && has == opp)
            return rush && player_->rushKind == kRushLoneDefender ? 7 : 0;
        if (!has)
            return 1;
        // One-on-one is tested before carrying, so it gives 4 with or without the puck; other
        // rushes give 5 for the carrier and 6 for the rest.
        if (rush && player_->rushKind == kRushOneOnOne)
            return 4;
        if (rush)
            return carrying ? 5 : 6;
        return carrying ? 3 : 2;
    }
    case ScriptOp::kManAdvantage: {
        int m = team_ ? team_->Manpower() : 0;
        if (g_GameData && team_) {
            // A pulled goalie counts as one more skater for his side. One man short (-1) with the
            // own goalie pulled comes to 0 and takes the even-strength entry, 1.
            if (g_GameData->setup.GoaliePulled(team_->side) == kGoaliePulled)
                ++m;
            if (g_GameData->setup.GoaliePulled(team_->side ^ 1) == kGoaliePulled)
                --m;
        }
        return m < 0 ? 0 : m == 0 ? 1 : 2;
    }
    case ScriptOp::kPlayersOnIce: {
        const int n = team_ ? team_->OnIceCount() : 0;
        // Entry 2 takes every count other than 4 and 5, so three on the ice, or no team at all,
        // land there along with six.
        return n == 4 ? 0 : n == 5 ? 1 : 2;
    }
    default: // the role group
        switch (player_->Role()) {
        case 3:
        case 4:
            return 0;
        case 1:
        case 2:
        case 7:
        case 8:
            return 1;
        case 0:
        case 9:
            return 2;
        default:
            return 3;
        }
    }
}

PlayScript::StepEnd PlayScript::StepPuckZone(size_t* pos) {
    // The table is written from the unmirrored point of view, so the zone is flipped before the
    // lookup. A value of 24 or more is not flipped and indexes the table as it is.
    uint8_t z = g_Puck ? g_Puck->gridZone : 0;
    if (Mirrored())
        z = ZoneLaneSwap(z);
    if (Reversed())
        z = ZoneMirror(z);
    uint16_t target;
    if (!U16(*pos + 2 * static_cast<size_t>(z), &target) || !Jump(target, pos))
        return StepEnd::kFault;
    // The comparison is on the branch's target offset and not on the zone, so a puck moving
    // between zones that share a label doesn't interrupt a hold.
    if (player_->resumePoint != kNoScriptPosition && player_->scriptBranch == static_cast<int32_t>(*pos)) {
        // The resume point is kept in the skater, outside this image, so it needs its own range
        // check before it is used.
        if (player_->resumePoint < 0 || static_cast<size_t>(player_->resumePoint) >= image_.size())
            return StepEnd::kFault;
        *pos = static_cast<size_t>(player_->resumePoint);
    } else {
        // A new branch drops the old hold timer; left running, it would make the next choose step
        // keep the previous action.
        player_->scriptBranch = static_cast<int32_t>(*pos);
        player_->holdTimer = 0;
    }
    return StepEnd::kNext;
}

PlayScript::StepEnd PlayScript::StepTarget(size_t* pos) {
    uint16_t ux, uy;
    if (!U16(*pos, &ux) || !U16(*pos + 2, &uy))
        return StepEnd::kFault;
    *pos += 4;
    // The cast to 16 bits signed comes before widening, so 0xFFFF reads as -1 and not 65535.
    int32_t tx = static_cast<int16_t>(ux), ty = static_cast<int16_t>(uy);
    if (Mirrored())
        tx = -tx;
    // For a mirrored role attacking the other way the two x flips cancel: (1000, 5000) ends as
    // (1000, -5000).
    if (Reversed()) {
        tx = -tx;
        ty = -ty;
    }
    // A target beyond the boards can't be skated to, and its distance from the skater would overflow the
    // steering's fixed-point arithmetic.
    tx = std::clamp(tx, -kRinkHalfWidth, kRinkHalfWidth);
    ty = std::clamp(ty, -kRinkHalfLength, kRinkHalfLength);
    player_->scriptTargetX = ToFixed(tx);
    player_->scriptTargetY = ToFixed(ty);
    // Lets the next hold or choice aim at the new target. A resumed run that enters past this step
    // keeps its timer.
    player_->holdTimer = 0;
    return StepEnd::kNext;
}

PlayScript::StepEnd PlayScript::StepReceivers(size_t* pos) {
    uint8_t b1, b2 = 0;
    if (!U8((*pos)++, &b1))
        return StepEnd::kFault;
    PassReceiverRecord r;
    // A set top bit on the first byte means a single receiver; otherwise a second byte follows,
    // whose top bit is ignored.
    if (b1 & 0x80) {
        r.first = b1 & 0x7F;
        r.second = 255;
        r.mode = 1;
    } else {
        if (!U8((*pos)++, &b2))
            return StepEnd::kFault;
        r.first = b1;
        r.second = b2 & 0x7F;
        r.mode = 2;
    }
    if (Mirrored()) {
        r.first = RoleMirror(r.first);
        if (r.mode == 2)
            r.second = RoleMirror(r.second);
    }
    // Code 11 stands for the rushing team-mate, and 12 is the answer for none. This comes after
    // the mirroring because RushRole gives a real role that must not be flipped.
    if (r.mode == 1 && r.first == 11) {
        r.first = static_cast<uint8_t>(team_ ? team_->RushRole() : 12);
        if (r.first == 12)
            r.mode = 0;
    }
    // Stored only once every operand has been read, so a step that is cut off leaves the previous
    // record whole.
    PassReceivers = r;
    return StepEnd::kNext;
}

// Works in stages over several runs: the first starts the skate and the timer, later ones hold if
// the skater is at his target. The resume point is set in each case, so the next run can come
// straight back.
void PlayScript::Hold(int32_t choicePoint, uint8_t holdAction) {
    if (player_->holdTimer == 0) {
        player_->targetX = player_->scriptTargetX;
        player_->targetY = player_->scriptTargetY;
        player_->holdTimer = 8192;
        action_ = kActionSkate;
    } else if (player_->AtTarget()) {
        action_ = holdAction;
    } else {
        // The timer is nonzero here, so ChooseOption returns at its first check and just keeps the
        // skater's current action.
        ChooseOption(choicePoint);
    }
    player_->resumePoint = choicePoint;
}

bool PlayScript::ReadOptions(size_t* pos, bool weighted) {
    // The list is emptied first: every record's weights and link cleared.
    for (ScriptOption& o : player_->options) {
        o.weight = 0;
        o.next = nullptr;
    }
    player_->optionHead = nullptr;
    for (;;) {
        uint8_t b;
        if (!U8((*pos)++, &b))
            return false;
        uint8_t code = b & 0x7F;
        uint8_t base = kBaseWeight;
        if (weighted && !U8((*pos)++, &base))
            return false;
        // The code indexes the skater's option records, so this limit has to match their number.
        if (code >= 15)
            return false;
        ScriptOption& rec = player_->options[code];
        // A code given twice moves to the front once: the list never links a record to itself.
        for (ScriptOption** link = &player_->optionHead; *link; link = &(*link)->next) {
            if (*link == &rec) {
                *link = rec.next;
                break;
            }
        }
        rec.code = code;
        rec.baseWeight = base;
        // Each option goes to the front, so the list runs in reverse of the script: 6 then 12 is
        // walked as 12, 6.
        rec.next = player_->optionHead;
        player_->optionHead = &rec;
        // Listing a forward pass forgets earlier receivers, so a script has to name them after the
        // option list for the pass to become a scripted one.
        if (code == kActionForwardPass)
            PassReceivers.mode = 0;
        if (b & 0x80)
            return true;
    }
}

// Sums are cut to a byte and wrap modulo 256, so a large written base can end up small: 230 + 50
// gives 24.
uint8_t PlayScript::WeighOption(const ScriptOption& option) const {
    uint8_t w = option.baseWeight;
    const int r66 = player_->Rating(66);
    switch (option.code) {
    case 0:
        // A skater already skating is more likely to go on: the default 75 becomes 125.
        if (player_->action == kActionSkate)
            w = static_cast<uint8_t>(w + 50);
        break;
    case 1:
        w = static_cast<uint8_t>(w + r66 / 4 + player_->Rating(73) / 2);
        break;
    case 2:
        // Returns a fixed low weight, whatever base the script wrote.
        if (g_Puck && g_Puck->rushState == 1)
            return 2;
        if (Pressure() > 50)
            w = static_cast<uint8_t>(w + 20);
        w = static_cast<uint8_t>(w + 25 - r66 / 4);
        break;
    case 3:
        if (g_Puck && g_Puck->carrier && g_Puck->carrier->IsGoalie())
            return 4;
        w = static_cast<uint8_t>(w + r66 / 4 + player_->Rating(74) / 4);
        break;
    case 4:
    case 10:
        if (Pressure() > 70)
            w = static_cast<uint8_t>(w + 25);
        if (player_->Fatigue() > 4095)
            w = static_cast<uint8_t>(w + 40);
        // The division comes last and shrinks the bonuses too: 75 + 25 + 40 = 140 becomes 17.
        if (std::abs(WholeUnits(player_->y)) > 3600)
            w = static_cast<uint8_t>(w / 8);
        break;
    case 5:
        w = static_cast<uint8_t>(w - r66 / 2 + 25);
        break;
    case 7:
        // Relies on the wrap, so a higher base need not weigh more: with a rating of 50, a base of
        // 75 gives 185 but a base of 200 gives 54.
        w = static_cast<uint8_t>(w - r66 - 96);
        break;
    case 11:
        if (std::abs(WholeUnits(player_->y)) > 8600)
            w = static_cast<uint8_t>(w + 30);
        if (g_GameData && team_ && g_GameData->setup.CoachSetting(team_->side, 3) == 0)
            w = static_cast<uint8_t>(w + 50);
        break;
    default:
        break;
    }
    return w;
}

void PlayScript::ChooseOption(int32_t choicePoint) {
    // While a hold or skate is being timed the action stands, and neither weights nor a random
    // number are spent on it.
    if (player_->holdTimer != 0) {
        action_ = player_->action;
        return;
    }
    uint32_t sum = 0;
    int count = 0;
    // The list belongs to the skater and survives the run, so resuming at a choose opcode weighs
    // the options read earlier, with fresh weights.
    for (ScriptOption* o = player_->optionHead; o && count < 15; o = o->next) {
        o->weight = WeighOption(*o);
        sum += o->weight;
        ++count;
    }
    ScriptOption* chosen = nullptr;
    if (count == 1) {
        chosen = player_->optionHead;
    } else if (count > 1) {
        // Guards against a remainder by zero; with a sum of 0 the front option wins. Otherwise
        // weights are taken off r until it is used up: with 10 and 20, r = 10 picks the first and
        // r = 11 the second.
        int64_t r = sum ? static_cast<int64_t>(g_GameRandom.Next() % sum) : 0;
        int walked = 0;
        for (ScriptOption* o = player_->optionHead; o && walked < 15; o = o->next, ++walked) {
            r -= o->weight;
            if (r <= 0) {
                chosen = o;
                break;
            }
        }
    }
    // Reached with nothing chosen only when the list is empty.
    if (!chosen) {
        action_ = kActionHold;
        return;
    }
    action_ = chosen->code;
    switch (action_) {
    case kActionSkate:
        if (player_->holdTimer == 0) {
            player_->targetX = player_->scriptTargetX;
            player_->targetY = player_->scriptTargetY;
            player_->holdTimer = 1228;
        }
        player_->resumePoint = choicePoint;
        // Already there, so he holds instead; the timer just started still delays the next
        // weighing.
        if (player_->AtTarget())
            action_ = kActionHold;
        break;
    case kActionDefend:
        if (player_->holdTimer == 0)
            player_->holdTimer = 1433;
        player_->resumePoint = choicePoint;
        break;
    case kActionForwardPass:
        // Receivers named since the option list was read turn the plain pass into the scripted
        // one.
        if (PassReceivers.mode != 0)
            action_ = kActionScriptedPass;
        break;
    // No timer is started for these, so the next visit to the choose step can weigh the options
    // anew.
    case kActionHold:
    case kActionWait:
        player_->resumePoint = choicePoint;
        break;
    case kActionDefendZone:
        if (player_->holdTimer == 0)
            player_->holdTimer = 2048;
        player_->resumePoint = choicePoint;
        break;
    default:
        break;
    }
}

// Operands are read before any check of the game state, so a condition that fails early still
// leaves *pos on the skip byte that StepTest reads.
PlayScript::Cond PlayScript::Evaluate(size_t* pos) {
    uint8_t code;
    if (!U8((*pos)++, &code))
        return Cond::kBad;
    auto operand = [&](uint8_t* v) { return U8((*pos)++, v); };
    uint8_t v = 0;
    switch (code) {
    case ScriptOp::kInZone:
    case ScriptOp::kNotInZone: {
        if (!operand(&v))
            return Cond::kBad;
        // Turned for the attack direction only. Unlike the zones step there is no lane swap by
        // role, so both partners test the same place.
        uint8_t z = Reversed() ? ZoneMirror(v) : v;
        bool same = SkaterZone() == z;
        return (code == ScriptOp::kInZone) == same ? Cond::kHeld : Cond::kFailed;
    }
    case ScriptOp::kRoleIs:
        if (!operand(&v))
            return Cond::kBad;
        return player_->Role() == v ? Cond::kHeld : Cond::kFailed;
    case ScriptOp::kCarrierRole: {
        if (!operand(&v))
            return Cond::kBad;
        Skater* c = g_Puck ? g_Puck->carrier : nullptr;
        if (!c)
            return Cond::kFailed;
        int r = c->Role();
        // 9 and 10 are groups here: 10 matches roles 3 and 4, 9 the listed others. Role 9
        // therefore can't be tested alone.
        bool holds = v == 10  ? (r == 3 || r == 4)
                     : v == 9 ? (r == 0 || r == 1 || r == 2 || r == 7 || r == 8 || r == 9)
                              : r == v;
        return holds ? Cond::kHeld : Cond::kFailed;
    }
    case ScriptOp::kPressure:
        if (!operand(&v))
            return Cond::kBad;
        return Pressure() > v ? Cond::kHeld : Cond::kFailed;
    case ScriptOp::kPuckPastCentreX:
    case ScriptOp::kPuckPastCentreY: {
        if (!g_Puck || !g_RinkZones)
            return Cond::kFailed;
        const RinkZones::Zone& z = g_RinkZones->GetZone(std::min<int>(g_Puck->gridZone, 23));
        bool alongX = code == ScriptOp::kPuckPastCentreX;
        int32_t centre = ToFixed(alongX ? (z.x1 + z.x2) / 2 : (z.y1 + z.y2) / 2);
        // A reference, because the result is written back for the next test. The memory is per
        // axis, not per skater or zone.
        int32_t& h = alongX ? xHysteresis : yHysteresis;
        int32_t puck = alongX ? g_Puck->x : g_Puck->y;
        // After a yes the line lies 200 below the centre, after a no 200 above. For a centre at
        // 1000, a puck at 900 stays past it, but once it has dropped to 800 it must exceed 1200 to
        // count again.
        bool r = centre - h < puck;
        h = r ? ToFixed(kHysteresis) : -ToFixed(kHysteresis);
        bool plus = !Reversed();
        return (r && plus) || (!r && !plus) ? Cond::kHeld : Cond::kFailed;
    }
    case ScriptOp::kManpowerIs:
        if (!operand(&v))
            return Cond::kBad;
        // The sign is dropped, so this tells how uneven the sides are and not which one is ahead.
        return match_ && std::abs(match_->manpower) == v ? Cond::kHeld : Cond::kFailed;
    case ScriptOp::kTeammateMissing: {
        if (!operand(&v))
            return Cond::kBad;
        uint8_t role = Mirrored() ? RoleMirror(v) : v;
        Skater* mate = team_ ? team_->FindByRole(role) : nullptr;
        // If nobody fills the role the test fails; it holds only for a team-mate who exists but is
        // out of the play.
        if (!mate)
            return Cond::kFailed;
        constexpr uint32_t kAway =
            kSkaterAtBench | kSkaterOverBoards | kSkaterInjured | kSkaterFalling | kSkaterToBench;
        // Being more than 8000 units from the puck along the rink's length counts as missing as
        // well.
        bool away = (mate->flags & kAway) != 0 ||
                    (g_Puck && std::abs(WholeUnits(mate->y) - WholeUnits(g_Puck->y)) > 8000);
        return away ? Cond::kHeld : Cond::kFailed;
    }
    case ScriptOp::kTeammatesToRight:
        return TeammatesToRight() ? Cond::kHeld : Cond::kFailed;
    default:
        if (code >= ScriptOp::kCoach0 && code <= ScriptOp::kCoach0 + 5) {
            if (!operand(&v))
                return Cond::kBad;
            int32_t setting = g_GameData && team_
                                  ? g_GameData->setup.CoachSetting(team_->side, code - ScriptOp::kCoach0)
                                  : 0;
            // Without game data the setting reads as 0, so a test for 0 holds. A setting of -1
            // becomes 65535 and matches no operand.
            return static_cast<uint16_t>(setting) == v ? Cond::kHeld : Cond::kFailed;
        }
        return Cond::kUnknown;
    }
}

// Public and callable without a run, hence its own null checks; the skater and team still have to
// be set first.
bool PlayScript::TeammatesToRight() const {
    if (!team_ || !player_ || !g_OnIceSlots)
        return false;
    int32_t reference = team_->attackDirection == 0 ? 512 : 0;
    int64_t a = 0, b = 0;
    for (Skater* mate : team_->slots) {
        if (!mate || mate == player_ || mate->Role() == kRoleGoalie)
            continue;
        const OnIceSlots::Pair& pair = g_OnIceSlots->PairOf(player_->tableSlot, mate->tableSlot);
        int32_t d = WholeUnits(pair.distance);
        if (d >= 3000)
            continue;
        // Nearness decides, not head count: one team-mate at 500 adds 2500 and outweighs two at
        // 2000, who add 1000 each. From 3000 on they don't count.
        if (std::abs(AngleDiff(reference, pair.angle)) <= 256)
            a += 3000 - d;
        else
            b += 3000 - d;
    }
    // A tie is false, and so is having no team-mate in range.
    return b > a;
}
