// The front end on the stand-in data: the flow from the title into a match or out of the game, the settings
// file, the controller select's rules and the controller configuration, driven by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "base/bytes.h"
#include "base/config_flags.h"
#include "frontend/front_end.h"
#include "frontend/game_cycle.h"
#include "frontend/screens.h"
#include "frontend/settings_file.h"
#include "frontend/testing/front_end_fixture.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/line_builder.h"
#include "match/team_database.h"
#include "match/testing/game_setup_bytes.h"
#include "shim/machine/kernel_faults.h"

namespace {

using fetest::FrontEndFixture;

constexpr uint32_t kUp = 1u << 0, kDown = 1u << 1, kLeft = 1u << 2, kRight = 1u << 3, kSelect = 1u << 6;
// The title takes 3 s: 150 frames of 20 ms, and the main menu's first frames.
constexpr int kMenuFrame = 170;

class FlowTest : public FrontEndFixture {
protected:
    void SetUp() override {
        UseStandInData();
        g_GameData->setup.SetSoundPresent(1);
        g_GameData->setup.SetState(kStateMatch);
        // The six joysticks are absent: their slots stay on no side and hidden.
        for (Joystick* j : controllers->joysticks)
            j->enabled = 0;
    }
    // Presses at `frame`, each press held for two frames and the next four frames later.
    static void Presses(int frame, std::initializer_list<uint32_t> keys) {
        for (uint32_t k : keys) {
            script[frame] = k;
            script[frame + 2] = 0;
            frame += 6;
        }
    }
    void RunFrontEnd() {
        FrontEnd fe;
        FrontEnd::AllocBuffers();
        fe.Run(1);
        FrontEnd::FreeBuffers();
    }
};

TEST_F(FlowTest, AFirstStartHasTheDefaultsAndQuittingSavesThem) {
    Presses(kMenuFrame, {kUp, kSelect}); // up from the first item wraps to "QUIT"
    RunFrontEnd();
    const GameSetup& s = g_GameData->setup;
    EXPECT_EQ(s.State(), kStateQuit);
    struct Byte {
        int at, value;
    };
    for (Byte b : {Byte{69, 0}, Byte{79, 5}, Byte{81, 1}, Byte{84, 1}, Byte{85, 0}, Byte{87, 0}, Byte{88, 1},
                   Byte{90, 1}, Byte{91, 0}, Byte{92, 0}, Byte{93, 10}, Byte{97, 10}, Byte{70, 0},
                   Byte{72, 1}, Byte{78, 1}, Byte{98, 1}, Byte{31, 8}})
        EXPECT_EQ(GameSetupBytes::Of(s)[b.at], b.value) << "byte " << b.at;
    const uint32_t devices[8] = {3, 4, 5, 6, 7, 8, 0, 1};
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(s.ControllerDevice(slot), devices[slot]) << slot;
        EXPECT_EQ(s.ControllerTeam(slot), 255) << slot;
    }
    EXPECT_NE(s.HomeTeam(), s.AwayTeam()) << "two different random teams";
    EXPECT_LT(s.HomeTeam(), 26);
    EXPECT_STREQ(g_GameData->saveName, "noname.t");
    // The settings file: 23 bytes, then a record for each of the six joystick slots.
    size_t records = 0;
    for (Joystick* j : controllers->joysticks)
        records += 1 + size_t(j->buttonCount);
    const Bytes saved = Read("SAVES/frstlin.CFG");
    ASSERT_EQ(saved.size(), 23u + records);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved, Settings::Encode());
    EXPECT_TRUE(fatalBoxes.empty());
}

// A disk that refuses the settings file (here a plain file stands where its folder should be): the player is
// told, and the game quits as it would.
TEST_F(FlowTest, QuittingTellsThePlayerWhenTheSettingsCannotBeSaved) {
    Put("SAVES", {});
    Presses(kMenuFrame, {kUp, kSelect});
    testing::internal::CaptureStderr();
    RunFrontEnd();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_GameData->setup.State(), kStateQuit);
    EXPECT_NE(said.find("MessageBox [Error]: SAVES\\frstlin.CFG could not be written"), std::string::npos)
        << said;
    EXPECT_NE(said.find("The settings saved before are kept."), std::string::npos) << said;
}

