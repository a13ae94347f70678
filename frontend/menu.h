// The menu framework every front-end screen is built from: a table of graphic elements, a table of
// placements that put elements on the 640 x 480 screen and glide them towards their targets, up to 16 frame
// tasks run once per frame, and a menu of items whose bindings pair a test of the controllers' buttons with
// an action. One front end runs at a time, so the framework keeps its state in one module record.
#pragma once

#include <cstdint>
#include <memory>

#include "frontend/gfx_element.h"

constexpr int kMenuElements = 256;
constexpr int kPlacements = 128;
constexpr int kMenuItems = 30;
constexpr int kItemBindings = 10;
constexpr int kGlobalBindings = 10;
constexpr int kFrameTasks = 16;
constexpr int kControllerSlots = 8;

// 16.16 values of the framework.
constexpr int32_t kFull = 0x10000;           // 1.0: full size, or a screen fraction of 640 across, 512 down
constexpr int32_t kResetScale = 0xFFFF;      // the target scale a reset leaves
constexpr int32_t kRepeatFirst = 0x4444;     // 0.2667 s before a held button repeats
constexpr int32_t kRepeatNext = 0x1111;      // 0.0667 s between repeats
constexpr int32_t kSmoothingMin = 0x1999;    // 0.1
constexpr int32_t kSmoothingMax = 0xCCCC;    // 0.8
constexpr uint32_t kAllButtons = 0xFFFFFFFF; // the held word of a controller with every bit set

struct Placement {
    int32_t x = 0, y = 0;
    int32_t vx = 0, vy = 0;
    int32_t targetX = 0, targetY = 0;
    int32_t scale = 0, scaleVelocity = 0, targetScale = kResetScale;
    const GfxElement* secondElement = nullptr; // set for named bitmap items; nothing draws it
    uint32_t flags = 0;
    int16_t element = -1;

    bool InPixels() const { return (flags & PlacementFlag::Pixels) != 0; }

    // The placement of that index glides one frame towards its targets.
    static void Move(int index);
    static void Draw(int index);
    // The items start around a circle at double size and glide into a column; the first is selected.
    static void ArrangeColumn(int first, int count, int32_t step, const int16_t* elements, int32_t x,
                              int32_t y);
};

// A placement as the screens' tables give it: positions as screen fractions in 4.12 fixed point, scales in
// 8.8.
struct PlacementInit {
    int16_t x, y, targetX, targetY;
    int16_t scale, targetScale;
    int16_t element;
    int16_t unused;
    uint32_t flags;
};

// A binding's test (of the active controller slot) and action (of its argument).
using MenuTest = int (*)(int slot);
using MenuAction = void (*)(intptr_t argument);
// What Menu::Choose, Menu::SelectPrevious and Menu::SelectNext call after them.
using MenuThen = void (*)();

struct MenuBinding {
    int32_t id = -1; // -1: empty
    MenuTest test = nullptr;
    MenuAction action = nullptr;
    intptr_t argument = 0;
};

using FrameTaskFn = void (*)(intptr_t argument);
struct FrameTask {
    FrameTaskFn function = nullptr; // null: a free slot
    intptr_t argument = 0;
    int32_t period = 0; // 16.16 seconds; 0 every frame
    int32_t accumulator = 0;
};

// The menu states.
namespace MenuState {
constexpr int32_t Running = 0;
constexpr int32_t Chosen = 1;
constexpr int32_t TimedOut = 2;
constexpr int32_t Back = 3;
constexpr int32_t AllButtons = 4;
} // namespace MenuState

// The five menu sounds (numbers for sound event 155; -1 silent).
enum MenuSound { kSoundMove, kSoundSide, kSoundButton, kSoundChoose, kSoundBack, kMenuSounds };
constexpr int kDefaultMenuSounds[kMenuSounds] = {6, 6, 8, 10, 8};
constexpr int kSoundWhoosh = 0;

// Screen phases.
namespace ScreenPhase {
constexpr int Building = 0;
constexpr int Shown = 1;
constexpr int Leaving = 2;
} // namespace ScreenPhase

