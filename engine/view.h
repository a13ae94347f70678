// A view: a camera with a viewport, fog, ambient and clear colours and up to five lights, and the bracket
// around drawing one picture through the render port.
#pragma once

#include <cstdint>

#include "engine/entity.h"

class tCamera;

// The light and fog records the match view hands a view; the render port reads them.
struct ViewLight {
    uint32_t colour;    // 0x00RRGGBB
    float direction[3]; // x, y, z
};
struct ViewFog {
    uint32_t colour; // 0x00RRGGBB
    float start;
    float end;
};

// What the render port reads of a view.
struct tViewRecord {
    float x, y, width, height; // fractions of the screen
    tCamera* camera;
    ViewFog* fog;
    uint32_t ambient;
    uint32_t clearColour;
};

class tView;

// The render port's side of a view's bracket. The port installs its own operations when it is built;
// until then a view draws nothing through it.
struct tViewPortCalls {
    void (*SetView)(tView* view);
    void (*BeginView)();
    void (*SetCameraMatrix)(const float* m);
    void (*ClearLights)();
    int (*AddLight)(ViewLight* light);
    void (*EndView)();
};
// Answers the calls installed before.
const tViewPortCalls* SetViewPortCalls(const tViewPortCalls* calls);

class tView : public tEntity {
public:
    static constexpr int kMaxLights = 5;

    tView() = default;
    ~tView() override = default;

    void SetCamera(tCamera* camera);
    void SetViewport(float x, float y, float width, float height);
    void SetAmbient(uint32_t colour);
    void SetClearColour(uint32_t colour);
    void SetFog(ViewFog* fog);
    // Appends the light; answers its number, or -1 when the view has five lights already.
    int AddLight(ViewLight* light);
    // Later lights move down one place. Answers 0 for a number that names no light.
    int RemoveLight(int number);
    tViewRecord* GetViewRecord() { return &record; }
    ViewLight* GetLight(int number) const;
    int GetLightCount() const { return lightCount; }
    tCamera* GetCamera() const { return record.camera; }

    void Begin();
    void End();

private:
    ViewLight* lights[kMaxLights] = {};

public:
    uint32_t changed = 1; // until the render port has sent the viewport, fog and clear colour

private:
    tViewRecord record = {0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr, 0xFFFFFFFFu, 0};
    uint8_t lightCount = 0;
};
