/*
 * Keeps the menu's state: which recorded frame stays on show, which lines a page has, and what
 * keys and buttons do to the selection. A pass of input enters at TakeInput, which gathers a key
 * and the menu buttons; HandleInput then moves the selection, lets the camera page follow it, and
 * last resumes or confirms. They share page, item and itemCount, which have to change together
 * because item counts within the current page. Freeze has to run before RestoreFrozenFrame, which
 * draws nothing until both frozen positions are set.
 */
#include "present/pause_menu.h"

#include "input/controller.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/scene_interface.h"
#include "match/sound_events.h"
#include "present/camera_director.h"
#include "present/replay_ring.h"

namespace {

// The selectable lines of the main page.
constexpr int kLineResume = 0, kLineReplay = 1, kLineAwayPull = kPauseItemAwayGoalie,
              kLineHomePull = kPauseItemHomeGoalie, kLineCamera = 5, kLineQuit = 6;

// Takes the pointer by reference and nulls it, so a repeated call does nothing; the destructor can
// follow an earlier FreeSurfaces.
void FreeSurface(Surface2D*& s) {
    if (!s)
        return;
    s->Release();
    delete s;
    s = nullptr;
}

} // namespace

PauseMenu::~PauseMenu() {
    FreeSurfaces();
}

void PauseMenu::FreeSurfaces() {
    FreeSurface(menuSurface);
    FreeSurface(blendSurface);
    FreeSurface(captionSurface);
}

bool PauseMenu::FindFrozenFrame(const ReplayRing& ring, int32_t* start, int32_t* end) {
    *start = *end = -1;
    // The write position is the next entry to fill, so the search begins one entry before it; with
    // write at 0 that is entry 1499. The start is then sought back from the end found, which
    // passes over a newer frame that has a start but no end yet.
    const int32_t last = ring.FindBackward(ReplayRing::Previous(ring.write), kEntryFrameEnd);
    if (last == ReplayRing::kNone)
        return false;
    const int32_t first = ring.FindBackward(static_cast<uint32_t>(last), kEntryFrameStart);
    if (first == ReplayRing::kNone)
        return false;
    *start = first;
    *end = last;
    return true;
}

void PauseMenu::Freeze(ReplayRing& ring) {
    // The search has to come first: the end entry added next would count as the newest end and
    // make a half-recorded frame look complete.
    FindFrozenFrame(ring, &frozenStart, &frozenEnd);
    ring.EndFrame();
}

void PauseMenu::RestoreFrozenFrame(const ReplayRing& ring, SceneInterface& scene,
                                   const std::function<SceneObject*(uint32_t flags)>& find) const {
    if (frozenStart < 0 || frozenEnd < 0)
        return;
    // A frame that crosses the ring's end has its start above its end, such as 1497 and 1, so the
    // walk tests for inequality and steps with Next. The count n stops it after one full turn
    // should the end not be met.
    for (uint32_t i = static_cast<uint32_t>(frozenStart), n = 0;
         i != static_cast<uint32_t>(frozenEnd) && n < ReplayRing::kEntries; i = ReplayRing::Next(i), ++n) {
        const ReplayEntry& e = ring.entries[i];
        if (e.type != kEntryObject || RecordedBytes(static_cast<uint32_t>(e.code) & 0x3F) == 0)
            continue;
        SceneObject* o = find ? find(static_cast<uint32_t>(e.code)) : nullptr;
        if (!o)
            continue;
        LoadRecordedBytes(*o, e.payload);
        o->flags = static_cast<uint32_t>(e.code);
        scene.DrawSceneObject(o, o->lean);
    }
}

void PauseMenu::Open(int32_t offer) {
    item = 0;
    active = 1;
    itemCount = kMainItems;
    page = kPageMain;
    goaliePullOffer = offer;
}

int PauseMenu::PageLines(const GameSetup* setup, PauseMenuLine out[kPanelRows]) const {
    int n = 0;
    // The third argument is the value item has when this line is selected; -1 marks a title, which
    // stays unlit. Rows are independent of n, so a pull that is not offered leaves a gap: with
    // only the away pull offered seven lines are written, yet the last still sits on row 7.
    auto line = [&](int textId, int row, int selectable) {
        const int colour = selectable < 0       ? kPauseTitleColour
                           : selectable == item ? kPauseSelectedColour
                                                : kPauseLineColour;
        out[n++] = PauseMenuLine{textId, row, colour};
    };
    // With both pulls offered this page fills all kPanelRows entries of out, so a further line
    // needs a larger kPanelRows.
    if (page == kPageMain) {
        const bool awayPulled = setup && setup->GoaliePulled(1) == kGoaliePulled;
        const bool homePulled = setup && setup->GoaliePulled(0) == kGoaliePulled;
        line(22, 0, -1);
        line(21, 1, kLineResume);
        line(20, 2, kLineReplay);
        line(14, 3, 2);
        if (goaliePullOffer != kOfferHome)
            line(awayPulled ? 15 : 17, 4, kLineAwayPull);
        if (goaliePullOffer != kOfferAway)
            line(homePulled ? 16 : 18, 5, kLineHomePull);
        line(19, 6, kLineCamera);
        line(13, 7, kLineQuit);
    } else if (page == kPageQuit) {
        line(8, 0, -1);
        line(7, 1, 0);
        line(6, 2, 1);
    }
    return n;
}

