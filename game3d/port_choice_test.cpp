/*
 * Checks the way from a settings word to a filled port record without opening a port. Words are
 * turned into choices and the choices into records, then library paths are cut to their driver
 * names and measured against the field. The last test joins the two path functions in the order
 * the start-up uses them: the full path first, and the part below the program's folder once that
 * is refused.
 */
#include "game3d/port_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config_flags.h"

// Two of the accepted words carry low bits as well, 0x640FF and 0x90003, to show that bits outside
// the display nibble do not change the choice.
TEST(PortChoice, DisplayNibbleChoosesModeDriverAndDevice) {
    struct Case {
        uint32_t word;
        bool valid;
        int32_t mode;
        int32_t hardware;
        const char* library;
        bool primary;
        bool direct3D;
    } cases[] = {
        {0x50000, true, 7, 1, "system\\softraster.dll", true, false},
        {0x60000 | 0x40FF, true, 0, 0, "system\\softraster.dll", true, false},
        {0x90003, true, 7, 1, "system\\d3draster.dll", false, true},
        {0xA0000, false, 0, 0, nullptr, false, false}, // a window with the hardware driver is refused
        {0x00000, false, 0, 0, nullptr, false, false},
        {0x30000, false, 0, 0, nullptr, false, false},
        {0xF0000, false, 0, 0, nullptr, false, false},
    };
    for (const Case& c : cases) {
        PortChoice choice{};
        ASSERT_EQ(ChoosePort(c.word, &choice), c.valid) << std::hex << c.word;
        // A refused word fills in no choice, so there is nothing further to compare.
        if (!c.valid)
            continue;
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.hardware, c.hardware);
        EXPECT_STREQ(choice.library, c.library);
        EXPECT_EQ(choice.primaryDriver, c.primary);
        EXPECT_EQ(choice.direct3DMode, c.direct3D);

        // A null window will do, since the handle is only stored in the record.
        const tPortSettings settings = MakePortSettings(nullptr, choice);
        EXPECT_EQ(settings.mode, c.mode);
        EXPECT_EQ(settings.width, 640);
        EXPECT_EQ(settings.height, 480);
        EXPECT_EQ(settings.depth, 16);
        EXPECT_EQ(settings.userFlag, 0);
        EXPECT_STREQ(settings.driverPath, "");
    }
}

TEST(PortChoice, DriverPathIsTheResolvedFileWithoutExtensionAndBounded) {
    // One record serves all the calls, so each must replace or clear what the call before it left.
    tPortSettings settings{};
    EXPECT_EQ(SetDriverPath(&settings, "C:\\games\\ktx\\softraster.so"), 1);
    EXPECT_STREQ(settings.driverPath, "C:\\games\\ktx\\softraster");

    // 95 characters fit with the terminator; 96 do not, and the field is left empty.
    const std::string folder = "C:\\" + std::string(81, 'a') + "\\";
    // The drive takes 3 characters, the folder 81, its backslash 1 and the name 10. The extension
    // is not counted because it is cut off before the length is checked.
    ASSERT_EQ((folder + "softraster").size(), 95u);
    EXPECT_EQ(SetDriverPath(&settings, (folder + "softraster.so").c_str()), 1);
    EXPECT_EQ(std::string(settings.driverPath), folder + "softraster");
    EXPECT_EQ(SetDriverPath(&settings, ("C:\\" + std::string(82, 'a') + "\\softraster.so").c_str()), 0);
    // The field still held the 95-character path from the call before, so an empty one shows that
    // a refusal clears it.
    EXPECT_STREQ(settings.driverPath, "");
    // A dot in a folder name is not an extension.
    EXPECT_EQ(SetDriverPath(&settings, "C:\\ktx.98\\softraster"), 1);
    EXPECT_STREQ(settings.driverPath, "C:\\ktx.98\\softraster");
}

// A library too long for the record from an install folder deep in the tree is named from the program's
// folder; elsewhere, it is not.
TEST(PortChoice, ALibraryBelowTheProgramIsNamedFromItsFolder) {
    // The folder alone is 94 characters with its backslash, which leaves no room for
    // system\softraster behind it: 111 in all.
    const std::string deep = "C:\\" + std::string(90, 'a') + "\\";
    struct Case {
        std::string resolved, program;
        const char* below; // null: not below the program's folder
    };
    // The null rows differ in why they fail: another drive, a folder that only begins like the
    // program's (KTX2 differs from KTX at the backslash), the folder itself with nothing below it,
    // and a program name without a folder.
    const Case cases[] = {
        {deep + "SYSTEM\\softraster.so", deep + "game3d.exe", "SYSTEM\\softraster.so"},
        {"c:\\Games\\KTX\\system\\d3draster.so", "C:\\GAMES\\ktx\\GAME3D.EXE", "system\\d3draster.so"},
        {"D:\\system\\softraster.so", deep + "game3d.exe", nullptr},
        {"C:\\Games\\KTX2\\softraster.so", "C:\\Games\\KTX\\game3d.exe", nullptr},
        {"C:\\Games\\KTX\\", "C:\\Games\\KTX\\game3d.exe", nullptr},
        {"C:\\Games\\softraster.so", "game3d.exe", nullptr},
    };
    for (const Case& c : cases) {
        const char* below = BelowProgramFolder(c.resolved.c_str(), c.program.c_str());
        if (c.below)
            EXPECT_STREQ(below, c.below) << c.resolved;
        else
            EXPECT_EQ(below, nullptr) << c.resolved;
    }
    tPortSettings settings{};
    const std::string resolved = deep + "system\\softraster.so";
    ASSERT_EQ(SetDriverPath(&settings, resolved.c_str()), 0);
    // The same file is refused by its full path and taken by the 17 characters below the program's
    // folder.
    EXPECT_EQ(SetDriverPath(&settings, BelowProgramFolder(resolved.c_str(), (deep + "game3d.exe").c_str())),
              1);
    EXPECT_STREQ(settings.driverPath, "system\\softraster");
}
