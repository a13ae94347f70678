// The crowd before its ambience is built: it takes the dispatcher's steering and stays silent.
#include "sound/crowd.h"

// Fills all eight entries, ids 0 to 7 matching their index, with a null sample list and zero
// choices, so no entry names a sample.
void FillCrowdGroups(CrowdGroup* table) {
    for (int i = 0; i < kCrowdGroups; ++i)
        table[i] = CrowdGroup{static_cast<uint8_t>(i), 11025, nullptr, 0, 0, 1};
}

// The table pointer is not kept, so its lifetime does not matter here.
void CrowdAmbience::Init(CrowdGroup*) {}
void CrowdAmbience::Start() {}
void CrowdAmbience::Cheer(uint8_t, int16_t, int16_t, int16_t) {}
void CrowdAmbience::Swell(uint8_t, int16_t, int16_t, int16_t) {}
void CrowdAmbience::Reaction(uint8_t) {}
void CrowdAmbience::AltReaction(uint8_t) {}
void CrowdAmbience::GoalReaction(int32_t) {}
void CrowdAmbience::SetBaseVariant(int32_t) {}
void CrowdAmbience::SetVolume(uint16_t) {}
void CrowdAmbience::StopAll() {}
void CrowdAmbience::FadeOutAll(int32_t) {}
// Nothing here ever starts a voice, so a caller polling for silence after FadeOutAll sees it at
// once.
int CrowdAmbience::IsBusy() {
    return 0;
}
void CrowdAmbience::Shutdown() {}
void CrowdAmbience::Tick() {}
