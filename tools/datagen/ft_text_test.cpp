#include "ft_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace datagen {
namespace {

// A face the system lacks is an error, and the FreeType library already started for it is let go (the
// checked build's leak check sees it otherwise).
TEST(FtText, AMissingFaceIsAnErrorAndKeepsNothing) {
    EXPECT_THROW(FtFace("NoSuchFace-Bold.ttf"), std::runtime_error);
    FtFace face("DejaVuSans-Bold.ttf");
    face.SetSize(16);
    EXPECT_GT(face.Render('A').width, 0);
}

} // namespace
} // namespace datagen
