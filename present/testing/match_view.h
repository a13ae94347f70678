// A match drawn for tests and benchmarks: the render port opened on softraster (or another driver) over the
// stand-in display, the match art of the stand-in data loaded by the world, two teams (8 at home, 17 away)
// playing a seeded match on a manual clock, and the frames read back from the back surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/match.h"
#include "match/rink.h"

class World;
struct GameData;

// An RGB picture read from the display.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, top row first

    // The share (0-1) of pixels that differ by more than `threshold` in a channel; 1 when the pictures
    // differ in size.
    double DifferentPixels(const Picture& other, int threshold) const;
    // A picture a quarter of the size, each pixel the mean of 4 x 4.
    Picture Quartered() const;
};
bool WriteBmp(const Picture& picture, const std::string& path);
bool ReadBmp(const std::string& path, Picture* picture);

class MatchView {
public:
    // Opens the port and loads the art; `ok` tells whether it worked. `directed`: the camera director places
    // the world camera every frame, as in the game; otherwise only Look does.
    // `driverPath`: the render driver to draw with (softraster when null); `hardware`: on the display's 3D
    // board, with a depth buffer, as game3d opens d3draster.
    explicit MatchView(uint32_t seed = 1, int periodMinutes = 5, bool directed = false,
                       const char* driverPath = nullptr, bool hardware = false);
    ~MatchView();
    MatchView(const MatchView&) = delete;
    MatchView& operator=(const MatchView&) = delete;

    // One frame of the match that took `ticks` simulation ticks (and drew the picture).
    MatchPhase Frame(int ticks = 2);
    // Frames of `ticks` until the predicate holds (checked after each frame) or the frame limit; whether it
    // held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames, int ticks = 2);
    // Runs the period start and the opening faceoff until the puck is dropped and play is on.
    bool RunToDrop(int maxFrames = 3000);
    // The camera of a broadcast: from the side stands, its eye at (eyeX, eyeY, height) in rink units,
    // looking at the rink point (targetX, targetY).
    void Look(int eyeX, int eyeY, int height, int targetX, int targetY, int fov = 0x10000);
    Picture Capture();

    bool ok = false;
    World* world = nullptr;
    GameData* data = nullptr;
    std::unique_ptr<Match> match;
    CRand15 crt;

private:
    class Clock;
    std::unique_ptr<Clock> clock;
};
