// texpatch's exports when memory runs out part-way: this program's allocator refuses, on request, every block
// of one size, so that a single allocation fails while the reads before it went through.
#include "texpatch/jersey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "jersey_art.h"
#include "texpatch/testing/texpatch_fixtures.h"
#include "texpatch/texture_file.h"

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

class RefusingFolder : public ScratchFolder {
protected:
    void TearDown() override {
        s_refusedSize = 0;
        ScratchFolder::TearDown();
    }
};

class JerseyMemory : public RefusingFolder {
protected:
    void SetUp() override {
        RefusingFolder::SetUp();
        datagen::write_jersey_art("art", datagen::read_league({FL_DATA_DIR, {}, {}}));
        fs::create_directory("out");
    }
};

using TextureFileMemory = RefusingFolder;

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

// A texture's copy is one block of its chunk's body. With no room for it, removing another texture or adding
// one leaves the data file as it was, says so, and lets no exception out of the library's entry; nothing is
// left beside the file, and the next call with room does the work.
TEST_F(TextureFileMemory, NoRoomToCopyATextureLeavesTheDataFileAsItWas) {
    const Bytes big = TextureChunk("BIG", 61, 37, 5);
    const Bytes data = DataFile({TextureChunk("ICE", 2, 2, 1), big});
    WriteAll("tex.bin", data);
    WriteAll("NEW.bmp", EncodeBmp(Pattern(3, 3, 8)));
    const size_t bigBody = (big[2] | big[3] << 8 | big[4] << 16 | size_t(big[5]) << 24) - 6;

    struct Case {
        const char* remove;
        const char* add;
    };
    for (const Case c : {Case{"ICE", nullptr}, Case{nullptr, "NEW"}}) {
        SCOPED_TRACE(c.remove ? c.remove : c.add);
        testing::internal::CaptureStderr();
        s_refusedSize = bigBody;
        EXPECT_NO_THROW(addRemoveTexture("tex.bin", c.remove, c.add));
        s_refusedSize = 0;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("out of memory; tex.bin left as it was"), std::string::npos) << said;
        EXPECT_EQ(ReadAll("tex.bin"), data);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"NEW.bmp", "tex.bin"}));
    }

    addRemoveTexture("tex.bin", "ICE", nullptr);
    EXPECT_EQ(ReadAll("tex.bin"), DataFile({big}));
}

} // namespace
