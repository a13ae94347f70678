// Screen art: each front-end screen's two archives (the common "vorta\sNN.CMN" and the one of the current
// language) with the screen palette converted from "sNN.PAL"; the swipe pictures and the screen canvas over
// the back surface; the front-end clocks (frame time and the 1/8-second pulse of selected texts); and the
// swipe transitions that cover the old screen and reveal the new one in full-screen mode.
#pragma once

#include <cstdint>
#include <span>

class Canvas;

// The front end's millisecond wall clock; tests put a clock of their own here.
extern uint32_t (*g_FrontEndMilliseconds)();
// The wall clock it starts with (elapsed real time, never processor time).
uint32_t FrontEndRealClock();
// Called between two looks of a wait on that clock: on the wall clock the processor is given away for a
// millisecond, the shortest time the clock tells apart; a test's clock moves by the looks alone.
void FrontEndIdle();

// 16.16 seconds.
constexpr int32_t kOneSecond = 0x10000;
constexpr int32_t kPulsePeriod = 0x2000; // 1/8 s
constexpr int32_t kSwipeStep = 0x400;    // 1/64 s
// The longest frame the clocks report: a longer pause (a window left inactive, a stalled machine) counts as
// this, so sums of frame times never overflow and tasks never catch up for minutes.
constexpr int32_t kLongestFrame = kOneSecond;

// Transition kinds.
namespace SwipeKind {
constexpr uint8_t Horizontal = 0;
constexpr uint8_t Vertical = 1;
constexpr uint8_t Band = 64;
} // namespace SwipeKind

struct ScreenArtState {
    uint16_t palette[256] = {};
    uint8_t transitionKind = SwipeKind::Band;
    int screen = 0;         // the id last passed to BeginScreenTimers
    int lastMainScreen = 0; // the last of 14, 26, 29 and 72 among them
    bool transitionRunning = false;
    uint32_t frameClock = 0, pulseClock = 0; // last readings
    int32_t pulseAccumulator = 0;
    int32_t pulsePeriod = kPulsePeriod;
    int pulseVariant = 4;
    int previousPulseVariant = 5; // the variant a pulsing text is drawn in
    bool swipeArtLoaded = false;
};
extern ScreenArtState g_ScreenArt;

// Loads the screen's common and language archives and converts its palette; false when an archive or the
// palette is missing (what was found stays loaded).
bool ScreenArtLoad(int screen);
// Frees both archives and the two loaded text files.
void FreeScreenArt();
// The swipe pictures with their palettes and the screen canvas; false when the swipe art is missing (the
// screen canvas is made all the same: screens still draw, without swipes).
bool LoadSwipeArt();
void FreeSwipeArt();

// The object "<name>.WIN" of the common archive, else of the language archive; empty when neither has it.
std::span<uint8_t> FindScreenObject(const char* name);
// The screen canvas over the back surface (null before LoadSwipeArt).
Canvas* ScreenCanvas();

// Seconds (16.16) since the previous reading of the frame clock (which 0) or of the pulse clock (nonzero);
// the reading is renewed. At most kLongestFrame.
int32_t FrameTimer(int which);
void FrameTimerRestart();

namespace Swipe {
// Leaves the shown screen with its transition (full screen only).
void ForScreen();
// Plays a transition: 0 covers the shown screen, 1 reveals the new one.
void Run(int incoming);
} // namespace Swipe

// The palette conversions of the swipe pictures, for the loading screen and tests.
const uint16_t* SwipePalette(int which);
