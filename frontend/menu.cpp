/*
 * Runs the front end's screens on one shared record, g_Menu, which holds elements, placements,
 * bindings, frame tasks and the input state. AllocBuffers must come first; SetupScreen then loads
 * a screen's texts and fonts and installs the drawing task, and the screen adds its items,
 * placements and bindings. Menu::Run waits in InputLoop, whose StepFrame runs the tasks, presents,
 * measures the frame and reads the buttons, and then it lets the bindings of the global list and
 * of the selected item act until one sets the state. LeaveScreen drops the tasks before it frees
 * the elements they draw.
 */
#include "frontend/menu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/fixed_math.h"
#include "base/timer_wheel.h"
#include "engine/fatal_check.h"
#include "frontend/front_end.h"
#include "frontend/screen_art.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "shim/winbase.h"

MenuModule g_Menu;

namespace {

constexpr int kMenuSoundEvent = kSoundMenu;
// Keyboard players by device index: 0 the numeric keypad, 2 the arrow keys.
constexpr int kKeypadDevice = 0;
constexpr int kArrowKeysDevice = 2;
// The menu's time-out code from the input loop.
constexpr uint32_t kTimedOut = 0xFFFF;
// Frames closer together than this leave the rest of the time to the machine.
constexpr uint32_t kShortestFrameMs = 10;

// Taken at the end of StepFrame's wait, so the next frame is measured from there and the sleep
// itself is not counted.
uint32_t s_lastFrameMs = 0;
// The slots whose new press the menu has not answered yet (bit n: slot n).
uint32_t s_unansweredPresses = 0;

void PollManager() {
    if (g_ControllerManager)
        g_ControllerManager->Poll();
}

void AdvanceGameWheel() {
    GameWheel.AdvanceTo(GameTickCount.load());
}

// SetupScreen puts this in the highest task slot, which leaves the next one down to
// DrawPlacements.
void EmptyTask(intptr_t) {}

// The controller of a slot: its device in the game-setup record, when that device exists and is present.
Controller* SlotController(int slot) {
    if (!g_GameData || !g_ControllerManager)
        return nullptr;
    const uint32_t device = g_GameData->setup.ControllerDevice(slot);
    // The unsigned comparison also turns away a negative device number, which becomes a very large
    // one here.
    if (device > 8)
        return nullptr;
    Controller* c = g_ControllerManager->Device(static_cast<int>(device));
    return c && c->enabled ? c : nullptr;
}

// A slot's button word from the device's 32 state entries: 0-3 the directions (bits 0-3), entry 6 both
// 0x10 and 0x40, entries 7-31 their own bit; entries 4 and 5 and bit 0x20 are never reported.
constexpr uint32_t kWordUp = 0x1, kWordDown = 0x2, kWordLeft = 0x4, kWordRight = 0x8;
// The bits that are no button: the directions and the unreported 0x20.
constexpr uint32_t kWordNotButtons = 0x2F;
// Entry 7, the second button, backs out of a screen.
constexpr uint32_t kWordBack = 0x80;

// Folds the entries into one word that the tests can mask. With entries 2 and 6 set the result is
// 0x4 | 0x50 = 0x54; entry 7 alone gives 0x80, the back button.
uint32_t ButtonWord(const uint8_t* entries) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        if (entries[i])
            word |= 1u << i;
    if (entries[InputButton0])
        word |= 0x10 | 0x40;
    for (int i = InputButton0 + 1; i < kControllerInputs; ++i)
        if (entries[i])
            word |= 1u << i;
    return word;
}

// The mask wraps a slot number into the array, which works only while kControllerSlots is a power
// of two.
uint32_t Held(int slot) {
    return g_Menu.held[slot & (kControllerSlots - 1)];
}

uint32_t Pressed(int slot) {
    return g_Menu.pressed[slot & (kControllerSlots - 1)];
}

// Bind and RunBindings both read id -1 as an empty entry, so MenuBinding{} has to carry that id.
void ClearBindings() {
    if (g_Menu.itemBindings)
        std::fill_n(g_Menu.itemBindings.get(), kMenuItems * kItemBindings, MenuBinding{});
    if (g_Menu.globalBindings)
        std::fill_n(g_Menu.globalBindings.get(), kGlobalBindings, MenuBinding{});
}

void ResetMenuVariables() {
    // An action may reset the menu while RunBindings is still walking a list. The raised flag ends
    // that walk, so the cleared or newly filled list is not scanned on in the same pass.
    g_Menu.stop = true;
    ClearBindings();
    g_Menu.selection = g_Menu.previousSelection = 0;
    g_Menu.state = MenuState::Running;
    std::copy(std::begin(kDefaultMenuSounds), std::end(kDefaultMenuSounds), g_Menu.sounds);
}

// Frees every loaded element, keeping the sound going between them.
void FreeLoadedElements() {
    if (!g_Menu.elements)
        return;
    for (int i = 0; i < kMenuElements; ++i)
        if (g_Menu.elementLoaded[i]) {
            AdvanceGameWheel();
            ElementFree(&g_Menu.Element(i));
            g_Menu.elementLoaded[i] = 0;
        }
}

// A frame of the leaving screen: pulse, tasks and buttons, nothing presented.
void QuietFrame() {
    // Unlike StepFrame this does not measure the frame: frameTime and smoothing keep their last
    // values, and the tasks run on with those.
    FrontEnd::PulseStep();
    FrameTasks::RunAll();
    g_FrontEndPollControllers();
    FrontEnd::ReadButtons();
}

