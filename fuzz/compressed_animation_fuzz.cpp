// Feeds arbitrary bytes as a chunk file of the match art to the geometry and compressed-animation handlers,
// then poses every animation built at every frame and beyond: the handler must read only the bytes there are
// and the controller write only the buffer it owns.
#include <cstddef>
#include <cstdint>

#include "engine/art_handlers.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "engine/testing/test_driver.h"
#include "present/compressed_animation.h"

namespace {

bool AnswerOk(const char*) {
    return true;
}
void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testdriver::FakeDevice* device = [] {
        SetFatalBox(AnswerOk);
        SetDebugOutput(Quiet);
        InitInventorySections();
        auto* d = new testdriver::FakeDevice;
        tPort::device = d;
        return d;
    }();
    device->log.calls.clear();

    static tGeometryHandler geometries;
    geometries.owned = 1;
    tChunkHandler* handlers[] = {&geometries, &g_CompressedAnimationHandler, nullptr};
    LoadChunkFile(handlers, data, static_cast<uint32_t>(size));

    Inventory().ForEach(tInventory::INVANI, [](tEntity* object) {
        auto* animation = static_cast<CompressedAnimation*>(object);
        CompressedAnimController controller;
        controller.SetGeometry(animation->GetMesh());
        controller.SetSource(animation);
        for (int frame = 0; frame <= animation->FrameCount() + 1 && frame < 300; ++frame) {
            controller.frame = static_cast<uint16_t>(frame);
            controller.Update();
        }
        return 1;
    });
    Inventory().Purge(tInventory::INVANI);
    Inventory().Purge(tInventory::INVGEO);
    return 0;
}
