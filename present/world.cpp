#include "present/world.h"

World* TheWorld = nullptr;
int32_t WorldDetailLevel = 0;
int32_t WorldRinkPieces = 1;
int32_t WorldArenaStatics = 1;

void World::Activate(int mode) {
    activeMode = mode;
    if (mode == 2)
        artLoaded = 1;
}

void World::UnloadArt() {
    artLoaded = 0;
}

void RestoreSceneTextures() {}
