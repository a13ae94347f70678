/*
 * Picks the camera that films each frame and hands the resulting view to the placement callback.
 * Game code leaves a request, at once or after a delay; UpdateFrame turns the elapsed time into
 * ticks, finds the focus, lets due requests in and runs either the preset's camera or the generic
 * one. The eye, target and field-of-view rigs belong to the director and carry over from one
 * camera to the next. Apply must follow the frame's update, since it steps the rigs by the tick
 * count made there and then clears it.
 */
#include "present/camera_director.h"

#include <strings.h>

#include <cstdio>

#include "base/fixed_math.h"
#include "frontend/text_table.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/puck.h"
#include "match/skater.h"
#include "match/team.h"

CameraDirector* g_CameraDirector = nullptr;

namespace {

// 65536 / 60 rounded down to 1092, so a full second holds 60 ticks with 16 left over.
constexpr int32_t kTickTime = 0x444; // 1/60 s as 16.16 seconds
constexpr int32_t kOneSecond = 0x10000;

// Situations that the GENERIC camera films whatever the preset.
constexpr int32_t kGenericSituations[] = {19, 16, 15, 18, 20, 21, 22, 8, 9, 14, 10};

bool IsGenericSituation(int32_t situation) {
    for (int32_t s : kGenericSituations)
        if (s == situation)
            return true;
    return false;
}

// Requests without a case, 0 and 10 among them, mean following the play. Requests 12 and 13 give
// situations that are not in the generic list, so the preset's camera gets them.
int32_t SituationOfRequest(int32_t request) {
    switch (request) {
    case 1:
        return kSituationFaceoffReady;
    case 2:
        return kSituationLeavingIce;
    case 3:
        return kSituationAfterGoal;
    case 4:
        return kSituationPenaltyBox;
    case 5:
        return kSituationIdle;
    case 6:
        return kSituationOverview;
    case 7:
        return kSituationPeriodStart;
    case 8:
        return kSituationFaceoffSetup;
    case 9:
        return kSituationFight;
    case 11:
        return kSituationCelebration;
    case 12:
        return 23;
    case 13:
        return 24;
    default:
        return kSituationFollowPlay;
    }
}

GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

// The presets of the pause menu: caption text id (0 for a fixed caption), camera name, flags.
struct PresetPlan {
    int textId;
    const char* caption;
    const char* camera;
    uint8_t empty, replayOnly, selectable;
};
// A row's position is the preset number kept in the settings, so moving a row changes what a
// stored number selects.
constexpr PresetPlan kPresetPlans[kCameraPresets] = {
    {5, "", "REL_TO_POI", 0, 0, 1}, {3, "", "SIDE_SCROLL", 0, 0, 1},      {1, "", "FROM_POINT", 0, 0, 1},
    {0, "EMPTY", nullptr, 1, 0, 0}, {4, "", "Zaxxon", 0, 0, 1},           {2, "", "TACTICAL", 0, 0, 1},
    {0, "EMPTY", nullptr, 1, 0, 0}, {0, "Replay Fixed", "RFIX", 0, 1, 0},
};

} // namespace

CameraDirector::CameraDirector(const float* frameSecondsSource, PlaceCameraFunction placeCameraFunction)
    : frameSeconds(frameSecondsSource), placeCamera(placeCameraFunction) {
    g_CameraDirector = this;
    for (int i = 0; i < kCameraPresets; ++i) {
        const PresetPlan& plan = kPresetPlans[i];
        CameraPreset& p = presets[i];
        // The captions come from the match's text table, loaded while the match is made.
        const char* caption = !plan.textId ? plan.caption : g_TextTable ? g_TextTable->Text(plan.textId) : "";
        std::snprintf(p.caption, sizeof p.caption, "%s", caption ? caption : "");
        // The cameras must be registered by now, as a name not found becomes index 0. The index is
        // a position in the list, so a camera linked in ahead later would shift it.
        p.cameraIndex = static_cast<uint8_t>(plan.camera ? CameraIndexByName(plan.camera) : 0);
        p.empty = plan.empty;
        p.replayOnly = plan.replayOnly;
        p.selectable = plan.selectable;
    }
    const GameSetup* setup = Setup();
    // Must come after the loop, because UsablePreset reads the empty flags filled in there.
    currentPreset = UsablePreset(setup ? setup->CameraPreset() : 0);
    fovRig.fov.value = fovRig.fov.goal = 0x10000;
}

CameraDirector::~CameraDirector() {
    g_CameraRegistryHead = nullptr;
    if (g_CameraDirector == this)
        g_CameraDirector = nullptr;
}

int CameraDirector::CameraIndexByName(const char* name) {
    int index = 0;
    for (const Camera* c = g_CameraRegistryHead; c; c = c->next, ++index)
        if (strcasecmp(c->Name(), name) == 0)
            return index;
    return 0;
}

// A position past the end falls back to the head, so the result is null only when nothing is
// registered.
Camera* CameraDirector::RegistryEntry(int index) const {
    Camera* c = g_CameraRegistryHead;
    for (int i = 0; c && i < index; ++i)
        c = c->next;
    return c ? c : g_CameraRegistryHead;
}

