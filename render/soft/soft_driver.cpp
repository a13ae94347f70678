// softraster's main object, device and the library's one export, gfxiCreate.
#include <new>

#include "render/driver_factory.h"
#include "render/geometry.h"
#include "render/gfxi.h"
#include "render/light.h"
#include "render/soft/soft_context.h"
#include "render/soft/soft_texture.h"
#include "shim/export.h"

namespace {

// GetInfo hands out the address of this one record, so the pointer outlives the main object it was
// asked from.
gfxiInfo s_softInfo;

class tSoftDevice final : public gfxiDevice {
public:
    explicit tSoftDevice(tDDraw* display) : display_(display) {}
    // The host may delete its display before it releases the device: what the library makes after this
    // must not reach that display.
    ~tSoftDevice() override {
        // Cleared only while it is still this device's display, since a later Init may have put
        // another one there.
        if (g_SoftDisplay == display_)
            g_SoftDisplay = nullptr;
    }

    gfxiRenderContext* NewRenderContext() override {
        auto* context = NewCheckedObject<tSoftRenderContext>(this);
        // Takes the display of the latest successful Init, which need not be the one this device
        // was made with.
        if (context != nullptr)
            context->SetDisplay(g_SoftDisplay);
        return context;
    }
    gfxiGeometry* NewGeometry() override { return NewCheckedObject<tGeometry>(); }
    gfxiTexture* NewTexture() override { return NewCheckedObject<tSoftTexture>(); }
    gfxiMat* NewMaterial() override { return NewCheckedObject<tSoftMaterial>(); }
    gfxiLight* NewLight() override { return NewUncheckedObject<tFrameLight>(); }
    gfxiPalette* NewPalette() override { return NewUncheckedObject<tSoftPalette>(); }

private:
    // Only compared in the destructor and never dereferenced, because the display may already be
    // gone by then.
    tDDraw* display_;
};

class tSoftMain final : public gfxiMain {
public:
    // The main object goes at its first Release, whatever its count.
    int32_t Release() override {
        delete this;
        return 0;
    }

    // Returns 1 on success and 0 on failure. A wrong version sets the status and leaves *device
    // unwritten, while a failure after that check sets *device to null.
    int32_t Init(int32_t version, tDDraw* display, gfxiDevice** device) override {
        if (version != GFXI_INTERFACE_VERSION) {
            m_status = GFXI_STATUS_WRONG_VERSION;
            return 0;
        }
        auto* made = new (std::nothrow) tSoftDevice(display);
        // A null device pointer counts as a failure, because nobody could release the new device.
        if (made == nullptr || made->GetStatus() != GFXI_STATUS_OK || device == nullptr) {
            delete made;
            if (device != nullptr)
                *device = nullptr;
            return 0;
        }
        if (device != nullptr)
            *device = made;
        g_SoftDisplay = display;
        return 1;
    }

    int32_t GetInfo(gfxiInfo** info) override {
        // Filled anew on each call, so a caller's changes to the record do not last.
        s_softInfo = {6, 2, GFXI_KIND_SOFTWARE, 0, 0x100102, 0, 0, 0};
        if (info != nullptr)
            *info = &s_softInfo;
        return 1;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) gfxiMain* gfxiCreate() {
    // Gives null when memory runs out instead of throwing across the C interface.
    return new (std::nothrow) tSoftMain();
}
SHIM_EXPORT("gfxiCreate", gfxiCreate)
