// mmxmixer's factories, found by their decorated names through the library's export table.
#include <new>

#include "audiodrv/mmx/mmx_voice_driver.h"
#include "shim/export.h"

// Frees the object already in the pointer (the caller shut it down), then makes a new one with 32 voices,
// no-voice value 32 and first voice 0.
extern "C" int CreateCPlimDrv(CPlimDrv** driver) {
    if (!driver)
        return 0;
    delete static_cast<MmxPlimDrv*>(*driver);
    *driver = new (std::nothrow) MmxPlimDrv;
    return 0;
}

extern "C" int DestroyCPlimDrv(CPlimDrv** driver) {
    if (!driver)
        return 0;
    delete static_cast<MmxPlimDrv*>(*driver);
    *driver = nullptr;
    return 0;
}

SHIM_EXPORT(kCreateCPlimDrv, CreateCPlimDrv)
SHIM_EXPORT(kDestroyCPlimDrv, DestroyCPlimDrv)
