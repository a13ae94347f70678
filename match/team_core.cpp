// The least of teams, skaters and the on-ice table that the match core runs on: line-ups from the unit
// table, players placed for faceoffs, moved by their speed and kept inside the boards, and the answers the
// rules ask of a team. The AI, line changes, formations and celebrations are built on top of these.
#include "match/team.h"

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/puck.h"
#include "match/rink.h"
#include "present/scene_interface.h"

#include <algorithm>
#include <cstdlib>

Team* g_HomeTeam = nullptr;
Team* g_AwayTeam = nullptr;
// Skaters add themselves here in their constructor and take themselves out in their destructor.
// Both test for null, so skaters can exist without the table.
OnIceSlots* g_OnIceSlots = nullptr;

namespace {

// Scene-object position codes of the six on-ice slots.
constexpr uint32_t kSlotCode[6] = {0x500, 0x300, 0x400, 0x100, 0x200, 0x600};

// Unit-table bytes of the opening line-up: forward line 0, defence pair 0, the starting goalie.
constexpr int kOpeningUnitByte[6] = {24, 25, 26, 36, 37, 42};

// Faceoff places by slot, relative to the spot, for a team attacking +y (mirrored in y otherwise).
constexpr int32_t kFaceoffOffset[5][2] = {
    {0, -150}, {-1200, -400}, {1200, -400}, {-900, -1800}, {900, -1800}};

// Turns the attack direction into a sign for y offsets: 1 for a team attacking +y, -1 for the
// other way.
int32_t Dir(const Team* team) {
    return team->attackDirection == 0 ? 1 : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Skater

Skater::Skater(RosterEntry* e, Team* t, int s, int r)
    : Actor(kActorSkater), entry(e), team(t), role(static_cast<uint8_t>(r)) {
    slot = static_cast<uint8_t>(s);
    if (entry)
        entry->slot = slot;
    radius = 400;
    Match* m = t ? t->match : nullptr;
    if (m && m->Scene()) {
        // The slot code fills bits 8-10 and the roster index starts at bit 11, so the two don't
        // overlap. Slot 0 with roster index 3 gives 0x500 | 0x1800 = 0x1D00, besides the player
        // and side flags.
        uint32_t kind = kScenePlayer | kSlotCode[s % 6] | (t->side ? kSceneFlagAway : 0u) |
                        (static_cast<uint32_t>(entry ? entry->rosterIndex : 0) << 11);
        scene = m->Scene()->AddSceneObject(kind);
    }
    anim.Bind(&Sequences::SkaterStand);
    SetUpdate(CallUpdate);
    Register(m);
    if (g_OnIceSlots)
        g_OnIceSlots->Add(this);
}

// The puck keeps plain pointers to skaters, so each one that names this skater must be cleared
// before the memory goes. lastCarrier is tested after the SetCarrier call, so it is cleared even
// if that call has just set it.
Skater::~Skater() {
    if (g_Puck && g_Puck->carrier == this)
        g_Puck->SetCarrier(nullptr, nullptr);
    if (g_Puck && g_Puck->passTarget == this)
        g_Puck->SetPassTarget(nullptr);
    if (g_Puck && g_Puck->lastCarrier == this)
        g_Puck->lastCarrier = nullptr;
    if (scene && match && match->Scene())
        match->Scene()->RemoveSceneObject(scene);
    scene = nullptr;
    if (g_OnIceSlots)
        g_OnIceSlots->Remove(this);
}

int Skater::Side() const {
    return team ? team->side : 0;
}

void Skater::UpdateScene() {
    if (!scene)
        return;
    // Only the carrier flag and the four bits from 18 up are rebuilt; the other flags stay as they
    // are. Those bits hold the controller number, or 9 for a carrier without a controller:
    // controller 3 gives 3 << 18, whether or not he has the puck.
    uint32_t flags = scene->flags & ~(kSceneFlagCarrier | (0xFu << 18));
    if (g_Puck && g_Puck->carrier == this)
        flags |= kSceneFlagCarrier | (static_cast<uint32_t>(controller ? controller : 9) << 18);
    else if (controller)
        flags |= static_cast<uint32_t>(controller) << 18;
    scene->flags = flags;
    scene->x = static_cast<int16_t>(WholeUnits(x));
    scene->y = static_cast<int16_t>(WholeUnits(y));
    scene->z = static_cast<int16_t>(WholeUnits(z));
    scene->heading = static_cast<int16_t>(facing & 1023);
    scene->anim = anim.Frame();
    if (match && match->Scene())
        match->Scene()->DrawSceneObject(scene, 0);
}

// Puts the skater back at the contact point, mirrors the heading about the boards' angle and
// halves the speed. With boards at 256 and a heading of 200, the new heading is 512 - 200 = 312.
// The mask brings a negative result back into 0-1023.
void Skater::BounceOffBoards() {
    x = ToFixed(board.contactX);
    y = ToFixed(board.contactY);
    heading = (2 * board.boardsAngle - heading) & 1023;
    speed /= 2;
}

void Skater::StickPoint(int32_t* outX, int32_t* outY) const {
    int32_t dx, dy;
    // The stick follows where the player faces, which can differ from the heading he moves along.
    AngleToVector(&dx, &dy, facing, ToFixed(IsGoalie() ? 300 : 550));
    *outX = x + dx;
    *outY = y + dy;
}

// Adds the distance of the animation frame from frame 5 to a handicap for a low rating. Frame 7
// with rating 84 gives 2 + (16 >> 4) = 3; frame 5 with a rating of 85 to 100 gives 0. A player
// without a record counts as rating 0, which adds 6.
int Skater::FaceoffScore() const {
    int frame = anim.Frame() & 0xFF;
    int rating = entry && entry->record ? entry->record->Rating(74) : 0;
    return std::abs(frame - 5) + ((100 - rating) >> 4);
}

int Skater::DetectRush() {
    return 0;
}

void Skater::AwaitPass() {}

void Skater::GoalieReadDumpIn() {}

// ---------------------------------------------------------------------------------------------------------
// Team

Team::Team(Match* m, int s) : side(static_cast<uint8_t>(s)), match(m) {
    zoneClock = ClockTimer(0, 32400 * kClockSecond, kZoneTimeStep);
    if (!g_GameData)
        return;
    teamNumber = g_GameData->setup.TeamNumber(s);
    const TeamRecord& record = g_GameData->Record(s);
    PlayerRecord* players = g_GameData->Players(s);
    int skaters = std::min<int>(record.SkaterCount(), 29);
    int goalies = std::min<int>(record.GoalieCount(), 3);
    // Roster indices 0-28 are for skaters and 29-31 for goalies, whatever the counts. With 20
    // skaters and 2 goalies, entries 0-19 and 29-30 are made, so code that walks the roster has to
    // test for null.
    for (int i = 0; i < 32; ++i) {
        bool exists = i < skaters || (i >= 29 && i < 29 + goalies);
        if (!exists)
            continue;
        auto* e = new RosterEntry;
        // The entry points into the game data's player array and holds no copy, so that array must
        // outlive the team.
        e->record = &players[i];
        e->team = this;
        e->rosterIndex = static_cast<uint8_t>(i);
        e->handedness = players[i].LeftHanded() ? 1 : 0;
        e->hitter = players[i].Hitter() ? 1 : 0;
        e->flags = players[i].Injured() ? static_cast<uint8_t>(kRosterBench | kRosterInjured) : kRosterBench;
        roster[i] = e;
    }
}

Team::~Team() {
    // Skaters point to their roster entries, so they are deleted before the entries are.
    for (int s = 0; s < 6; ++s) {
        delete slots[s];
        slots[s] = nullptr;
    }
    for (RosterEntry*& e : roster) {
        delete e;
        e = nullptr;
    }
}

// Puts a roster player on the ice in slot s. His flags must equal kRosterBench exactly, so an
// injured, penalised or already skating player is refused. All the checks come before the slot is
// vacated: a refused call returns null and leaves the slot's present player where he is.
Skater* Team::SpawnPlayer(int s, int rosterIndex, int r) {
    if (s < 0 || s > 5 || rosterIndex < 0 || rosterIndex >= 32)
        return nullptr;
    RosterEntry* e = roster[rosterIndex];
    if (!e || e->flags != kRosterBench)
        return nullptr;
    if (slots[s])
        RemovePlayer(s);
    e->flags = kRosterOnIce;
    slots[s] = new Skater(e, this, s, r);
    return slots[s];
}

void Team::RemovePlayer(int s) {
    Skater* p = slots[s];
    if (!p)
        return;
    // A player with a long penalty loses the on-ice flag without getting the bench flag back, so
    // SpawnPlayer refuses him from then on.
    if (p->entry)
        p->entry->flags = static_cast<uint8_t>((p->entry->flags & ~kRosterOnIce) |
                                               ((p->entry->flags & kRosterLongPenalty) ? 0 : kRosterBench));
    // The match must let go of the actor before it is deleted; the focus kind and slot are kept.
    if (match && match->focusActor == p)
        match->SetFocusActor(nullptr, match->focusKind, match->focusSlot);
    slots[s] = nullptr;
    delete p;
}

int Team::OnIceCount() const {
    int n = 0;
    for (Skater* p : slots)
        n += p != nullptr;
    return n;
}

void Team::DressLineup() {
    if (!g_GameData)
        return;
    const TeamRecord& record = g_GameData->Record(side);
    // The order matters because a fallback takes the first available player, who may be the one
    // that a later slot's unit byte names. That later slot then has to fall back too.
    static const int kOrder[6] = {1, 2, 0, 3, 4, 5};
    for (int s : kOrder) {
        if (slots[s])
            continue;
        int idx = record.UnitByte(kOpeningUnitByte[s]);
        if (!SpawnPlayer(s, idx, s)) {
            // An empty or unusable unit slot: the first available player of the right kind.
            int first = s == 5 ? 29 : 0, last = s == 5 ? 31 : 28;
            // SpawnPlayer does the choosing: it turns down whoever is missing or not on the bench,
            // and the loop stops once the slot is filled. If nobody qualifies, the slot stays
            // empty.
            for (int i = first; i <= last && !slots[s]; ++i)
                SpawnPlayer(s, i, s);
        }
    }
}

void Team::PlaceAtStart() {
    PlaceForFaceoff(0, 0, 0);
}

void Team::BeginPeriod() {
    for (RosterEntry* e : roster)
        if (e)
            e->fatigue = 0;
}

void Team::ClearIce() {
    for (int s = 0; s < 6; ++s)
        RemovePlayer(s);
}

// Only marks the players; they keep their slots until RemovePlayer is called. ClearIce is the one
// that empties the slots at once.
void Team::CallOffIce() {
    for (Skater* p : slots)
        if (p)
            p->flags |= kSkaterToBench;
}

void Team::Celebrate(bool) {}

void Team::PruneControllers() {
    if (!g_GameData)
        return;
    int kept = 0;
    for (int i = 0; i < controllerCount; ++i) {
        const TeamController& c = controllers[i];
        // 255 stands for no team, and so does a number outside 1-8. Of the other values, 0 is side
        // 0 and anything else is side 1.
        uint8_t teamByte =
            c.number >= 1 && c.number <= 8 ? g_GameData->setup.ControllerTeam(c.number - 1) : 255;
        bool mine = teamByte != 255 && (teamByte == 0 ? 0 : 1) == side;
        // Compacts the list in place and keeps its order; kept is at most i, so no entry is
        // overwritten before it has been read.
        if (mine)
            controllers[kept++] = c;
    }
    controllerCount = kept;
}

// Each controller number has one entry. Adding a number again changes its device but keeps its old
// flags, and a ninth controller is ignored.
void Team::AddController(uint32_t device, int number, int flags) {
    for (int i = 0; i < controllerCount; ++i) {
        if (controllers[i].number == number) {
            controllers[i].device = device;
            return;
        }
    }
    if (controllerCount >= 8)
        return;
    controllers[controllerCount++] =
        TeamController{device, static_cast<uint8_t>(number), static_cast<uint8_t>(flags)};
}

void Team::ResolveCollisions() {}
void Team::PrepareHandlers() {}
void Team::Think() {}
void Team::RunHandlers() {}

void Team::AnimatePlayers() {
    for (Skater* p : slots)
        if (p && p->anim.stepCallback)
            p->anim.stepCallback(p);
}

void Team::MovePlayers() {
    for (Skater* p : slots) {
        if (!p)
            continue;
        // The position must be saved before the move, or the place the player came from is lost;
        // the boards are tested against the new position.
        p->SavePosition();
        p->MoveTicks(FrameTicks);
        p->CollideBoards(p->radius);
    }
}

void Team::UpdateBoxAndZoneTime() {
    zoneClock.Step();
}

void Team::PauseClocks() {
    zoneClock.Stop();
}
void Team::ResumeClocks() {
    zoneClock.Start();
}

// Works in two passes because one player past the line is enough to flag the whole team, wherever
// the others stand. The goalie counts for the test but doesn't get the flag.
bool Team::FlagPlayersInZone(uint32_t flag) {
    bool any = false;
    for (Skater* p : slots)
        if (p && IsPastLine(WholeUnits(p->y), 2944, attackDirection != 0))
            any = true;
    if (!any)
        return false;
    for (Skater* p : slots)
        if (p && !p->IsGoalie())
            p->flags |= flag;
    return true;
}

// Gives the lowest slot found past the line, or 7 for none. Slot 0 is a valid answer, so compare
// with 7 instead of testing for zero.
int Team::PlayerBeyondLine(int excludedSlot) const {
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (p && s != excludedSlot && IsPastLine(WholeUnits(p->y), 3088, attackDirection != 0))
            return s;
    }
    return 7;
}

void Team::SendGoalieToPuck() {
    Skater* g = slots[5];
    if (g && g->role == kRoleGoalie && !g->controller) {
        g->flags |= kSkaterPlayIcedPuck;
        g->substate = 27;
    }
}

void Team::ResetPlayerFlags() {
    for (Skater* p : slots)
        if (p)
            p->flags &= ~kSkaterOffsideMark;
}

void Team::PlaceForFaceoff(int spot, int32_t spotX, int32_t spotY) {
    int32_t d = Dir(this);
    for (int s = 0; s < 6; ++s) {
        Skater* p = slots[s];
        if (!p)
            continue;
        int32_t fx, fy;
        if (s == 5) {
            // The goalie shifts sideways by a sixteenth of the spot's x: a spot at x 4800 puts him
            // at 300. His y is at his own end whatever the spot.
            fx = spotX / 16;
            fy = ToFixed(-8200 * d);
        } else if (spot == 5 || spot == 6) {
            // Spots 5 and 6 ignore the spot's coordinates and line the players up 400 apart at one
            // x. Slots 0-4 stand at y -1600 to 0 for a team attacking +y, and at 1200 to 2800 for
            // the other.
            fx = ToFixed(-4504);
            fy = ToFixed(d > 0 ? -1600 + 400 * s : 1200 + 400 * s);
        } else {
            // Only y is mirrored. Slot 3 stands at x -900 for either team, but at y -1800 from the
            // spot when attacking +y and +1800 otherwise.
            fx = spotX + ToFixed(kFaceoffOffset[s][0]);
            fy = spotY + ToFixed(kFaceoffOffset[s][1] * d);
        }
        p->faceoffX = fx;
        p->faceoffY = fy;
        // Until the skating to places is built, players take their places at once.
        p->SetPosition(fx, fy, 0);
        p->speed = p->targetSpeed = 0;
        p->SetHeading(d > 0 ? 256 : 768);
        p->flags &= ~kSkaterToFaceoff;
    }
}

// Checks each axis on its own, within 300 units. Empty slots are passed over, so a team with
// nobody on the ice counts as ready.
bool Team::AllAtFaceoff() const {
    for (Skater* p : slots) {
        if (!p)
            continue;
        if (std::abs(p->x - p->faceoffX) > ToFixed(300) || std::abs(p->y - p->faceoffY) > ToFixed(300))
            return false;
    }
    return true;
}

// Falls back to the lowest filled slot, so a goalie who is alone on the ice is the taker.
Skater* Team::FaceoffTaker() const {
    if (slots[0])
        return slots[0];
    for (Skater* p : slots)
        if (p)
            return p;
    return nullptr;
}

void Team::WinFaceoff(Skater* taker) {
    ReportFaceoffWon(side);
    if (g_Puck && taker)
        g_Puck->SetCarrier(taker, this);
}

void Team::ReleaseFaceoffFlags() {
    for (Skater* p : slots)
        if (p)
            p->flags &= ~kSkaterToFaceoff;
}

void Team::ScoreGoal(int) {
    if (score < 127)
        ++score;
    int flags;
    // A penalty shot outranks the comparison of players serving penalties. Otherwise the flag is 1
    // when the scoring side has more of them, 2 when it has fewer and 0 when they are level.
    if (match && match->penaltyShotRunning)
        flags = 32;
    else if (box.shortServing > opponent->box.shortServing)
        flags = 1;
    else if (box.shortServing < opponent->box.shortServing)
        flags = 2;
    else
        flags = 0;
    if (g_Puck)
        flags |= g_Puck->touchFlags & (8 | 16);
    Skater* empty[6] = {};
    RecordGoal(assist, flags, slots, opponent ? opponent->slots : empty);
    if (opponent)
        opponent->OnGoalAgainst();
}

// Keeps the latest touches by different players, newest first, and wipes the opponent's list on
// every touch, even a repeated one. From 4, 7, 9 a touch by 9 gives 9, 4, 7, while a touch by 7
// gives 7, 4, 255, where 255 means nobody.
void Team::NoteTouch(Skater* player) {
    if (!player || !player->entry)
        return;
    uint8_t idx = player->entry->rosterIndex;
    if (opponent)
        opponent->ClearTouches();
    if (assist[0] == idx)
        return;
    assist[2] = assist[1] == idx ? 255 : assist[1];
    assist[1] = assist[0];
    assist[0] = idx;
}

void Team::ClearTouches() {
    assist[0] = assist[1] = assist[2] = 255;
}

void Team::PullGoalie() {
    goaliePulledMark = 1;
}
void Team::ReturnGoalie() {
    goaliePulledMark = 0;
}

// Slot 5 can hold a skater in another role, so the role is tested as well as the slot.
Skater* Team::Goalie() const {
    return slots[5] && slots[5]->role == kRoleGoalie ? slots[5] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// On-ice slots

uint8_t OnIceSlots::Add(Actor* actor) {
    for (int i = 0; i < kSlots; ++i) {
        if (!actors_[i]) {
            actors_[i] = actor;
            return static_cast<uint8_t>(i);
        }
    }
    // 255 says that the table was full and the actor isn't in it.
    return 255;
}

void OnIceSlots::Remove(Actor* actor) {
    for (Actor*& a : actors_)
        if (a == actor)
            a = nullptr;
}

void OnIceSlots::Update(bool) {
    if (g_Puck && g_RinkZones) {
        // The table and the puck both get the zone, so they agree. Without a puck or rink zones,
        // the last values stay.
        puckZone = g_RinkZones->ZoneAt(WholeUnits(g_Puck->x), WholeUnits(g_Puck->y), 2);
        g_Puck->gridZone = puckZone;
    }
}
