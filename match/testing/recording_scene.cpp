/*
 * Keeps scene objects in a linked list and counts the calls a match makes on its scene, drawing
 * nothing. The scene owns its objects from AddSceneObject until RemoveSceneObject or its own end,
 * and new ones go to the front.
 */
#include "match/testing/recording_scene.h"

#include <algorithm>

RecordingScene::~RecordingScene() {
    while (head) {
        SceneObject* next = head->next;
        delete head;
        head = next;
    }
}

SceneObject* RecordingScene::AddSceneObject(uint32_t kind) {
    auto* object = new SceneObject;
    object->flags = kind;
    object->next = head;
    head = object;
    ++liveCount;
    // Needs the flags set above, as the roster number is read from them.
    BindSceneModel(object);
    return object;
}

void RecordingScene::RemoveSceneObject(SceneObject* object) {
    // Walking the links themselves lets the first object be unlinked like the others. An unknown
    // object changes nothing.
    for (SceneObject** link = &head; *link; link = &(*link)->next) {
        if (*link == object) {
            *link = object->next;
            // Dropped from the draw list before deletion, so no dangling pointer stays there.
            drawnThisFrame.erase(std::remove(drawnThisFrame.begin(), drawnThisFrame.end(), object),
                                 drawnThisFrame.end());
            delete object;
            --liveCount;
            return;
        }
    }
}

void RecordingScene::BindSceneModel(SceneObject* object) {
    // The roster number sits in bits 11-17: flags with 5 << 11 give 5.
    if (object->Kind() == kScenePlayer)
        object->rosterIndex = static_cast<uint8_t>((object->flags >> 11) & 0x7F);
}

void RecordingScene::DrawSceneObject(SceneObject* object, int32_t pose) {
    if (object->Kind() == kScenePlayer)
        object->lean = pose;
    drawnThisFrame.push_back(object);
}

int RecordingScene::GetStickPoint(int16_t* x, int16_t* y) {
    if (stickPointSet) {
        *x = stickX;
        *y = stickY;
        return stickOnIce;
    }
    for (SceneObject* o = head; o; o = o->next) {
        if (o->Kind() == kScenePlayer && (o->flags & kSceneFlagCarrier)) {
            *x = o->x;
            *y = o->y;
            return 1;
        }
    }
    // With no carrier the outputs stay untouched, so callers should set them beforehand.
    return 1;
}

void RecordingScene::SetPenaltyCount(int side, int count) {
    penaltyCount[side ? 1 : 0] = count;
}
void RecordingScene::BeginFrame() {
    ++framesBegun;
    drawnThisFrame.clear();
}
void RecordingScene::RenderFrame() {
    ++framesRendered;
}
void RecordingScene::ShowLineChange(int, const uint16_t*, int, int, int) {
    ++lineChangeCalls;
}
void RecordingScene::SelectLineChange(int, int) {
    ++lineChangeCalls;
}
void RecordingScene::RefreshLineEnergy(int, const uint16_t*) {
    ++lineChangeCalls;
}
void RecordingScene::HideLineChange(int) {
    ++lineChangeCalls;
}
void RecordingScene::StartArenaLights() {
    ++arenaLights;
}

// Searches newest first, so of several alike the last added is returned.
SceneObject* RecordingScene::Find(uint32_t kind) const {
    for (SceneObject* o = head; o; o = o->next)
        if (o->Kind() == kind)
            return o;
    return nullptr;
}
