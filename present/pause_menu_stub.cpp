// The pause menu with no pages: opened, it resumes the match at once.
#include "present/pause_menu.h"

void PauseMenu::Enter(World&) {
    active = 1;
}

int32_t PauseMenu::Run(World&) {
    return kPauseResume;
}

void PauseMenu::Leave(World&) {
    active = 0;
}

void PauseMenu::CaptureBackground(World&) {}