// Runs a binding list up to its first empty binding; false when an action asked for the scan to stop.
bool RunBindings(const MenuBinding* list, int count) {
    for (int i = 0; i < count && list[i].id != -1; ++i) {
        const MenuBinding& b = list[i];
        // A binding without a test never fires. One without an action still counts as run, so Run
        // plays the sounds for it.
        if (!b.test || !b.test(g_Menu.activeSlot))
            continue;
        g_Menu.actionRan = true;
        if (b.action)
            b.action(b.argument);
        // The flag is used up here. The false result is what keeps Run from going on to the
        // selected item's list after a global action has asked to stop.
        if (g_Menu.stop) {
            g_Menu.stop = false;
            return false;
        }
    }
    return true;
}

// Takes the first empty entry, so bindings are tested in the order they were made. A repeated id
// gets a second entry, and a full list returns 0 and drops the binding.
int Bind(MenuBinding* list, int count, int32_t id, MenuTest test, MenuAction action, intptr_t argument) {
    for (int i = 0; i < count; ++i)
        if (list[i].id == -1) {
            list[i] = MenuBinding{id, test, action, argument};
            return 1;
        }
    return 0;
}

// A point on the circle of the framework's arrangements: (sin, cos) of a 16-bit angle from the 256-step
// table, read by the angle's high byte.
void CirclePoint(int32_t angle, int32_t* x, int32_t* y) {
    // Adding a quarter turn, 0x4000, moves the index on by 64 entries and so gives the cosine:
    // angle 0x4000 reads entry 64 for x and entry 128 for y. The mask wraps negative angles as
    // well, which ArrangeCircle produces for a negative radius.
    const int32_t* sine = GetFixedMathTables().sineB;
    *x = sine[(angle >> 8) & 0xFF];
    *y = sine[((angle + 0x4000) >> 8) & 0xFF];
}

} // namespace

// StepFrame and QuietFrame call through this pointer without a null check, just before
// ReadButtons, so a replacement has to leave the controllers' entries up to date and the pointer
// must not be null.
void (*g_FrontEndPollControllers)() = PollManager;

// --- binding tests ---------------------------------------------------------------------------------------

namespace MenuTests {
int HeldLeft(int slot) {
    return (Held(slot) & kWordLeft) != 0;
}
int HeldRight(int slot) {
    return (Held(slot) & kWordRight) != 0;
}
int HeldUp(int slot) {
    return (Held(slot) & kWordUp) != 0;
}
int HeldDown(int slot) {
    return (Held(slot) & kWordDown) != 0;
}
int HeldAny(int slot) {
    return (Held(slot) & ~kWordNotButtons) != 0;
}
// Every button but the back button selects, so a screen can bind this and PressedBack side by side
// without both answering one press of a single button.
int PressedSelect(int slot) {
    return (Pressed(slot) & ~(kWordNotButtons | kWordBack)) != 0;
}
int PressedAny(int slot) {
    return (Pressed(slot) & ~kWordNotButtons) != 0;
}
// This test has a side effect. Its sound can only play when an earlier binding of the same pass
// has run, because Run clears actionRan before the scan and RunBindings sets it only after a test
// has passed.
int PressedBack(int slot) {
    if (!(Pressed(slot) & kWordBack))
        return 0;
    if (g_Menu.actionRan && g_Menu.sounds[kSoundBack] != -1)
        FrontEnd::PlayMenuSound(kDefaultMenuSounds[kSoundBack]);
    return 1;
}
} // namespace MenuTests

// --- menus -----------------------------------------------------------------------------------------------

void Menu::Reset(int count) {
    ResetMenuVariables();
    g_Menu.lastItem = count - 1;
    g_Menu.itemCount = count;
}

// Returns 0 when the item is out of range, the buffers are not allocated or the item's list is
// full; otherwise 1.
int Menu::BindItem(int item, int32_t id, MenuTest test, MenuAction action, intptr_t argument) {
    if (item < 0 || item >= kMenuItems || !g_Menu.itemBindings)
        return 0;
    return Bind(g_Menu.ItemBindings(item), kItemBindings, id, test, action, argument);
}

int Menu::BindGlobal(int32_t id, MenuTest test, MenuAction action, intptr_t argument) {
    if (!g_Menu.globalBindings)
        return 0;
    return Bind(g_Menu.globalBindings.get(), kGlobalBindings, id, test, action, argument);
}

// Steps back with wrap-around: with five items lastItem is 4, and item 0 leads to item 4. An
// action takes a single intptr_t, so the function to call afterwards travels in it as a pointer, 0
// for none; it already sees the new selection.
void Menu::SelectPrevious(intptr_t then) {
    g_Menu.previousSelection = g_Menu.selection;
    g_Menu.selection = g_Menu.selection <= 0 ? g_Menu.lastItem : g_Menu.selection - 1;
    if (then)
        reinterpret_cast<MenuThen>(then)();
}

void Menu::SelectNext(intptr_t then) {
    g_Menu.previousSelection = g_Menu.selection;
    g_Menu.selection = g_Menu.selection >= g_Menu.lastItem ? 0 : g_Menu.selection + 1;
    if (then)
        reinterpret_cast<MenuThen>(then)();
}

void Menu::Choose(intptr_t then) {
    // PlayMenuSound clears actionRan, so Run adds none of its own sounds to this one in the same
    // pass.
    if (g_Menu.actionRan && g_Menu.sounds[kSoundChoose] != -1)
        FrontEnd::PlayMenuSound(g_Menu.sounds[kSoundChoose]);
    // Set before the follow-up function is called, so that function may still replace the state.
    g_Menu.state = MenuState::Chosen;
    if (then)
        reinterpret_cast<MenuThen>(then)();
}

