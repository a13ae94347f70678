#include "game2d/pause_menu2d.h"

#include <algorithm>

#include "frontend/bitmap.h"
#include "game2d/cdisplay.h"
#include "game2d/display2d.h"
#include "input/controller.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/sound_events.h"
#include "session/pause_logic.h"

namespace {

// Entries of the language art: the panels, and each item's unselected image (the selected one follows it).
constexpr int kPanelEntry = 7, kQuitPanelEntry = 2;
constexpr int kResumeEntry = 22, kReplayEntry = 18, kNoActionEntry = 20, kQuitEntry = 12;
constexpr int kAwayPulledEntry = 8, kAwayInNetEntry = 10, kHomePulledEntry = 14, kHomeInNetEntry = 16;
constexpr int kYesEntry = 3, kNoEntry = 0;
// Entries of the overlay art: the two pages' titles.
constexpr int kTitleEntry = 35, kQuitTitleEntry = 16;

// Tab asks the replay for its last record and shows nothing.
constexpr int kTabKey = 0x09;

// The titles' y as stored in the art, taken on the first draw of the program: every later draw places them
// from these, relative to the page.
struct RememberedY {
    bool taken = false;
    int16_t y = 0;
};
RememberedY s_titleY, s_quitTitleY;

GameSetup* TheSetup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

int PageY() {
    const Bitmap* page = Display2D::g_Display.currentPage;
    return page ? page->y : 0;
}

void Remember(RememberedY& remembered, const Bitmap* image) {
    if (!remembered.taken && image) {
        remembered.taken = true;
        remembered.y = image->y;
    }
}

void DrawTitle(CDisplay& display, Bitmap* image, const RememberedY& remembered) {
    if (!image)
        return;
    image->y = static_cast<int16_t>(PageY() + remembered.y);
    display.BlendBitmap(image);
}

void DrawImage(Bitmap* image) {
    Display2D::PageDrawBitmap(Display2D::g_Display.currentPage, image, nullptr);
}

} // namespace

CPauseMenu::~CPauseMenu() = default;

void CPauseMenu::Enter(CDisplay& display) {
    Setup(display);
    if (g_Keyboard)
        while (g_Keyboard->KeyPending())
            g_Keyboard->ReadKey();
}

void CPauseMenu::Setup(CDisplay& display) {
    panel = display.LanguageBitmap(kPanelEntry);
    title = display.OverlayBitmap(kTitleEntry);
    quitPanel = display.LanguageBitmap(kQuitPanelEntry);
    quitTitle = display.OverlayBitmap(kQuitTitleEntry);
    if (g_MenuInput)
        g_MenuInput->AddControllers();
    // Without memory for the copy the menu is drawn over whatever the page holds.
    background = Bitmap::Alloc(0, 0, 0, Display2D::kRinkWidth, Display2D::kRinkHeight);
    if (background) {
        // A page that cannot be read (the window is inactive) leaves a black picture, not stale memory.
        std::fill(background->pixels.begin(), background->pixels.end(), uint8_t(0));
        g_SpriteReplay.ShowFrozenFrame();
        Display2D::SaveScreen(background.get());
    }
    redraw = 1;
    selection = 0;
    page = 0;
    itemCount = kMainItems;
    const GameSetup* setup = TheSetup();
    goalieOffer = setup ? GoaliePullOfferOf(*setup) : kOfferAway;
}

int CPauseMenu::Run(CDisplay& display) {
    Remember(s_titleY, title);
    Remember(s_quitTitleY, quitTitle);
    // While the window is away the page routines write nothing: the page is drawn once it is back.
    const bool away = g_InactiveRedraw || g_DisplaySuspended;
    if (away)
        redraw = 1;
    if (redraw && !away)
        Draw(display);
    else
        // A pass with nothing to show waits for the display's refresh as a drawn one does after its flip,
        // so the menu looks at its input once a frame instead of keeping a processor busy.
        Display2D::WaitVBlank(0);

    const int key = ReadPauseMenuKey(false);
    const uint16_t buttons = g_MenuInput ? g_MenuInput->CombinedButtons() : 0;
    return HandleInput(key, buttons);
}

void CPauseMenu::Leave() {
    if (background)
        Display2D::PageCopyBitmap(Display2D::g_Display.currentPage, background.get());
    background.reset();
    if (g_MenuInput)
        g_MenuInput->Clear();
}

