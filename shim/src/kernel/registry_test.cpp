/*
 * Drives the registry calls against a text file named by SHIM_REGISTRY and checks both what the
 * calls return and what the file then holds. The fixture points that variable into a scratch
 * folder, so a test can write the file by hand, read it through the API, or do the reverse. Nearly
 * all checks of stored values go through a helper that opens the key afresh, while damage is
 * recognised by the warning on stderr. Two further tests leave the variable unset or ask for the
 * configuration folder directly, to check where the registry is placed. Environment, faults and
 * file are shared state, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "shim/machine/kernel_faults.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winreg.h"

namespace {

using shim::test::ScopedEnv;
using shim::test::ScratchTree;

constexpr const char* kProductKey = "SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO";

// Gives every test a registry file path in its own scratch tree. The constructor only sets the
// path: the file itself appears once a test writes it or a call creates a key.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : registry_("SHIM_REGISTRY", tree_.path("config/frostline/registry.txt")) {}
    // An armed fault is held outside the fixture, so one that a test did not use up would
    // otherwise hit the first matching call of the next test.
    ~RegistryTest() override { shim::clear_faults(); }

    std::string file() const { return tree_.read("config/frostline/registry.txt"); }

    // Creates or opens the key and hands its handle to the caller, who must close it. A failure is
    // reported by EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used
    // in a function that returns one.
    HKEY create(const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<LPSTR>("Game"),
                                  REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }

    // Opens, reads and closes in one go, so the result never depends on a handle the test already
    // holds. A failed open leaves the 0xDEAD marker as the return value; a test that expects
    // failure should therefore look at the status, not the number.
    DWORD query_dword(const char* path, const char* name, LONG* status = nullptr) {
        HKEY key = nullptr;
        DWORD value = 0xDEAD;
        LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
        if (r == ERROR_SUCCESS) {
            DWORD size = sizeof value;
            r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        // Holds the status of the open if that failed, otherwise that of the query. The close does
        // not assign to r, so it cannot hide a failed query.
        if (status)
            *status = r;
        return value;
    }

    // Must be declared before registry_: members are built in declaration order, and the
    // constructor calls tree_.path() to initialise registry_. Destruction runs the other way, so
    // the variable's guard goes before the tree.
    ScratchTree tree_;
    ScopedEnv registry_;
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, const_cast<LPSTR>("Game"),
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

    // 0xFFE is written to the file as eight lower-case hex digits, 00000ffe, which the text search
    // further down relies on.
    const DWORD bits = 0xFFE;
    ASSERT_EQ(RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4),
              ERROR_SUCCESS);
    // The count of 5 covers the four characters and the NUL. The NUL is stored too and shows up in
    // the file as the escape %00.
    ASSERT_EQ(RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("2.00"), 5),
              ERROR_SUCCESS);
    // A whole 260-byte buffer: only the string and its NUL are kept, not what lies behind it.
    char folder[260];
    // Filling with Z first makes the bytes after the string recognisable. The path has 44
    // characters, so 45 bytes are to be kept out of the 260 passed, and the size check below would
    // catch any extra.
    std::memset(folder, 'Z', sizeof folder);
    std::strcpy(folder, "C:\\Program Files\\Ostrel Interactive\\FL98DEMO");
    ASSERT_EQ(RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), 260),
              ERROR_SUCCESS);
    // All 256 byte values, then eight more that imitate the file's own syntax: an escape sign, an
    // equals sign, and a line break followed by what looks like a key line. If the data were not
    // escaped, these 264 bytes would split into false lines.
    std::string every_byte;
    for (int i = 0; i < 256; ++i)
        every_byte += static_cast<char>(i);
    every_byte += "%=\nkey x";
    ASSERT_EQ(RegSetValueExA(key, "odd=name%\n", 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(every_byte.data()),
                             static_cast<DWORD>(every_byte.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_NE(file().find("value SetupBitflag=dword:00000ffe\n"), std::string::npos);
    EXPECT_NE(file().find("value Version=sz:2.00%00\n"), std::string::npos);

    // Another program reads the same file: a fresh copy under another name has no cached state.
    std::filesystem::copy_file(tree_.path("config/frostline/registry.txt"), tree_.path("copy.txt"));
    // From here to the end of the test the calls use the copy, including the last query_dword. The
    // key is opened in another case than it was created in, which shows that key names are matched
    // without regard to case.
    ScopedEnv other("SHIM_REGISTRY", tree_.path("copy.txt"));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\TARNEL\\ktx frostline 98 demo", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // With no data buffer the query succeeds and only reports type and size. The size is both
    // input and output, so it has to be set again before each call that passes a buffer.
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "installdir", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, std::strlen(folder) + 1);
    // Eight bytes cannot hold the 45 stored ones. The call must report ERROR_MORE_DATA and still
    // put the needed 45 in size, so that a caller can allocate and ask again.
    char small[8];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, std::strlen(folder) + 1);
    char text[260];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "C:\\Program Files\\Ostrel Interactive\\FL98DEMO");

    // The buffer has exactly the stored length, 264 bytes, so this also checks that an exact fit
    // is accepted. The comparison is by length, not by NUL, since the data contains a zero byte.
    std::string back(every_byte.size(), '\0');
    size = static_cast<DWORD>(back.size());
    ASSERT_EQ(
        RegQueryValueExA(key, "ODD=NAME%\n", nullptr, &type, reinterpret_cast<BYTE*>(back.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(back, every_byte);

    // Opened for reading only.
    EXPECT_EQ(RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(query_dword(kProductKey, "SetupBitflag"), 0xFFEu);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
    LONG status = 0;
    query_dword(kProductKey, "SetupBitflag", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(tree_.exists("config/frostline/registry.txt")); // reading writes nothing

    HKEY key = create("SOFTWARE\\Tarnel\\KTX Frostline 98");
    query_dword("SOFTWARE\\Tarnel\\KTX Frostline 98", "InstallDir", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    query_dword(kProductKey, "SetupBitflag", &status); // the parent exists, this key does not
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

    // Only the deeper key was created by name, yet its parent is reported as existing: creating a
    // key also creates the missing keys above it.
    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\tarnel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // A null subkey name means the key of the handle itself. The refusal must leave the subkey in
    // place, because the next line still deletes it by name.
    EXPECT_EQ(RegDeleteKeyA(again, nullptr), ERROR_ACCESS_DENIED); // it has a subkey
    EXPECT_EQ(RegDeleteKeyA(again, "KTX Frostline 98"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(again, "KTX Frostline 98"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(again);

    // The key behind this handle has just been deleted, but the handle stays open until it is
    // closed. The first close therefore succeeds, and the second one and the query find an unknown
    // handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

// Every call on a key asks its handle first: an unknown handle is refused, and a handle does only what it
// was opened for.
TEST_F(RegistryTest, HandlesAreCheckedBeforeTheKeys) {
    HKEY made = create("SOFTWARE\\Tarnel\\Rights");
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(made, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(made);
    HKEY reader = nullptr;
    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnel\\Rights", 0, KEY_QUERY_VALUE, &reader),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnel\\Rights", 0, KEY_SET_VALUE, &writer),
              ERROR_SUCCESS);
    // Closed after reader and writer were opened. No open succeeds between this close and the last
    // case that uses the handle, so its value cannot have been given to another key in the
    // meantime.
    HKEY closed = create("SOFTWARE\\Tarnel\\Closed");
    RegCloseKey(closed);

    DWORD value = 0;
    DWORD size = sizeof value;
    // A marker that is neither null nor a handle from a call. It makes a call that clears the
    // handle distinguishable from one that leaves it untouched.
    HKEY opened = reinterpret_cast<HKEY>(0x1);
    // One call with the handle it is given and the status it must return. The lambdas capture by
    // reference, so they share value, size and opened with the loop below.
    struct Case {
        const char* what;
        HKEY key;
        std::function<LSTATUS(HKEY)> call;
        LSTATUS status;
        bool opens = false; // the call hands back a handle in `opened`
    };
    const Case cases[] = {
        {"open below", closed, [&](HKEY k) { return RegOpenKeyExA(k, "x", 0, KEY_ALL_ACCESS, &opened); },
         ERROR_INVALID_HANDLE, true},
        {"create below", closed,
         [&](HKEY k) {
             return RegCreateKeyExA(k, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
         },
         ERROR_INVALID_HANDLE, true},
        {"query", closed,
         [&](HKEY k) {
             return RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
         },
         ERROR_INVALID_HANDLE},
        {"set", closed,
         [&](HKEY k) { return RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4); },
         ERROR_INVALID_HANDLE},
        {"delete a key", closed, [&](HKEY k) { return RegDeleteKeyA(k, "x"); }, ERROR_INVALID_HANDLE},
        {"delete a value", closed, [&](HKEY k) { return RegDeleteValueA(k, "v"); }, ERROR_INVALID_HANDLE},
        {"query a writer", writer,
         [&](HKEY k) {
             return RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
         },
         ERROR_ACCESS_DENIED},
        {"set through a reader", reader,
         [&](HKEY k) { return RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4); },
         ERROR_ACCESS_DENIED},
        {"delete a value through a reader", reader, [&](HKEY k) { return RegDeleteValueA(k, "v"); },
         ERROR_ACCESS_DENIED},
        // Any handle opens and creates below its key.
        {"open below a writer", writer,
         [&](HKEY k) { return RegOpenKeyExA(k, nullptr, 0, KEY_ALL_ACCESS, &opened); }, ERROR_SUCCESS, true},
        {"create below a reader", reader,
         [&](HKEY k) {
             return RegCreateKeyExA(k, "Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
         },
         ERROR_SUCCESS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since an earlier refused open has left null here and the check
        // for a cleared handle would then pass without the call doing anything.
        opened = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(c.call(c.key), c.status);
        if (!c.opens)
            continue;
        if (c.status == ERROR_SUCCESS)
            RegCloseKey(opened);
        else
            EXPECT_EQ(opened, nullptr); // a refused open clears the caller's handle
    }
    // The value is still there with its number, so the refused deletes did not take effect before
    // they returned their error.
    EXPECT_EQ(query_dword("SOFTWARE\\Tarnel\\Rights", "v"), 1u);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(RegistryTest, CrLfLinesAreOrdinaryText) {
    // If the carriage return were kept, the key would be named A plus that character and the data
    // would have nine characters instead of eight. The value 7 and the empty stderr show that
    // neither happens.
    tree_.file("config/frostline/registry.txt",
               "frostline registry 1\r\nkey HKEY_LOCAL_MACHINE\\A\r\nvalue x=dword:00000007\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(query_dword("A", "x"), 7u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RegistryTest, ADamagedFileGivesWhatCanBeReadAndIsKeptAsideBeforeAWrite) {
    // Two lines are unreadable: zz is no hex number, and garbage is no known kind of line. Good
    // lines stand between and after them, under two keys, to show that reading goes on past each.
    const std::string damaged = "frostline registry 1\nkey HKEY_LOCAL_MACHINE\\A\nvalue x=dword:zz\n"
                                "value y=dword:00000002\ngarbage\nkey HKEY_LOCAL_MACHINE\\B\n"
                                "value z=sz:kept%00\n";
    tree_.file("config/frostline/registry.txt", damaged);

    // Capturing has to begin before the first read of the file, because that read prints the
    // warning. Google Test permits one stderr capture at a time, so each is ended before the next
    // starts.
    testing::internal::CaptureStderr();
    LONG status = 0;
    query_dword("A", "x", &status);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_NE(warning.find("damaged"), std::string::npos);
    EXPECT_EQ(query_dword("A", "y"), 2u);
    // Reading alone must not repair or rewrite the file. The copy with the damaged suffix is
    // expected only after the writes below.
    EXPECT_EQ(file(), damaged);

    HKEY key = create(kProductKey);
    const DWORD bits = 0x10FFE;
    testing::internal::CaptureStderr();
    ASSERT_EQ(RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4),
              ERROR_SUCCESS);
    testing::internal::GetCapturedStderr();
    RegCloseKey(key);
    EXPECT_EQ(query_dword(kProductKey, "SetupBitflag"), 0x10FFEu);
    // Everything that could be read is still there, and the damaged file is kept whole beside it.
    EXPECT_EQ(query_dword("A", "y"), 2u);
    EXPECT_NE(file().find("value z=sz:kept%00"), std::string::npos);
    EXPECT_EQ(tree_.read("config/frostline/registry.txt.damaged"), damaged);
    // Any other name in the folder would be a lock or a half-written file left over from the
    // write.
    for (const auto& entry : std::filesystem::directory_iterator(tree_.path("config/frostline"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "registry.txt" || name == "registry.txt.damaged") << name;
    }
}

// Each kind of line the registry cannot read is named with its line, and the lines after it still count;
// escapes in either case of hex, and type numbers of their own, are read as written.
TEST_F(RegistryTest, EachDamagedLineIsNamedAndTheRestIsRead) {
    const std::string header = "frostline registry 1\n";
    const std::string tail = "key HKEY_LOCAL_MACHINE\\G\nvalue y=dword:00000002\n";
    const struct {
        const char* what;
        std::string text;
        const char* problem; // "" for a file read whole
    } cases[] = {
        {"no header", "key HKEY_LOCAL_MACHINE\\A\n", "missing header"},
        {"a key cut in an escape", header + "key HKEY_LOCAL_MACHINE\\A%4\n", "bad key on line 2"},
        {"a key of no name", header + "key \n", "bad key on line 2"},
        {"a class before any key", header + "class Game\n", "bad class on line 2"},
        {"a value before any key", header + "value x=dword:00000001\n", "bad value on line 2"},
        {"a value after a bad key", header + "key %zz\nvalue x=dword:00000001\n", "bad key on line 2"},
        {"a value without its type", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x\n", "bad value on line 3"},
        {"an unknown type", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x=word:01\n", "bad value on line 3"},
        {"a type number past 32 bits", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x=type4294967296:01\n",
         "bad value on line 3"},
        {"a short dword", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x=dword:123\n", "bad data on line 3"},
        {"data cut in an escape", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x=sz:ab%4\n",
         "bad data on line 3"},
        {"an escape that is no hex", header + "key HKEY_LOCAL_MACHINE\\A\nvalue x=sz:%g1\n",
         "bad data on line 3"},
        {"a line of no kind", header + "keys HKEY_LOCAL_MACHINE\\A\n", "unknown line on line 2"},
        {"upper-case escapes and a type number", header + "key HKEY_LOCAL_MACHINE\\A\nvalue t=type7:%4A%4a\n",
         ""},
    };
    const std::string path = tree_.path("config/frostline/registry.txt");
    // Raised before each use, so the first file is dated one hour ahead, the second two hours, and
    // so on. Two cases of equal length therefore still differ in time.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree_.file("config/frostline/registry.txt", c.text + tail);
        // Each file of its own time: the registry knows a changed file by its size and time.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::hours(++n));
        testing::internal::CaptureStderr();
        // The tail follows the tested line in each case, so finding y proves that reading
        // continued after the damage.
        EXPECT_EQ(query_dword("G", "y"), 2u);
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.problem) {
            EXPECT_NE(said.find(std::string("is damaged (") + c.problem + ")"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
    // Uses the file of the last case, which is still in place after the loop; that case must stay
    // last. The escapes %4A and %4a are both the letter J, and type7 gives type number 7.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    char data[8] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(std::string(data, size), "JJ");
    RegCloseKey(key);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string path = tree_.path("config/frostline/registry.txt");
    // Each maker puts something unreadable at the registry's path. The makers capture nothing, so
    // they convert to plain function pointers, and they return void, which the ASSERT in the FIFO
    // case needs.
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"larger than a registry can be",
         [](const std::string& p) {
             std::string big = "frostline registry 1\n";
             // 16777217 bytes, one more than 16 MiB. The header is valid, so the size is what has
             // to stop the read.
             big.resize((16u << 20) + 1, 'x');
             FILE* f = std::fopen(p.c_str(), "wb");
             std::fwrite(big.data(), 1, big.size(), f);
             std::fclose(f);
         }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case, which may be a file, a FIFO or a folder. The parent folder is
        // made next because nothing else in this test has created it.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(tree_.path("config/frostline"));
        c.make(path);
        // Type and size are noted before the calls. A FIFO or folder has no file size to compare,
        // so 0 stands in and only its type is checked afterwards.
        const auto before = std::filesystem::status(path).type();
        const auto size = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path) : 0;
        testing::internal::CaptureStderr();
        LONG status = 0;
        // To a reader the unreadable registry looks empty, so the key is merely not found. A plain
        // blocking open of a FIFO without a writer would hang here.
        query_dword("A", "x", &status);
        EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition),
                  ERROR_BADDB);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not written over it"), std::string::npos);
        // Replacing the path by a rename would turn the FIFO into a regular file, and this
        // comparison would show it.
        EXPECT_EQ(std::filesystem::status(path).type(), before);
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(std::filesystem::file_size(path), size);
        }
    }
    std::filesystem::remove_all(path);
}

// Without SHIM_REGISTRY the registry lives in the user's configuration folder, named absolutely: a
// relative setting would be another file from every current directory (cdstart changes it before it starts
// launch), so it is passed over as the folder convention asks.
TEST(RegistryPlaceTest, OnlyAnAbsoluteFolderHoldsTheRegistry) {
    ScratchTree tree;
    tree.folder("elsewhere");
    // In order: an absolute setting wins; a relative one is passed over; an empty one counts as
    // unset, with a slash at the end of HOME; an unset one falls back to HOME.
    const struct {
        std::optional<std::string> config; // XDG_CONFIG_HOME
        std::optional<std::string> home;   // HOME
        std::string file;                  // where the registry lands, below the tree
    } cases[] = {
        {tree.path("xdg"), tree.path("home"), "xdg/frostline/registry.txt"},
        {"relative/config", tree.path("home"), "home/.config/frostline/registry.txt"},
        {"", tree.path("home") + "/", "home/.config/frostline/registry.txt"},
        {std::nullopt, tree.path("home"), "home/.config/frostline/registry.txt"},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.value_or("(unset)"));
        // The last three cases end at the same path, so a file left by one would satisfy the next
        // even if that one wrote elsewhere.
        std::filesystem::remove_all(tree.path("xdg"));
        std::filesystem::remove_all(tree.path("home"));
        ScopedEnv registry("SHIM_REGISTRY", std::nullopt);
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv home("HOME", c.home);
        // With the tree's root as current directory, a relative setting that was wrongly used
        // would create a folder named relative in the tree, which the last check of the loop looks
        // for.
        std::filesystem::current_path(tree.root());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // Another program, started in another folder, finds the same key.
        std::filesystem::current_path(tree.path("elsewhere"));
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        // The current directory belongs to the whole process, so it is put back before the next
        // case and before the tree goes away.
        std::filesystem::current_path(before);
        EXPECT_NE(tree.read(c.file).find("KTX Frostline 98 DEMO"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(tree.path("relative")));
    }
}

// With no usable HOME the home folder is the one the user database names, never the file system's root.
TEST(RegistryPlaceTest, WithoutAHomeTheUsersOwnFolderIsTaken) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Once with HOME unset and once with a relative HOME. Both must give the folder from the user
    // database.
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("home")}) {
        ScopedEnv unset("HOME", home);
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(shim::user_folder("XDG_CONFIG_HOME", ".config"), std::string(user->pw_dir) + "/.config");
    }
}

TEST_F(RegistryTest, SeesChangesMadeByOtherPrograms) {
    HKEY key = create(kProductKey);
    const DWORD bits = 0xFFE;
    RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4);
    // Another program rewrites the file (different size, so the change is noticed at once).
    tree_.file("config/frostline/registry.txt",
               "frostline registry 1\nkey HKEY_LOCAL_MACHINE\\" + std::string(kProductKey) +
                   "\nvalue SetupBitflag=dword:00010ffe\nvalue Extra=sz:%00\n");
    // The handle was opened before the file was rewritten and must still reach the new contents.
    // The number alone would not alter the file's length, as 00000ffe and 00010ffe both have eight
    // digits.
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(key, "SetupBitflag", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0x10FFEu);
    // A change keeps what the other program wrote.
    RegDeleteValueA(key, "SetupBitflag");
    EXPECT_NE(file().find("value Extra=sz:%00"), std::string::npos);
    EXPECT_EQ(file().find("SetupBitflag"), std::string::npos);
    RegCloseKey(key);
}

// Programs writing at once each rewrite the whole file from what they read, so without the shared lock one
// would write over another's value. The lock's file is gone once they are done, and a stale one left by an
// earlier run is taken and cleared like any other.
TEST_F(RegistryTest, ProgramsWritingAtOnceKeepEveryValueAndLeaveNoLockBehind) {
    tree_.file("config/frostline/registry.txt.lock", "");
    constexpr int kPrograms = 3;
    constexpr int kValues = 30;
    pid_t programs[kPrograms];
    for (int p = 0; p < kPrograms; ++p) {
        // Each child inherits the environment and so writes to the same file. Three children with
        // 30 values each make 90 writes of values that compete for it.
        programs[p] = fork();
        ASSERT_GE(programs[p], 0);
        if (programs[p] == 0) {
            HKEY key = nullptr;
            // Failures are counted, not asserted, since a failed assertion in a child would return
            // into the test runner's copy there. The parent learns the outcome from the exit
            // status.
            int failures = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr) != ERROR_SUCCESS;
            for (DWORD v = 0; v < kValues; ++v) {
                const std::string name = "p" + std::to_string(p) + "v" + std::to_string(v);
                failures += RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                                           4) != ERROR_SUCCESS;
            }
            // _exit skips the destructors and exit handlers the child got from the fork, so the
            // child cannot remove the scratch tree that its siblings and the parent still use.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t program : programs) {
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Names run from p0v0 to p2v29, and each value equals the number after the v, so a lost write
    // and a mixed-up one both show.
    for (int p = 0; p < kPrograms; ++p)
        for (DWORD v = 0; v < kValues; ++v)
            EXPECT_EQ(query_dword(kProductKey, ("p" + std::to_string(p) + "v" + std::to_string(v)).c_str()),
                      v);
    EXPECT_FALSE(std::filesystem::exists(tree_.path("config/frostline/registry.txt.lock")));
}

// A writer killed before its rename leaves a new file beside the registry; the next write sweeps it, and
// leaves files of other names and the registry's own lock alone.
TEST_F(RegistryTest, AKilledWritersNewFileIsSweptByTheNextWrite) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // The first pass calls this with false and the second with true, so that the write is
        // tested with unnamed files allowed and refused. Both passes must leave the same folder
        // behind.
        shim::refuse_unnamed_files(!unnamed);
        // Both names begin with the registry's own file name. Matching on that beginning alone
        // would delete the user's notes too, so the sweep has to be narrower.
        tree_.file("config/frostline/registry.txt.1A2B.tmp", "a killed writer's");
        tree_.file("config/frostline/registry.txt.notes", "the user's");
        HKEY key = create(kProductKey);
        const DWORD bits = 7;
        EXPECT_EQ(RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(query_dword(kProductKey, "SetupBitflag"), 7u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tree_.path("config/frostline")))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before the
        // comparison. The exact list also rules out a remaining lock file.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"registry.txt", "registry.txt.notes"}));
    }
}

TEST_F(RegistryTest, InjectedFaults) {
    // A create also answers to the fault set for RegOpenKey. The count of 1 is used up by that
    // call, which is why the create after it succeeds.
    shim::fail_next(shim::KernelCall::RegOpenKey, 1, ERROR_ACCESS_DENIED);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    key = create(kProductKey);
    shim::fail_next(shim::KernelCall::RegSetValue, 1, ERROR_BADDB);
    const DWORD bits = 1;
    EXPECT_EQ(RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4),
              ERROR_BADDB);
    LONG status = 0;
    // The key exists by now, so the missing item is the value: a set that reports failure must not
    // have stored anything.
    query_dword(kProductKey, "SetupBitflag", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

} // namespace