// Settings saved before that cannot be read (their open fails, as another user's file's does) are the
// player's all the same: a save that would put this run's settings over them refuses, and tells the player
// why (not that the disk refused); once they can be read, the settings save. What stands in the file's place
// and is no file at all (a pipe, a link to a device, a folder) is someone's doing: it is kept and told alike.
TEST_F(FlowTest, SettingsThatCannotBeReadAreNeverWrittenOver) {
    const std::string path = tree_.path("c/game/SAVES/frstlin.CFG");
    const Bytes theirs = {1, 2, 3};
    struct Case {
        const char* what;
        void (*make)(FlowTest& t, const std::string& path);
    } cases[] = {
        {"a pipe", [](FlowTest&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a device",
         [](FlowTest&, const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
        {"a folder", [](FlowTest&, const std::string& p) { std::filesystem::create_directory(p); }},
        {"a file whose open fails",
         [](FlowTest& t, const std::string&) {
             t.Put("SAVES/frstlin.CFG", {1, 2, 3});
             shim::fail_next(shim::KernelCall::OpenStream, 1, ERROR_ACCESS_DENIED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        c.make(*this, path);
        const auto kind = std::filesystem::symlink_status(path).type();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Settings::SaveAndTell(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(
            said.find("MessageBox [Error]: SAVES\\frstlin.CFG cannot be read, so it was not written over"),
            std::string::npos)
            << said;
        EXPECT_EQ(said.find("could not be written"), std::string::npos) << said;
        shim::clear_faults();
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
    }
    EXPECT_EQ(Read("SAVES/frstlin.CFG"), theirs);
    EXPECT_EQ(Settings::Save(), 1);
    EXPECT_EQ(Read("SAVES/frstlin.CFG"), Settings::Encode());
}

TEST_F(FlowTest, PlayNowSetsUpTheDemonstrationMatchFromTheDatabases) {
    Presses(kMenuFrame, {kDown, kDown, kSelect}); // "PLAY NOW"
    Presses(kMenuFrame + 80, {kSelect});          // the controller select's choice
    RunFrontEnd();
    const GameSetup& s = g_GameData->setup;
    EXPECT_EQ(s.State(), kStateMatch);
    EXPECT_EQ(s.ModeWord(), kModeNormalMatch);
    EXPECT_EQ(s.HomeTeam(), 8);
    EXPECT_EQ(s.AwayTeam(), 17);
    EXPECT_EQ(s.EventMinutes(), 5);
    EXPECT_EQ(s.RecordPeriod(), 1);
    for (int side = 0; side < 2; ++side) {
        const LineupSide& l = g_GameData->lineup[side];
        EXPECT_EQ(l.record.SkaterCount(), 22) << side;
        EXPECT_EQ(l.record.GoalieCount(), 2) << side;
        for (int slot = 6; slot < 42; ++slot)
            EXPECT_LT(l.record.UnitByte(size_t(slot)), 22) << side << " slot " << slot;
        EXPECT_EQ(l.record.UnitByte(LineSlot::Goalies), 29) << side;
    }
    // Kirkvale's first line and its captain, as the roster places them.
    EXPECT_EQ(g_GameData->lineup[0].players[0].Number(), 19);
    EXPECT_EQ(g_GameData->lineup[0].record.UnitByte(LineSlot::Lines), 0);
    EXPECT_EQ(g_GameData->lineup[1].players[0].Number(), 9);
    EXPECT_EQ(s.CoachSetting(0, 2), 2) << "Kirkvale's coach shoots from the point";
    EXPECT_TRUE(fatalBoxes.empty());
}

// An index that gives the home team no player leaves no match to play: the fatal box names the file.
TEST_F(FlowTest, PlayNowWithoutPlayersForATeamNamesTheDamagedIndex) {
    for (uint16_t& id : g_GameData->playerIndex[8])
        id = kNoPlayerId;
    Presses(kMenuFrame, {kDown, kDown, kSelect});
    Presses(kMenuFrame + 80, {kSelect});
    RunFrontEnd();
    ASSERT_FALSE(fatalBoxes.empty());
    EXPECT_EQ(fatalBoxes[0],
              "A game data file is missing or damaged: plyrdata\\PLAYER.IDX. Please install the "
              "game again.");
    EXPECT_EQ(g_GameData->lineup[0].record.SkaterCount(), 0) << "nothing set up from the files";
}

TEST_F(FlowTest, TheLanguageListTurnsTheScreensAndTheSettingsFrench) {
    Presses(kMenuFrame, {kUp, kUp, kSelect});   // "LANGUAGE"
    Presses(kMenuFrame + 40, {kDown, kSelect}); // French, then the main menu again in French
    Presses(kMenuFrame + 90, {kUp, kSelect});   // quit
    RunFrontEnd();
    EXPECT_EQ(table->Language(), kLanguageFrench);
    EXPECT_EQ(g_GameData->setup.Language(), kLanguageFrench);
    const Bytes saved = Read("SAVES/frstlin.CFG");
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved[0], kLanguageFrench);
}

// The demonstration's match ends the program; what the player chose before it is still saved.
TEST_F(FlowTest, SettingsChosenBeforeAMatchAreSavedWhenItEnds) {
    Presses(kMenuFrame, {kUp, kUp, kSelect});          // "LANGUAGE"
    Presses(kMenuFrame + 40, {kDown, kSelect});        // French
    Presses(kMenuFrame + 90, {kDown, kDown, kSelect}); // "PLAY NOW"
    Presses(kMenuFrame + 170, {kSelect});              // the controller select's choice
    static int matches;
    matches = 0;
    (void)table.release();        // the cycle frees the text table and the game data at its end
    RunFrontEndAndMatches(0, [] { // 0: the sound system started
        ++matches;
        g_GameData->setup.SetCameraPreset(4);
        g_GameData->setup.SetState(kStateQuit); // as every match of this build leaves it
    });
    EXPECT_EQ(matches, 1);
    const Bytes saved = Read("SAVES/frstlin.CFG");
    ASSERT_GE(saved.size(), 5u);
    EXPECT_EQ(saved[0], kLanguageFrench);
    EXPECT_EQ(saved[4], 4) << "the camera preset chosen in the match";
    EXPECT_TRUE(fatalBoxes.empty());
}

// A run that ends in the match by its window's close (or a signal) saves what quitting would: the language
// chosen on the way in and the camera chosen in the match.
TEST_F(FlowTest, SettingsLeftUnsavedInAMatchAreSavedAtTheClose) {
    Presses(kMenuFrame, {kUp, kUp, kSelect});          // "LANGUAGE"
    Presses(kMenuFrame + 40, {kDown, kSelect});        // French
    Presses(kMenuFrame + 90, {kDown, kDown, kSelect}); // "PLAY NOW"
    Presses(kMenuFrame + 170, {kSelect});              // the controller select's choice
    RunFrontEnd();
    ASSERT_EQ(g_GameData->setup.State(), kStateMatch);
    EXPECT_TRUE(Read("SAVES/frstlin.CFG").empty());
    g_GameData->setup.SetCameraPreset(4);
    SaveSettingsLeftUnsaved();
    const Bytes saved = Read("SAVES/frstlin.CFG");
    ASSERT_GE(saved.size(), 5u);
    EXPECT_EQ(saved[0], kLanguageFrench);
    EXPECT_EQ(saved[4], 4) << "the camera preset chosen in the match";
}

TEST_F(FlowTest, SettingsSurviveARoundTripAndDamagedFilesChangeNothing) {
    GameSetup& s = g_GameData->setup;
    s.SetMatchDefaults(); // a display mode of 640 x 480 x 16 among them
    for (int slot = 0; slot < 8; ++slot)
        s.SetControllerDevice(slot, slot < 6 ? uint32_t(slot + 3) : uint32_t(slot - 6));
    for (Joystick* other : controllers->joysticks)
        other->buttonCount = 0;
    Joystick* j = controllers->joysticks[1]; // slot 1
    j->buttonCount = 4;
    const uint8_t map[4] = {9, 8, 7, 6};
    table->SetLanguage(kLanguageGerman);
    s.SetCameraPreset(3);
    s.SetDrawingOption(kDrawGlass, 0);
    s.SetVolume(kVolumeMusic, 4);
    std::memcpy(j->ButtonMap(), map, 4);
    ASSERT_EQ(Settings::Save(), 1);
    const Bytes saved = Read("SAVES/frstlin.CFG");
    EXPECT_EQ(saved.size(), 23u + 5u + 1u + 4u) << "five joysticks without buttons, one with four";

    // Back from the file into a changed record.
    table->SetLanguage(kLanguageEnglish);
    s.SetCameraPreset(0);
    s.SetDrawingOption(kDrawGlass, 1);
    s.SetVolume(kVolumeMusic, 10);
    std::memset(j->ButtonMap(), 6, 4);
    testing::internal::CaptureStderr();
    ASSERT_EQ(Settings::Load(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a whole file is no damage";
    EXPECT_EQ(table->Language(), kLanguageGerman);
    EXPECT_EQ(s.CameraPreset(), 3);
    EXPECT_EQ(s.DrawingOptionByte(kDrawGlass), 0);
    EXPECT_EQ(s.Volume(kVolumeMusic), 4);
    EXPECT_EQ(std::memcmp(j->ButtonMap(), map, 4), 0);

    // Damaged copies: a field cut off or one the game cannot use keeps the current value, the others apply.
    struct Damage {
        const char* what;
        size_t at; // the byte changed, or the length kept of a file cut short
        uint8_t value;
        bool cut;
        int language, volume, width, camera; // afterwards: the language, byte 95, the display width, byte 70
    };
    const Damage damages[] = {
        {"cut short in the volumes", 20, 0, true, kLanguageGerman, 7, 640, 3},
        {"a volume of 11", 20, 11, false, kLanguageGerman, 7, 640, 3},
        {"a language id past 7", 0, 9, false, kLanguageEnglish, 4, 640, 3},
        {"a language whose texts are not installed", 0, 3, false, kLanguageEnglish, 4, 640, 3},
        {"the common texts named as the language", 0, 0, false, kLanguageEnglish, 4, 640, 3},
        {"a display depth of 32", 16, 32, false, kLanguageGerman, 4, 800, 3},
        // The instant replay's own camera, which a match would start with for good.
        {"the replay's camera", 4, 7, false, kLanguageGerman, 4, 640, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        table->SetLanguage(kLanguageEnglish);
        s.SetCameraPreset(0);
        s.SetVolume(kVolumeMusic, 7);
        s.SetDisplayMode(800, s.DisplayHeight(), s.DisplayDepth());
        std::memset(j->ButtonMap(), 6, 4);
        Bytes bad = d.cut ? Bytes(saved.begin(), saved.begin() + long(d.at)) : saved;
        if (!d.cut)
            bad[d.at] = d.value;
        EXPECT_FALSE(Settings::Apply(bad));
        EXPECT_EQ(table->Language(), d.language);
        EXPECT_EQ(s.Volume(kVolumeMusic), d.volume);
        EXPECT_EQ(s.DisplayWidth(), d.width);
        EXPECT_EQ(s.CameraPreset(), d.camera);
        EXPECT_EQ(j->ButtonMap()[0], d.cut ? 6 : 9) << "the map applies with the file whole";
    }
    // A damaged file read at start-up is named once.
    Put("SAVES/frstlin.CFG", Bytes(saved.begin(), saved.begin() + 20));
    for (int load = 0; load < 2; ++load) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Settings::Load(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  load == 0
                      ? "SAVES\\frstlin.CFG is damaged: a field is cut short or holds a value this game "
                        "cannot use; such fields keep their current values\n"
                      : "");
    }
    // Map records saved for other devices (a seventh joystick record): the fields apply, no map does.
    Bytes shifted = saved;
    shifted.push_back(2);
    shifted.push_back(6);
    shifted.push_back(7);
    std::memset(j->ButtonMap(), 6, 4);
    EXPECT_TRUE(Settings::Apply(shifted));
    EXPECT_EQ(s.Volume(kVolumeMusic), 4);
    EXPECT_EQ(j->ButtonMap()[0], 6) << "the default map stays";
    // A record whose length is not the joystick's button count is read past; a map entry outside the
    // buttons' state entries is no map.
    Bytes badEntry = saved;
    badEntry[saved.size() - 1] = 40;
    EXPECT_TRUE(Settings::Apply(badEntry));
    EXPECT_EQ(j->ButtonMap()[0], 6);
    EXPECT_TRUE(fatalBoxes.empty());
}

// A joystick left unplugged for a session has no buttons then: the map saved with it stays in the file and
// comes back with it, while a plugged-in joystick's record is written anew.
TEST_F(FlowTest, AnUnpluggedJoysticksMapWaitsInTheFileForItsReturn) {
    GameSetup& s = g_GameData->setup;
    for (int slot = 0; slot < 8; ++slot)
        s.SetControllerDevice(slot, slot < 6 ? uint32_t(slot + 3) : uint32_t(slot - 6));
    for (Joystick* other : controllers->joysticks)
        other->buttonCount = 0;
    Joystick* kept = controllers->joysticks[1];
    Joystick* changed = controllers->joysticks[4];
    kept->buttonCount = 4;
    changed->buttonCount = 2;
    const uint8_t keptMap[4] = {9, 8, 7, 6}, changedMap[2] = {7, 9};
    std::memcpy(kept->ButtonMap(), keptMap, 4);
    std::memcpy(changed->ButtonMap(), changedMap, 2);
    ASSERT_EQ(Settings::Save(), 1);
    const Bytes saved = Read("SAVES/frstlin.CFG");

    kept->buttonCount = 0; // unplugged
    changed->ButtonMap()[0] = 8;
    s.SetVolume(kVolumeMusic, 3);
    ASSERT_EQ(Settings::Save(), 1);
    Bytes expected = saved;
    expected[20] = 3;                  // the music volume
    expected[expected.size() - 3] = 8; // slot 4's first entry; slot 5's empty record follows
    EXPECT_EQ(Read("SAVES/frstlin.CFG"), expected);

    kept->buttonCount = 4; // plugged in again, with its default map
    std::memset(kept->ButtonMap(), 6, 4);
    ASSERT_EQ(Settings::Load(), 1);
    EXPECT_EQ(std::memcmp(kept->ButtonMap(), keptMap, 4), 0);

    // A file whose records do not match the joysticks' slots keeps nothing of them.
    Put("SAVES/frstlin.CFG", Bytes(saved.begin(), saved.end() - 1));
    kept->buttonCount = 0;
    ASSERT_EQ(Settings::Save(), 1);
    EXPECT_EQ(Read("SAVES/frstlin.CFG"), Settings::Encode());
    EXPECT_TRUE(fatalBoxes.empty());
}

// The controller select's picture has a lane for each side; a slot's number sits 30 pixels above its
// controller, the first row's numbers from y 134 to 154. Each lane's rim, the brightest line above the
// first number in the lane's columns, lies above that number, so that the number stands inside its lane.
TEST_F(FlowTest, TheFirstRowsNumbersStandInsideTheirLanes) {
    FrontEnd::AllocBuffers();
    FrontEnd::SetupScreen(ScreenId::ControllerSelect, 61, 6, 0, 0, kControllerSelectStamp);
    FrontEnd::ScreenShown();
    FrontEnd::StepFrame();
    auto brightness = [&](int x, int y) {
        const fetest::Rgb8 p = fetest::PixelAt(back, x, y);
        return p.r + p.g + p.b;
    };
    // The first row's columns in the away, middle and home lanes, in pixels of the 640-wide screen.
    for (int x : {72, 176, 268, 372, 464, 568}) {
        int rim = 144;
        for (int y = 144; y > 100; --y)
            if (brightness(x, y) > brightness(x, rim))
                rim = y;
        EXPECT_LT(rim, 134) << "the lane's rim at x " << x << " runs through the number";
    }
    FrontEnd::FreeScreen();
    FrontEnd::FreeBuffers();
}

TEST_F(FlowTest, ASeventhControllerCannotJoinASideAndAbsentOnesHaveNone) {
    GameSetup& s = g_GameData->setup;
    s.SetModeWord(kModeNormalMatch);
    s.SetTeamNumber(0, 8);
    s.SetTeamNumber(1, 17);
    for (int slot = 0; slot < 8; ++slot) {
        s.SetControllerDevice(slot, slot < 6 ? uint32_t(slot + 3) : uint32_t(slot - 6));
        s.SetControllerTeam(slot, slot < 6 ? 1 : 255);
    }
    for (int i = 0; i < 5; ++i)
        controllers->joysticks[i]->enabled = 1; // the sixth is absent
    FrontEnd::AllocBuffers();
    Presses(20, {kLeft, kLeft, kRight, kRight, kRight, kSelect}); // keyboard player 0, slot 6
    EXPECT_EQ(ControllerSelect::Run(s.ControllerTeams()), 1);
    EXPECT_EQ(s.ControllerTeam(5), 255) << "the absent joystick takes no side";
    // Left: away had room after the absent one left (5), so the keypad joined it; then right twice to
    // the middle and home, and a third right changes nothing.
    EXPECT_EQ(s.ControllerTeam(6), 0);
    EXPECT_EQ(ControllerSelect::awayCount, 5);
    EXPECT_EQ(ControllerSelect::homeCount, 1);
    FrontEnd::FreeBuffers();

    // With six away, the seventh press left is refused.
    for (int slot = 0; slot < 6; ++slot)
        s.SetControllerTeam(slot, 1);
    controllers->joysticks[5]->enabled = 1;
    s.SetControllerTeam(6, 255);
    FrontEnd::AllocBuffers();
    script.clear();
    Presses(frames + 20, {kLeft, kSelect});
    EXPECT_EQ(ControllerSelect::Run(s.ControllerTeams()), 1);
    EXPECT_EQ(s.ControllerTeam(6), 255);
    EXPECT_EQ(ControllerSelect::awayCount, 6);
    FrontEnd::FreeBuffers();
}

// Two or three players move their controllers at once: each press moves the slot of the controller that
// made it, whatever another player holds meanwhile, presses of the same frame included.
TEST_F(FlowTest, EachPlayersPressMovesHisOwnSlotWhileAnotherHoldsAKey) {
    using Script = std::map<int, uint32_t>;
    constexpr uint8_t kAway = 1, kHome = 0, kMiddle = 255;
    struct Case {
        const char* name;
        Script keypad, letters, pad; // devices 0, 1 and 3 (slots 6, 7 and 0)
        uint8_t sides[3];            // of the keypad, the letters and the pad
    };
    const Case cases[] = {
        {"the letters tap left while the keypad holds right",
         {{20, kRight}, {80, 0}},
         {{30, kLeft}, {32, 0}},
         {},
         {kHome, kAway, kMiddle}},
        {"both hold left, the letters from later on",
         {{20, kLeft}, {80, 0}},
         {{30, kLeft}, {80, 0}},
         {},
         {kAway, kAway, kMiddle}},
        {"three press in one frame",
         {{20, kRight}, {24, 0}},
         {{20, kLeft}, {24, 0}},
         {{20, kRight}, {24, 0}},
         {kHome, kAway, kHome}},
        {"the letters go back to the middle while the keypad holds right",
         {{30, kRight}, {80, 0}},
         {{20, kLeft}, {22, 0}, {40, kRight}, {42, 0}},
         {},
         {kHome, kMiddle, kMiddle}},
        {"the pad holds left while both keyboards go home",
         {{30, kRight}, {32, 0}},
         {{36, kRight}, {38, 0}},
         {{20, kLeft}, {80, 0}},
         {kHome, kHome, kAway}},
    };
    GameSetup& s = g_GameData->setup;
    s.SetModeWord(kModeNormalMatch);
    s.SetTeamNumber(0, 8);
    s.SetTeamNumber(1, 17);
    for (int slot = 0; slot < 8; ++slot)
        s.SetControllerDevice(slot, slot < 6 ? uint32_t(slot + 3) : uint32_t(slot - 6));
    controllers->joysticks[0]->enabled = 1;
    controllers->joysticks[0]->buttonCount = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < 8; ++slot)
            s.SetControllerTeam(slot, kMiddle);
        frames = 0;
        script = c.keypad;
        Presses(100, {kSelect});
        moreScripts = {{1, c.letters}, {3, c.pad}};
        FrontEnd::AllocBuffers();
        EXPECT_EQ(ControllerSelect::Run(s.ControllerTeams()), 1);
        FrontEnd::FreeBuffers();
        EXPECT_EQ(s.ControllerTeam(6), c.sides[0]);
        EXPECT_EQ(s.ControllerTeam(7), c.sides[1]);
        EXPECT_EQ(s.ControllerTeam(0), c.sides[2]);
    }
    // Back, from either keyboard, while the other holds a key.
    constexpr uint32_t kBack = 1u << 7;
    // (A back that went unseen would leave the screen by the holding player's select.)
    const Script holding = {{20, kLeft}, {80, 0}, {120, kSelect}, {122, 0}}, back = {{30, kBack}, {32, 0}};
    for (const auto& [keypad, letters] : {std::pair{holding, back}, std::pair{back, holding}}) {
        frames = 0;
        script = keypad;
        moreScripts = {{1, letters}};
        FrontEnd::AllocBuffers();
        EXPECT_EQ(ControllerSelect::Run(s.ControllerTeams()), 2);
        FrontEnd::FreeBuffers();
    }
}

TEST_F(FlowTest, AButtonTakesTheActionUnderTheCursor) {
    GameSetup& s = g_GameData->setup;
    s.SetControllerDevice(0, 3);
    Joystick* j = controllers->joysticks[0];
    j->enabled = 1;
    j->buttonCount = 8;
    const uint8_t defaults[8] = {7, 8, 6, 10, 9, 11, 13, 12};
    std::memcpy(j->ButtonMap(), defaults, 8);
    g_Menu.activeSlot = 0;
    FrontEnd::AllocBuffers();
    scriptDevice = 3;
    // Right to the second tab (the cursor on the first action, "shoot", state entry 6), then the joystick's
    // button 0 (which drives entry 7 through its map), right to the last tab and any button.
    Presses(20, {kRight, 1u << 7, kRight, 1u << 8});
    EXPECT_EQ(ControllerConfig::Run(s.ControllerDevices(), 8), 1);
    const uint8_t swapped[8] = {6, 8, 7, 10, 9, 11, 13, 12};
    EXPECT_EQ(std::memcmp(j->ButtonMap(), swapped, 8), 0)
        << "button 0 shoots now; button 2, which did, takes button 0's former entry";
    FrontEnd::FreeBuffers();
    // A keyboard slot has nothing to configure.
    g_Menu.activeSlot = 6;
    s.SetControllerDevice(6, 0);
    EXPECT_EQ(ControllerConfig::Run(s.ControllerDevices(), 8), 1);
}

TEST(FrontEndOptions, TheConfigurationSheetsChoicesGoIntoTheGameSetup) {
    SetOptionGlobals(ConfigBit::Boards | ConfigBit::IceTextures | ConfigBit::Shadows |
                     ConfigBit::SoundEffects | ConfigBit::Organ | ConfigBit::LevelLimited);
    GameSetup setup{};
    for (int v = 0; v < kVolumes; ++v)
        setup.SetVolume(v, 7);
    setup.SetSoundPresent(0); // no sound: the volumes stay
    CopyOptionsToGameSetup(setup);
    const uint8_t drawing[kDrawingOptions] = {0, 1, 0, 0, 1, 1, 0}; // crowd ... perspective
    for (int option = 0; option < kDrawingOptions; ++option)
        EXPECT_EQ(setup.DrawingOptionByte(DrawingOption(option)), drawing[option]) << "option " << option;
    EXPECT_EQ(setup.DetailLevel(), 0); // the sound level less one
    for (int v = 0; v < kVolumes; ++v)
        EXPECT_EQ(setup.Volume(v), 7) << "volume " << v;

    setup.SetSoundPresent(1);
    CopyOptionsToGameSetup(setup);
    const uint8_t sound[kVolumes] = {10, 0, 0, 10, 0}; // effects, crowd, music, organ, announcer
    for (int v = 0; v < kVolumes; ++v)
        EXPECT_EQ(setup.Volume(v), sound[v]) << "volume " << v;
}

} // namespace
