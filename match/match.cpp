#include "match/match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/fixed_math.h"
#include "match/actor.h"
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match_profile.h"
#include "match/motion_tables.h"
#include "match/play_script.h"
#include "match/puck.h"
#include "match/referee.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/sound_events.h"
#include "match/team.h"
#include "shim/crt.h"

Match* g_Match = nullptr;
uint16_t MatchEndRequested = 0;
uint16_t PeriodEndStage = 0;
int32_t g_NearPuckDistance = 0;
int32_t ChangeThreshold = 4095;
ClockTimer* RealClock = nullptr;
std::atomic<uint16_t> g_MatchTimerCount{0};

void MatchTimerTick() {
    g_MatchTimerCount.fetch_add(1, std::memory_order_relaxed);
}

int64_t SteadyClockSource::Counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {
constexpr int32_t kRealClockStart = 30000;
} // namespace

Match::Match(int32_t length, MatchEnvironment environment)
    : periodLength(length), env(std::move(environment)) {
    g_Match = this;
    AnimTables::Init();
    if (!env.clock) {
        ownClock = std::make_unique<SteadyClockSource>();
        env.clock = ownClock.get();
    }
    // The game's generator is filled from the C run time's, which the front end seeded from the time of day.
    g_GameRandom.Seed(env.rand15 ? env.rand15 : Rand15Source(crt_rand));
    shootout = false;
    MatchEndRequested = 0;
    PeriodEndStage = 0;
    actorList = nullptr;
    g_OnIceSlots = new OnIceSlots;
    g_RinkZones = new RinkZones(kRinkHalfWidth, kRinkHalfLength, kRinkGoalLine, kRinkDotLine, kRinkBlueLine,
                                kRinkCreaseHalfWidth);
    g_HomeTeam = new Team(this, 0);
    g_AwayTeam = new Team(this, 1);
    g_HomeTeam->opponent = g_AwayTeam;
    g_AwayTeam->opponent = g_HomeTeam;
    g_AwayTeam->attackDirection = 1;
    // The field values of a new match.
    phase = kPhaseStartPending;
    period = 1;
    playState = kPlayInPlay;
    penaltyShotSide = penaltyShotShooter = 255;
    g_GoalNets = new GoalNetPair(this);
    g_Puck = new Puck(this);
    gameClock = ClockTimer(periodLength, 0, kGameClockStep);
    RealClock = new ClockTimer(kRealClockStart * kClockSecond, 0, kGameClockStep);
    RealClock->Start();
    tickCounter = 0;
    referee = nullptr;
    focusKind = 0;
    stoppageTimer.reset();
    if (env.installMatchTimer)
        env.installMatchTimer(MatchTimerTick);
    playScripts = new PlayScript();
    g_Scoreclock = new Scoreclock(this, &gameClock);
    ChangeThreshold = periodLength <= 5 * 60 * kClockSecond ? 2730 : 4095;
    g_NearPuckDistance = 0;
    if (env.makeCamera)
        camera = env.makeCamera();
    lastCounter = env.clock->Counter();
    clockNow = clockBefore = gameClock.Value();
    SoundEvent(kSoundMatchEvent, 0, 0, 0);
}

Match::~Match() {
    delete g_Scoreclock;
    g_Scoreclock = nullptr;
    DeleteReferee();
    if (Profile().ticksFromMatchTimer) {
        // game2d keeps its 7 ms timer running with nothing to call.
        if (env.enableMatchTick)
            env.enableMatchTick(false);
        if (env.installMatchTimer)
            env.installMatchTimer(nullptr);
    }
    delete g_GoalNets;
    g_GoalNets = nullptr;
    delete g_AwayTeam;
    g_AwayTeam = nullptr;
    delete g_HomeTeam;
    g_HomeTeam = nullptr;
    delete g_Puck;
    g_Puck = nullptr;
    delete g_RinkZones;
    g_RinkZones = nullptr;
    delete g_OnIceSlots;
    g_OnIceSlots = nullptr;
    while (actorList) {
        ActorNode* next = actorList->next;
        actorList->actor->match = nullptr;
        delete actorList;
        actorList = next;
    }
    delete RealClock;
    RealClock = nullptr;
    if (playScripts)
        playScripts->Free();
    delete playScripts;
    playScripts = nullptr;
    stoppageTimer.reset();
    camera.reset();
    if (g_Match == this)
        g_Match = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The tick

int Match::CountTicksFromTimer() const {
    float seconds = static_cast<float>(g_MatchTimerCount.load()) * 0.0068587102f;
    int ticks = static_cast<int>((seconds + 0.0083) * 60.24096479634275);
    float remainder = seconds - static_cast<float>(ticks) * 0.0166f;
    if (std::fabs(remainder) > 0.006308f && (tickCounter & 1)) {
        if (remainder > 0)
            ++ticks;
        else if (remainder < 0)
            --ticks;
    }
    return ticks;
}

int Match::CountTicks() {
    int64_t now = env.clock->Counter();
    int64_t frequency = std::max<int64_t>(env.clock->Frequency(), 1);
    double elapsed = static_cast<double>(now - lastCounter) / static_cast<double>(frequency);
    lastCounter = env.clock->Counter();
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed > 1.0 / 6.0)
        elapsed = 1.0 / 6.0;
    int ticks = static_cast<int>((elapsed + 0.0083) * 60.2409647963);
    double remainder = elapsed - ticks * 0.0166;
    if (std::fabs(remainder) > 0.006308 && (tickCounter & 1))
        ticks += remainder >= 0 ? 1 : -1;
    return ticks;
}

