// Feeds arbitrary bytes to LoadChunkFile with the engine's art handlers over a recording driver: the walk
// and the handlers must end, stay inside the bytes and build only what they can check.
#include <cstddef>
#include <cstdint>

#include "engine/art_handlers.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/resource_driver.h"
#include "engine/testing/test_driver.h"

testdriver::FakeDevice* s_device = nullptr;
testdriver::FakeContext* s_context = nullptr;

// The driver objects of the resources: a recording device instead of the render port's.
gfxiDevice* ResourceDevice() {
    return s_device;
}
gfxiRenderContext* ResourceRenderContext() {
    return s_context;
}
const uint8_t* ResourceRemap(int) {
    static const uint8_t* identity = [] {
        static uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(i);
        return table;
    }();
    return identity;
}

namespace {

bool AnswerOk(const char*) {
    return true;
}
void Quiet(const char*) {}

// Walks the chunks nested anywhere, so that the reader's own walk is exercised on every input, then puts the
// stream back at the chunk's body for the handlers after it.
struct Walker : tChunkHandler {
    int Load(tChunkReader& reader, void*) override {
        const uint32_t body = reader.GetStream()->Tell();
        Walk(reader, 0);
        reader.GetStream()->Seek(body);
        return kNotMine;
    }
    void Walk(tChunkReader& parent, int depth) {
        if (depth > 8)
            return;
        tChunkReader child(&parent);
        while (!parent.AtEnd()) {
            child.Next();
            Walk(child, depth + 1);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        SetFatalBox(AnswerOk);
        SetDebugOutput(Quiet);
        InitInventorySections();
        s_device = new testdriver::FakeDevice;
        s_context = new testdriver::FakeContext(&s_device->log);
        return true;
    }();
    (void)ready;
    // The recording driver's logs are per input: kept across a long run they would grow without bound.
    s_device->log.calls.clear();
    s_context->drawnX.clear();

    static Walker walker;
    static tMaterialHandler materials;
    static tTextureHandler textures;
    static tGeometryHandler geometries;
    // As the scene art loader makes them: everything they build is the inventory's to delete.
    materials.owned = geometries.owned = 1;
    tChunkHandler* handlers[] = {&walker, &materials, &geometries, &textures, nullptr};
    LoadChunkFile(handlers, data, static_cast<uint32_t>(size));

    // Draw what was built, through instances too, then unload it all.
    Inventory().ForEach(tInventory::INVGEO, [](tEntity* object) {
        auto* geometry = static_cast<tGeometry*>(object);
        geometry->Render();
        return 1;
    });
    Inventory().PurgeAll();
    return 0;
}