void Menu::Back(intptr_t) {
    g_Menu.state = MenuState::Back;
    g_Menu.stop = true;
}

// Back gives 2 and the all-buttons chord 0. Any other state gives 1, so a time-out and a chosen
// item are the same to the caller.
int Menu::Result(int32_t state) {
    if (state == MenuState::Back)
        return 2;
    if (state == MenuState::AllButtons)
        return 0;
    return 1;
}

int32_t Menu::Run(int32_t timeoutSeconds) {
    g_Menu.state = MenuState::Running;
    while (g_Menu.state == MenuState::Running) {
        if (FrontEnd::InputLoop(timeoutSeconds, true) == kTimedOut) {
            g_Menu.state = MenuState::TimedOut;
            break;
        }
        // A frame task can set the state while the loop waits. The input that ended the wait is
        // then not given to the bindings.
        if (g_Menu.state != MenuState::Running)
            break;
        g_Menu.actionRan = false;
        // The stop flag speaks of this pass's actions only.
        g_Menu.stop = false;
        const uint32_t held = Held(g_Menu.activeSlot);
        // The chord ends the menu after this pass. With the stop flag already up, the first
        // binding whose test passes is also the last to run, though its action can still overwrite
        // the state.
        if (held == kAllButtons) {
            g_Menu.state = MenuState::AllButtons;
            g_Menu.stop = true;
        }
        // The global list goes first, and the selection is read only after it. A global action
        // that moves the selection without stopping therefore hands the same pass to the newly
        // selected item's bindings.
        if (RunBindings(g_Menu.globalBindings.get(), kGlobalBindings) && g_Menu.selection >= 0 &&
            g_Menu.selection < kMenuItems)
            RunBindings(g_Menu.ItemBindings(g_Menu.selection), kItemBindings);
        if (g_Menu.actionRan) {
            // The sounds follow the buttons held when the pass began, not what the actions did. An
            // action that played its own sound has cleared actionRan and skips this block.
            const int* s = g_Menu.sounds;
            if ((held & (kWordUp | kWordDown)) && s[kSoundMove] != -1)
                FrontEnd::PlayMenuSound(s[kSoundMove]);
            if ((held & (kWordLeft | kWordRight)) && s[kSoundSide] != -1)
                FrontEnd::PlayMenuSound(s[kSoundSide]);
            if ((held & ~kWordNotButtons) && s[kSoundButton] != -1)
                FrontEnd::PlayMenuSound(s[kSoundButton]);
        }
    }
    return g_Menu.state;
}

// --- frame tasks -----------------------------------------------------------------------------------------

int FrameTasks::Add(FrameTaskFn function, int32_t period, intptr_t argument) {
    // Slots are filled from the top down while RunAll goes from the bottom up, so a later task
    // usually runs earlier in the frame. DrawPlacements, added during SetupScreen, thus draws what
    // the screen's own tasks have just changed. A full table gives -1.
    for (int slot = kFrameTasks - 1; slot >= 0; --slot)
        if (!g_Menu.tasks[slot].function) {
            g_Menu.tasks[slot] = FrameTask{function, argument, period, 0};
            return slot;
        }
    return -1;
}

void FrameTasks::Remove(int slot) {
    if (slot >= 0 && slot < kFrameTasks)
        g_Menu.tasks[slot] = FrameTask{};
}

// This removes DrawPlacements too, and the frame stepped afterwards runs no tasks. A screen that
// wants its placements drawn again has to add that task anew.
void FrameTasks::StopAll() {
    for (FrameTask& t : g_Menu.tasks)
        t = FrameTask{};
    FrontEnd::StepFrame();
}

void FrameTasks::RunAll() {
    for (int slot = 0; slot < kFrameTasks; ++slot) {
        FrameTask& t = g_Menu.tasks[slot];
        if (!t.function)
            continue;
        if (t.period <= 0) {
            t.function(t.argument);
            continue;
        }
        // Time is saved up and spent in whole periods. With a period of 0x1000 and a frame of
        // 0x2800 the task runs twice and 0x800 is carried to the next frame, so its rate does not
        // depend on the frame rate.
        t.accumulator += g_Menu.frameTime;
        // A task removed by its own call stops catching up.
        while (t.function && t.accumulator >= t.period) {
            t.accumulator -= t.period;
            t.function(t.argument);
        }
    }
}

int FrameTasks::AddAnimation(int placement, int firstElement, int count, int32_t period,
                             FrameTaskFn function) {
    g_Menu.At(placement).element = static_cast<int16_t>(firstElement);
    // Packs everything Animate needs into the one task argument: placement 5, count 4 and first
    // element 0x20 give 0x200405. Placement and count have eight bits each, so larger values would
    // be cut. A function given by the caller receives the same packed word.
    const intptr_t packed = (placement & 0xFF) | ((count & 0xFF) << 8) | (intptr_t(firstElement) << 16);
    return Add(function ? function : Animate, period, packed);
}

void FrameTasks::Animate(intptr_t packed) {
    const int placement = static_cast<int>(packed & 0xFF);
    const int count = static_cast<int>((packed >> 8) & 0xFF);
    const int first = static_cast<int>(packed >> 16);
    Placement& p = g_Menu.At(placement);
    // With first 32 and count 4 the element runs 32, 33, 34, 35 and then 32 again.
    p.element = static_cast<int16_t>(p.element + 1 >= first + count ? first : p.element + 1);
}

