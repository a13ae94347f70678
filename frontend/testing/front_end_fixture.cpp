/*
 * Builds the small files, surfaces and controller input that front-end tests run on, in place of
 * the real art, display, clock and players. The byte builders (Container, Palette, BlockFont,
 * BitmapObject, TextFileBytes) return whole file images, and Put writes them under the scratch
 * install. The constructor points the game's globals and hooks at the fixture's objects, and the
 * destructor takes them down. Time moves only in ScriptedPoll, so a screen that waits on the clock
 * gets further only by polling its controllers. The clock, frame counter and scripts are static
 * because the hooks are free functions, so each constructor resets them.
 */
#include "frontend/testing/front_end_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/block_reader.h"
#include "base/file_access.h"
#include "base/timer_wheel.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/render_port.h"
#include "frontend/menu.h"
#include "frontend/resource_cache.h"
#include "frontend/screen_art.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"

namespace fetest {

uint32_t FrontEndFixture::clockMs = 0;
int FrontEndFixture::frameMs = 20;
int FrontEndFixture::frames = 0;
std::map<int, uint32_t> FrontEndFixture::script;
int FrontEndFixture::scriptDevice = 0;
std::map<int, std::map<int, uint32_t>> FrontEndFixture::moreScripts;
// The fixture now alive, through which the static hook RecordFatalBox finds the list to add to.
FrontEndFixture* FrontEndFixture::current = nullptr;

namespace {

void PutU16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
    PutU16(b, int(v & 0xFFFF));
    PutU16(b, int(v >> 16));
}

} // namespace

