// The front end under test: a scratch install (C:\game) with small art, fonts and text tables made in code,
// the game data, text table and resource cache, 640 x 480 16-bit surfaces standing for the back and primary
// surfaces, a manual millisecond clock and a script of keyboard input, so that screens run frame by frame
// without a display or real time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/canvas.h"
#include "frontend/testing/surface_canvas.h"
#include "shim/ddraw.h"
#include "shim/testing/kernel_test_support.h"

class ControllerManager;
class tDDraw;
class ResourceCache;
class TextTable;

namespace fetest {

using Bytes = std::vector<uint8_t>;

// A ".fon" font whose glyphs are solid blocks `width` x `height` of palette index 1 with a column of
// index 2 on their right (so a misplaced or clipped glyph shows); characters given by `chars`.
Bytes BlockFont(const std::string& chars, int width, int height, int baseline, int spacing);

// An 8-bit picture as a container bitmap object, every pixel `fill`.
Bytes BitmapObject(int width, int height, uint8_t fill, int x = 0, int y = 0);

// A container image with a directory: objects in order, named.
Bytes Container(const std::vector<std::pair<std::string, Bytes>>& objects);
// A screen palette of 256 entries: 1 red, 2 white, 3 blue, the rest black.
Bytes Palette();

// A ".LAN" file: entries by id (font, text); entry 0 the stamp.
struct TextEntry {
    int font;
    std::string text;
};
Bytes TextFileBytes(const std::map<int, TextEntry>& entries);

// The 8-bit RGB of a pixel of a 16-bit surface.
struct Rgb8 {
    int r, g, b;
    bool operator==(const Rgb8&) const = default;
};
Rgb8 PixelAt(IDirectDrawSurface* surface, int x, int y);

class FrontEndFixture : public ::testing::Test {
public:
    using Bytes = fetest::Bytes;
    FrontEndFixture();
    ~FrontEndFixture() override;

    // Writes a file under the install folder, "vorta\s72.CMN" and the like.
    void Put(const std::string& relative, const Bytes& bytes);
    // A screen's two text tables and archives: the common archive holds the palette (entry 1 red, 2 white,
    // 3 blue, 4 black) and the named pictures.
    void PutScreen(int screen, const std::map<int, TextEntry>& common,
                   const std::map<int, TextEntry>& english, const std::map<std::string, Bytes>& pictures);
    // The swipe art and the fonts FONT00-FONT05 (block fonts of rising size).
    void PutCommonArt();
    // The stand-in data of the build (texts, screen art, fonts, databases) in the install folder.
    void UseStandInData();
    // Reads a file of the install folder; empty when it is missing.
    Bytes Read(const std::string& relative) const;

    // Frames: every poll of the controllers moves the clock by frameMs and applies the input script.
    static uint32_t clockMs;
    static int frameMs;
    static int frames;
    // The held inputs of a device (keyboard player 0 unless scriptDevice says another) from a frame on:
    // frame -> inputs (bits by state entry).
    static std::map<int, uint32_t> script;
    static int scriptDevice;
    // More devices' scripts, by device: players at once.
    static std::map<int, std::map<int, uint32_t>> moreScripts;

    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* primary = nullptr;
    std::unique_ptr<ControllerManager> controllers;
    std::unique_ptr<ResourceCache> cache;
    std::unique_ptr<TextTable> table;
    std::vector<std::string> fatalBoxes;
    static FrontEndFixture* current;

protected:
    shim::test::ScratchTree tree_;
    shim::test::ScopedEnv drives_;
    std::unique_ptr<shim::test::ScopedCwd> cwd_;
    tDDraw* savedDisplay_ = nullptr;
};

} // namespace fetest
