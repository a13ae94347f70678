#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "shim/ddeml.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ProgramManager : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / "progman_test";
        fs::remove_all(root);
        fs::create_directories(root / "game");
        setenv("SHIM_WINDIR", (root / "windows").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("SHIM_DRIVES", ("C=" + (root / "game").string()).c_str(), 1);
        std::ofstream(root / "game" / "LAUNCH.exe") << "#!/bin/true\n";
        fs::permissions(root / "game" / "LAUNCH.exe", fs::perms::owner_all);
        std::ofstream(root / "game" / "README.TXT") << "text";
        std::ofstream(root / "game" / "Uninstal.exe") << "not a program";
        fs::permissions(root / "game" / "Uninstal.exe", fs::perms::owner_all);
    }
    void TearDown() override {
        unsetenv("SHIM_WINDIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("SHIM_DRIVES");
        fs::remove_all(root);
    }
    // Runs the commands in one conversation; the result of each.
    std::vector<bool> Execute(const std::vector<std::string>& commands) {
        DWORD instance = 0;
        EXPECT_EQ(DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        HCONV conversation = DdeConnect(instance, name, name, nullptr);
        EXPECT_NE(conversation, nullptr);
        std::vector<bool> results;
        for (const std::string& c : commands) {
            HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(c.c_str()),
                                                DWORD(c.size() + 1), 0, nullptr, CF_TEXT, 0);
            results.push_back(DdeClientTransaction(reinterpret_cast<const BYTE*>(data), DWORD(-1), conversation,
                                                   nullptr, CF_TEXT, XTYP_EXECUTE, 10000, nullptr) != nullptr);
        }
        DdeFreeStringHandle(instance, name);
        DdeDisconnect(conversation);
        DdeUninitialize(instance);
        return results;
    }
    fs::path root;
};

TEST_F(ProgramManager, GroupsAreFoldersAndItemsBecomeMenuEntries) {
    const auto results = Execute({"[CreateGroup(OSTREL INTERACTIVE)]", "[CreateGroup(KTX Frostline tm 98 DEMO)]",
                                  "[AddItem(\"C:\\LAUNCH.exe\",KTX Frostline tm 98 DEMO)]",
                                  "[AddItem(\"C:\\README.TXT\",README.TXT)]",
                                  "[AddItem(\"C:\\Uninstal.exe\",Uninstall ..\\x)]", "[Explode(now)]"});
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, false}));
    const fs::path programs = root / "windows" / "Start Menu" / "Programs";
    EXPECT_TRUE(fs::is_directory(programs / "OSTREL INTERACTIVE"));
    const fs::path group = programs / "KTX Frostline tm 98 DEMO";
    EXPECT_EQ(Read(group / "README.TXT.lnk"), "C:\\README.TXT\r\n");
    EXPECT_TRUE(fs::exists(group / "Uninstall .._x.lnk")) << "an item's name stays in its group";

    const fs::path menu = root / "data" / "applications";
    const std::string launch = Read(menu / "frostline-KTX-Frostline-tm-98-DEMO-KTX-Frostline-tm-98-DEMO.desktop");
    EXPECT_NE(launch.find("Name=KTX Frostline tm 98 DEMO\n"), std::string::npos);
    EXPECT_NE(launch.find("Exec=env \"SHIM_DRIVES=C=" + (root / "game").string() + "\""), std::string::npos);
    EXPECT_NE(launch.find("\"" + (root / "game" / "LAUNCH.exe").string() + "\"\n"), std::string::npos);
    EXPECT_NE(launch.find("Path=" + (root / "game").string() + "\n"), std::string::npos);
    const std::string readme = Read(menu / "frostline-KTX-Frostline-tm-98-DEMO-README.TXT.desktop");
    EXPECT_NE(readme.find("Exec=xdg-open \""), std::string::npos);
    EXPECT_FALSE(fs::exists(menu / "frostline-KTX-Frostline-tm-98-DEMO-Uninstall-.._x.desktop"))
        << "a program that cannot run has no menu entry";
}

TEST_F(ProgramManager, OnlyProgramManagerAnswers) {
    DWORD instance = 0;
    DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0);
    HSZ other = DdeCreateStringHandleA(instance, "EXCEL", CP_WINANSI);
    EXPECT_EQ(DdeConnect(instance, other, other, nullptr), nullptr);
    DdeFreeStringHandle(instance, other);
    DdeUninitialize(instance);
    EXPECT_EQ(Execute({"[AddItem(C:\\LAUNCH.exe,Launch)]"}), std::vector<bool>{false}) << "no group yet";
}

} // namespace
