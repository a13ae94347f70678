// The match frame: its timing and pacing, the frame statistics, the arena light show, the level of detail
// of the players, and the texture restore around display switches. The drawing itself is World::RenderFrame
// and its steps (frame_render.cpp).
#pragma once

#include <cstdint>

// The clocks of the frame: the high-resolution counter and the millisecond clock. The game reads the
// system's; tests put clocks of their own in their place.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual int64_t Counter();
    virtual int64_t Frequency();
    virtual uint32_t Milliseconds();
    // Called while the pacing waits; gives the processor away for a moment.
    virtual void Idle();
};
// Null puts the system's clocks back; answers the clock that was in use.
FrameClock* SetFrameClock(FrameClock* clock);
FrameClock& CurrentFrameClock();

// Every frame takes at least this long.
constexpr float kMinFrameSeconds = 0.03f;

// The duration of the last frame in seconds, the pacing wait excluded (the pacing holds the frame by it).
extern float g_LastFrameSeconds;
// The time the last frame took in seconds, its pacing wait included: the time that passed on the screen, by
// which the camera director moves the view while no match ticks count for it (pause menu, instant replay).
// A fast machine's frames are mostly wait; smoothing by the work alone would leave the view standing.
extern float g_LastFrameElapsedSeconds;

struct FrameStatistics {
    uint32_t frames = 0;
    uint32_t lastFrameMs = 0;
    uint32_t framesPerSecond = 0;
    uint32_t minimum = 0, maximum = 0;
    uint32_t elapsedMs = 0; // towards the next step of the light cycle
    uint32_t measureStart = 0;
    uint32_t framesAtMeasure = 0;
    uint32_t previousStart = 0;
};
extern FrameStatistics g_FrameStats;

// The arena lights: the crowd's three light textures cycle for ten seconds after a goal of the home side,
// a fight or the end of a period.
struct ArenaLightShow {
    int32_t running = 0;
    uint32_t startMs = 0;
    int32_t cycle = 0; // 0-2
};
extern ArenaLightShow g_ArenaLights;
constexpr uint32_t kArenaLightsMs = 10000;
constexpr uint32_t kLightStepMs = 128;

// Once per frame, from World::BeginFrame.
void FrameStatsTick();
void StartArenaLights();
void CycleArenaLights();

// The level of detail of a point (engine units) by its depth in front of the camera, for the detail mode:
// 2 the finest loaded jersey level, 1 the next, 0 the coarsest, -1 exactly at the eye. `cameraPoint`
// receives the point in camera space.
int ChooseDetail(float x, float y, float z, float* cameraPoint);
// The jersey level (1-3) for a detail mode, texture mask and ChooseDetail result; 0 keeps the textures.
int JerseyLevel(int detailMode, int mask, int detail);

// The off-screen arrows of the controlled players: colour (0xAARRGGBB) and height by marker 1-8.
struct MarkerStyle {
    uint32_t colour;
    int32_t height;
};
extern const MarkerStyle kMarkerStyles[8];
// The control ring (0-8) a marker draws, or -1 for none: marker m uses ring m - 1, 9 (an uncontrolled
// carrier) ring 8, anything above 9 ring 0.
int ControlRingOfMarker(uint32_t marker);
// Whether a projected point lies strictly inside the screen.
bool OnScreen(float sx, float sy, int width, int height);
// The head-up display's place for a name tag at a projected point, or false when the point lies beyond the
// 16-bit places it can hold (or is not a number), so that a tag right at the eye is left off the screen
// rather than wrapped onto it. A tag near the edge keeps its place: its text may still show in part.
bool TagPlace(float sx, float sy, int16_t* x, int16_t* y);
