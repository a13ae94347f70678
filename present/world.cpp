#include "present/world.h"

World* g_World = nullptr;
int32_t WorldDetailLevel = 0;
int32_t WorldRinkPieces = 1;
int32_t WorldArenaStatics = 1;

World::~World() {
    while (head) {
        SceneObject* next = head->next;
        delete head;
        head = next;
    }
}

SceneObject* World::AddSceneObject(uint32_t kind) {
    auto* object = new SceneObject;
    object->flags = kind;
    object->next = head;
    head = object;
    BindSceneModel(object);
    return object;
}

void World::RemoveSceneObject(SceneObject* object) {
    for (SceneObject** link = &head; *link; link = &(*link)->next) {
        if (*link == object) {
            *link = object->next;
            delete object;
            return;
        }
    }
}

void World::BindSceneModel(SceneObject* object) {
    if (object->Kind() == kScenePlayer)
        object->rosterIndex = static_cast<uint8_t>((object->flags >> 11) & 0x7F);
}

// No blade is drawn here: the puck follows its carrier's own position.
int World::GetStickPoint(int16_t* x, int16_t* y) {
    for (SceneObject* o = head; o; o = o->next) {
        if (o->Kind() == kScenePlayer && (o->flags & kSceneFlagCarrier)) {
            *x = o->x;
            *y = o->y;
            return 1;
        }
    }
    return 1;
}

void World::Activate(int mode) {
    activeMode = mode;
    if (mode == 2)
        artLoaded = 1;
}

void World::UnloadArt() {
    artLoaded = 0;
}

void RestoreSceneTextures() {}
