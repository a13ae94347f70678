// The factory exports of both audio-driver libraries. Each takes the address of the caller's object pointer,
// lets go of what it holds, leaves the new object there (null when memory is short) and returns 0.
#pragma once

#include <new>

#include "audiodrv/audio_driver.h"
#include "shim/export.h"

// Frees the object already in the pointer (its memory only: the caller shut it down first) and makes a new
// one.
template <class Object, class Interface> int ReplaceDriverObject(Interface** driver) {
    if (!driver)
        return 0;
    delete static_cast<Object*>(*driver);
    *driver = new (std::nothrow) Object;
    return 0;
}

template <class Object, class Interface> int FreeDriverObject(Interface** driver) {
    if (!driver)
        return 0;
    delete static_cast<Object*>(*driver);
    *driver = nullptr;
    return 0;
}

// A stream goes through its own Destroy, which stops it and releases its ring: a new sound set makes a new
// stream in the old one's pointer.
template <class Stream> int ReplaceStreamDriver(CCDDriver** driver) {
    if (!driver)
        return 0;
    if (*driver)
        (*driver)->Destroy();
    *driver = new (std::nothrow) Stream;
    return 0;
}

inline int DestroyStreamDriver(CCDDriver** driver) {
    if (!driver)
        return 0;
    if (*driver)
        (*driver)->Destroy();
    *driver = nullptr;
    return 0;
}

// The six exports of a library built from these three classes, under the names the games look up.
#define AUDIO_DRIVER_EXPORTS(Voices, Clips, Stream)                                                          \
    extern "C" int CreateCPlimDrv(CPlimDrv** driver) {                                                       \
        return ReplaceDriverObject<Voices>(driver);                                                          \
    }                                                                                                        \
    extern "C" int DestroyCPlimDrv(CPlimDrv** driver) {                                                      \
        return FreeDriverObject<Voices>(driver);                                                             \
    }                                                                                                        \
    extern "C" int CreateCAnnDriver(CAnnDriver** driver) {                                                   \
        return ReplaceDriverObject<Clips>(driver);                                                           \
    }                                                                                                        \
    extern "C" int DestroyCAnnDriver(CAnnDriver** driver) {                                                  \
        return FreeDriverObject<Clips>(driver);                                                              \
    }                                                                                                        \
    extern "C" int CreateCCDDriver(CCDDriver** driver) {                                                     \
        return ReplaceStreamDriver<Stream>(driver);                                                          \
    }                                                                                                        \
    extern "C" int DestroyCCDDriver(CCDDriver** driver) {                                                    \
        return DestroyStreamDriver(driver);                                                                  \
    }                                                                                                        \
    SHIM_EXPORT(kCreateCPlimDrv, CreateCPlimDrv)                                                             \
    SHIM_EXPORT(kDestroyCPlimDrv, DestroyCPlimDrv)                                                           \
    SHIM_EXPORT(kCreateCAnnDriver, CreateCAnnDriver)                                                         \
    SHIM_EXPORT(kDestroyCAnnDriver, DestroyCAnnDriver)                                                       \
    SHIM_EXPORT(kCreateCCDDriver, CreateCCDDriver)                                                           \
    SHIM_EXPORT(kDestroyCCDDriver, DestroyCCDDriver)
