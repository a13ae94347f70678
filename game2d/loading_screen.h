// game2d's loading screen as the rink view's set-up drives it: begun with a number of steps, stepped, ended.
#pragma once

void LoadingScreenBegin(int steps);
void LoadingScreenStep();
// Frees the screen; the teardown's too, before the display goes, when the window closed during the load.
void LoadingScreenEnd();
// 1 between Begin and End.
int LoadingScreenActive();
