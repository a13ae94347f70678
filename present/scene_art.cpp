#include "present/scene_art.h"

KeyedList AnimationSets[kAnimationSetLists];

void BuildRefereeAnimTables() {}
void BuildGoalieAnimTables() {}
