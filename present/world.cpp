/*
 * Holds what a match needs to be drawn: the scene objects in a linked list the world owns, a draw
 * queue that borrows pointers to them, the current view rig and the loaded art. Activate chooses
 * the display settings, gets the art and the texts ready and sends the opening sound events.
 * DrawSceneObject then queues objects and works out the carrier's stick point, which GetStickPoint
 * hands back in rink units. Objects leave the queue before they are deleted, and the art has to be
 * unloaded while the render driver is still open.
 */
#include "present/world.h"

#include <cstring>

#include "base/app_state.h"
#include "engine/camera.h"
#include "engine/display_devices.h"
#include "engine/inventory.h"
#include "engine/matrix.h"
#include "engine/render_port.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "present/hud.h"
#include "present/match_texts.h"

World* g_World = nullptr;
float g_OverlayScaleX = 1.0f;
float g_OverlayScaleY = 1.0f;
int32_t g_WorldDetailLevel = 0;
int32_t g_TextureLevelMask = 0;
int32_t g_WorldRinkPieces = 1;
int32_t g_WorldArenaStatics = 1;
SceneObjectList g_ReplayObjects;

namespace {

constexpr int32_t kOwnRigValue = 900;

// The stick point counts as on the ice up to this height (engine units).
constexpr float kStickOnIce = 10.0f;

// The text table of the head-up display's texts.
constexpr int kHudTextScreen = 97;

// The game-setup record; a cleared one while there is no game data.
const GameSetup& WorldSetup() {
    // Static, so the reference returned stays valid after the call.
    static const GameSetup s_noSetup{};
    return g_GameData ? g_GameData->setup : s_noSetup;
}

void SetWindowStyle(DWORD clear, DWORD set) {
    if (!MainWindow)
        return;
    const LONG style = GetWindowLongA(MainWindow, GWL_STYLE);
    // A bit named in both arguments ends up set, since clearing comes first.
    SetWindowLongA(MainWindow, GWL_STYLE, (style & ~static_cast<LONG>(clear)) | static_cast<LONG>(set));
}

} // namespace

MatchDisplay ChooseMatchDisplay(bool fullScreen, int width, bool hardware, bool stretches) {
    // These values hold for a window of any width. A full screen 640 wide gets 1.2 and 1.4 with
    // detail 3 and mask 7; one 320 wide gets 1.0 and 1.0 with detail 2 and mask 3.
    MatchDisplay d{1.2f, 1.4f, 3, 7};
    if (fullScreen) {
        if (width < 512)
            d.scaleX = 1.0f, d.scaleY = 1.0f;
        else if (width < 640)
            d.scaleX = 1.0f, d.scaleY = 1.2f;
        else if (width < 800)
            d.scaleX = 1.2f, d.scaleY = 1.4f;
        else if (width < 1024)
            d.scaleX = 1.4f, d.scaleY = 2.0f;
        else
            d.scaleX = 1.6f, d.scaleY = 2.4f;
    }
    // Tested first, so a narrow screen does not change the detail of a hardware display; the
    // scales chosen above stay.
    if (hardware) {
        d.detail = 0;
        d.mask = 4;
    } else if (fullScreen && width < 512) {
        d.detail = 2;
        d.mask = 3;
    } else if (fullScreen && width < 640) {
        d.detail = 2;
        d.mask = 6;
    }
    // Comes last to overrule the scales from the width; detail and mask are kept.
    if (!stretches)
        d.scaleX = d.scaleY = 1.0f;
    return d;
}

// ---------------------------------------------------------------------------------------------------------

World::World() : ownRig(new ViewRig) {
    ownRig->SetFirstValue(kOwnRigValue);
    SetCurrentRig(ownRig.get());
    // Lasts until the first SetCamera, whose Reset clears the placement.
    ownRig->Camera().InitialTilt();
}

World::~World() {
    UnloadArt();
    // A load the program's end cut short (a window closed while the match loads) is not marked loaded:
    // what it had made so far goes too.
    FreeOverlays();
    // Only a pointer to the rig about to be freed is cleared; a rig set from outside is not the
    // world's.
    if (currentRig == ownRig.get())
        currentRig = nullptr;
    ownRig.reset();
    // The queue borrows its objects, so it is emptied before they are deleted.
    drawQueue.Clear();
    // Objects their creators never removed go with the world.
    while (sceneHead) {
        SceneObject* next = sceneHead->next;
        delete sceneHead;
        sceneHead = next;
    }
}