void Match::ResumeFromStop(const GameSetup* setup) {
    g_HomeTeam->PruneControllers();
    g_AwayTeam->PruneControllers();
    if (setup) {
        for (int e = 0; e < 8; ++e) {
            uint8_t teamByte = setup->ControllerTeam(e);
            if (teamByte == 255)
                continue;
            Team* team = teamByte == 0 ? g_HomeTeam : g_AwayTeam;
            team->AddController(setup->ControllerDevice(e), e + 1, 0x80);
        }
    }
    if (phase == kPhasePaused) {
        phase = kPhasePlaying;
        UpdateGoaliePull();
    } else if (phase == kPhaseStartPending) {
        StartGame();
    } else {
        StartNextPeriod();
    }
    if (Profile().ticksFromMatchTimer && env.enableMatchTick)
        env.enableMatchTick(true);
}

void Match::CountFrameTicks() {
    int ticks;
    if (Profile().ticksFromMatchTimer) {
        // A frame stands for at least two calls of the 7 ms timer (one tick or more); a timer that has
        // stopped counting must not hang the game in this loop.
        if (env.waitForMatchTimer)
            while (g_MatchTimerCount.load() < 2 && env.waitForMatchTimer()) {
            }
        ticks = CountTicksFromTimer();
    } else {
        ticks = CountTicks();
    }
    FrameTicks = static_cast<uint16_t>(ticks & 15);
    if (FrameTicks == 0)
        FrameTicks = 1;
    g_MatchTimerCount = 0;
    FrameDecay = static_cast<int16_t>(-34 * FrameTicks);
    ++tickCounter;
}

void Match::MovePlayersTickByTick() {
    uint16_t frameTicks = FrameTicks;
    FrameTicks = 1;
    for (int i = 0; i < frameTicks; ++i) {
        g_HomeTeam->MovePlayers();
        g_AwayTeam->MovePlayers();
        if (camera)
            camera->CountTick();
    }
    FrameTicks = frameTicks;
}

void Match::EndPeriodIfOver(const GameSetup* setup) {
    if (CheckPeriodOver() != 0)
        return;
    bool level = g_HomeTeam->score == g_AwayTeam->score;
    if (period <= 2)
        phase = kPhasePeriodOver;
    else if (!level)
        phase = kPhaseGameOver;
    else if (period == 3)
        phase = kPhasePeriodOver;
    else
        phase = setup && setup->SuddenDeath() ? kPhaseGameOver : kPhasePeriodOver;
}

void Match::MovePuck() {
    if (!g_Puck)
        return;
    g_Puck->SavePosition();
    uint16_t frameTicks = FrameTicks;
    if (Profile().puckCallbackPerTick) {
        FrameTicks = 1;
        for (int i = 0; i < frameTicks; ++i)
            if (g_Puck->movement)
                g_Puck->movement(g_Puck);
        FrameTicks = frameTicks;
    } else if (g_Puck->movement) {
        g_Puck->movement(g_Puck);
    }
    g_Puck->CollideBoards(80);
    if (g_Puck)
        g_Puck->Physics();
    if (g_Puck)
        g_Puck->UpdateScene();
}