// --- placements ------------------------------------------------------------------------------------------

void SmoothStep(int32_t* value, int32_t* velocity, int32_t target, int32_t quarterVelocity,
                int32_t positionTolerance, int32_t velocityTolerance, int32_t h) {
    const int64_t e = int64_t(*value) - target;
    const int64_t dv = int64_t(*velocity) - quarterVelocity;
    // Both differences must be small before the value snaps to the target. Something passing the
    // target at speed is near it but keeps moving.
    if (-positionTolerance < e && e < positionTolerance && -velocityTolerance < dv &&
        dv < velocityTolerance) {
        *value = target;
        *velocity = 0;
        return;
    }
    auto mul = [](int64_t a, int64_t b) { return (a * b) >> 16; };
    // The old velocity is kept because the new value and the new velocity must both come from the
    // same starting point.
    const int64_t v = *velocity;
    const int64_t a = quarterVelocity + 2 * e + v;
    const int64_t b = 3 * (int64_t(target) - *value) - 2 * v - quarterVelocity;
    *value = static_cast<int32_t>(*value + mul(h, v + mul(h, b + mul(h, a))));
    *velocity = static_cast<int32_t>(v + mul(h, mul(h, 3 * a) + 2 * b));
}

void Placement::Move(int index) {
    Placement& p = g_Menu.At(index);
    // An empty placement stays where it is unless it is marked to move alone; a frozen one stays
    // in either case.
    if ((p.element < 0 && !(p.flags & PlacementFlag::MovesAlone)) || (p.flags & PlacementFlag::Frozen))
        return;
    const int32_t h = g_Menu.smoothing;
    const bool pixels = p.InPixels();
    // The two tolerances match on screen: 0x20000 is two pixels in 16.16, and 0xCC of a
    // screen-wide unit is 204 * 640 / 65536, also about two pixels. The velocity limits are about
    // twice as large in both units.
    const int32_t positionTolerance = pixels ? 0x20000 : 0xCC;
    const int32_t velocityTolerance = pixels ? 0x40000 : 0x199;
    SmoothStep(&p.x, &p.vx, p.targetX, p.vx >> 2, positionTolerance, velocityTolerance, h);
    SmoothStep(&p.y, &p.vy, p.targetY, p.vy >> 2, positionTolerance, velocityTolerance, h);
    SmoothStep(&p.scale, &p.scaleVelocity, p.targetScale, p.scaleVelocity >> 2, 0x51E, 0xA3D, h);
}

void Placement::Draw(int index) {
    Placement& p = g_Menu.At(index);
    if (p.element < 0 || (p.flags & (PlacementFlag::MovesAlone | PlacementFlag::Hidden)))
        return;
    GfxElement& e = g_Menu.Element(p.element);
    // The scroll is taken off local copies. Taking it off the placement itself would add up from
    // frame to frame.
    int32_t x = p.x, y = p.y;
    if (p.flags & PlacementFlag::ScrollX)
        x -= g_Menu.scrollX;
    if (p.flags & PlacementFlag::ScrollY)
        y -= g_Menu.scrollY;
    // The style is written to the element just before it is drawn, so two placements can share one
    // text and show it differently. Highlighted wins over Selected when both flags are set.
    if (e.IsText())
        e.style = (p.flags & PlacementFlag::Highlighted) ? TextStyle::Highlighted
                  : (p.flags & PlacementFlag::Selected)  ? TextStyle::Pulsing
                                                         : TextStyle::Plain;
    // Anything further from the origin than a full screen width or height is skipped, except
    // elements that draw their own surface.
    if (!e.DrawsOwnSurface()) {
        const int32_t limitX = p.InPixels() ? 640 << 16 : kFull;
        const int32_t limitY = p.InPixels() ? 512 << 16 : kFull;
        if (x < -limitX || x > limitX || y < -limitY || y > limitY)
            return;
    }
    ElementDraw(x, y, p.flags, &e);
}

void Placement::ArrangeColumn(int first, int count, int32_t step, const int16_t* elements, int32_t x,
                              int32_t y) {
    if (count <= 0)
        return;
    g_Menu.whoosh = true;
    const int32_t angleStep = 0x10000 / count;
    int32_t angle = 0;
    // Centres the column on y. Five items with a step of 100 get the targets y - 200, y - 100, y,
    // y + 100 and y + 200.
    int32_t targetY = y + (1 - count) * step / 2;
    for (int i = 0; i < count; ++i) {
        Placement& p = g_Menu.At(first + i);
        int32_t sx, sy;
        CirclePoint(angle, &sx, &sy);
        // The items start spread over a circle of twice the table's radius and at double scale,
        // and Move then draws them in to their targets.
        p.x = sx * 2;
        p.y = sy * 2;
        p.vx = p.vy = 0;
        p.scale = 2 * kFull;
        p.scaleVelocity = 0;
        angle += angleStep;
        p.targetX = x;
        p.targetY = targetY;
        targetY += step;
        p.targetScale = kFull;
        p.element = elements[i];
    }
    // The first item carries the mark because Menu::Reset puts the selection at 0. HighlightNext
    // and HighlightPrevious need this same index as their base to move the mark on.
    g_Menu.At(first).flags |= PlacementFlag::Selected;
}