// Delayed requests stay queued and replace this one when they fall due.
void CameraDirector::SetSituation(int value) {
    request = value;
}

// A countdown of 0 marks a free slot, so a delay of zero or less is stored as one tick. With every
// slot taken the request is dropped.
void CameraDirector::QueueSituation(int value, int delayTicks) {
    for (int i = 0; i < kTimedRequests; ++i) {
        if (timedCountdown[i] == 0) {
            timedRequest[i] = value;
            const int64_t countdown = int64_t(delayTicks) * kOneSecond / 60;
            timedCountdown[i] = countdown > 0 ? static_cast<int32_t>(countdown) : kTickTime;
            return;
        }
    }
}

// The pointer is read again each frame, so the object must live as long as it is the focus. Null
// returns the focus to the puck.
void CameraDirector::SetFocus(SceneObject* object) {
    focusObject = object;
    focusChanged = 1;
}

int32_t CameraDirector::UsablePreset(int32_t index) const {
    // An empty preset has no camera of its own: its index names the registry's head, the replay's orbit,
    // whose empty orbit would put the eye on the focus itself. Only a settings file names one.
    return index >= 0 && index < kCameraPresets && !presets[index].empty ? index : 0;
}

void CameraDirector::SetPreset(int32_t index, int32_t remember) {
    index = UsablePreset(index);
    currentPreset = index;
    if (remember)
        if (GameSetup* setup = Setup())
            setup->SetCameraPreset(static_cast<uint8_t>(index));
}

void CameraDirector::SetHold(int32_t on) {
    if (on) {
        // A repeated call must not stop the rigs again, since the glide to the pause view is
        // already under way.
        if (hold)
            return;
        savedRequest = request;
        for (SmoothValue* c : {&eyeRig.x, &eyeRig.y, &eyeRig.z, &eyeRig.elevation, &eyeRig.azimuth,
                               &eyeRig.distance, &targetRig.x, &targetRig.y, &targetRig.z, &fovRig.fov})
            c->Stop();
        hold = 1;
        // The match loop holds the director only for the pause menu, whose view glides to the overview.
        paused = 1;
        return;
    }
    if (!hold)
        return;
    paused = 0;
    // A fly-in does not start again after a pause: the period starts from the shot in view.
    if (request == kCameraPeriodStart) {
        request = kCameraNormalPlay;
        if (g_GameData && g_GameData->setup.RecordPeriod() == 1 && g_Match && g_Match->IsPlayState(0x1000))
            g_Match->SetStoppageDelay(0);
    }
    hold = 0;
}

// Compares for equality with the full period in 16.16 seconds, 19660800 for five minutes, so the
// answer turns to 0 as soon as the clock moves.
int32_t CameraDirector::ClockAtPeriodStart() const {
    const GameSetup* setup = Setup();
    if (!g_Match || !setup)
        return 0;
    return g_Match->gameClock.Value() == int32_t(setup->PeriodMinutes()) * 60 * 65536 ? 1 : 0;
}

void CameraDirector::CutRigs() {
    eyeRig.Cut();
    targetRig.Cut();
    fovRig.Cut();
}

// --- once per frame ---------------------------------------------------------------------------------------

void CameraDirector::Update() {
    UpdateFrame(frameSeconds ? *frameSeconds : 0.0f);
}

void CameraDirector::UpdateFrame(float frameSeconds) {
    // The frame's time, between one tick and one second.
    int32_t time;
    const float scaled = frameSeconds * 65536.0f;
    // Written as a negation so that NaN also lands here instead of reaching the integer cast.
    if (!(scaled > 0.0f))
        time = kTickTime;
    else if (scaled >= float(kOneSecond))
        time = kOneSecond;
    else
        time = static_cast<int32_t>(scaled);
    // A positive time below 1/65536 s truncates to 0 and is counted as a tick.
    if (time <= 0)
        time = kTickTime;
    // The remainder carries over: three frames of 455 make 1365, which is one tick with 273 kept.
    tickAccumulator += time;
    const int32_t measured = tickAccumulator / kTickTime;
    tickAccumulator %= kTickTime;
    // The match counted its own ticks when it ran any; a paused view counts by the clock.
    if (ticks == 0)
        ticks = measured;

    // Camera motion advances by the average of the last eight frames.
    if (tickHistory[0] == -1) {
        // The first count fills the whole history, so the average does not have to climb from
        // nothing.
        for (int32_t& h : tickHistory)
            h = ticks;
    } else {
        for (int i = 0; i < 7; ++i)
            tickHistory[i] = tickHistory[i + 1];
        tickHistory[7] = ticks;
    }
    int32_t sum = 0;
    for (int32_t h : tickHistory)
        sum += h;
    // Adding 4 rounds to the nearest tick: a sum of 12 gives 2, a sum of 11 gives 1.
    ticks = (sum + 4) >> 3;
    frameTime = (ticks << 16) / 60;

    possession = 0;
    if (g_Puck && g_Puck->holderTeam)
        possession = g_Puck->holderTeam->attackDirection ? 1 : -1;

    UpdateFocus();

    // Holding freezes the countdowns, so a pause does not use up a delay.
    if (!hold) {
        for (int i = 0; i < kTimedRequests; ++i) {
            if (timedCountdown[i] == 0)
                continue;
            // A two-tick delay is stored as 2184; one-tick frames take 1092 each, so it falls due
            // on the second. If several are due together, the highest slot wins.
            if (timedCountdown[i] <= frameTime) {
                timedCountdown[i] = 0;
                request = timedRequest[i];
            } else {
                timedCountdown[i] -= frameTime;
            }
        }
    }
    SelectCamera();
}

