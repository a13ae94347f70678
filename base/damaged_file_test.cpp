/*
 * Captures standard error to check that a repeated name returns false and prints nothing, even
 * with a different reason, while a new name still gets its own line.
 */
#include "base/damaged_file.h"

#include <gtest/gtest.h>

namespace {

TEST(DamagedFile, EachFileIsNamedOnceWithWhatIsWrong) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReportDamagedFile("sound\\data\\fx.wap", "shorter than a bank header"));
    EXPECT_FALSE(ReportDamagedFile("sound\\data\\fx.wap", "another way"));
    EXPECT_TRUE(ReportDamagedFile("plyrdata\\PLAYER.IDX", "4 bytes"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sound\\data\\fx.wap is damaged: shorter than a bank header\n"
              "plyrdata\\PLAYER.IDX is damaged: 4 bytes\n");
}

} // namespace
