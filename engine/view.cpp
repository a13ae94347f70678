/*
 * Collects a view's camera, lights and settings, and plays them to the installed port calls when a
 * picture begins. Setters only store values and raise the changed mark; Begin sends the camera
 * matrix and the lights. Begin and End do nothing while no calls are installed.
 */
#include "engine/view.h"

#include "engine/camera.h"

namespace {

const tViewPortCalls* s_portCalls = nullptr;

} // namespace

// Only the pointer is kept, so the table must live as long as it is installed; null uninstalls.
const tViewPortCalls* SetViewPortCalls(const tViewPortCalls* calls) {
    const tViewPortCalls* old = s_portCalls;
    s_portCalls = calls;
    return old;
}

void tView::SetCamera(tCamera* camera) {
    record.camera = camera;
    changed = 1;
}

void tView::SetViewport(float x, float y, float width, float height) {
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    changed = 1;
}

void tView::SetAmbient(uint32_t colour) {
    record.ambient = colour;
    changed = 1;
}

void tView::SetClearColour(uint32_t colour) {
    record.clearColour = colour;
    changed = 1;
}

void tView::SetFog(ViewFog* fog) {
    record.fog = fog;
    changed = 1;
}

int tView::AddLight(ViewLight* light) {
    if (lightCount >= kMaxLights)
        return -1;
    lights[lightCount] = light;
    changed = 1;
    return lightCount++;
}

int tView::RemoveLight(int number) {
    if (number < 0 || number >= lightCount)
        return 0;
    // Closes the gap in order: removing number 1 of 4 moves lights 2 and 3 to 1 and 2, so numbers
    // handed out earlier may now name another light.
    for (int i = number; i + 1 < lightCount; ++i)
        lights[i] = lights[i + 1];
    lights[--lightCount] = nullptr;
    changed = 1;
    return 1;
}

ViewLight* tView::GetLight(int number) const {
    return number >= 0 && number < lightCount ? lights[number] : nullptr;
}

void tView::Begin() {
    if (!s_portCalls)
        return;
    s_portCalls->SetView(this);
    // Update must come before GetViewMatrix below, or the port would get the matrix from before
    // the camera last moved.
    if (record.camera)
        record.camera->Update();
    s_portCalls->BeginView();
    if (record.camera)
        s_portCalls->SetCameraMatrix(record.camera->GetViewMatrix());
    s_portCalls->ClearLights();
    for (int i = 0; i < lightCount; ++i)
        s_portCalls->AddLight(lights[i]);
}

void tView::End() {
    if (s_portCalls)
        s_portCalls->EndView();
}
