// What the stand-in's COM-style objects share.
#pragma once

#include <atomic>

#include "shim/unknown.h"

namespace shim {

// The interface query and reference count of an object that answers one interface besides IUnknown.
template <class Derived, class Interface, const GUID& kInterfaceId> class SimpleComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        if (riid == kInterfaceId || riid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

    std::atomic<ULONG> references{1};
};

} // namespace shim
