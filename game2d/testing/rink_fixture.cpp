/*
 * Makes sprite art in memory and sets up the rink view to draw it. Solid blocks become frame
 * records, the records are packed into a container image, and that image goes through the game's
 * own art parsers. SetUp opens the display in the rink mode before it makes the CDisplay and gives
 * it this art. The display state, window and clock are shared by the whole process, so TearDown
 * has to hand them back.
 */
#include "game2d/testing/rink_fixture.h"

#include <cstring>

#include "container_writer.h"
#include "display/testing/ddraw_test_window.h"
#include "engine/display_devices.h"
#include "game2d/display2d.h"
#include "input/message_pump.h"
#include "rink2d_art.h"
#include "shim/machine/clock.h"

namespace game2dtest {

std::unique_ptr<ContainerImage> Image(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<datagen::ContainerObject> objects;
    for (const auto& e : entries)
        objects.push_back({"", e});
    return ContainerImage::FromImage(datagen::BuildContainerImage(objects, false));
}

std::vector<uint8_t> SolidFrame(int width, int height, uint8_t value, int hotX, int hotY, int stickX,
                                int stickY) {
    datagen::rink2d::Picture p(width, height);
    std::fill(p.pixels.begin(), p.pixels.end(), value);
    return datagen::rink2d::frame_record(p, hotX, hotY, stickX, stickY);
}

// Entry 0 is the header with the direction count; the frames follow, all directions of one frame
// together. A frame's fill value is therefore also its entry number: with 8 directions, frame 1 in
// direction 2 is entry 11, filled with 11.
std::unique_ptr<ArtFile> Animation(int directions, int frames) {
    std::vector<std::vector<uint8_t>> entries{{uint8_t(directions), 0}};
    for (int f = 0; f < frames; ++f)
        for (int d = 0; d < directions; ++d)
            entries.push_back(SolidFrame(4, 4, uint8_t(1 + d + directions * f), 2, 4));
    return ParseAnimationFile(Image(entries));
}

std::unique_ptr<ArtFile> Misc() {
    std::vector<std::vector<uint8_t>> entries;
    std::vector<int> frames;
    // Fill values run from 1 to 103 and so miss 0, which a column stream reads as a code, not a
    // colour.
    for (int i = 0; i < 103; ++i) {
        if (i == 95 || i == 96)
            entries.push_back(SolidFrame(3, 3, kShadePixel, 1, 1));
        else
            entries.push_back(SolidFrame(3, 3, uint8_t(i + 1), 1, 1));
        frames.push_back(i);
    }
    return ParseArtFile(Image(entries), frames);
}

void RinkTest::SetUp() {
    // A flip waits for the display's refresh: on the leaping clock that wait takes no real time.
    shim::clock::use_leaping(0);
    ddtest::ResetDesk();
    MainWindow = ddtest::Window();
    SetCommandLineCopy("");
    // The state is global: a fresh one keeps an earlier test's display out of this one.
    Display2D::g_Display = Display2D::State{};
    ASSERT_TRUE(Display2D::ProbeDisplay());
    ASSERT_TRUE(Display2D::CreateDisplay());
    ASSERT_TRUE(Display2D::DisplaySetMode(320, 240, 8));
    g_DisplaySuspended = 0;
    display = std::make_unique<CDisplay>();
    for (int i = kFirstAnimation; i < kArtFiles; ++i)
        display->art[size_t(i)] = Animation(8, 2);
    display->art[1] = Misc();
    display->InitColourTables();
    display->MakeSceneObjects();
    Display2D::g_Display.currentPage = nullptr;
}

void RinkTest::TearDown() {
    // The CDisplay goes first, while the display it was made on is still open.
    display.reset();
    Display2D::ReleaseDisplay(1);
    MainWindow = nullptr;
    ddtest::ResetDesk();
    shim::clock::use_real();
}

uint8_t RinkTest::Pixel(int x, int y) {
    uint8_t* page = Display2D::LockRinkPixels();
    // Rows are 320 bytes apart, so (160, 120) is byte 38560. A page that could not be locked reads
    // as 0, and x and y are not checked.
    const uint8_t v = page ? page[y * 320 + x] : 0;
    Display2D::UnlockRinkPixels(page);
    return v;
}

void RinkTest::FillPage(uint8_t value) {
    Display2D::FillScreen(value);
}

SpriteObject* RinkTest::Player(int16_t x, int16_t y, uint32_t flags) {
    auto* o = static_cast<SpriteObject*>(display->AddSceneObject(flags));
    o->x = x;
    o->y = y;
    // The art index sits in the high byte, with 0 in the low one: index 19 would give 0x1300.
    o->anim = uint16_t(ArtIndexOf("skt01.asp") << 8);
    return o;
}

} // namespace game2dtest