int PauseMenu::PanelWidth(int language, int (*textWidth)(int textId)) {
    constexpr int kMargin = 10;
    return (textWidth ? textWidth(language == 4 ? 17 : 15) : 0) + kMargin;
}

void PauseMenu::Step(int32_t direction) {
    // Only the main page has goalie-pull lines to step over.
    item = StepPauseSelection(item, itemCount, direction, page == kPageMain ? goaliePullOffer : kOfferBoth);
}

void PauseMenu::MoveUp() {
    Step(-1);
}

void PauseMenu::MoveDown() {
    Step(+1);
}

int32_t PauseMenu::Confirm(GameSetup* setup, Match* match) {
    switch (page) {
    case kPageMain:
        switch (item) {
        case kLineResume:
            SoundEvent(kSoundMatchResumed, 0, 0, 0);
            return kPauseResume;
        case kLineReplay:
            return kPauseReplay;
        case kLineAwayPull:
        case kLineHomePull:
            ToggleGoaliePull(setup, item);
            return kPauseStay;
        case kLineCamera:
            page = kPageCamera;
            itemCount = kCameraItems;
            // Both start on the same preset because FollowCameraPage compares them to tell which
            // way the selection moved.
            item = lastChosenPreset;
            shownPreset = lastChosenPreset;
            return kPauseStay;
        case kLineQuit:
            page = kPageQuit;
            // The selection starts on the line that goes back, so confirming twice in a row does
            // not abandon the match.
            item = 1;
            itemCount = kQuitItems;
            return kPauseStay;
        default:
            return kPauseStay;
        }
    case kPageQuit:
        if (item == 0)
            return AbandonFromPause(match);
        [[fallthrough]];
    default:
        page = kPageMain;
        item = 0;
        itemCount = kMainItems;
        return kPauseStay;
    }
}

int32_t PauseMenu::FollowCameraPage(CameraDirector& director) {
    if (page != kPageCamera)
        return -1;
    // The count bounds the walk: if all presets are empty the answer is -1 instead of an endless
    // loop.
    for (int tries = 0; tries < kCameraItems; ++tries) {
        if (item < 0 || item >= kCameraItems)
            item = 0;
        const CameraPreset& preset = director.presets[item];
        if (!preset.empty) {
            director.SetPreset(item, 1);
            lastChosenPreset = item;
            shownPreset = item;
            return item;
        }
        // From 2 a move down lands on 3; if that is empty, 3 > 2 leads on to 4. From 4 a move up
        // lands on 3, which is not above 4, and leads back to 2.
        if (item > shownPreset)
            item = item + 1 >= itemCount ? 0 : item + 1;
        else
            item = item > 0 ? item - 1 : itemCount - 1;
    }
    return -1;
}

int32_t PauseMenu::TakeInput(GameSetup* setup, CameraDirector* director, Match* match) {
    // Only the last key pending counts; the window messages are dispatched between keys.
    const int key = ReadPauseMenuKey(true, [] { PumpMessages(); });
    const uint16_t buttons = g_MenuInput ? g_MenuInput->CombinedButtons() : 0;
    return HandleInput(key, buttons, setup, director, match);
}

int32_t PauseMenu::HandleInput(int key, uint16_t buttons, GameSetup* setup, CameraDirector* director,
                               Match* match) {
    const PauseKeyEffect effect = ReadPauseKey(key, true);
    bool up = effect.up, down = effect.down, confirm = effect.choose;
    const bool resume = effect.resume;
    const bool cameraPage = page == kPageCamera;
    const uint16_t upButton = cameraPage ? PauseButton::Left : PauseButton::Up;
    const uint16_t downButton = cameraPage ? PauseButton::Right : PauseButton::Down;
    const int click = cameraPage ? kMenuSoundCameraMove : kMenuSoundMove;
    if (buttons & upButton) {
        SoundEvent(kSoundMenu, click, 0, 0);
        up = true;
    } else if (buttons & downButton) {
        SoundEvent(kSoundMenu, click, 0, 0);
        down = true;
    }
    if (buttons & PauseButton::Action) {
        SoundEvent(kSoundMenu, kMenuSoundConfirm, 0, 0);
        confirm = true;
    }
    // Up wins if a key and a button disagree, so one pass makes at most one move.
    if (up)
        MoveUp();
    else if (down)
        MoveDown();
    // Has to precede Confirm, which leaves the camera page and resets item; a move made in the
    // same pass would otherwise be lost.
    if (director)
        FollowCameraPage(*director);
    if (resume) {
        SoundEvent(kSoundMatchResumed, 0, 0, 0);
        return kPauseResume;
    }
    if (confirm)
        return Confirm(setup, match);
    return kPauseStay;
}
