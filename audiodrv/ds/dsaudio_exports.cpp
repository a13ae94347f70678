// dsaudio's factories, found by their decorated names through the library's export table.
#include <new>

#include "audiodrv/ds/ds_stream.h"
#include "audiodrv/ds/ds_voice_driver.h"
#include "shim/export.h"

// Frees the object already in the pointer (its memory only: the caller shut it down), then makes a new one
// with 32 voices, no-voice value 32 and first voice 0.
extern "C" int CreateCPlimDrv(CPlimDrv** driver) {
    if (!driver)
        return 0;
    delete static_cast<DsPlimDrv*>(*driver);
    *driver = new (std::nothrow) DsPlimDrv;
    return 0;
}

extern "C" int DestroyCPlimDrv(CPlimDrv** driver) {
    if (!driver)
        return 0;
    delete static_cast<DsPlimDrv*>(*driver);
    *driver = nullptr;
    return 0;
}

SHIM_EXPORT(kCreateCPlimDrv, CreateCPlimDrv)
SHIM_EXPORT(kDestroyCPlimDrv, DestroyCPlimDrv)

// Destroys the stream already in the pointer (a new sound set makes a new stream), then makes a new one.
extern "C" int CreateCCDDriver(CCDDriver** driver) {
    if (!driver)
        return 0;
    if (*driver)
        (*driver)->Destroy();
    *driver = new (std::nothrow) DsStreamDriver;
    return 0;
}

extern "C" int DestroyCCDDriver(CCDDriver** driver) {
    if (!driver)
        return 0;
    if (*driver)
        (*driver)->Destroy();
    *driver = nullptr;
    return 0;
}

SHIM_EXPORT(kCreateCCDDriver, CreateCCDDriver)
SHIM_EXPORT(kDestroyCCDDriver, DestroyCCDDriver)
