// The loading screen: while the match art loads, the picture "s96" with a red bar that grows by one step per
// call of Progress. Each step also polls the controllers, so the window stays responsive during the load.
// It keeps its picture, palette, canvas and bar of its own, apart from the front end's screen art.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shim/ddraw.h"

class Bitmap;
class Canvas;
class ContainerImage;

class LoadingScreen {
public:
    // A screen not presented at Begin is first shown by the first step that moves the bar (game2d's).
    explicit LoadingScreen(bool presentAtBegin = true);
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Shows the picture and prepares a bar of `stepsTotal` steps.
    void Begin(int32_t stepsTotal);
    // One step (the fraction is not used); steps beyond the total draw nothing but still poll.
    void Progress(double fraction);
    void End();

    static constexpr int32_t kBarX = 100, kBarY = 393, kBarWidth = 440, kBarHeight = 26;

    double baseFraction = 0; // the animation-set loader adds its own counts here
    int32_t barX = kBarX, barY = kBarY, barWidth = kBarWidth, barHeight = kBarHeight;
    uint8_t active = 0;
    int32_t stepsDone = 0;
    int32_t lastWidth = 0;
    int32_t stepsTotal = 0;

private:
    bool presentAtBegin_ = true;
    IDirectDrawSurface* bar_ = nullptr;
    std::unique_ptr<ContainerImage> image_;
    std::unique_ptr<Canvas> canvas_;
    uint16_t palette_[256] = {};
};