// Returns the mode it was given, also for an unknown one, which does nothing. Whether the art
// loaded has to be asked of the world afterwards.
int World::Activate(int mode) {
    if (mode == kActivateMenus) {
        FlushSceneTextures();
        DisplaySetMode(640, 480, 16);
        if (!FullScreen)
            SetWindowStyle(WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX, WS_CAPTION | WS_SYSMENU);
        g_HudTexts.FreePositionTexts();
        return mode;
    }
    if (mode != kActivateMatch)
        return mode;

    g_TextureLevelMask = 0;
    matchFramesShown = 0;
    int32_t width = 640, height = 480, bits = 16;
    GetCurrentDisplayMode(&width, &height, &bits);
    const MatchDisplay d =
        ChooseMatchDisplay(FullScreen != 0, width, UseHardware != 0, DeviceSurfaceCaps != 0);
    g_OverlayScaleX = d.scaleX;
    g_OverlayScaleY = d.scaleY;
    g_WorldDetailLevel = d.detail;
    g_TextureLevelMask = d.mask;

    // In full screen the mode switch stands between a flush and a restore of the textures, with
    // the art loaded before it. A window has no switch, so art already loaded is just restored.
    if (FullScreen) {
        if (!artLoaded)
            LoadArt();
        FlushSceneTextures();
        DisplaySetMode(width, height, bits);
        RestoreSceneTextures();
    } else {
        if (artLoaded) {
            RestoreSceneTextures();
        } else {
            LoadArt();
            FlushSceneTextures();
        }
        SetWindowStyle(WS_POPUP, WS_OVERLAPPEDWINDOW);
    }
    const GameSetup& setup = WorldSetup();
    tPort::SetRenderState(tPort::kPerspective, setup.Draws(kDrawPerspective) ? 1 : 0);
    pauseMenu.lastChosenPreset = setup.CameraPreset();
    // The text table is held just for the two builds below and freed right after them.
    LoadMatchTexts(kHudTextScreen);
    g_HudTexts.BuildPositionTexts(MatchText, setup.HudOption() != 0);
    g_HudTexts.BuildInGameTexts(MatchText);
    FreeMatchTexts();

    // The sound set is asked for before any event of play. The state then picks at most one more:
    // a period start, with its number, or a resumed match after a pause.
    SoundEvent(kSoundLoadSet, 2, 0, 0);
    const uint8_t state = setup.State();
    if (state == kStateMatch || state == kStateQuitAnswered)
        SoundEvent(kSoundPeriodStart, setup.RecordPeriod(), 0, 0);
    else if (state == kStatePaused)
        SoundEvent(kSoundMatchResumed, 0, 0, 0);
    return mode;
}

// ---------------------------------------------------------------------------------------------------------
// Scene objects

SceneObject* World::AddSceneObject(uint32_t flags) {
    auto* object = new SceneObject{};
    // New objects go to the front, so FindSceneObject meets the newest first. The flags must be
    // set before the model is bound, because the binding reads them.
    object->next = sceneHead;
    sceneHead = object;
    object->flags = flags;
    BindSceneModel(object);
    return object;
}

void World::RemoveSceneObject(SceneObject* object) {
    if (!object)
        return;
    // Walking the links and not the objects lets the head be taken out like any other entry.
    SceneObject** link = &sceneHead;
    while (*link && *link != object)
        link = &(*link)->next;
    // An object that is not in the list is not the world's to free.
    if (!*link)
        return;
    *link = object->next;
    // A search position on the deleted object would dangle.
    if (sceneCursor == object)
        sceneCursor = nullptr;
    drawQueue.Remove(object);
    delete object;
}

SceneObject* World::FindSceneObject(uint32_t flags) {
    // The whole flag word must be equal, state bits included. The cursor stays on the object
    // found, or becomes null on a miss.
    for (sceneCursor = sceneHead; sceneCursor; sceneCursor = sceneCursor->next)
        if (sceneCursor->flags == flags)
            return sceneCursor;
    return nullptr;
}