void FrontEnd::ArrangeCircle(int first, int count, int32_t radius, int32_t scale) {
    if (count <= 0)
        return;
    g_Menu.whoosh = true;
    // A negative radius lays the items out in the opposite direction round the circle. Only the
    // start positions and scale are set here; targets and elements stay as they were.
    const int32_t angleStep = (radius < 0 ? -1 : 1) * (0x10000 / count);
    const int32_t r = radius < 0 ? -radius : radius;
    int32_t angle = 0;
    for (int i = 0; i < count; ++i) {
        Placement& p = g_Menu.At(first + i);
        int32_t sx, sy;
        CirclePoint(angle, &sx, &sy);
        p.x = FixedMul(sx, r);
        p.y = FixedMul(sy, r);
        p.vx = p.vy = 0;
        p.scale = scale;
        p.scaleVelocity = 0;
        angle += angleStep;
    }
}

void FrontEnd::ResetPlacements(int first) {
    if (!g_Menu.placements)
        return;
    for (int i = std::max(first, 0); i < kPlacements; ++i)
        g_Menu.placements[static_cast<size_t>(i)] = Placement{};
    // The scroll goes back to zero even when the placements below first are kept.
    g_Menu.scrollX = g_Menu.scrollY = 0;
}

void FrontEnd::InitPlacements(int first, const PlacementInit* records, int count) {
    for (int i = 0; i < count; ++i) {
        const PlacementInit& r = records[i];
        Placement& p = g_Menu.At(first + i);
        // The records are coarser than 16.16: 4096 stands for 1.0 in positions and 256 for 1.0 in
        // scales. An x of 1024 becomes 0x4000, a quarter, and for a placement in pixels that times
        // 640 is 160 pixels.
        p.x = r.x * 16;
        p.y = r.y * 16;
        p.targetX = r.targetX * 16;
        p.targetY = r.targetY * 16;
        p.scale = r.scale * 256;
        p.targetScale = r.targetScale * 256;
        p.element = r.element;
        p.flags = r.flags;
        p.vx = p.vy = p.scaleVelocity = 0;
        if (p.InPixels()) {
            // Rounds to the nearest whole pixel. A record y of 5 is 5 * 16 * 512 = 0xA000, or
            // 0.625 of a pixel, and becomes 0x10000, one pixel.
            auto roundPixel = [](int32_t v) {
                return static_cast<int32_t>((int64_t(v) + 0x8000) & ~int64_t(0xFFFF));
            };
            p.x *= 640;
            p.targetX *= 640;
            p.y = roundPixel(p.y * 512);
            p.targetY = roundPixel(p.targetY * 512);
        }
    }
    g_Menu.whoosh = true;
}

// Position and target are the same and the velocities zero, so Move leaves the placement at rest.
// The flags are not touched.
void FrontEnd::SetPlacement(int index, int32_t x, int32_t y, int element) {
    Placement& p = g_Menu.At(index);
    p.element = static_cast<int16_t>(element);
    p.x = p.targetX = x;
    p.y = p.targetY = y;
    p.vx = p.vy = 0;
    p.scale = p.targetScale = kResetScale;
    p.scaleVelocity = 0;
}

// The destination keeps its own flags and second element, so a selection mark does not travel with
// the copy.
void FrontEnd::CopyPlacement(int from, int to) {
    const Placement& a = g_Menu.At(from);
    Placement& b = g_Menu.At(to);
    b.element = a.element;
    b.x = a.x;
    b.y = a.y;
    b.vx = a.vx;
    b.vy = a.vy;
    b.targetX = a.targetX;
    b.targetY = a.targetY;
    b.scale = a.scale;
    b.scaleVelocity = a.scaleVelocity;
    b.targetScale = a.targetScale;
}

void FrontEnd::ClearHighlight(int index) {
    g_Menu.At(index).flags &= ~PlacementFlag::Highlighted;
}

// The mark is taken off before the selection changes and put on after it, since both lines find
// the placement through the current selection. base is the placement of item 0.
void FrontEnd::HighlightPrevious(int base) {
    g_Menu.At(base + g_Menu.selection).flags &= ~PlacementFlag::Selected;
    Menu::SelectPrevious(0);
    g_Menu.At(base + g_Menu.selection).flags |= PlacementFlag::Selected;
}

void FrontEnd::HighlightNext(int base) {
    g_Menu.At(base + g_Menu.selection).flags &= ~PlacementFlag::Selected;
    Menu::SelectNext(0);
    g_Menu.At(base + g_Menu.selection).flags |= PlacementFlag::Selected;
}

void FrontEnd::SnapTargets() {
    for (int i = 0; i < kPlacements; ++i) {
        Placement& p = g_Menu.At(i);
        auto snap = [&](int32_t v, int pixelsPerUnit) {
            if (p.InPixels())
                return static_cast<int32_t>(int64_t(v) & ~int64_t(0xFFFF));
            // Goes to the nearest whole pixel and back, with halves away from zero. For 640 pixels
            // a target of 4660 is 45.5 pixels, which rounds to 46 and returns as 4710. Only the
            // axes that scroll are snapped.
            const int64_t pixel = (int64_t(v) * pixelsPerUnit + (v >= 0 ? 0x8000 : -0x8000)) / 0x10000;
            return static_cast<int32_t>(pixel * 0x10000 / pixelsPerUnit);
        };
        if (p.flags & PlacementFlag::ScrollX)
            p.targetX = snap(p.targetX, 640);
        if (p.flags & PlacementFlag::ScrollY)
            p.targetY = snap(p.targetY, 512);
    }
}

// --- frames and input ------------------------------------------------------------------------------------

