// The composer when memory runs out part-way: this program's allocator refuses, on request, every block of
// one size, so that a single allocation of the composer fails while the pictures before it were read.
#include "texpatch/jersey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "jersey_art.h"
#include "texpatch/testing/texpatch_fixtures.h"

namespace {

std::atomic<size_t> s_refusedSize{0};

void* Allocate(size_t size) {
    if (size != 0 && size == s_refusedSize.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace texpatch_test;
namespace fs = std::filesystem;

class JerseyMemory : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        datagen::write_jersey_art("art", datagen::read_league({FL_DATA_DIR, {}, {}}));
        fs::create_directory("out");
    }
    void TearDown() override {
        s_refusedSize = 0;
        ScratchFolder::TearDown();
    }
};

// The back's palette indices, one byte a pixel, are the one block of the back's pixel count (an odd one, that
// no path or buffer shares): refused, the composer says so and answers 1, with no exception out of the
// library's entry, and the jersey written before stays as it was.
TEST_F(JerseyMemory, NoRoomForTheIndicesLeavesTheOldJerseyAndSaysSo) {
    const Indexed back = Pattern(61, 37, 8);
    WriteAll("art/krv/home/art/back.bmp", EncodeBmp(back));
    const Bytes old = {'o', 'l', 'd'};
    WriteAll("out/Orr4h.BMP", old);

    char team[] = "KRV";
    char side[] = "home";
    testing::internal::CaptureStdout();
    s_refusedSize = back.indices.size();
    int result = -1;
    EXPECT_NO_THROW(result = texpatch("art", "out", team, side, "Orr", "4"));
    s_refusedSize = 0;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("Out of memory\n"), std::string::npos) << printed;
    EXPECT_EQ(ReadAll("out/Orr4h.BMP"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1);

    char sameTeam[] = "KRV";
    char sameSide[] = "home";
    testing::internal::CaptureStdout();
    EXPECT_EQ(texpatch("art", "out", sameTeam, sameSide, "Orr", "4"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(ReadAll("out/Orr4h.BMP"), old);
}

} // namespace
