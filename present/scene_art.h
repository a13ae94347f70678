// What the start-up and the teardown call of the scene art: the referee and goalie motion index tables and
// the six static animation-set lists. This one builds and holds nothing; the scene art loader replaces it.
#pragma once

// A list of animation sets keyed by name.
class KeyedList {
public:
    // Frees every node.
    void Clear() { count = 0; }
    int count = 0;
};

constexpr int kAnimationSetLists = 6;
extern KeyedList AnimationSets[kAnimationSetLists];

void BuildRefereeAnimTables();
void BuildGoalieAnimTables();