MatchPhase Match::Tick() {
    if (phase == kPhaseGameOver || phase == kPhaseAbandoned)
        return static_cast<MatchPhase>(phase);
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    if (phase == kPhasePaused || phase == kPhaseStartPending || phase == kPhasePeriodOver)
        ResumeFromStop(setup);
    if (phase >= kPhasePaused && phase <= kPhasePeriodOver && env.pauseRequested && env.pauseRequested()) {
        g_HomeTeam->BookIceTime();
        g_AwayTeam->BookIceTime();
        phase = kPhasePaused;
        if (Profile().ticksFromMatchTimer && env.enableMatchTick)
            env.enableMatchTick(false);
    }
    if (phase != kPhasePlaying)
        return static_cast<MatchPhase>(phase);

    CountFrameTicks();

    // A shot that ends in the net runs on until the rules have booked its goal as a penalty-shot goal.
    if (penaltyShotRunning && UpdatePenaltyShot() != 0 && !goalPending)
        penaltyShotRunning = 0;
    UpdateRules();
    if (g_Puck && g_Puck->anim.stepCallback)
        g_Puck->anim.stepCallback(g_Puck);
    g_HomeTeam->AnimatePlayers();
    g_AwayTeam->AnimatePlayers();
    StepActors();

    RealClock->Step();
    gameClock.Step();
    if (stoppageTimer)
        stoppageTimer->Step();
    g_AwayTeam->UpdateBoxAndZoneTime();
    g_HomeTeam->UpdateBoxAndZoneTime();

    MovePlayersTickByTick();

    if (Scene())
        Scene()->BeginFrame();
    for (ActorNode* node = actorList; node; node = node->next)
        node->actor->RunUpdate();

    EndPeriodIfOver(setup);
    MovePuck();
    if (camera) {
        camera->Update();
        camera->Apply();
    }
    if (Scene())
        Scene()->RenderFrame();
    return static_cast<MatchPhase>(phase);
}

void Match::StepActors() {
    if (g_OnIceSlots)
        g_OnIceSlots->Update((playState & kPlayFaceoff) != 0);
    g_HomeTeam->ResolveCollisions();
    g_AwayTeam->ResolveCollisions();
    if (g_GoalNets) {
        g_GoalNets->nets[0]->CollideBoards(400);
        g_GoalNets->nets[1]->CollideBoards(400);
    }
    g_HomeTeam->PrepareHandlers();
    g_AwayTeam->PrepareHandlers();
    if (g_Puck)
        g_Puck->SelectCallback();
    g_HomeTeam->Think();
    g_AwayTeam->Think();
    g_HomeTeam->RunHandlers();
    g_AwayTeam->RunHandlers();
    if (g_GoalNets) {
        g_GoalNets->ClearContacts();
        g_GoalNets->Update();
    }
    if (referee) {
        if (referee->moveCallback)
            referee->moveCallback(referee);
        if (referee->anim.stepCallback)
            referee->anim.stepCallback(referee);
        bool stays = referee->hasThink && referee->Think();
        if (!stays || referee->Done())
            DeleteReferee();
    }
}

void Match::StartGame() {
    faceoffSpot = 0;
    faceoffX = faceoffY = 0;
    phase = kPhasePlaying;
    playState = kPlayPeriodStart;
    g_HomeTeam->attackDirection = 0;
    g_AwayTeam->attackDirection = 1;
    g_HomeTeam->DressLineup();
    g_AwayTeam->DressLineup();
    g_HomeTeam->PlaceAtStart();
    g_AwayTeam->PlaceAtStart();
    if (Scene()) {
        Scene()->SetPenaltyCount(0, 0);
        Scene()->SetPenaltyCount(1, 0);
    }
    ResetFocus();
    if (camera)
        camera->SetSituation(kCameraPeriodStart);
    RecordPeriodStart();
    ChooseFocusActor();
    g_MatchTimerCount = 0;
    fightsAllowed = g_GameData && g_GameData->setup.FightsRule() != 0;
    for (FightRecord& f : fights)
        f.meetX = f.meetY = 0;
}