void FrontEnd::ReadButtons() {
    // The arrow keys (keyboard player 2, which has no slot of its own) steer the menus together with the
    // keypad's player: keyboards without a keypad have them.
    Controller* arrows = g_ControllerManager ? g_ControllerManager->Device(kArrowKeysDevice) : nullptr;
    if (arrows && !arrows->enabled)
        arrows = nullptr;
    for (int slot = 0; slot < kControllerSlots; ++slot) {
        Controller* c = SlotController(slot);
        g_Menu.held[slot] = c ? ButtonWord(c->current) : 0;
        g_Menu.pressed[slot] = c ? ButtonWord(c->pressed) : 0;
        // The arrow keys are merged into the slot played from the keypad device, whichever slot
        // that is. If no slot uses that device, they steer nothing.
        if (c && arrows && g_ControllerManager->Device(kKeypadDevice) == c) {
            g_Menu.held[slot] |= ButtonWord(arrows->current);
            g_Menu.pressed[slot] |= ButtonWord(arrows->pressed);
        }
    }
}

// The tasks draw before the frame is presented, and the buttons are read last, so the caller gets
// the input that follows the picture just shown. The result joins the held words of all slots;
// ReadButtons leaves the separate ones in g_Menu.
uint32_t FrontEnd::StepFrame() {
    PulseStep();
    FrameTasks::RunAll();
    PresentFrame();
    // A frame drawn in much less than a display frame leaves the rest of the time to the machine.
    const uint32_t now = g_FrontEndMilliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps. A frame that took 4 ms
    // sleeps for 6, and only on the real clock, as a substituted one need not move during a sleep.
    if (now - s_lastFrameMs < kShortestFrameMs && g_FrontEndMilliseconds == FrontEndRealClock)
        Sleep(kShortestFrameMs - (now - s_lastFrameMs));
    s_lastFrameMs = g_FrontEndMilliseconds();
    g_Menu.frameTime = FrameTimer(0);
    g_Menu.totalTime += g_Menu.frameTime;
    // Scales the placements' step with the frame time: 0x888 gives 0x3333, and half that time,
    // 0x444, gives 0x1999. The clamp bounds the step after very short or very long frames.
    const int32_t h = FixedMul(0x3333, FixedDiv(g_Menu.frameTime, 0x888));
    g_Menu.smoothing = std::clamp(h, kSmoothingMin, kSmoothingMax);
    g_FrontEndPollControllers();
    ReadButtons();
    uint32_t all = 0;
    for (uint32_t w : g_Menu.held)
        all |= w;
    return all;
}

// The argument is compared directly with summed frame times, so it is in 1/65536 of a second:
// 0x10000 runs for one second. Input is read during these frames but not answered.
void FrontEnd::RunFor(int32_t seconds) {
    int64_t total = 0;
    while (total < seconds) {
        StepFrame();
        total += g_Menu.frameTime;
    }
}

void FrontEnd::ScreenShown() {
    SnapTargets();
    FrameTimerRestart();
    g_Menu.phase = ScreenPhase::Shown;
}

// Steps two complete, presented frames and frees nothing; the tasks stay installed, unlike in
// LeaveScreen.
void FrontEnd::LeaveTransition() {
    Swipe::ForScreen();
    StepFrame();
    StepFrame();
    g_Menu.phase = ScreenPhase::Leaving;
}

// Steps frames until there is input to answer and returns the joined word of all slots, with
// activeSlot naming the one to answer. It also returns 0 when a task has set the state and no
// button is held, and the time-out code when that runs out. That code contains bit 0x20, which
// ButtonWord never sets, so it cannot be mistaken for buttons.
uint32_t FrontEnd::InputLoop(int32_t timeoutSeconds, bool stopWhenStateSet) {
    const int64_t timeout = int64_t(timeoutSeconds) << 16;
    int64_t idle = 0;
    bool waitingToRepeat = false;
    // Two players may hold keys at once: the screen answers each new press, for the slot that made it,
    // rather than the lower slot that was already holding something; presses of one frame are answered one
    // pass after another. A repeat, or a release, is the first holding slot's.
    auto fire = [] {
        uint32_t all = 0;
        int first = -1, fresh = -1;
        for (int slot = 0; slot < kControllerSlots; ++slot) {
            if (!g_Menu.held[slot])
                continue;
            all |= g_Menu.held[slot];
            if (first < 0)
                first = slot;
            if (fresh < 0 && (s_unansweredPresses & (1u << slot)))
                fresh = slot;
        }
        if (fresh >= 0)
            s_unansweredPresses &= ~(1u << fresh);
        g_Menu.activeSlot = fresh >= 0 ? fresh : first >= 0 ? first : 0;
        return all;
    };
    for (;;) {
        const uint32_t held = StepFrame();
        // A press stays pending until it is answered or its slot lets go of everything. Two slots
        // pressing in one frame thus give two returns, one for each.
        for (int slot = 0; slot < kControllerSlots; ++slot) {
            if (g_Menu.pressed[slot])
                s_unansweredPresses |= 1u << slot;
            if (!g_Menu.held[slot])
                s_unansweredPresses &= ~(1u << slot);
        }
        if (held == 0) {
            waitingToRepeat = false;
            // Checked only while nothing is held, so a state set by a task does not end the wait
            // until the buttons are released or some input fires.
            if (stopWhenStateSet && g_Menu.state != MenuState::Running)
                return 0;
            AdvanceGameWheel();
            // Only frames without any button add to the idle time. A time-out of zero or less
            // waits without limit.
            if (timeoutSeconds > 0) {
                idle += g_Menu.frameTime;
                if (idle >= timeout)
                    return kTimedOut;
            }
            g_Menu.lastButtons = 0;
            continue;
        }
        // Any change of the joined word is answered at once, a partial release included.
        // lastButtons outlives the call, so a button still held from the last return is not taken
        // for a new press and has to wait for the repeat.
        if (held != g_Menu.lastButtons || s_unansweredPresses) {
            g_Menu.repeatDelay = kRepeatFirst;
            g_Menu.lastButtons = held;
            return fire();
        }
        // The first frame of a call does not shorten the delay; counting starts with the second
        // frame of unchanged buttons.
        if (waitingToRepeat)
            g_Menu.repeatDelay -= g_Menu.frameTime;
        if (g_Menu.repeatDelay < 0) {
            g_Menu.repeatDelay = kRepeatNext;
            return fire();
        }
        waitingToRepeat = true;
    }
}

