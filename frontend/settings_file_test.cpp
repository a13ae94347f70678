// The joystick maps a settings file hands back to the joysticks.
#include "frontend/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/testing/front_end_fixture.h"
#include "input/controller_manager.h"
#include "match/game_data.h"

namespace {

class StoredMapTest : public fetest::FrontEndFixture {
protected:
    void SetUp() override {
        UseStandInData();
        g_GameData->setup.SetMatchDefaults(); // a display mode the game can take among them
        // Slot 0 holds a joystick, the other slots the keyboard players.
        for (int slot = 0; slot < 8; ++slot)
            g_GameData->setup.SetControllerDevice(slot, slot == 0 ? 3u : 0u);
    }
};

// The configuration only swaps entries, so a stored map with two buttons on one entry is damaged, or the old
// three-button map whose third button drove nothing: the joystick keeps its default map, and the file's
// other fields apply and stay in it as they were.
TEST_F(StoredMapTest, AMapWithTwoButtonsOnOneEntryLeavesTheDefaultMap) {
    struct Case {
        const char* what;
        std::vector<uint8_t> defaults, stored;
        bool applies;
    };
    const Case cases[] = {
        {"the old three-button map", {6, 8, 7}, {6, 8, 8}, false},
        {"the old three-button map, its first two swapped", {6, 8, 7}, {8, 6, 8}, false},
        {"a three-button map swapped on the page", {6, 8, 7}, {7, 8, 6}, true},
        {"two buttons on one entry of four", {7, 9, 8, 6}, {7, 9, 9, 6}, false},
        {"four buttons in another order", {7, 9, 8, 6}, {9, 8, 7, 6}, true},
    };
    Joystick* j = controllers->joysticks[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = int(c.defaults.size());
        j->buttonCount = n;
        std::memcpy(j->ButtonMap(), c.stored.data(), size_t(n));
        g_GameData->setup.SetVolume(kVolumeMusic, 3);
        ASSERT_EQ(Settings::Save(), 1);
        const Bytes file = Read("SAVES/frstlin.CFG");

        std::memcpy(j->ButtonMap(), c.defaults.data(), size_t(n));
        g_GameData->setup.SetVolume(kVolumeMusic, 9);
        testing::internal::CaptureStderr();
        ASSERT_EQ(Settings::Load(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(std::vector<uint8_t>(j->ButtonMap(), j->ButtonMap() + n),
                  c.applies ? c.stored : c.defaults);
        EXPECT_EQ(g_GameData->setup.Volume(kVolumeMusic), 3);
        EXPECT_EQ(Read("SAVES/frstlin.CFG"), file) << "loading writes nothing";
    }
}

} // namespace
