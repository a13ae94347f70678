// World::BeginFrame and World::RenderFrame with its steps: the arena, the players' shadows, the scene objects
// with their jerseys, control rings and off-screen arrows, the glass, the overlays and the head-up display;
// then the frame is presented and held to its minimum duration.
#include "present/frame_render.h"

#include <cmath>

#include "engine/display_devices.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/material.h"
#include "engine/matrix.h"
#include "engine/render_port.h"
#include "engine/texture.h"
#include "match/game_data.h"
#include "present/hud.h"
#include "present/instant_replay.h"
#include "present/shadow_sprites.h"
#include "present/world.h"
#include "shim/mmsystem.h"
#include "shim/winbase.h"
#include "shim/wintime.h"

// RenderFrame writes both durations at its end, so code that runs earlier in a frame reads those
// of the frame before.
float g_LastFrameSeconds = 0.0f;
float g_LastFrameElapsedSeconds = 0.0f;
FrameStatistics g_FrameStats;
ArenaLightShow g_ArenaLights;

// Indexed by ring number, which is marker minus one: marker 4 uses entry 3, height 15. The heights
// rise in steps of 5, so PlaceArrow puts each controller's arrow at a depth of its own.
const MarkerStyle kMarkerStyles[8] = {
    {0xFF0000FF, 0},  {0xFFFF0000, 5},  {0xFF00FF00, 10}, {0xFFA500B5, 15},
    {0xFFFF7308, 20}, {0xFFFFEF10, 25}, {0xFF21B5A5, 30}, {0xFFFF08FF, 35},
};