void Match::StartNextPeriod() {
    ++period;
    zoneFlags = 0;
    faceoffSpot = 0;
    faceoffX = faceoffY = 0;
    phase = kPhasePlaying;
    playState = kPlayFaceoff;
    bool shortened = false;
    if (period >= 4 && g_GameData) {
        uint16_t mode = g_GameData->setup.ModeWord();
        bool keepLength = (mode & (kModeNormalMatch | kModeLongCelebration)) != 0 || ModeFullLength(mode);
        if (!keepLength) {
            periodLength = 5 * 60 * kClockSecond;
            g_GameData->setup.SetEventTime(5, g_GameData->setup.EventSeconds());
            shortened = true;
        }
    }
    gameClock = ClockTimer(periodLength, 0, kGameClockStep);
    g_HomeTeam->BeginPeriod();
    g_AwayTeam->BeginPeriod();
    if (!shortened) {
        g_HomeTeam->attackDirection ^= 1;
        g_AwayTeam->attackDirection ^= 1;
    }
    if (Scene()) {
        Scene()->SetPenaltyCount(0, g_HomeTeam->box.shortServing + g_HomeTeam->box.longServing);
        Scene()->SetPenaltyCount(1, g_AwayTeam->box.shortServing + g_AwayTeam->box.longServing);
    }
    if (camera)
        camera->SetSituation(kCameraPeriodStart);
    RecordPeriodStart();
    ResetFocus();
    g_MatchTimerCount = 0;
    MatchEndRequested = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The focus of the cameras

void Match::SetFocusActor(Actor* actor, int kind, int slot) {
    if (actor) {
        if (focusKind != 0)
            return;
        actor->FocusCamera();
        focusActor = actor;
        focusKind = static_cast<uint16_t>(kind);
        focusSlot = static_cast<uint16_t>(slot);
        if (actor->type == kActorSkater && playState != kPlayPeriodEnd && gameClock.Value() != periodLength &&
            camera) {
            auto* player = static_cast<Skater*>(actor);
            if (player->entry && (player->entry->flags & kRosterShortPenalty))
                camera->SetSituation(kCameraPenalised);
            else if (player->flags & (kSkaterToBench | kSkaterOverBoards | kSkaterAtBench))
                camera->SetSituation(kCameraToBench);
        }
        return;
    }
    if (kind == focusKind && slot == focusSlot) {
        FocusView(nullptr);
        focusKind = 0;
        focusActor = nullptr;
        if (playState == kPlayInPlay && camera)
            camera->SetSituation(kCameraNormalPlay);
    }
}

void Match::FocusView(SceneObject* object) {
    if (camera)
        camera->SetFocus(object);
    else if (Scene())
        Scene()->SetFocus(object);
}

void Match::ResetFocus() {
    FocusView(nullptr);
    focusKind = 0;
    focusActor = nullptr;
}

int32_t Match::FocusScore(Skater* player) {
    int32_t px = WholeUnits(player->x), py = WholeUnits(player->y);
    if (player->entry && (player->entry->flags & kRosterShortPenalty)) {
        int32_t d = ApproxDistance(px - 8904, py);
        if (d > 4400)
            return 2 * d;
    }
    if (player->flags & kSkaterToBench)
        return 100 * static_cast<int32_t>(g_GameRandom.Next() & 63) + px + 4904;
    if (!(player->flags & (kSkaterToFaceoff | kSkaterOverBoards)))
        return 0;
    if (player->IsGoalie() && std::abs(py) >= 3300)
        return 0;
    int32_t d = ApproxDistance(px - WholeUnits(faceoffX), py - WholeUnits(faceoffY));
    return d > 6000 ? d : 0;
}

void Match::ChooseFocusActor() {
    if (focusKind != 0)
        return;
    Skater* best = nullptr;
    int32_t bestScore = 0;
    int bestKind = 0, bestSlot = 0;
    for (int s = 0; s < 6; ++s) {
        for (int t = 0; t < 2; ++t) {
            Team* team = t == 0 ? g_HomeTeam : g_AwayTeam;
            Skater* p = team ? team->slots[s] : nullptr;
            if (!p)
                continue;
            int32_t score = FocusScore(p);
            if (score > bestScore) {
                bestScore = score;
                best = p;
                bestKind = t + 1;
                bestSlot = s;
            }
        }
    }
    if (best)
        SetFocusActor(best, bestKind, bestSlot);
}

void Match::RemapFocusSlot(int kind, int slotA, int slotB) {
    if (focusKind != kind)
        return;
    if (focusSlot == slotA)
        focusSlot = static_cast<uint16_t>(slotB);
    else if (focusSlot == slotB)
        focusSlot = static_cast<uint16_t>(slotA);
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

void Match::StartStoppageTimer(int32_t delay) {
    // Stoppage delays run to 0 exactly (no 0.1 s stop as on the game clock): 10 s of goal are 600 ticks.
    stoppageTimer = std::make_unique<ClockTimer>();
    stoppageTimer->Set(delay, 0, kRealTimeStep);
    stoppageTimer->Start();
}

void Match::DeleteStoppageTimer() {
    stoppageTimer.reset();
}

bool Match::StoppageExpired() const {
    return stoppageTimer && stoppageTimer->GetState() == ClockTimer::kReached;
}

void Match::UpdateGoaliePull() {
    if (!g_GameData || playState == kPlayPeriodEnd)
        return;
    for (int side = 0; side < 2; ++side) {
        Team* team = TeamOfSide(side);
        // On a penalty shot's spot a side that chose the pull neither pulls its goalie nor calls back one
        // pulled before.
        if (g_GameData->setup.GoaliePulled(side) != kGoaliePulled)
            team->ReturnGoalie();
        else if (faceoffSpot != 5 && faceoffSpot != 6)
            team->PullGoalie();
    }
}

void Match::DeleteReferee() {
    delete referee;
    referee = nullptr;
}

Team* Match::TeamAttacking(int direction) const {
    return g_HomeTeam && g_HomeTeam->attackDirection == direction ? g_HomeTeam : g_AwayTeam;
}
