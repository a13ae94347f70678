// The factory rule of every driver object: construct, ask the new object's status, and hand it out only
// when it is valid; otherwise destroy it and answer null. No exception leaves the library.
#pragma once

#include <new>
#include <utility>

#include "render/gfxi.h"

template <typename T, typename... Args> T* NewCheckedObject(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return nullptr;
    if (object->GetStatus() != GFXI_STATUS_OK) {
        delete object;
        return nullptr;
    }
    return object;
}

// Lights and palettes are handed out without the status test.
template <typename T, typename... Args> T* NewUncheckedObject(Args&&... args) {
    return new (std::nothrow) T(std::forward<Args>(args)...);
}
