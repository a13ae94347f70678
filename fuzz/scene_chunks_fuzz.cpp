// Feeds arbitrary bytes to the match view's loader of scene art (LoadSceneChunks: materials, geometry,
// textures and animations) over a real render driver, softraster or d3draster as the first byte chooses,
// opened by the render port on the stand-in display as the game opens it: what a file says reaches the
// driver's textures, materials and geometries as it does in a match. Then every animation poses its mesh,
// every geometry is drawn into a frame, and it is all unloaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "engine/testing/driver_scene.h"
#include "present/compressed_animation.h"
#include "present/scene_model.h"

namespace {

// One driver at a time has the port.
std::unique_ptr<drivertest::Host> s_host;
bool s_d3d = false;

// A posed mesh draws from its controller's buffer, so the controllers outlive the drawing and the unloading,
// as a match's character models do.
std::vector<std::unique_ptr<CompressedAnimController>> s_controllers;

bool OpenDriver(bool d3d) {
    if (s_host && s_d3d == d3d)
        return true;
    s_host.reset();
    s_host = std::make_unique<drivertest::Host>(d3d ? D3DRASTER_PATH : SOFTRASTER_PATH);
    s_d3d = d3d;
    return s_host->opened;
}

} // namespace

// The port opens its display off screen, as the headless runs do, unless the caller chose otherwise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SHIM_HEADLESS", "1", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (InitInventorySections(), true);
    (void)ready;
    if (size < 1)
        return 0;
    if (!OpenDriver(data[0] & 1))
        __builtin_trap();
    s_host->boxes.clear();
    LoadSceneChunks(std::span<const uint8_t>(data + 1, size - 1), "FUZZ.BIN");
    Inventory().ForEach(tInventory::INVANI, [](tEntity* object) {
        auto* animation = static_cast<CompressedAnimation*>(object);
        auto& controller = s_controllers.emplace_back(std::make_unique<CompressedAnimController>());
        controller->SetGeometry(animation->GetMesh());
        controller->SetSource(animation);
        for (int frame = 0; frame <= animation->FrameCount() && frame < 64; ++frame) {
            controller->frame = static_cast<uint16_t>(frame);
            controller->Update();
        }
        return 1;
    });
    tPort::BeginFrame();
    Inventory().ForEach(tInventory::INVGEO, [](tEntity* object) {
        static_cast<tGeometry*>(object)->Render();
        return 1;
    });
    tPort::EndFrame();
    Inventory().PurgeAll();
    s_controllers.clear();
    return 0;
}