int CPauseMenu::HandleInput(int key, uint16_t buttons) {
    const PauseKeyEffect effect = ReadPauseKey(key, false);
    bool up = effect.up, down = effect.down, choose = effect.choose;
    const bool resume = effect.resume;
    if (key == kTabKey)
        g_SpriteReplay.LastRecordType();
    if (buttons & PauseButton::Up) {
        SoundEvent(kSoundMenu, kMenuSoundMove, 0, 0);
        up = true;
    } else if (buttons & PauseButton::Down) {
        SoundEvent(kSoundMenu, kMenuSoundMove, 0, 0);
        down = true;
    } else if (buttons & PauseButton::Action) {
        SoundEvent(kSoundMenu, kMenuSoundConfirm, 0, 0);
        choose = true;
    }
    if (up)
        MoveUp();
    if (down)
        MoveDown();
    if (choose)
        return Choose();
    if (resume) {
        SoundEvent(kSoundMatchResumed, 0, 0, 0);
        return kPauseResume;
    }
    return kPauseStay;
}

void CPauseMenu::MoveUp() {
    selection = StepPauseSelection(selection, itemCount, -1, goalieOffer);
    redraw = 1;
}

void CPauseMenu::MoveDown() {
    selection = StepPauseSelection(selection, itemCount, +1, goalieOffer);
    redraw = 1;
}

int CPauseMenu::Choose() {
    if (page == 1) {
        if (selection == kItemYes)
            return AbandonFromPause(g_Match);
        page = 0;
        selection = kItemResume;
        itemCount = kMainItems;
        redraw = 1;
        return kPauseStay;
    }
    switch (selection) {
    case kItemResume:
        SoundEvent(kSoundMatchResumed, 0, 0, 0);
        return kPauseResume;
    case kItemReplay:
        return kPauseReplay;
    case kItemAwayGoalie:
    case kItemHomeGoalie:
        ToggleGoaliePull(TheSetup(), selection);
        redraw = 1;
        return kPauseStay;
    case kItemQuit:
        page = 1;
        selection = kItemNo;
        itemCount = kQuitItems;
        redraw = 1;
        return kPauseStay;
    default:
        return kPauseStay;
    }
}

void CPauseMenu::Draw(CDisplay& display) {
    redraw = 0;
    Display2D::PageCopyBitmap(Display2D::g_Display.currentPage, background.get());
    if (page == 0)
        DrawMainPage(display);
    else
        DrawQuitPage(display);
    Display2D::FlipPages();
}

void CPauseMenu::DrawMainPage(CDisplay& display) {
    DrawImage(panel);
    DrawTitle(display, title, s_titleY);
    const GameSetup* setup = TheSetup();
    const bool awayPulled = setup && setup->GoaliePulled(1) == kGoaliePulled;
    const bool homePulled = setup && setup->GoaliePulled(0) == kGoaliePulled;
    const int entries[kMainItems] = {kResumeEntry,
                                     kReplayEntry,
                                     kNoActionEntry,
                                     awayPulled ? kAwayPulledEntry : kAwayInNetEntry,
                                     homePulled ? kHomePulledEntry : kHomeInNetEntry,
                                     kQuitEntry};
    bool first = true;
    int y = 0;
    for (int item = 0; item < kMainItems; ++item) {
        if ((item == kItemAwayGoalie && goalieOffer == kOfferHome) ||
            (item == kItemHomeGoalie && goalieOffer == kOfferAway))
            continue;
        Bitmap* image = display.LanguageBitmap(entries[item] + (item == selection ? 1 : 0));
        if (first)
            y = image ? image->y : 0;
        else
            y += kItemSpacing;
        first = false;
        if (!image)
            continue;
        image->y = static_cast<int16_t>(y);
        DrawImage(image);
    }
}

void CPauseMenu::DrawQuitPage(CDisplay& display) {
    DrawTitle(display, quitTitle, s_quitTitleY);
    DrawImage(quitPanel);
    DrawImage(display.LanguageBitmap(kYesEntry + (selection == kItemYes ? 1 : 0)));
    DrawImage(display.LanguageBitmap(kNoEntry + (selection == kItemNo ? 1 : 0)));
}