void FrontEnd::PlayMenuSound(int number) {
    SoundEvent(kMenuSoundEvent, number, 0, 0);
    // Tells Run that this pass already has its sound.
    g_Menu.actionRan = false;
}

int FrontEnd::ModeNeedsController() {
    return g_GameData ? (g_GameData->setup.ModeWord() & kModeNeedsController) : 0;
}

void FrontEnd::DrawPlacements(intptr_t) {
    // The arranging functions only raise the flag, so several groups arranged before one frame
    // make a single sound.
    if (g_Menu.whoosh) {
        SoundEvent(kMenuSoundEvent, kSoundWhoosh, 0, 0);
        g_Menu.whoosh = false;
    }
    // Each placement moves before it is drawn, and the drawing goes by index, so a later placement
    // lies over an earlier one.
    for (int i = 0; i < kPlacements; ++i) {
        Placement::Move(i);
        Placement::Draw(i);
    }
}

// --- buffers and screens -------------------------------------------------------------------------------

int FrontEnd::AllocBuffers() {
    LoadSwipeArt();
    MenuModule& m = g_Menu;
    if (!m.elements)
        m.elements = std::make_unique<GfxElement[]>(kMenuElements);
    if (!m.elementLoaded)
        m.elementLoaded = std::make_unique<uint8_t[]>(kMenuElements);
    if (!m.placements)
        m.placements = std::make_unique<Placement[]>(kPlacements);
    if (!m.itemBindings)
        m.itemBindings = std::make_unique<MenuBinding[]>(kMenuItems * kItemBindings);
    if (!m.globalBindings)
        m.globalBindings = std::make_unique<MenuBinding[]>(kGlobalBindings);
    ResetPlacements(0);
    for (int i = 0; i < kMenuElements; ++i) {
        ElementFree(&m.Element(i));
        m.elementLoaded[i] = 0;
    }
    return 1;
}

void FrontEnd::FreeBuffers() {
    MenuModule& m = g_Menu;
    // The elements' contents have to go before the arrays, since the loop needs both the elements
    // and their loaded flags. The tasks are cleared as well, because DrawPlacements reads the
    // placements.
    FreeLoadedElements();
    m.elements.reset();
    m.elementLoaded.reset();
    m.placements.reset();
    m.itemBindings.reset();
    m.globalBindings.reset();
    for (FrameTask& t : m.tasks)
        t = FrameTask{};
    JoysticksUseButtonMaps();
    FreeSwipeArt();
}

bool FrontEnd::BuffersAllocated() {
    return g_Menu.elements != nullptr;
}

void FrontEnd::SetupScreen(int screen, int backgroundTextId, int backgroundElement, int backgroundPlacement,
                           int stampId, uint32_t stamp) {
    ScreenArtLoad(screen);
    TextTable* table = g_TextTable;
    const char* commonName = TextTable::CommonFileName(screen);
    const TextFile* common = LoadCommonTextFile(commonName);
    FatalCheck(common != nullptr, "Missing or damaged text file: LAN\\", commonName);
    // Without a text table the common file also serves as the language file, so the check below
    // still has a file to test.
    const char* languageName = table ? table->LanguageFileName(screen) : commonName;
    const TextFile* language = LoadLanguageTextFile(languageName);
    FatalCheck(language != nullptr, "Missing or damaged text file: LAN\\", languageName);
    DebugPrint("FrontEnd: screen from ", languageName, "\n");
    if (table) {
        table->SetCommonTable(common);
        table->SetLanguageTable(language);
        // Font f goes into element f, which is where AddTextItems looks for an item's font. The
        // first kTextFonts elements are therefore taken, and a screen's own items must start above
        // them.
        const uint8_t* fonts = table->UsedFonts();
        for (int f = 0; f < kTextFonts; ++f)
            if (fonts[f]) {
                char name[16];
                std::snprintf(name, sizeof name, "FONT%02d", f);
                // A missing font leaves its texts undrawn (ElementLoadFont says so).
                ElementLoadFont(name, &g_Menu.Element(f));
                g_Menu.elementLoaded[f] = 1;
            }
    }
    for (FrameTask& t : g_Menu.tasks)
        t = FrameTask{};
    FrameTasks::Add(EmptyTask, 0, 0);
    if (table)
        table->CheckStamp(stampId, stamp);
    JoysticksUseRawButtons();
    BeginScreenTimers(screen);

    ResetPlacements(0);
    ResetMenuVariables();
    g_Menu.lastItem = 0;
    g_Menu.itemCount = 1;
    g_Menu.phase = ScreenPhase::Building;
    // lastButtons is left alone, so a button still held from the screen before acts here only
    // after the full first delay.
    g_Menu.repeatDelay = kRepeatFirst;
    // A press made on the screen before is not one for this screen to answer.
    s_unansweredPresses = 0;

    // -1 means no background. Otherwise the text with this id is the name of the bitmap to load,
    // not something to show.
    if (backgroundTextId != -1) {
        ElementLoadLargeBitmap(Text(backgroundTextId), &g_Menu.Element(backgroundElement));
        g_Menu.elementLoaded[backgroundElement & (kMenuElements - 1)] = 1;
        Placement& p = g_Menu.At(backgroundPlacement);
        p = Placement{};
        p.element = static_cast<int16_t>(backgroundElement);
    }
    FrameTasks::Add(DrawPlacements, 0, 0);
}