void World::BindSceneModel(SceneObject* object) {
    if (!object)
        return;
    switch (object->Kind()) {
    case kScenePlayer:
        // Bits 11-17 hold the roster index and bits 8-10 a value that is 6 for a goalie: 0x2E00 in
        // these bits is roster index 5 with the goalie's model. The object borrows the model,
        // which is null while none is loaded.
        object->rosterIndex = static_cast<uint8_t>((object->flags >> 11) & 0x7F);
        object->model = ((object->flags >> 8) & 7) == 6 ? static_cast<void*>(models.goalie.get())
                                                        : static_cast<void*>(models.player.get());
        break;
    case kSceneReferee:
        object->model = models.referee.get();
        break;
    case kScenePuck:
        object->model = models.puck.get();
        break;
    case kSceneReplayMarker:
        object->model = models.replayMarker.get();
        break;
    default:
        break;
    }
}

void World::DrawSceneObject(SceneObject* object, int32_t lean) {
    if (!object)
        return;
    if (object->Kind() == kScenePlayer) {
        object->lean = lean;
        auto* model = static_cast<AnimatedSceneModel*>(object->model);
        // The carrier is posed here, ahead of its drawing, only to find where its stick is. If the
        // animation or the vertex cannot be had, the stick point keeps its earlier value; the
        // object is queued all the same.
        if ((object->flags & kSceneFlagCarrier) && model) {
            model->mirrored = (object->flags & kSceneFlagMirrored) ? 1 : 0;
            if (model->SetAnimation(object->anim)) {
                model->Reset();
                // The lean is divided as an integer, so its remainder is lost before the
                // conversion. A heading of 256 gives 32768 - 16384 = 16384.
                model->Rotate(static_cast<float>(lean / 32),
                              static_cast<float>(0x8000 - object->heading * 64), 0);
                // The object's z is its height and goes second, as the engine's y is up; ten rink
                // units make one engine unit.
                model->Translate(object->x / 10.0f, object->z / 10.0f, object->y / 10.0f);
                int count = 0;
                if (model->mirrored)
                    model->RestoreVertices(model->PosedVertices(), &count);
                float blade[3];
                if (model->GetVertex(blade, 2))
                    MatrixTransformPoint(blade, model->Matrix(), stickPoint);
            }
        }
    }
    drawQueue.Append(object);
}

int World::GetStickPoint(int16_t* x, int16_t* y) {
    // The puck asks only while it has a carrier, whose object this frame's scene update marked.
    const SceneObject* carrier = nullptr;
    for (const SceneObject* o = sceneHead; o && !carrier; o = o->next)
        if (o->Kind() == kScenePlayer && (o->flags & kSceneFlagCarrier))
            carrier = o;
    // All zeros means no stick point has been worked out, and the carrier's own position serves
    // instead. With no carrier either, x and y keep what the caller put there, and the result is
    // still 1.
    if (stickPoint[0] == 0.0f && stickPoint[1] == 0.0f && stickPoint[2] == 0.0f) {
        if (carrier) {
            *x = carrier->x;
            *y = carrier->y;
        }
        return 1;
    }
    *x = static_cast<int16_t>(static_cast<int32_t>(stickPoint[0] * 10.0f));
    *y = static_cast<int16_t>(static_cast<int32_t>(stickPoint[2] * 10.0f));
    // The height decides the result, not the position: a point (12.34, 3, -5) gives x 123, y -50
    // and 1, and with a height of 11 the same x and y but 0.
    return stickPoint[1] <= kStickOnIce ? 1 : 0;
}

void World::SetPenaltyCount(int side, int count) {
    // Any side other than 0 counts as 1, which keeps the index inside the two entries.
    penaltyCount[side ? 1 : 0] = count;
}

void World::SetCurrentRig(ViewRig* rig) {
    if (!rig)
        return;
    rig->SetCurrentFlag(1);
    currentRig = rig;
}

