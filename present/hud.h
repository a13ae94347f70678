// The head-up display's queue and texts: the renderer copies the objects of the HUD kinds into the queue
// while it draws the scene; World::DrawHud draws and empties it.
#pragma once

struct SceneObject;

namespace HudQueue {
void Push(const SceneObject* object);
void Clear();
int Count();
} // namespace HudQueue

// The position texts of the name tags and the in-game texts, from the language text table.
void BuildPositionTexts();
void BuildInGameTexts();
void FreePositionTexts();
