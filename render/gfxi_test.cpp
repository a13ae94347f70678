/*
 * Checks, through a counter bumped by the destructor, that an object begins with one reference and
 * that the Release returning 0 is the one that destroys it.
 */
#include "render/gfxi.h"

#include <gtest/gtest.h>

namespace {

// A driver object whose destruction is observable.
class Probe : public gfxiObject {
public:
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }

private:
    // Points outside the probe, so the count stays readable after destruction.
    int* m_destroyed;
};

TEST(GfxiObject, StartsValidWithOneReference) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    EXPECT_EQ(p->GetStatus(), GFXI_STATUS_OK);
    p->AddRef();
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p->GetStatus(), GFXI_STATUS_OK); // still usable
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