void CameraDirector::UpdateFocus() {
    const SceneObject* object = focusObject;
    SceneObject* puckObject = g_Puck ? g_Puck->scene : nullptr;
    if (!object)
        object = puckObject;
    // A carried puck hands the focus to its carrier, even when the puck was set as focus
    // explicitly.
    if (object && object == puckObject && g_Puck->carrier && g_Puck->carrier->scene)
        object = g_Puck->carrier->scene;
    int32_t now[3] = {};
    if (object) {
        now[0] = Fix(object->x);
        now[1] = Fix(object->y);
        now[2] = Fix(object->z);
        focusHeading = -(int32_t(object->heading) * 64);
    }
    // This compares the object finally chosen, so a pick-up or a loss of the puck counts as a
    // change too. The velocity is then zero for one frame; otherwise the jump between objects
    // would pass for speed.
    if (object != previousFocusObject)
        focusChanged = 1;
    for (int i = 0; i < 3; ++i) {
        focusVelocity[i] = focusChanged ? 0
                                        : static_cast<int32_t>(static_cast<uint32_t>(now[i]) -
                                                               static_cast<uint32_t>(previousFocus[i]));
        focus[i] = now[i];
        previousFocus[i] = now[i];
    }
    focusChanged = 0;
    previousFocusObject = object;
}

// The order is the priority: the pause beats the forced follow mode, and both return before the
// demo flag is set.
int32_t CameraDirector::SelectSituation(int32_t* demoOut) const {
    *demoOut = 0;
    if (paused)
        return kSituationPaused;
    if (mode == 1)
        return kSituationFollowPlay;
    if (demo == 1)
        *demoOut = 1;
    return SituationOfRequest(request);
}

void CameraDirector::SelectCamera() {
    int32_t attract;
    situation = SelectSituation(&attract);
    if (attract) {
        // Each faceoff of the attract mode shows another camera.
        if (request == kCameraFaceoff && lastDemoRequest != kCameraFaceoff) {
            // Draws until the preset is usable and new; from preset 0 that leaves 1, 2, 4 and 5.
            // SetPreset is not used, so the player's stored choice stays.
            int32_t pick;
            do
                pick = static_cast<int32_t>(RandomMod(7));
            while (pick == currentPreset || presets[pick].empty || presets[pick].replayOnly);
            currentPreset = pick;
            CutRigs();
        }
        // Remembered each frame so that a lasting faceoff request draws only once.
        lastDemoRequest = request;
    }
    if (currentPreset != previousPreset || !currentCamera) {
        currentRecord = &presets[currentPreset];
        currentCamera = RegistryEntry(currentRecord->cameraIndex);
    }
    Camera* camera = IsGenericSituation(situation) ? static_cast<Camera*>(&generic) : currentCamera;
    // Switching presets during a generic shot does not count as a change, since the generic camera
    // stays in use.
    const int32_t changed = situation != previousSituation || camera != previousCamera ? 1 : 0;
    previousSituation = situation;
    previousPreset = currentPreset;
    previousCamera = camera;
    bool cut = false;
    if (changed && cutOnChange) {
        cutOnChange = 0;
        cut = true;
    }
    camera->Update(*this, currentRecord, situation, changed);
    if (!hold) {
        // The cut waits until the camera has run, so it acts on the rigs as the new shot left
        // them.
        if (cut)
            CutRigs();
        savedRequest = -1;
    }
}

void CameraDirector::Apply() {
    const bool held = hold != 0;
    eyeRig.Step(ticks, held, eye);
    targetRig.Step(ticks, held, target);
    fovRig.Step(ticks, held, &fov);
    const int32_t dx = target[0] - eye[0];
    const int32_t dy = target[1] - eye[1];
    const int32_t dz = target[2] - eye[2];
    const int32_t heading = FixedAtan2(dy, dx);
    // Measured from straight up: a level view gives a quarter turn, and a target 30 away and 30
    // below gives 135 degrees.
    const int32_t pitch = FixedAtan2(FixedLength(dy, dx), dz);
    auto whole = [](int32_t v) { return static_cast<int16_t>((int64_t(v) + 0x4000) >> 16); };
    if (placeCamera)
        placeCamera(whole(eye[0]), whole(eye[1]), whole(eye[2]), pitch, heading, 0, fov);
    // A negative padHeading means none is set, and the pad then follows the view.
    SetPadOctant(padHeading < 0 ? heading : padHeading);
    // Zero tells the next UpdateFrame to measure time itself unless the match has counted ticks by
    // then.
    ticks = 0;
}