void World::SetCamera(int32_t eyeX, int32_t eyeY, int32_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                      int32_t fov) {
    if (!currentRig)
        return;
    RigCamera& camera = currentRig->Camera();
    // Angles and position are applied on top of the placement, so without this each call would add
    // to the last camera.
    camera.Reset();
    // The field is 16.16 fixed point, so 0x10000 is 1.0.
    const float field = static_cast<float>(fov) / 65536.0f;
    if (FixedFrustumDebug && field != 0.0f && DisplayHeight > 0) {
        // A larger field narrows the view: on a 640 x 480 display, 1.0 gives half sizes of 0.6 and
        // 0.45, and 2.0 gives half of those. The conditions above keep both divisors from being
        // zero.
        const float m = 0.45f / field;
        const float w = m * static_cast<float>(DisplayWidth) / static_cast<float>(DisplayHeight);
        camera.SetFrustum(w, m);
    } else {
        camera.Camera()->SetNear(field);
        camera.Camera()->SetViewPlane(field);
    }
    // This negates the pitch within a full turn, as SetAngles keeps only 16 bits. The angles go in
    // before the position, and the eye's height is passed second.
    camera.SetAngles(0x10000 - pitch, heading, roll);
    camera.SetPosition(static_cast<float>(eyeX), static_cast<float>(eyeZ), static_cast<float>(eyeY));
}

// ---------------------------------------------------------------------------------------------------------
// The line-change overlays

void World::ShowLineChange(int side, const uint16_t fatigue[11], int firstUnit, int forwardUnit,
                           int defenceUnit) {
    lineChange[side ? 1 : 0].Show(fatigue, firstUnit, forwardUnit, defenceUnit);
}

void World::SelectLineChange(int side, int unit) {
    lineChange[side ? 1 : 0].SelectUnit(unit);
}

void World::RefreshLineEnergy(int side, const uint16_t fatigue[11]) {
    lineChange[side ? 1 : 0].Refresh(fatigue);
}

void World::HideLineChange(int side) {
    lineChange[side ? 1 : 0].Hide();
}

// ---------------------------------------------------------------------------------------------------------

void World::UnloadArt() {
    // Makes a second call harmless, such as the destructor's after the owner has already unloaded
    // the art.
    if (!artLoaded)
        return;
    FreeStatics();
    models.player.reset();
    models.goalie.reset();
    models.referee.reset();
    models.cup.reset();
    for (KeyedList& list : g_AnimationSets)
        list.Clear();
    FreeOverlays();
    g_HomeNameTextures.Clear();
    g_AwayNameTextures.Clear();
    FreeModels();
    materials = SceneMaterials{};
    // The art's textures go back to the render driver now, while it is still there: left to the end of the
    // program they would be released into a driver and display that were closed before them. Animations
    // first, then the geometries they deform, the materials the geometries draw with and their textures.
    for (int section : {tInventory::INVANI, tInventory::INVGEO, tInventory::INVMAT, tInventory::INVTEX})
        Inventory().Purge(section);
    // Cleared at the end, so the next Activate for a match loads the art again.
    artLoaded = 0;
}

// ---------------------------------------------------------------------------------------------------------

SceneObject* DrawQueue::Next(int32_t n) {
    // A negative n takes the front object out, so repeated calls empty the queue until null comes
    // back. Any other n only looks at that place and gives null past the end.
    if (n < 0) {
        if (nodes.empty())
            return nullptr;
        SceneObject* first = nodes.front();
        nodes.erase(nodes.begin());
        return first;
    }
    return static_cast<size_t>(n) < nodes.size() ? nodes[static_cast<size_t>(n)] : nullptr;
}

void DrawQueue::Remove(const SceneObject* object) {
    for (auto it = nodes.begin(); it != nodes.end(); ++it)
        if (*it == object) {
            nodes.erase(it);
            return;
        }
}

void SceneObjectList::Add(int32_t index, SceneObject* object) {
    nodes.push_back(Node{index, object});
}

void SceneObjectList::Clear() {
    nodes.clear();
}

SceneObject* SceneObjectList::Find(int32_t index) const {
    const int32_t count = Count();
    // The first node that fits wins, and a node whose index is at or above the count fits every
    // request: with indices 0, 5, 2 in a list of three, Find(2) returns the object of the node
    // marked 5.
    for (const Node& n : nodes)
        if (n.index == index || n.index >= count)
            return n.object;
    return nullptr;
}

const NameTextureList::Node* NameTextureList::Find(int key) const {
    // Only the first `count` entries are in use. The result points into the list itself, and null
    // means the key has no entry.
    for (int i = 0; i < count; ++i)
        if (nodes[i].key == key)
            return &nodes[i];
    return nullptr;
}