struct MenuModule {
    // The buffers, made by FrontEnd::AllocBuffers.
    std::unique_ptr<GfxElement[]> elements;
    std::unique_ptr<uint8_t[]> elementLoaded;
    std::unique_ptr<Placement[]> placements;
    std::unique_ptr<MenuBinding[]> itemBindings; // kMenuItems x kItemBindings
    std::unique_ptr<MenuBinding[]> globalBindings;
    FrameTask tasks[kFrameTasks];

    // The menu.
    int32_t state = MenuState::Running;
    int32_t selection = 0;
    int32_t previousSelection = 0;
    int32_t lastItem = 0;
    int32_t itemCount = 1;
    int32_t activeSlot = 0;
    bool stop = false;
    bool actionRan = false;
    int sounds[kMenuSounds] = {6, 6, 8, 10, 8};

    // The controller slots' button words of this frame.
    uint32_t held[kControllerSlots] = {};
    uint32_t pressed[kControllerSlots] = {};

    // Timing.
    int32_t frameTime = 0;
    int64_t totalTime = 0;
    int32_t smoothing = kSmoothingMin;
    int phase = ScreenPhase::Building;
    int32_t repeatDelay = kRepeatFirst;
    uint32_t lastButtons = 0;
    int32_t scrollX = 0, scrollY = 0;
    bool whoosh = false;

    GfxElement& Element(int i) { return elements[static_cast<size_t>(i & (kMenuElements - 1))]; }
    Placement& At(int i) { return placements[static_cast<size_t>(i & (kPlacements - 1))]; }
    MenuBinding* ItemBindings(int item) { return &itemBindings[static_cast<size_t>(item) * kItemBindings]; }
};
extern MenuModule g_Menu;

// Where the framework polls the controllers (ControllerManager::Poll); tests put a script here.
extern void (*g_FrontEndPollControllers)();

// The binding tests.
namespace MenuTests {
int HeldLeft(int slot);
int HeldRight(int slot);
int HeldUp(int slot);
int HeldDown(int slot);
int HeldAny(int slot);
int PressedSelect(int slot);
int PressedAny(int slot);
int PressedBack(int slot);
} // namespace MenuTests

class Menu {
public:
    // Stop flag on, every binding cleared, selection and state 0, the count's last item, default sounds.
    static void Reset(int count);
    // 1, or 0 when the item's (or the global) bindings are full.
    static int BindItem(int item, int32_t id, MenuTest test, MenuAction action, intptr_t argument);
    static int BindGlobal(int32_t id, MenuTest test, MenuAction action, intptr_t argument);
    // Bound actions: the argument is a MenuThen (or 0).
    static void SelectPrevious(intptr_t then);
    static void SelectNext(intptr_t then);
    static void Choose(intptr_t then);
    static void Back(intptr_t = 0);
    // A screen's answer for a final state: Back 2, AllButtons 0, anything else 1.
    static int Result(int32_t state);
    // Runs until an action ends the menu; the final state.
    static int32_t Run(int32_t timeoutSeconds);
};

class FrameTasks {
public:
    // The free slot of highest index; -1 when all are taken.
    static int Add(FrameTaskFn function, int32_t period, intptr_t argument);
    static void Remove(int slot);
    // Clears every task, then runs one frame.
    static void StopAll();
    static void RunAll();
    // Shows `firstElement` on the placement and steps it through `count` elements every period.
    static int AddAnimation(int placement, int firstElement, int count, int32_t period,
                            FrameTaskFn function = nullptr);
    // The animation step (the argument packs the placement, the count and the first element).
    static void Animate(intptr_t packed);
};

// One smoothing step of a value towards its target (16.16, with the frame's smoothing factor h).
void SmoothStep(int32_t* value, int32_t* velocity, int32_t target, int32_t quarterVelocity,
                int32_t positionTolerance, int32_t velocityTolerance, int32_t h);

// 16.16 product, truncated like the game's.
inline int32_t FixedMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// Every present joystick of the 8 slots reports raw buttons / through its button map.
void JoysticksUseRawButtons();
void JoysticksUseButtonMaps();
