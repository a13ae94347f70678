// The animations of the sprite store: their names and frame counts, in the index order that "output.idx"
// and the sprite keys use. The stand-in data builder writes its sprites by the same tables.
#pragma once

#include <cstdint>

constexpr int kSkaterAnimations = 68;
constexpr int kGoalieAnimations = 28;
constexpr int kRefereeAnimations = 3;

struct SpriteAnimationInfo {
    const char* name;
    uint16_t frameCount; // 0: the animation has no frames
};

extern const SpriteAnimationInfo kSkaterAnimationInfo[kSkaterAnimations];
extern const SpriteAnimationInfo kGoalieAnimationInfo[kGoalieAnimations];
extern const SpriteAnimationInfo kRefereeAnimationInfo[kRefereeAnimations];