namespace {

// Statistics keep their extremes from this frame on.
constexpr uint32_t kSettledFrames = 100;

// The tag of a player is drawn beside him: this far across, in engine units.
constexpr float kTagOffset = 20.0f;
// Arrows: their depth in front of the camera, and how far they are pulled towards it.
constexpr float kArrowDepth = 600.0f;
constexpr float kArrowPull = 40.0f;
// The ring's texture moves to its second half for the puck carrier.
constexpr float kCarrierRingOffset = 0.5f;

FrameClock s_systemClock;
// Points to the clock in use and does not own it: a replacement has to outlive its use, until
// SetFrameClock puts another in its place.
FrameClock* s_frameClock = &s_systemClock;
// Taken in BeginFrame and read in RenderFrame, so the measured work includes whatever runs between
// the two calls.
int64_t s_frameStartCounter = 0;

// Without game data every option answers false, so the optional parts of the scene are left out
// rather than read through a null pointer.
bool Draws(DrawingOption option) {
    return g_GameData && g_GameData->setup.Draws(option);
}

void DrawGeometry(tGeometry* geometry) {
    if (geometry)
        tPort::DrawObject(geometry);
}

// Draws a model: its matrix on the stack around its geometry.
void DrawModel(const SceneModel* model) {
    if (!model || !model->Geometry())
        return;
    // The push and pop keep the model's matrix from leaking into whatever is drawn next.
    tPort::PushMatrix();
    tPort::MultMatrix(model->Matrix());
    DrawGeometry(model->Geometry());
    tPort::PopMatrix();
}

// Draws a model's geometry with the matrix the stack holds.
void DrawModelInPlace(const SceneModel* model) {
    if (model)
        DrawGeometry(model->Geometry());
}

// Changes the top of the matrix stack and leaves it changed; the caller brackets it with a push
// and a pop. A null model leaves the stack as it is.
void MultiplyBy(const SceneModel* model) {
    if (model)
        tPort::MultMatrix(model->Matrix());
}

// Places a model on the ice at a scene object's position.
void PlaceOnIce(SceneModel* model, const SceneObject& o) {
    // The reset drops the placement of the previous draw, since the same model may be placed for
    // several objects. The object's height is ignored: x and y are tenths of engine units, and y
    // becomes the engine's z.
    model->ResetTransform();
    model->Translate(o.x / 10.0f, 0.0f, o.y / 10.0f);
}

// True only while the match itself is shown. Besides the replay recording, it decides whether
// off-screen arrows are drawn and whether the arena lights step.
bool Recording(const World& world) {
    return !world.replayRing.replaying && !world.pauseMenu.active;
}

tTexture* TextureAt(uint16_t index) {
    return static_cast<tTexture*>(Inventory().Get(tInventory::INVTEX, index));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Clocks

int64_t FrameClock::Counter() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

int64_t FrameClock::Frequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    // A frequency of zero would end up as a divisor, so the least answer is 1.
    return f.QuadPart > 0 ? f.QuadPart : 1;
}

uint32_t FrameClock::Milliseconds() {
    // This count wraps to zero after about 49.7 days. The users here subtract unsigned values,
    // which still gives the right difference across the wrap.
    return timeGetTime();
}

// The shortest sleep the millisecond clock tells apart: a wait of a whole frame in yields would keep a
// processor busy for nothing, while the frame ends at most a millisecond later than the cap.
void FrameClock::Idle() {
    Sleep(1);
}

FrameClock* SetFrameClock(FrameClock* clock) {
    FrameClock* previous = s_frameClock;
    s_frameClock = clock ? clock : &s_systemClock;
    return previous;
}

FrameClock& CurrentFrameClock() {
    return *s_frameClock;
}

// ---------------------------------------------------------------------------------------------------------
// Statistics and lights

void FrameStatsTick() {
    // Measures over windows a little longer than a second and also drives the light show. It has
    // to run once per frame, because each call counts as a frame.
    FrameStatistics& s = g_FrameStats;
    const uint32_t now = s_frameClock->Milliseconds();
    ++s.frames;
    s.lastFrameMs = now - s.previousStart;
    // There is no earlier start to subtract on the first frame, so the difference would be the raw
    // clock value. Both assignments belong to the condition, joined by the comma.
    if (s.frames == 1)
        s.lastFrameMs = 0, s.measureStart = now;
    s.previousStart = now;
    if (now - s.measureStart > 1000) {
        const uint32_t elapsed = now - s.measureStart;
        // A whole-number division: 34 frames in 1020 ms give 34000 / 1020 = 33. The elapsed time
        // is over 1000 here, so it cannot be zero.
        s.framesPerSecond = (s.frames - s.framesAtMeasure) * 1000 / elapsed;
        if (s.frames >= kSettledFrames) {
            s.minimum = std::min(s.minimum, s.framesPerSecond);
            s.maximum = std::max(s.maximum, s.framesPerSecond);
        } else {
            // Before frame 100 both extremes simply follow the latest measurement, so slow
            // starting frames do not stay in the minimum.
            s.minimum = s.maximum = s.framesPerSecond;
        }
        s.measureStart = now;
        s.framesAtMeasure = s.frames;
    }
    s.elapsedMs += s.lastFrameMs;
    // The light step falls on the first frame past 128 ms, and the excess is dropped: with frames
    // of 30 ms that is the fifth, at 150 ms. The end of the show is tested only on such a step, so
    // it can come slightly after ten seconds.
    if (s.elapsedMs > kLightStepMs) {
        s.elapsedMs = 0;
        if (g_ArenaLights.running) {
            CycleArenaLights();
            if (now - g_ArenaLights.startMs > kArenaLightsMs)
                g_ArenaLights.running = 0;
        }
    }
}

void StartArenaLights() {
    // A second start during a running show is ignored; it neither extends the show nor sets the
    // cycle back.
    if (g_ArenaLights.running)
        return;
    g_ArenaLights.cycle = 0;
    g_ArenaLights.running = 1;
    g_ArenaLights.startMs = s_frameClock->Milliseconds();
}

void CycleArenaLights() {
    // Under the pause menu or in a replay the cycle stands still, though the ten seconds go on
    // counting by the clock. Without a world there is nothing to hold it and it steps.
    if (g_World && !Recording(*g_World))
        return;
    // Runs 0, 1, 2, 0; the value indexes materials.crowdLights in DrawArena and must stay in that
    // range.
    g_ArenaLights.cycle = g_ArenaLights.cycle >= 2 ? 0 : g_ArenaLights.cycle + 1;
}

// The leading :: is needed: the plain name would find this member function, which would then call
// itself without end.
void World::StartArenaLights() {
    ::StartArenaLights();
}

// ---------------------------------------------------------------------------------------------------------
// Detail

int ChooseDetail(float x, float y, float z, float* cameraPoint) {
    const float point[3] = {x, y, z};
    // Done before the detail mode is looked at, so the caller's cameraPoint is filled in every
    // mode.
    tPort::TransformPoint(point, cameraPoint);
    const float depth = cameraPoint[2];
    switch (g_WorldDetailLevel) {
    case 3:
        // The limits belong to the nearer level: 600 still gives 2 and 900 still gives 1, while
        // 900.1 and anything behind the eye give 0.
        if (depth < 0.0f || depth > 900.0f)
            return 0;
        if (depth > 600.0f)
            return 1;
        return depth > 0.0f ? 2 : -1;
    case 2:
        // This mode has only two steps and no lower limit, so a point behind the camera also gets
        // 2.
        return depth > 600.0f ? 1 : 2;
    default:
        return 2;
    }
}

int JerseyLevel(int detailMode, int mask, int detail) {
    switch (detailMode) {
    case 0:
        return 1;
    case 1:
        // Takes the finest level whose mask bit is set, whatever the depth: mask 6 gives level 1,
        // mask 3 gives level 2, mask 1 gives level 3. An empty mask gives 0.
        return (mask & 4) ? 1 : (mask & 2) ? 2 : (mask & 1) ? 3 : 0;
    case 2:
        // Only the two masks with a neighbouring pair of levels are served. Mask 6 holds levels 1
        // and 2, mask 3 holds levels 2 and 3; the nearer detail takes the finer of the pair.
        if (mask == 6)
            return detail == 2 ? 1 : detail == 1 ? 2 : 0;
        if (mask == 3)
            return detail == 2 ? 2 : detail == 1 ? 3 : 0;
        return 0;
    default:
        // Detail 0 and -1 both end at level 3 here.
        return detail == 2 ? 1 : detail == 1 ? 2 : 3;
    }
}

int ControlRingOfMarker(uint32_t marker) {
    if (marker == 0)
        return -1;
    if (marker == 9)
        return 8;
    return marker > 9 ? 0 : static_cast<int>(marker) - 1;
}

bool OnScreen(float sx, float sy, int width, int height) {
    return sx > 0.0f && sx < static_cast<float>(width) && sy > 0.0f && sy < static_cast<float>(height);
}

bool TagPlace(float sx, float sy, int16_t* x, int16_t* y) {
    // Written so that NaN fails too.
    const auto fits = [](float v) { return v > -32769.0f && v < 32768.0f; };
    // Conversion to a 16-bit integer drops the fraction, so anything strictly between -32769 and
    // 32768 fits: 32767.5 becomes 32767. On failure x and y are left untouched. The test must come
    // first, since converting a float out of range is undefined in C++.
    if (!fits(sx) || !fits(sy))
        return false;
    *x = static_cast<int16_t>(sx);
    *y = static_cast<int16_t>(sy);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Textures around display switches

void RestoreSceneTextures() {
    tEntityTable* textures = Inventory().GetSection(tInventory::INVTEX);
    if (!textures)
        return;
    // Highest is itself a valid index, hence the <=. Slots may be empty, so each entry is tested.
    for (int i = 0; i <= textures->Highest(); ++i)
        if (auto* t = static_cast<tTexture*>(textures->Get(i)))
            t->Restore();
}

void FlushSceneTextures() {
    tEntityTable* textures = Inventory().GetSection(tInventory::INVTEX);
    if (!textures || !tPort::renderContext)
        return;
    // Textures without a driver texture are passed over, as there is no handle to give to the
    // context.
    for (int i = 0; i <= textures->Highest(); ++i)
        if (auto* t = static_cast<tTexture*>(textures->Get(i)); t && t->GetDriverTexture())
            tPort::renderContext->DriverOption(GFXI_OPTION_KEEP_SYSTEM_COPY,
                                               reinterpret_cast<intptr_t>(t->GetDriverTexture()));
}

// ---------------------------------------------------------------------------------------------------------
// The frame

void World::BeginFrame() {
    // Read before anything else, so the statistics and the start of the port's frame count as work
    // in the pacing.
    s_frameStartCounter = s_frameClock->Counter();
    FrameStatsTick();
    tPort::BeginFrame();
    SetCurrentRig(ownRig.get());
}

void World::RenderFrame() {
    // The view begins only now, once the camera director has placed the camera for this frame: begun
    // earlier, it would take the placement of the frame before, and the match's first frame would show the
    // world's resting camera.
    ownRig->BeginView(ownRig->View());
    ownRig->SetCurrentFlag(1);
    // Asked once and kept, so the calls that open and close the replay frame go by the same answer
    // even if the state changes in between.
    const bool recording = Recording(*this);
    if (recording && currentRig) {
        RigCameraState state{};
        currentRig->Camera().GetState(&state);
        replayRing.BeginFrame(&state, sizeof state);
    }
    // The arena has to come before the scene objects: its shadow step looks through the draw queue
    // without taking anything, while DrawSceneObjects empties it.
    DrawArena();
    DrawSceneObjects();
    if (Draws(kDrawGlass) && models.glass) {
        tPort::PushMatrix();
        DrawModelInPlace(models.glass.get());
        tPort::PopMatrix();
    }
    ownRig->EndView(ownRig->View());
    ownRig->SetCurrentFlag(0);
    // Three cases: a replay shows its panel, normal play shows the line-change overlay, and the
    // pause menu without a replay shows neither.
    if (replayRing.replaying)
        Replay::DrawPanel(*this);
    else if (!pauseMenu.active)
        DrawLineChangeOverlay();
    if (tPort::renderContext)
        tPort::renderContext->EndFrame();
    if (DeviceSurfaceCaps && FullScreen && pauseMenu.active)
        pauseMenu.CaptureBackground(*this);
    // The scene objects have been drawn by now, and with them the tags and sprites were pushed to
    // g_HudQueue.
    DrawHud();
    tPort::EndFrame();
    // The first frame on the screen ends the match's start: a debugger's milestone.
    if (matchFramesShown++ == 0)
        OutputDebugStringA("World: the match's first frame is shown\n");
    if (recording)
        replayRing.EndFrame();

    // A replacement clock may answer zero, so the divisor is limited here as well. At 1000000
    // counts a second, 12000 counts give 0.012 s.
    const int64_t frequency = std::max<int64_t>(s_frameClock->Frequency(), 1);
    g_LastFrameSeconds = static_cast<float>(
        static_cast<double>(s_frameClock->Counter() - s_frameStartCounter) / double(frequency));
    // The frame is held to its minimum duration by the millisecond clock (the measured time leaves the wait
    // out).
    const uint32_t t0 = s_frameClock->Milliseconds();
    const float workedMs = g_LastFrameSeconds * 1000.0f;
    // Work of 12 ms waits until 18 ms have passed on the millisecond clock, as 18 + 12 is no
    // longer below 30. Work of 30 ms or more never enters the loop.
    while (static_cast<float>(s_frameClock->Milliseconds() - t0) + workedMs < kMinFrameSeconds * 1000.0f)
        s_frameClock->Idle();
    // The clock is read again instead of assuming the minimum, so a sleep that ran over is counted
    // too.
    g_LastFrameElapsedSeconds =
        g_LastFrameSeconds + static_cast<float>(s_frameClock->Milliseconds() - t0) / 1000.0f;
}

void World::DrawArena() {
    const bool shown = g_WorldRinkPieces != 0;
    tPort::SetRenderState(tPort::kDepthSort, 0);
    tPort::SetRenderState(tPort::kFilter, 0);
    if (Draws(kDrawIceTextures) && shown && models.ice[0]) {
        tPort::PushMatrix();
        // The second ice piece is multiplied onto the first one's matrix without a pop, so its
        // placement is relative to the first.
        MultiplyBy(models.ice[0].get());
        DrawModelInPlace(models.ice[0].get());
        MultiplyBy(models.ice[1].get());
        DrawModelInPlace(models.ice[1].get());
        tPort::PopMatrix();
    }
    for (auto& light : models.lights)
        DrawModel(light.get());
    DrawPlayerShadows();
    if (shown && models.rinkEnd[0]) {
        tPort::PushMatrix();
        DrawModelInPlace(models.rinkEnd[0].get());
        // The first end is drawn with the matrix already on the stack; only the second end's
        // matrix is applied, within this push.
        MultiplyBy(models.rinkEnd[1].get());
        DrawModelInPlace(models.rinkEnd[1].get());
        tPort::PopMatrix();
    }
    // The filter goes on before the centre piece with DeviceSurfaceCaps and after it without, so
    // only the order around that one piece differs. Either way it is on from the walkways onwards.
    if (DeviceSurfaceCaps)
        tPort::SetRenderState(tPort::kFilter, 1);
    if (shown)
        DrawModelInPlace(models.centre.get());
    if (!DeviceSurfaceCaps)
        tPort::SetRenderState(tPort::kFilter, 1);
    std::unique_ptr<SceneModel>* walkways[] = {models.walkway, models.walkway2};
    for (std::unique_ptr<SceneModel>* pair : walkways) {
        // Only the first of a pair decides whether it is drawn. A missing second piece does no
        // harm, as both helpers accept null.
        if (!shown || !pair[0])
            continue;
        tPort::PushMatrix();
        MultiplyBy(pair[0].get());
        DrawModelInPlace(pair[0].get());
        MultiplyBy(pair[1].get());
        DrawModelInPlace(pair[1].get());
        tPort::PopMatrix();
    }
    tPort::SetRenderState(tPort::kDepthSort, 1);
    tPort::NextSortSection();
    if (Draws(kDrawCrowd)) {
        DrawModelInPlace(models.roof.get());
        tPort::NextSortSection();
        DrawModelInPlace(models.crowd.get());
    }
    if (g_ArenaLights.running && materials.crowd) {
        if (tTexture* t = materials.crowdLights[g_ArenaLights.cycle])
            materials.crowd->SetTexture(t);
    }
    tPort::NextSortSection();
    if (Draws(kDrawBenches)) {
        // The bench uses the matrix on the stack, while the seated blocks carry matrices of their
        // own and go through DrawModel.
        DrawModelInPlace(models.bench.get());
        for (auto& side : models.seated)
            for (auto& block : side)
                DrawModel(block.get());
    }
    tPort::NextSortSection();
    if (Draws(kDrawBoards))
        DrawModelInPlace(models.boards.get());
    // The nets are drawn unfiltered; the filter is turned on again for the scene objects that
    // follow.
    tPort::SetRenderState(tPort::kFilter, 0);
    DrawModel(models.nets[0].get());
    DrawModel(models.nets[1].get());
    tPort::SetRenderState(tPort::kFilter, 1);
}

void World::DrawPlayerShadows() {
    if (!Draws(kDrawShadows))
        return;
    for (int n = 0;; ++n) {
        // A non-negative index leaves the queue as it is, so the objects are still there for
        // DrawSceneObjects. Null marks the end.
        SceneObject* o = drawQueue.Next(n);
        if (!o)
            break;
        if (o->Kind() != kScenePlayer)
            continue;
        const uint32_t code = (o->flags >> kScenePositionShift) & 7;
        // A player without a position code has no shadow slot: he is passed over.
        if (code == 0)
            continue;
        const int slot = code == kScenePositionGoalie ? 0 : code == 7 ? 5 : static_cast<int>(code);
        // Shadow models lie in pairs, home before away: slot 3 of the away side gives 2 * 3 + 1 =
        // 7, and code 7 at home uses slot 5 and gives 10.
        const int j = 2 * slot + ((o->flags & kSceneFlagAway) ? 1 : 0);
        SceneModel* shadow = models.shadows[j].get();
        if (!shadow || !shadow->Geometry())
            continue;
        if (materials.shadow[j])
            if (tTexture* t = g_ShadowSprites.GetTexture(o->anim, j))
                materials.shadow[j]->SetTexture(t);
        const bool mirrored = (o->flags & kSceneFlagMirrored) != 0;
        if (float* v = shadow->Geometry()->GetVertices()) {
            const int count = std::min(shadow->Geometry()->GetVertexCount(), 4);
            for (int i = 0; i < count; ++i)
                v[3 * i] = mirrored ? std::fabs(v[3 * i]) : -std::fabs(v[3 * i]);
        }
        // A heading step is 64 angle units, and 65536 units make a full turn. Mirroring adds half
        // a turn: heading 100 gives -6400 normally and (-100 - 512) * 64 = -39168 mirrored.
        const int yaw = mirrored ? (-o->heading - 512) * 64 : o->heading * -64;
        shadow->ResetTransform();
        shadow->Rotate(0, static_cast<float>(yaw), 0);
        shadow->Translate(o->x / 10.0f, 0.0f, o->y / 10.0f);
        DrawModel(shadow);
    }
}

void World::DrawSceneObjects() {
    stickPoint[0] = stickPoint[1] = stickPoint[2] = 0.0f;
    const bool recording = Recording(*this);
    // The count is fixed before the loop, so an object appended while drawing would wait for a
    // later pass instead of prolonging this one.
    const int held = drawQueue.Count();
    for (int n = 0; n < held; ++n) {
        SceneObject* o = drawQueue.Next(-1);
        if (!o)
            break;
        // Recorded before it is drawn, because QueuePlayerTag overwrites a player's position with
        // screen coordinates.
        if (recording)
            replayRing.RecordObject(*o);
        switch (o->Kind()) {
        case kScenePlayer:
            DrawPlayer(*o, recording);
            break;
        case kSceneReferee:
            DrawReferee(*o);
            break;
        case kScenePuck:
            DrawPuck(*o);
            break;
        case kSceneReplayMarker:
            if (replayRing.replaying && models.replayMarker) {
                if (materials.replayMarker)
                    materials.replayMarker->SetUVTransform(GFXI_UV_OFFSET, 0.0f,
                                                           o->heading == 1 ? kCarrierRingOffset : 0.0f);
                PlaceOnIce(models.replayMarker.get(), *o);
                DrawModel(models.replayMarker.get());
            }
            break;
        default: {
            const uint32_t kind = o->Kind();
            // These kinds are not drawn in the scene but passed on to the head-up display. Any
            // other unknown kind is taken off the queue and dropped.
            if (kind == 6 || (kind >= kSceneScoreboard && kind <= 22) || kind == kSceneReplayPanel ||
                kind == kScenePauseOverlay || kind == kSceneHudSprite) {
                // A line-change sprite's code is its model's id.
                const auto* sprite = static_cast<const SceneModel*>(o->model);
                g_HudQueue.Push(*o, kind == kSceneHudSprite && sprite ? sprite->index : 0);
            }
            break;
        }
        }
    }
}

void World::DrawPlayer(SceneObject& o, bool recording) {
    auto* model = static_cast<AnimatedSceneModel*>(o.model);
    if (!model)
        return;
    DressPlayer(o);
    // Set on every draw, so the mirroring of an earlier pose does not carry over.
    model->mirrored = (o.flags & kSceneFlagMirrored) ? 1 : 0;
    if (model->SetAnimation(o.anim)) {
        model->Reset();
        model->Rotate(static_cast<float>(o.lean / 32), static_cast<float>(0x8000 - o.heading * 64), 0);
        model->Translate(o.x / 10.0f, o.z / 10.0f, o.y / 10.0f);
        DrawModel(model);
        if (model->mirrored) {
            int count = 0;
            model->RestoreVertices(model->PosedVertices(), &count);
        }
    }
    const uint32_t marker = (o.flags >> kSceneMarkerShift) & 0xF;
    // The ring and its arrow need the world position, so they come before the tag, which replaces
    // it with a place on the screen.
    if (const int ring = ControlRingOfMarker(marker); ring >= 0)
        DrawControlRing(o, ring, recording);
    // A carrier or a fighter gets a tag even when no controller is marked on him.
    if (marker != 0 || (o.flags & (kSceneFlagCarrier | kSceneFlagFighting)))
        QueuePlayerTag(o);
}

void World::DressPlayer(const SceneObject& o) {
    const int side = (o.flags & kSceneFlagAway) ? 1 : 0;
    const uint32_t code = (o.flags >> kScenePositionShift) & 7;
    const bool goalie = code == kScenePositionGoalie;
    float cameraPoint[3];
    const int detail =
        g_WorldDetailLevel == 0 ? 2 : ChooseDetail(o.x / 10.0f, o.z / 10.0f, o.y / 10.0f, cameraPoint);
    if (const int level = JerseyLevel(g_WorldDetailLevel, g_TextureLevelMask, detail); level > 0) {
        // Players share these materials across both sides, so the textures have to be set right
        // before each player is drawn.
        tMaterial* const* jersey = goalie ? materials.goalieJersey : materials.skaterJersey;
        for (int set = 0; set < 2; ++set)
            if (jersey[set])
                if (tTexture* t = materials.jersey[side][set][level - 1])
                    jersey[set]->SetTexture(t);
    }
    if (!goalie && materials.skaterHelmet && materials.helmet[side])
        materials.skaterHelmet->SetTexture(materials.helmet[side]);
    const NameTextureList& names = side ? g_AwayNameTextures : g_HomeNameTextures;
    if (const NameTextureList::Node* node = names.Find(o.rosterIndex);
        node && node->texture != NameTextureList::kAbsent) {
        if (tMaterial* m = goalie ? materials.goalieName : materials.skaterName)
            if (tTexture* t = TextureAt(node->texture))
                m->SetTexture(t);
    }
}

void World::DrawControlRing(const SceneObject& o, int ring, bool recording) {
    // Ring 8 has no entry in kMarkerStyles, which holds eight, so it must not reach this lookup.
    if (ring < 8) {
        if (materials.arrow)
            materials.arrow->SetColour(kMarkerStyles[ring].colour);
        if (materials.controlRing)
            materials.controlRing->SetUVTransform(GFXI_UV_OFFSET, 0.0f,
                                                  (o.flags & kSceneFlagCarrier) ? kCarrierRingOffset : 0.0f);
    }
    if (materials.controlRing && materials.controlTextures[ring])
        materials.controlRing->SetTexture(materials.controlTextures[ring]);
    if (SceneModel* r = models.controlRings[ring].get()) {
        PlaceOnIce(r, o);
        DrawModel(r);
    }
    // An arrow points to a controlled player the screen does not show, only while the match is played (not in
    // a replay or under the pause menu).
    if (ring >= 8 || !recording || !models.arrows[ring])
        return;
    const float player[3] = {o.x / 10.0f, o.z / 10.0f, o.y / 10.0f};
    float camera[3], screen[3];
    tPort::TransformPoint(player, camera);
    // A point at or behind the eye has no meaningful projection, so it counts as off the screen
    // without being projected.
    bool off = camera[2] <= 0.0f;
    if (!off) {
        tPort::ProjectToScreen(camera, screen);
        off = !OnScreen(screen[0], screen[1], DisplayWidth, DisplayHeight);
    }
    if (!off)
        return;
    SceneModel* arrow = models.arrows[ring].get();
    arrow->ResetTransform();
    PlaceArrow(camera, arrow->matrix, static_cast<float>(kMarkerStyles[ring].height));
    tPort::PushMatrix();
    // PlaceArrow builds the matrix in camera space, so it replaces the view on the stack instead
    // of being multiplied onto it; the pop brings the view back.
    tPort::LoadMatrix(arrow->Matrix());
    DrawModelInPlace(arrow);
    tPort::PopMatrix();
}

void World::QueuePlayerTag(SceneObject& o) {
    const float tagPoint[3] = {o.x / 10.0f + kTagOffset, o.z / 10.0f, o.y / 10.0f};
    float camera[3];
    tPort::TransformPoint(tagPoint, camera);
    // Behind the eye the projection could land on the screen by mistake, so such a tag is dropped.
    if (camera[2] <= 0.0f)
        return;
    float screen[3];
    tPort::ProjectToScreen(camera, screen);
    // The object's position becomes the tag's place on the screen, which the head-up display reads.
    if (TagPlace(screen[0], screen[1], &o.x, &o.y)) {
        o.z = 0;
        g_HudQueue.Push(o);
    }
}

void World::DrawReferee(const SceneObject& o) {
    auto* model = static_cast<AnimatedSceneModel*>(o.model);
    if (!model)
        return;
    model->mirrored = 0;
    if (model->SetAnimation(o.anim)) {
        model->Reset();
        model->Rotate(0, static_cast<float>(0x8000 - o.heading * 64), 0);
        model->Translate(o.x / 10.0f, o.z / 10.0f, o.y / 10.0f);
        DrawModel(model);
    }
}

void World::DrawPuck(const SceneObject& o) {
    // The cup travels as a puck object with this flag set. It returns early, so neither the puck
    // nor its shadow is drawn with it.
    if (o.flags & kSceneFlagCup) {
        AnimatedSceneModel* cup = models.cup.get();
        if (cup && cup->SetAnimation(o.anim)) {
            cup->Reset();
            cup->Rotate(0, static_cast<float>(0x8000 - o.heading * 64), 0);
            cup->Translate(o.x / 10.0f, o.z / 10.0f, o.y / 10.0f);
            DrawModel(cup);
        }
        return;
    }
    if ((o.flags & kSceneFlagPuckHidden) || !models.puck)
        return;
    SceneModel* puck = models.puck.get();
    puck->ResetTransform();
    // In units of 65536 to a turn, 32768 is half a turn and 8192 an eighth.
    switch (o.anim) {
    case 2:
        puck->Rotate(32768, 0, 0);
        break;
    case 3:
        puck->Rotate(8192, 0, 8192);
        break;
    case 4:
        puck->Rotate(0, 0, 8192);
        break;
    default:
        break;
    }
    puck->Translate(o.x / 10.0f, o.z / 10.0f, o.y / 10.0f);
    DrawModel(puck);
    // The shadow lies on the ice below the puck and is drawn only when the puck is off the ice.
    if (o.z != 0 && models.puckShadow) {
        PlaceOnIce(models.puckShadow.get(), o);
        DrawModel(models.puckShadow.get());
    }
}

void World::PlaceArrow(const float* p, float* matrix, float height) {
    // The arrow points from the middle of the view towards the player, in the driver's axes (y down).
    float direction[3] = {p[0], -p[1], p[2] / 3.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    MatrixIdentity(matrix);
    // A zero vector has no direction to look along, so straight ahead is used.
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f)
        direction[2] = 1.0f;
    MatrixLookAt(direction, up, matrix);

    // Where the line from the view's centre towards the player leaves the frustum, at the arrow's depth.
    const float depth = kArrowDepth + height;
    float halfWidth = RigCamera::kDefaultHalfWidth, halfHeight = RigCamera::kDefaultHalfHeight, nearZ = 1.0f;
    if (currentRig) {
        tMatrixCamera* camera = currentRig->Camera().Camera();
        camera->GetFieldOfView(&halfWidth, &halfHeight);
        nearZ = camera->GetNear() > 0.0f ? camera->GetNear() : 1.0f;
    }
    const float limitX = depth * halfWidth * 0.5f / nearZ;
    const float limitY = depth * halfHeight * 0.5f / nearZ;
    const float dx = p[0], dy = -p[1];
    float t = 0.0f;
    if (dx != 0.0f || dy != 0.0f) {
        // Each quotient tells how far the line can be stretched before it meets that edge; 1e30
        // means it never does. With limits 300 and 225 and an offset of (100, 50), they are 3 and
        // 4.5. The smaller wins and the arrow lands at (300, 150).
        const float tx = dx != 0.0f ? limitX / std::fabs(dx) : 1e30f;
        const float ty = dy != 0.0f ? limitY / std::fabs(dy) : 1e30f;
        t = std::min(tx, ty);
    }
    float quarter[12];
    MatrixRotateX(0x4000, quarter);
    MatrixMulLeft(quarter, matrix);
    // The translation is written last, over whatever the look-at and the quarter turn left there.
    // With height 15 the limits are taken at depth 615 and the arrow stands at 575. An offset of
    // zero leaves t at 0, in the middle of the view.
    matrix[9] = dx * t;
    matrix[10] = dy * t;
    matrix[11] = depth - kArrowPull;
}
