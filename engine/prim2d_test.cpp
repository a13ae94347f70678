/*
 * Covers three layers: the block pool alone, the text queue built on the single pool and list, and
 * drawing on a small off-screen surface of the DirectDraw shim. The Queue fixture prepares the
 * shared instances before a test and empties them after it, and DrawOnSurface adds the surface on
 * top. Injected GetDC faults exercise the retry loop, and pixel counts tell whether text reached
 * the surface.
 */
#include "engine/prim2d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fatal_check.h"
#include "shim/machine/ddraw.h"

namespace {

TEST(PrimitivePool, FirstBlockThenSmallBlocksWithTheirWaste) {
    tPrimitivePool pool;
    pool.Init(tPrimitivePool::kFirstBlockSize);
    for (int i = 0; i < 341; ++i)
        ASSERT_NE(pool.Alloc(sizeof(tTextPrimitive)), nullptr);
    EXPECT_EQ(pool.BlockCount(), 1) << "341 x 144 = 49,104 fit the first block";
    EXPECT_EQ(pool.Wasted(), 0u);
    // 49,152 - 49,104 leaves 48 bytes, too few for a record, so this one opens a block of 4096.
    pool.Alloc(sizeof(tTextPrimitive));
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_EQ(pool.Wasted(), 48u);
    EXPECT_EQ(pool.Capacity(), 49152u + 4096u);
    EXPECT_EQ(pool.Free(), 4096u - 144u);
    EXPECT_EQ(pool.Allocations(), 342);

    // A rewound pool reuses its blocks from the first on.
    pool.Rewind();
    EXPECT_EQ(pool.Allocations(), 0);
    for (int i = 0; i < 342; ++i)
        pool.Alloc(sizeof(tTextPrimitive));
    EXPECT_EQ(pool.BlockCount(), 2);

    EXPECT_EQ(pool.Alloc(4097), nullptr) << "no request is larger than a block";
    // Five bytes round up to 8, so the next allocation starts 8 further on in the same block.
    char* a = static_cast<char*>(pool.Alloc(5));
    char* b = static_cast<char*>(pool.Alloc(1));
    EXPECT_EQ(b - a, 8) << "4-byte steps";
    pool.FreeAll();
    EXPECT_EQ(pool.Capacity(), 0u);
    EXPECT_NE(pool.Alloc(16), nullptr) << "a pool without blocks makes one of the block size";
    EXPECT_EQ(pool.Capacity(), 4096u);
}

// SetDebugOutput is given a plain function, so what it records has to live outside the fixture;
// SetUp clears it for each test.
std::string s_debug;
void RecordDebug(const char* text) {
    s_debug += text;
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        s_debug.clear();
        oldDebug = SetDebugOutput(RecordDebug);
        PrimitivePool().Init(tPrimitivePool::kFirstBlockSize);
        PrimitiveList().Reserve(tPrimitiveList::kListCapacity);
    }
    void TearDown() override {
        // Drawing on null just empties the list, whose pointers lead into the blocks freed next.
        PrimitiveList().DrawAll(nullptr);
        PrimitivePool().FreeAll();
        SetDebugOutput(oldDebug);
    }
    DebugOutputFn oldDebug = nullptr;
};

TEST_F(Queue, TheListHoldsAFramesTextsAndWarnsWhenFull) {
    for (int i = 0; i < 256; ++i)
        QueueText(0, i, "x", 0);
    EXPECT_TRUE(s_debug.empty());
    // 257 x 144 = 37,008 bytes still fit the first block, so it is the list that runs out here,
    // not the pool.
    QueueText(0, 999, "dropped", 0);
    EXPECT_EQ(s_debug, "Nimbo3D warning:  2D Primitive buffer is full!\n");
    EXPECT_EQ(PrimitiveList().Count(), 256);
    EXPECT_EQ(PrimitiveList().Get(255)->y, 255);
    PrimitiveList().DrawAll(nullptr);
    EXPECT_EQ(PrimitiveList().Count(), 0);
}

TEST_F(Queue, LongTextsKeepTheirFirst127Characters) {
    std::string text(200, 'a');
    // Marks the last character that is kept: index 126 is the 127th, and index 127 holds the
    // terminator.
    text[126] = 'b';
    QueueText(3, 4, text.c_str(), 0x00FF0000);
    const tTextPrimitive* p = PrimitiveList().Get(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::strlen(p->text), 127u);
    EXPECT_EQ(p->text[126], 'b');
    EXPECT_EQ(p->x, 3);
    EXPECT_EQ(p->colour, 0x00FF0000u);
}

class DrawOnSurface : public Queue {
protected:
    void SetUp() override {
        Queue::SetUp();
        shim::ddraw::reset_machine();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = 64;
        desc.dwHeight = 32;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    }
    void TearDown() override {
        // SetUp may stop at a failed assertion and leave either pointer null. The surface goes
        // before the object that made it.
        if (surface)
            surface->Release();
        if (dd)
            dd->Release();
        shim::ddraw::reset_machine();
        Queue::TearDown();
    }
    // Pixels that are pure red in the surface's format (565 or 555), and pixels that are not black.
    void Count(int* red, int* lit) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        uint16_t redPixel = static_cast<uint16_t>(d.ddpfPixelFormat.dwRBitMask);
        *red = *lit = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t v;
                // Rows are lPitch bytes apart, which may be more than 64 x 2, so the offset cannot
                // come from the width.
                std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
                *red += v == redPixel;
                *lit += v != 0;
            }
        surface->Unlock(nullptr);
    }
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* surface = nullptr;
};

TEST_F(DrawOnSurface, RedTextIsDrawnInRedAfterABusySurface) {
    shim::ddraw::inject_fault(shim::ddraw::Call::GetDC, DDERR_SURFACEBUSY, 2);
    QueueText(2, 2, "HI", 0x00FF0000);
    PrimitiveList().DrawAll(surface);
    int red, lit;
    Count(&red, &lit);
    EXPECT_GT(red, 0);
    EXPECT_EQ(red, lit) << "every pixel drawn is red";
    // Two busy answers and then the one that succeeded.
    EXPECT_EQ(shim::ddraw::call_count(shim::ddraw::Call::GetDC), 3);
}

TEST_F(DrawOnSurface, ASurfaceThatNeverGivesItsContextIsLeftAlone) {
    // With -1 the fault stays in place until the machine is reset.
    shim::ddraw::inject_fault(shim::ddraw::Call::GetDC, DDERR_SURFACEBUSY, -1);
    QueueText(2, 2, "HI", 0x00FF0000);
    PrimitiveList().DrawAll(surface); // returns: the retries are bounded
    shim::ddraw::reset_machine();     // the faults end
    int red, lit;
    Count(&red, &lit);
    EXPECT_EQ(lit, 0);
}

} // namespace