void FrontEnd::LeaveScreen() {
    for (int i = 0; i < kPlacements; ++i) {
        Placement& p = g_Menu.At(i);
        // The chosen item changes from the pulsing style to the steady highlighted one for the
        // closing frames.
        if (p.flags & PlacementFlag::Selected)
            p.flags = (p.flags & ~PlacementFlag::Selected) | PlacementFlag::Highlighted;
    }
    Swipe::ForScreen();
    QuietFrame();
    QuietFrame();
    g_Menu.phase = ScreenPhase::Leaving;
    // The tasks go before the last quiet frame and before FreeScreen, so none of them can draw an
    // element that has been freed.
    for (FrameTask& t : g_Menu.tasks)
        t = FrameTask{};
    QuietFrame();
    FreeScreen();
}

void FrontEnd::FreeScreen() {
    // Text elements are set from the table's strings with the pointer kept, so they are freed
    // before the table is cleared.
    FreeLoadedElements();
    FreeScreenArt();
    if (g_TextTable)
        g_TextTable->Clear();
}

// --- elements from text ids ------------------------------------------------------------------------------

const char* FrontEnd::Text(int id) {
    TextItem item;
    if (!g_TextTable)
        return "";
    g_TextTable->Item(id, &item);
    return item.text;
}

int FrontEnd::AddTextItems(int firstElement, const int* ids, int count) {
    for (int i = 0; i < count; ++i) {
        TextItem item;
        // An item that is missing or has an invalid font is skipped and its element left as it
        // was. The numbering does not close up, so ids[i] belongs to firstElement + i and the
        // returned next free index is the same either way.
        if (!g_TextTable || !g_TextTable->Item(ids[i], &item) || item.font >= kTextFonts)
            continue;
        const int e = (firstElement + i) & (kMenuElements - 1);
        ElementSetText(item.text, &g_Menu.Element(item.font), &g_Menu.Element(e), true);
        g_Menu.elementLoaded[e] = 1;
    }
    return firstElement + count;
}

int FrontEnd::AddBitmapItems(int firstElement, const int* ids, int count, bool named) {
    for (int i = 0; i < count; ++i) {
        // Loading bitmaps can take longer than a frame, so the wheel is brought up to date before
        // each one.
        AdvanceGameWheel();
        const int e = (firstElement + i) & (kMenuElements - 1);
        ElementLoadBitmap(Text(ids[i]), &g_Menu.Element(e), named);
        g_Menu.elementLoaded[e] = 1;
    }
    return firstElement + count;
}

void FrontEnd::AddNamedBitmapItem(int element, int placement, int emptyElement, int, int index,
                                  const int* idList) {
    element &= kMenuElements - 1;
    ElementLoadBitmap(Text(idList[index]), &g_Menu.Element(element), true);
    g_Menu.elementLoaded[element] = 1;
    // With a placement given, it shows the bitmap and gets a second element that is emptied first.
    // That is a pointer into g_Menu.elements, so it is valid only until FreeBuffers.
    if (placement != -1) {
        Placement& p = g_Menu.At(placement);
        p.element = static_cast<int16_t>(element);
        GfxElement& empty = g_Menu.Element(emptyElement);
        ElementFree(&empty);
        p.secondElement = &empty;
    }
}

void FrontEnd::SetText(const char* text, int fontElement, int element, bool keepPointer) {
    element &= kMenuElements - 1;
    ElementSetText(text, &g_Menu.Element(fontElement), &g_Menu.Element(element), keepPointer);
    g_Menu.elementLoaded[element] = 1;
}

int FrontEnd::PrintRow(int element, int highlighted, int column, int row, const char* format, ...) {
    // The extra byte is for the terminating zero after the longest formatted text.
    char text[kMaxFormattedText + 1];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    return GridWriteRow(&g_Menu.Element(element), highlighted != 0, column, row, text);
}

// --- joysticks -------------------------------------------------------------------------------------------

namespace {
// Reaches only joysticks that a slot uses and that are enabled at the time of the call. IsJoystick
// has to come before the cast, as a slot may hold a keyboard.
void SetJoystickMaps(uint32_t useMap) {
    for (int slot = 0; slot < kControllerSlots; ++slot)
        if (Controller* c = SlotController(slot); c && c->IsJoystick())
            static_cast<Joystick*>(c)->UseButtonMap(useMap);
}
} // namespace

// SetupScreen switches to this for the menus, and FreeBuffers turns the button maps back on.
void JoysticksUseRawButtons() {
    SetJoystickMaps(0);
}

void JoysticksUseButtonMaps() {
    SetJoystickMaps(1);
}
