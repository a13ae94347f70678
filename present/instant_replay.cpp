/*
 * Plays recorded frames back from a ring of entries and lets the player steer the view around a
 * point on the ice. StartRing finds the oldest and newest frames, and StepFrame then moves by
 * whole frames, keeping the play position and cursor on a frame's start and frameEnd on its end.
 * ReadControls turns the devices into one command plus panel lights, and ApplyCommand turns that
 * command into a play direction or a change of view, so it must run second. DrawFrame rebuilds the
 * scene objects between cursor and frameEnd and makes the point follow a locked object; ClearFrame
 * must hand those objects back before the next DrawFrame.
 */
#include "present/instant_replay.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "match/scene_interface.h"
#include "present/camera.h"
#include "present/camera_director.h"
#include "present/hud_layout.h"
#include "present/replay_ring.h"

InstantReplay g_InstantReplay;

namespace {

// Angles here are fractions of a full turn: 0.15 is 54 degrees, or 9830 once scaled by 65536 and
// cut to a whole number.
constexpr float kStartDistance = 8000.0f, kStartAngle = 0.15f;
constexpr float kNearest = 1000.0f, kFarthest = 20000.0f;
constexpr float kLowest = 0.05f, kHighest = 0.23f;
// The point stays on the ice: the straight boards and the corner circles of radius 2300.
constexpr float kSideBoard = 4904.0f, kEndBoard = 10000.0f;
// The circles meet the straight boards without a gap: 2604 + 2300 = 4904 and 7700 + 2300 = 10000.
constexpr float kCornerX = 2604.0f, kCornerY = 7700.0f, kCornerRadius = 2300.0f;
// The eye stays inside the arena.
constexpr float kArenaX = 9904.0f, kArenaY = 15000.0f;
// An object this near the point in x and in y can be locked onto.
constexpr int kLockReach = 350;
// The object the replay locks on carries the fighters' bit, which gives a player his tag.
constexpr uint32_t kMarkerBits = 0xFu << kSceneMarkerShift, kHighlightBit = kSceneFlagFighting;

// Button lights of the panel.
constexpr uint16_t kLitUp = 4, kLitDown = 8, kLitLeft = 1, kLitRight = 2;
// Indexed by HeldDirection's result, so the order must stay that of pad entries 0-3.
constexpr uint16_t kLitDirections[4] = {kLitUp, kLitDown, kLitLeft, kLitRight};

bool Held(const ReplayInput::Device& d, int entry) {
    return entry >= 0 && entry < 32 && d.held[entry] != 0;
}

// The first pad direction held: 0-3, or -1.
int HeldDirection(const ReplayInput::Device& d) {
    // The lowest entry wins when several are held: 0 and 2 together give 0.
    for (int i = 0; i < 4; ++i)
        if (Held(d, i))
            return i;
    return -1;
}

int32_t Whole(float v) {
    // Out-of-range floats never reach an integer conversion.
    if (!(v > -2147483520.0f))
        return INT32_MIN;
    // 2147483520 is the largest float below 2^31. The negated test above also catches NaN, which
    // gives INT32_MIN.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

// --- the ring ---------------------------------------------------------------------------------------------

bool InstantReplay::StartRing(ReplayRing& ring) {
    // The write position names the end entry the pause menu added after the last frame.
    ring.write = ReplayRing::Previous(ring.write);
    // The ring is circular, so the first frame start ahead of the write position is the oldest one
    // still whole; a frame whose start was overwritten is passed over.
    const int32_t oldest = ring.FindForward(ring.write, kEntryFrameStart);
    if (oldest == ReplayRing::kNone)
        return false;
    ring.oldest = ring.play = static_cast<uint32_t>(oldest);
    GoToEnd(ring, true);
    return true;
}

void InstantReplay::GoToEnd(ReplayRing& ring, bool newest) {
    if (newest) {
        // Relies on the entry just before write being the newest frame's end. With write at 50 and
        // that frame starting at 40, frameEnd is 49 and play and cursor are 40.
        ring.frameEnd = ring.cursor = ReplayRing::Previous(ring.write);
        const int32_t start = ring.FindBackward(ring.cursor, kEntryFrameStart);
        ring.play = ring.cursor = start == ReplayRing::kNone ? ring.oldest : static_cast<uint32_t>(start);
        return;
    }
    ring.play = ring.cursor = ring.oldest;
    const int32_t end = ring.FindForward(ring.oldest, kEntryFrameEnd);
    ring.frameEnd = end == ReplayRing::kNone ? ring.oldest : static_cast<uint32_t>(end);
}

int32_t InstantReplay::Position(const ReplayRing& ring) const {
    // Tested first, so a ring holding a single frame reports kAtOldest although that frame is also
    // the newest.
    if (ring.play == ring.oldest)
        return kAtOldest;
    if (ReplayRing::Next(ring.frameEnd) == ring.write)
        return kAtNewest;
    return kInBetween;
}

void InstantReplay::StepFrame(ReplayRing& ring) {
    // Pause is applied by dropping the direction, which leads to the last branch and shows the
    // same frame again.
    if (ring.paused)
        ring.direction = 0;
    auto endOf = [&](uint32_t start) {
        const int32_t end = ring.FindForward(start, kEntryFrameEnd);
        // A frame with no end entry is cut to its first entry, so DrawFrame's walk still has a
        // place to stop.
        return end == ReplayRing::kNone ? start : static_cast<uint32_t>(end);
    };
    if (ring.direction < 0) {
        if (ring.play == ring.oldest) {
            ring.direction = 0;
            ring.paused = 1;
        } else {
            // The step back starts no lower than entry 0: a frame that starts there is as far back as the
            // rewind goes, though older frames may lie at the ring's end. The walk back from the step may
            // still wrap past entry 0 to find the start of a frame that spans it.
            const uint32_t from = ring.play == 0 ? 0 : ring.play - 1;
            const int32_t start = ring.FindBackward(from, kEntryFrameStart);
            ring.play = start == ReplayRing::kNone ? ring.oldest : static_cast<uint32_t>(start);
            // Arriving at the oldest frame pauses at once, without waiting for another step to
            // find nothing further back.
            if (ring.play == ring.oldest) {
                ring.direction = 0;
                ring.paused = 1;
            }
        }
        ring.cursor = ring.play;
        ring.frameEnd = endOf(ring.play);
        return;
    }
    if (ring.direction > 0) {
        // The search begins one entry past play, otherwise it would find the current frame again.
        // Meeting the oldest start means the search has wrapped round past the newest frame.
        const int32_t start = ring.FindForward(ReplayRing::Next(ring.play), kEntryFrameStart);
        if (start == ReplayRing::kNone || static_cast<uint32_t>(start) == ring.oldest) {
            // Past the newest frame: stay on it.
            GoToEnd(ring, true);
            ring.direction = 0;
            ring.paused = 1;
            return;
        }
        ring.play = ring.cursor = static_cast<uint32_t>(start);
        ring.frameEnd = endOf(ring.play);
        return;
    }
    ring.cursor = ring.play;
    ring.frameEnd = endOf(ring.play);
}

// --- the view ---------------------------------------------------------------------------------------------

void InstantReplay::StartView(int firstJoystickButtonCount) {
    elevation = azimuth = kStartAngle;
    distance = kStartDistance;
    point[0] = point[1] = point[2] = 0.0f;
    moved = false;
    locked = false;
    lockedFlags = 0;
    // Makes DrawFrame centre the point on the first puck it meets and lock onto it.
    firstFrame = true;
    firstJoystickButtons = firstJoystickButtonCount;
    // No buttons selects the keyboard layout 0, one to four select layout 4, and five or more
    // select layout 6.
    controlMode = firstJoystickButtonCount > 4 ? 6 : firstJoystickButtonCount > 0 ? 4 : 0;
    lit = 0;
    forwardHeld = backwardHeld = false;
    moveDevice = -1;
}

void InstantReplay::ReadControls(ReplayRing& ring, const ReplayInput& input) {
    // The default when nothing is pressed. Because forwardHeld stays false, ApplyCommand turns it
    // into a pause, not into play.
    ring.command = kReplayJogForward;
    ring.selectHeld = 0;
    forwardHeld = backwardHeld = false;
    moveDevice = -1;
    if (input.escape)
        ring.quit = 1;
    const bool keyboard = controlMode == 0;
    // These two keys are read before the devices, so a command from a device replaces theirs.
    if (keyboard) {
        if (input.home) {
            ring.command = kReplayZoomIn;
            lit |= 0x100;
        } else if (input.end) {
            ring.command = kReplayZoomOut;
            lit |= 0x200;
        }
    }
    // Select: lights its button, and with a pad direction moves the point; without one the next device
    // is asked.
    auto select = [&](int device, const ReplayInput::Device& d, uint16_t light) {
        // Set even when no direction is held: DrawFrame uses it to show the marker and to allow a
        // new lock.
        ring.selectHeld = 1;
        lit |= light;
        const int dir = HeldDirection(d);
        if (dir < 0)
            return false;
        ring.command = kReplayMoveUp + dir;
        lit |= kLitDirections[dir];
        // Remembered because ApplyCommand takes the movement from this device's rinkDirection, not
        // from the pad direction found here.
        moveDevice = device;
        return true;
    };
    auto pad = [&](const ReplayInput::Device& d) {
        const int dir = HeldDirection(d);
        if (dir < 0)
            return false;
        // The raise, lower and turn commands must follow each other in pad order for this sum to
        // pick the right one, as must the four move commands in select.
        ring.command = kReplayRaise + dir;
        lit |= kLitDirections[dir];
        return true;
    };
    auto set = [&](int32_t command, uint16_t light) {
        ring.command = command;
        lit |= light;
        // These flags tell a jog button really held from the default command, which has the same
        // value.
        if (command == kReplayJogForward)
            forwardHeld = true;
        else if (command == kReplayJogBackward)
            backwardHeld = true;
        return true;
    };
    // Keyboard mode reads devices 0-2 and the joystick modes read from 3 up. The first device to
    // finish a command ends the loop.
    const int first = keyboard ? 0 : 3;
    const int last = keyboard ? 3 : ReplayInput::kDevices;
    for (int i = first; i < last; ++i) {
        const ReplayInput::Device& d = input.devices[i];
        if (!d.present)
            continue;
        bool done = false;
        // The same entry means different things by mode: entry 7 jogs backward in mode 0, selects
        // in mode 4 and zooms out in mode 6. The order of the tests sets which button wins when
        // several are held.
        if (controlMode == 0) {
            if (Held(d, 8)) {
                set(kReplayReset, 0x40); // later devices may still set a command
            } else if (Held(d, 9)) {
                done = select(i, d, 0x80);
            } else if (Held(d, 6)) {
                done = set(kReplayJogForward, 0x10);
            } else if (Held(d, 7)) {
                done = set(kReplayJogBackward, 0x20);
            } else {
                done = pad(d);
            }
        } else if (controlMode == 4) {
            // In this layout entry 8 is a modifier: with up or down it zooms, and by itself it
            // lights its button and lets the next device be asked.
            if (Held(d, 8)) {
                lit |= 0x40;
                if (Held(d, 0))
                    done = set(kReplayZoomIn, kLitUp);
                else if (Held(d, 1))
                    done = set(kReplayZoomOut, kLitDown);
            } else if (Held(d, 7)) {
                done = select(i, d, 0x80);
            } else if (Held(d, 9)) {
                done = set(kReplayJogForward, 0x10);
            } else if (Held(d, 6)) {
                done = set(kReplayJogBackward, 0x20);
            } else {
                done = pad(d);
            }
        } else {
            if (Held(d, 9)) {
                done = select(i, d, 0x100);
            } else if (Held(d, 11)) {
                set(kReplayReset, 0x200);
            } else if (Held(d, 7)) {
                done = set(kReplayZoomOut, 0x40);
            } else if (Held(d, 10)) {
                done = set(kReplayZoomIn, 0x80);
            } else if (Held(d, 8)) {
                done = set(kReplayJogForward, 0x10);
            } else if (Held(d, 6)) {
                done = set(kReplayJogBackward, 0x20);
            } else {
                done = pad(d);
            }
        }
        if (done)
            break;
    }
}

// Reads the position member, so that must describe the current frame before this runs; Position
// computes such a value.
void InstantReplay::ApplyCommand(ReplayRing& ring, const ReplayInput& input) {
    switch (ring.command) {
    case kReplayJogForward:
        ring.direction = 1;
        ring.paused = position == kAtNewest || !forwardHeld ? 1 : 0;
        break;
    case kReplayJogBackward:
        ring.direction = -1;
        // At the oldest frame the pause state is left alone, since there is nothing earlier to
        // play.
        if (position != kAtOldest)
            ring.paused = 0;
        break;
    case kReplayZoomIn:
        // The limit is tested before the step, so the value can end past it by less than one step.
        // Zooming out and the elevation limits work the same way.
        if (distance > kNearest)
            distance -= kReplayDistanceStep;
        break;
    case kReplayZoomOut:
        if (distance < kFarthest)
            distance += kReplayDistanceStep;
        break;
    case kReplayRaise:
        if (elevation < kHighest)
            elevation += kReplayAngleStep;
        break;
    case kReplayLower:
        if (elevation > kLowest)
            elevation -= kReplayAngleStep;
        break;
    case kReplayTurnLeft:
    case kReplayTurnRight:
        // The same angle, kept within one turn so that it converts to a 16-bit angle exactly.
        azimuth += ring.command == kReplayTurnLeft ? kReplayAngleStep : -kReplayAngleStep;
        // Wraps both ways: -0.01 has floor -1 and becomes 0.99, while 1.02 becomes 0.02.
        azimuth -= std::floor(azimuth);
        break;
    case kReplayReset:
        elevation = azimuth = kStartAngle;
        distance = kStartDistance;
        break;
    default:
        // moveDevice is -1 unless select was held with a direction, so this check also guards the
        // array index.
        if (ring.command >= kReplayMoveUp && ring.command <= kReplayMoveUp + 3 && moveDevice >= 0 &&
            moveDevice < ReplayInput::kDevices)
            MovePoint(input.devices[moveDevice].rinkDirection);
        break;
    }
}

void InstantReplay::MovePoint(uint8_t rinkDirection) {
    float dx = 0.0f, dy = 0.0f;
    // Bits 1, 2, 4 and 8 stand for +x, +y, -x and -y, and diagonals are their sums, such as 3 for
    // +x +y. Zero and opposing pairs move nothing, yet still release the lock below.
    switch (rinkDirection & 15) {
    case 1:
        dx = 200.0f;
        break;
    case 2:
        dy = 200.0f;
        break;
    case 4:
        dx = -200.0f;
        break;
    case 8:
        dy = -200.0f;
        break;
    case 3:
        dx = dy = 100.0f;
        break;
    case 6:
        dx = -100.0f;
        dy = 100.0f;
        break;
    case 9:
        dx = 100.0f;
        dy = -100.0f;
        break;
    case 12:
        dx = dy = -100.0f;
        break;
    default:
        break;
    }
    point[0] += dx;
    point[1] += dy;
    moved = true;
    // Without this DrawFrame would pull the point straight back to the locked object.
    locked = false;
    KeepOnIce(&point[0], &point[1]);
}

void InstantReplay::KeepOnIce(float* x, float* y) {
    // Works on absolute values so one corner serves for all four; copysign restores the quadrant
    // at the end.
    const float ax = std::fabs(*x), ay = std::fabs(*y);
    if (ax <= kCornerX || ay <= kCornerY) {
        *x = std::fmin(std::fmax(*x, -kSideBoard), kSideBoard);
        *y = std::fmin(std::fmax(*y, -kEndBoard), kEndBoard);
        return;
    }
    // Here both offsets are positive, so the cosine is above zero and offset over cosine is the
    // distance from the corner's centre. For (4604, 9700) the offsets are 2000 each and the
    // distance 2828, so the point is pulled in to about (4230, 9326).
    const float a = std::atan2(ay - kCornerY, ax - kCornerX);
    if ((ax - kCornerX) / std::cos(a) <= kCornerRadius)
        return;
    *x = std::copysign(kCornerRadius * std::cos(a) + kCornerX, *x);
    *y = std::copysign(kCornerRadius * std::sin(a) + kCornerY, *y);
}

void InstantReplay::KeepEyeInArena() {
    for (;;) {
        int32_t ex, ey, ez;
        // Values go in as 16.16 fixed point. The farthest distance, 20000, becomes 1310720000,
        // which still fits 32 bits.
        PolarToCartesian(Whole(elevation * 65536.0f), Whole(azimuth * 65536.0f), Whole(distance * 65536.0f),
                         0, 0, 0, &ex, &ey, &ez);
        const float x = point[0] + float(ex) / 65536.0f;
        const float y = point[1] + float(ey) / 65536.0f;
        int outside = 0;
        if (x < -kArenaX || x > kArenaX)
            ++outside;
        if (y < -kArenaY || y > kArenaY)
            ++outside;
        // Reaching the nearest distance ends the loop even if the eye is still outside, so it
        // cannot run on.
        if (outside == 0 || distance <= kNearest)
            return;
        // An eye outside in both x and y comes in two steps at a time.
        distance -= kReplayDistanceStep * float(outside);
    }
}

void InstantReplay::SteerPreset(CameraPreset& preset) const {
    preset.elevation = Whole(elevation * 65536.0f);
    preset.azimuth = Whole(azimuth * 65536.0f);
    preset.distance = Whole(distance * 65536.0f);
}

void InstantReplay::DrawFrame(ReplayRing& ring, SceneInterface& scene, CameraDirector* director) {
    frameObjectCount = 0;
    // The count limits the walk to one lap of the ring in case frameEnd is not met.
    for (uint32_t i = ring.cursor, n = 0; n < ReplayRing::kEntries; i = ReplayRing::Next(i), ++n) {
        const ReplayEntry& e = ring.entries[i];
        if (e.type == kEntryObject && frameObjectCount < kMaxFrameObjects) {
            const uint32_t flags = static_cast<uint32_t>(e.code);
            SceneObject* o = scene.AddSceneObject(flags);
            if (o) {
                o->flags = flags;
                frameObjects[frameObjectCount++] = o;
                LoadRecordedBytes(*o, e.payload);
                const uint32_t kind = o->Kind();
                // The puck is offered as focus first; a locked object and then the marker, when
                // there is one, are offered after it.
                if (kind == kScenePuck) {
                    if (director)
                        director->SetFocus(o);
                    if (firstFrame) {
                        point[0] = o->x;
                        point[1] = o->y;
                        point[2] = o->z;
                        locked = true;
                        // The lock is kept as a flags value, not a pointer, because the objects
                        // are added anew for each drawn frame.
                        lockedFlags = o->flags;
                        firstFrame = false;
                    }
                } else if (kind == kScenePlayer) {
                    // Cleared before the lock comparison, so a change in these recorded bits does
                    // not lose a locked player.
                    o->flags &= ~(kSceneFlagCarrier | kMarkerBits);
                }
                // The reach is strict: with the point at x 1000, an object at 1349 is near enough
                // and one at 1350 is not. An object locked here also passes the next test, so the
                // point snaps to it in the same pass.
                if (!locked && std::abs(o->x - Whole(point[0])) < kLockReach &&
                    std::abs(o->y - Whole(point[1])) < kLockReach) {
                    if (ring.selectHeld && (kind == kScenePlayer || kind == kScenePuck)) {
                        locked = true;
                        lockedFlags = o->flags;
                    } else {
                        locked = false;
                        lockedFlags = 0;
                    }
                }
                if (locked && o->flags == lockedFlags) {
                    if (director)
                        director->SetFocus(o);
                    point[0] = o->x;
                    point[1] = o->y;
                    point[2] = o->z;
                    // Added after lockedFlags was stored and compared, so the extra bit does not
                    // spoil the match in the next frame.
                    o->flags |= kHighlightBit;
                }
                scene.DrawSceneObject(o, o->lean);
            }
        }
        // Tested after the entry is handled, so a frame whose start and end are the same entry is
        // still read.
        if (i == ring.frameEnd)
            break;
    }
    if (SceneObject* marker = ring.marker) {
        marker->x = static_cast<int16_t>(Whole(point[0]));
        marker->y = static_cast<int16_t>(Whole(point[1]));
        marker->z = static_cast<int16_t>(Whole(point[2]));
        // For the marker, heading carries the lock state as 1 or 0.
        marker->heading = locked ? 1 : 0;
        if (ring.selectHeld)
            scene.DrawSceneObject(marker, 0);
        if (director)
            director->SetFocus(marker);
    }
    // Makes up for a lowering step that ended just under the limit, but leaves the angle alone
    // once the point has been moved by hand.
    if (ring.selectHeld && !moved && elevation < kLowest)
        elevation = kLowest;
}

void InstantReplay::ClearFrame(SceneInterface& scene) {
    for (int i = 0; i < frameObjectCount; ++i)
        scene.RemoveSceneObject(frameObjects[i]);
    // DrawFrame also resets this count, so objects not removed by then could no longer be found
    // here.
    frameObjectCount = 0;
}

int InstantReplay::LitItems(bool selectHeld, LitItem out[12]) const {
    // The light of each item 2-11; item 10 is the gamepad's zoom in or the keyboard's Home.
    const bool on[10] = {selectHeld,        (lit & 0x40) != 0, (lit & 0x20) != 0,
                         (lit & 0x10) != 0, (lit & 0x04) != 0, (lit & 0x01) != 0,
                         (lit & 0x08) != 0, (lit & 0x02) != 0, (lit & (controlMode == 6 ? 0x80 : 0x100)) != 0,
                         (lit & 0x200) != 0};
    int n = 0;
    // At most ten of the twelve slots are filled, in item order, and an item with no position in
    // this control mode is left out. With lit at 0x10 and select not held, item 5 is the sole
    // candidate.
    for (int item = 2; item <= 11; ++item) {
        int x, y;
        if (on[item - 2] && ReplayPanelLightPosition(item, controlMode, &x, &y))
            out[n++] = LitItem{item, x, y};
    }
    return n;
}
