// A stand-in DirectDraw for tests: the machine is reset and the object made before each test, and both are
// undone after it.
#pragma once

#include <gtest/gtest.h>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"

namespace shim::test {

class DirectDrawFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shim::ddraw::reset_machine();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    }
    void TearDown() override {
        if (dd)
            dd->Release();
        shim::ddraw::reset_machine();
    }

    IDirectDraw* dd = nullptr;
};

} // namespace shim::test