// The image is a table of offsets, the objects, then a directory of 148-byte records. The table
// has one entry more than there are objects, for the end of the last one. With objects of 5 and 3
// bytes the table takes 12 bytes, the first object starts at 12, the second at 20 after three
// bytes of padding, and the last offset is 23.
Bytes Container(const std::vector<std::pair<std::string, Bytes>>& objects) {
    const size_t entries = objects.size() + 1;
    Bytes image(4 * entries, 0);
    std::vector<uint32_t> offsets;
    for (const auto& [name, bytes] : objects) {
        while (image.size() % 4)
            image.push_back(0);
        offsets.push_back(static_cast<uint32_t>(image.size()));
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    offsets.push_back(static_cast<uint32_t>(image.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        Bytes record(148, 0);
        // The name gets its ending zero from the cleared record, and must stay under 140 bytes
        // because the object's offset begins there.
        std::memcpy(record.data(), objects[i].first.data(), objects[i].first.size());
        for (int k = 0; k < 4; ++k)
            record[140 + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
        image.insert(image.end(), record.begin(), record.end());
    }
    // An all-zero record closes the directory, also when there are no objects.
    image.insert(image.end(), 148, 0);
    // The table is filled in last, when all the offsets are known, low byte first.
    for (size_t i = 0; i < offsets.size(); ++i)
        for (int k = 0; k < 4; ++k)
            image[4 * i + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
    return image;
}

// Channels run from 0 to 63, as in a VGA palette, so 63 is full brightness.
Bytes Palette() {
    Bytes p(768, 0);
    const uint8_t colours[][3] = {{0, 0, 0}, {63, 0, 0}, {63, 63, 63}, {0, 0, 63}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            p[3 * size_t(i) + c] = colours[i][c];
    return p;
}

namespace {

// The map is in frame order, so the last entry not after the current frame decides what is held.
// With {5: 1, 8: 0}, input 0 is held in frames 5 to 7 and let go in frame 8.
void PlayScript(int device, const std::map<int, uint32_t>& script) {
    uint32_t held = 0;
    for (const auto& [frame, inputs] : script)
        if (frame <= FrontEndFixture::frames)
            held = inputs;
    Controller* k = g_ControllerManager->Device(device);
    for (int i = 0; k && i < kControllerInputs; ++i) {
        const uint8_t now = (held >> i) & 1;
        // `pressed` marks only the frame in which an input goes down, so it must be worked out
        // before `current` takes the new state.
        k->pressed[i] = now && !k->current[i];
        k->current[i] = now;
    }
}

// The clock moves before the scripts play and the counter after them, so the first poll plays
// frame 0 at 1020 ms with the default step.
void ScriptedPoll() {
    FrontEndFixture::clockMs += uint32_t(FrontEndFixture::frameMs);
    PlayScript(FrontEndFixture::scriptDevice, FrontEndFixture::script);
    for (const auto& [device, script] : FrontEndFixture::moreScripts)
        PlayScript(device, script);
    ++FrontEndFixture::frames;
}

uint32_t ManualClock() {
    return FrontEndFixture::clockMs;
}

bool RecordFatalBox(const char* text) {
    if (FrontEndFixture::current)
        FrontEndFixture::current->fatalBoxes.push_back(text);
    return true; // OK: go on
}

} // namespace

// Each glyph row is the width, the pixels and a 0, and 192 closes the glyph. A 6 x 8 glyph thus
// takes 8 rows of 8 bytes and one more, 65 in all. The file is the header, the palette, then the
// glyphs in character order.
Bytes BlockFont(const std::string& chars, int width, int height, int baseline, int spacing) {
    Bytes header(1802, 0);
    std::vector<Bytes> glyphs(256);
    for (unsigned char c : chars) {
        header[c] = static_cast<uint8_t>(width);
        Bytes g;
        for (int y = 0; y < height; ++y) {
            g.push_back(static_cast<uint8_t>(width));
            for (int x = 0; x < width; ++x)
                g.push_back(x == width - 1 ? 2 : 1);
            g.push_back(0);
        }
        g.push_back(192);
        glyphs[c] = g;
    }
    // A space gets a width even when `chars` lacks it; its glyph then has size 0 and adds no bytes
    // to the file.
    header[' '] = static_cast<uint8_t>(width);
    header[256] = static_cast<uint8_t>(height);
    header[257] = static_cast<uint8_t>(baseline);
    header[259] = static_cast<uint8_t>(spacing);
    // The spacing is a signed 16-bit value and this is its high byte: -1 is stored as FF FF, 1 as
    // 01 00.
    header[260] = static_cast<uint8_t>(spacing < 0 ? 0xFF : 0);
    header[261] = 2; // three palette entries
    for (int c = 0; c < 256; ++c) {
        header[262 + 2 * size_t(c)] = static_cast<uint8_t>(glyphs[size_t(c)].size());
        header[263 + 2 * size_t(c)] = static_cast<uint8_t>(glyphs[size_t(c)].size() >> 8);
    }
    const uint8_t palette[9] = {0, 0, 0, 63, 63, 63, 63, 32, 0}; // black, white, orange
    Bytes file(header.size() + 9);
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(palette, palette + 9, file.begin() + long(header.size()));
    for (const Bytes& g : glyphs)
        file.insert(file.end(), g.begin(), g.end());
    return file;
}

// A 16-byte header comes first, then four zero bytes for each row, then the pixels: a 640 x 480
// picture takes 16 + 1920 + 307200 bytes.
Bytes BitmapObject(int width, int height, uint8_t fill, int x, int y) {
    Bytes b;
    PutU16(b, x);
    PutU16(b, y);
    PutU16(b, width);
    PutU16(b, height);
    PutU16(b, width);
    PutU16(b, 0);
    PutU32(b, 0);
    b.insert(b.end(), size_t(height) * 4, 0);
    b.insert(b.end(), size_t(width) * height, fill);
    return b;
}

// The offset table reaches up to the highest id, and ids without an entry keep offset 0. With only
// entry 3, "AB", the table takes 16 bytes, the 13-byte entry 0 starts at 16 and entry 3 at 29.
Bytes TextFileBytes(const std::map<int, TextEntry>& entries) {
    const int ids = entries.empty() ? 1 : entries.rbegin()->first + 1;
    Bytes f(4 * size_t(ids), 0);
    auto put = [&](int id, const Bytes& bytes) {
        const auto at = static_cast<uint32_t>(f.size());
        for (int k = 0; k < 4; ++k)
            f[4 * size_t(id) + k] = static_cast<uint8_t>(at >> (8 * k));
        f.insert(f.end(), bytes.begin(), bytes.end());
    };
    // Entry 0 goes right behind the table because TextFile::FromBytes takes the first nonzero
    // offset as the table's size. An id 0 in `entries` would replace that offset with a later one,
    // so ids must start at 1.
    put(0, Bytes{'3', '3', 'C', 'E', '0', '6', '9', '0', 0, 0, 0, 0, 0});
    for (const auto& [id, e] : entries) {
        Bytes b = {1, static_cast<uint8_t>(e.font), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        b.insert(b.end(), e.text.begin(), e.text.end());
        b.push_back(0);
        put(id, b);
    }
    return f;
}

// Each channel is widened by shifting alone, so its low bits stay zero: white on a 565 surface
// reads as 248, 252, 248, not 255. The position is not checked against the surface.
Rgb8 PixelAt(IDirectDrawSurface* surface, int x, int y) {
    const PixelFormat16 f = SurfacePixelFormat(surface);
    int pitch = 0;
    auto* p = static_cast<uint8_t*>(SurfaceLock(surface, &pitch));
    uint16_t v = 0;
    std::memcpy(&v, p + y * pitch + 2 * x, 2);
    SurfaceUnlock(surface, p);
    auto channel = [&](int loss, int shift) { return ((v >> shift) & ((1 << (8 - loss)) - 1)) << loss; };
    return Rgb8{channel(f.redLoss, f.redShift), channel(f.greenLoss, f.greenShift),
                channel(f.blueLoss, f.blueShift)};
}

FrontEndFixture::FrontEndFixture() : drives_("SHIM_DRIVES", "C=" + tree_.path("c")) {
    current = this;
    tree_.folder("c/game/vorta");
    tree_.folder("c/game/lan");
    cwd_ = std::make_unique<shim::test::ScopedCwd>(tree_.path("c/game"));
    FileAccess::LocateCd();
    InitFileDevice();
    // The destructor leaves the pool in place, so later fixtures in the same process use it again.
    if (!g_TimerPool)
        CreateTimerPool(40);
    SetFatalBox(RecordFatalBox);
    // The game data must exist before the TextTable below, whose constructor takes the language
    // from them.
    AllocGameData();
    for (int slot = 0; slot < 8; ++slot)
        g_GameData->setup.SetControllerDevice(slot, slot == 0 ? 0 : 9);
    cache = std::make_unique<ResourceCache>();
    table = std::make_unique<TextTable>();
    controllers = std::make_unique<ControllerManager>();
    g_ControllerManager = controllers.get();
    // The surface utilities take the display object's DirectDraw before the 2D one: tests have only the
    // latter.
    savedDisplay_ = tPort::display;
    tPort::display = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    g_DirectDraw2D = dd;
    // The global losses and shifts must describe the same format as the two surfaces, or colours
    // packed with them would come out wrong.
    const PixelFormat16 f = kFormat565;
    g_RedLoss = f.redLoss, g_GreenLoss = f.greenLoss, g_BlueLoss = f.blueLoss;
    g_RedShift = f.redShift, g_GreenShift = f.greenShift, g_BlueShift = f.blueShift;
    back = MakeSurface(dd, 640, 480, f);
    primary = MakeSurface(dd, 640, 480, f);
    g_BackSurface2D = back;
    g_PrimarySurface2D = primary;
    FullScreen = 0;
    clockMs = 1000;
    frameMs = 20;
    frames = 0;
    script.clear();
    scriptDevice = 0;
    moreScripts.clear();
    g_FrontEndMilliseconds = ManualClock;
    g_FrontEndPollControllers = ScriptedPoll;
}

FrontEndFixture::~FrontEndFixture() {
    g_FrontEndMilliseconds = FrontEndRealClock;
    // The globals let go of the surfaces before they are released, and the surfaces go before the
    // DirectDraw object that made them.
    g_BackSurface2D = g_PrimarySurface2D = nullptr;
    if (back)
        back->Release();
    if (primary)
        primary->Release();
    g_DirectDraw2D = nullptr;
    if (dd)
        dd->Release();
    tPort::display = savedDisplay_;
    g_ControllerManager = nullptr;
    controllers.reset();
    table.reset();
    cache.reset();
    FreeGameData();
    // The hook goes before `current`, so no box is reported to a fixture that is going away.
    SetFatalBox(nullptr);
    current = nullptr;
}

void FrontEndFixture::Put(const std::string& relative, const Bytes& bytes) {
    std::string path = relative;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    tree_.file("c/game/" + path, std::string(bytes.begin(), bytes.end()));
}

// Screen 72 gets LAN\s72COW.LAN, LAN\s72ENW.LAN, vorta\s72.CMN and vorta\s72.ENG. The palette is
// the common archive's first object and the pictures follow in name order, whatever order the test
// listed them in. The English archive holds no objects, only its table and the closing record.
void FrontEndFixture::PutScreen(int screen, const std::map<int, TextEntry>& common,
                                const std::map<int, TextEntry>& english,
                                const std::map<std::string, Bytes>& pictures) {
    char name[32];
    std::snprintf(name, sizeof name, "LAN\\s%02dCOW.LAN", screen);
    Put(name, TextFileBytes(common));
    std::snprintf(name, sizeof name, "LAN\\s%02dENW.LAN", screen);
    Put(name, TextFileBytes(english));
    std::vector<std::pair<std::string, Bytes>> objects;
    char palette[16];
    std::snprintf(palette, sizeof palette, "s%02d.PAL", screen);
    objects.push_back({palette, Palette()});
    for (const auto& [picture, bytes] : pictures)
        objects.push_back({picture + ".WIN", bytes});
    std::snprintf(name, sizeof name, "vorta\\s%02d.CMN", screen);
    Put(name, Container(objects));
    std::snprintf(name, sizeof name, "vorta\\s%02d.ENG", screen);
    Put(name, Container({}));
}

void FrontEndFixture::UseStandInData() {
    for (const char* folder : {"lan", "vorta", "plyrdata"}) {
        // This removes a folder only while it is empty and throws otherwise, so UseStandInData
        // must come before any Put into "lan" or "vorta". A Put into them afterwards would write
        // through the link.
        std::filesystem::remove(
            tree_.path(std::string("c/game/") + folder)); // the empty folders of the fixture
        std::filesystem::create_directory_symlink(std::filesystem::path(FL_INSTALL_DIR) / folder,
                                                  tree_.path(std::string("c/game/") + folder));
    }
    // The index of the databases is read when the game data are made.
    FreeGameData();
    AllocGameData();
    // The new game data know nothing of the devices the constructor set, so they are set again.
    for (int slot = 0; slot < 8; ++slot)
        g_GameData->setup.SetControllerDevice(slot, slot == 0 ? 0 : 9);
}

FrontEndFixture::Bytes FrontEndFixture::Read(const std::string& relative) const {
    const std::string text = tree_.read("c/game/" + relative);
    return Bytes(text.begin(), text.end());
}

void FrontEndFixture::PutCommonArt() {
    // These objects have no names and can be told apart only by their order; the two pictures
    // differ in colour, 1 red and 3 blue.
    Put("vorta\\swipes.cmn", Container({{"", BitmapObject(640, 480, 1)},
                                        {"", BitmapObject(640, 480, 3)},
                                        {"", Palette()},
                                        {"", Palette()}}));
    // Each font is one pixel wider and higher than the one before, from 6 x 8 to 11 x 13, so a
    // text's size shows which font drew it.
    for (int f = 0; f < 6; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "vorta\\FONT%02d.fon", f);
        Put(name, BlockFont("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 6 + f, 8 + f, 6 + f, 1));
    }
}

} // namespace fetest
