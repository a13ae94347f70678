// launch's chooser: its dialog, controls and routines.
#pragma once

#include <cstdint>

#include "shim/windows.h"

constexpr int kChooserDialog = 138;
constexpr int kIconLaunch = 124;
constexpr int kIdOk = 1030;
constexpr int kIdCancel = 1037;
constexpr int kIdGroup = 1040;
constexpr int kId2D = 1013;
constexpr int kId3D = 1014;
constexpr int kIdSkip = 1034;
constexpr int kIdPicture = 1048;

constexpr int kChoiceNone = 0;
constexpr int kChoice2D = 1;
constexpr int kChoice3D = 2;

// The spinning puck: 12 pictures of 110 x 110, one every 60 ms.
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationMs = 60;
constexpr int kPuckPictures = 12;
constexpr int kPuckSize = 110;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
INT_PTR ChooserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// SetupBitflag from the product key; 0 when the key or the value is missing.
uint32_t ReadSetupBitflag();
void SetChooserTexts(HWND dialog);
void EstimateCpu(int* mhz, int* type);
// 5 for a Pentium, 4 for a 486, 3 for a 386, else 0.
int GetCpuType();
int EstimateCpuMHz(int type);
// The best of ten timed runs of the delay loop, in microseconds (rounded), and the speed it gives for the
// cycle count: 0 when the counter cannot time it.
int TimeDelayLoop(int cycles, int64_t* microseconds);
void DelayLoop(int passes);
// dividend / divisor, rounded up when the remainder is more than half the divisor.
int64_t RoundedQuotient(int64_t dividend, int64_t divisor);
void SetControlBitmap(HWND dialog, int control, const char* name, int width, int height);
bool IsCheckBoxChecked(HWND dialog, int control);
// The game proposed: only one installed, that one; both, 3D on a Pentium of 130 MHz or more, else 2D.
int DefaultChoice(uint32_t flags, int cpuType, int mhz);
int CurrentChoice();
