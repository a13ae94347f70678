#include "base/system_language.h"

#include <gtest/gtest.h>

#include "shim/testing/kernel_test_support.h"

namespace {

TEST(SystemLanguageTest, PrimaryLanguageChoosesWithTheSublanguageMaskedOff) {
    const struct {
        unsigned id;
        Language expected;
    } cases[] = {
        {0x0407, Language::German},  // Germany
        {0x0807, Language::German},  // Switzerland
        {0x0C07, Language::German},  // Austria
        {0x0007, Language::German},  // no sublanguage
        {0x040C, Language::French},  // France
        {0x080C, Language::French},  // Belgium
        {0x0C0C, Language::French},  // Canada
        {0x000C, Language::French},  // no sublanguage
        {0x0409, Language::English}, // the United States
        {0x0809, Language::English}, // Britain
        {0x0410, Language::English}, // Italian
        {0x0413, Language::English}, // Dutch
        {0x0000, Language::English}, // none recorded
        {0x0107, Language::English}, // 7 in the low byte, but primary language 0x107
        {0x010C, Language::English}, // 12 in the low byte, but primary language 0x10C
        {0x03FF, Language::English}, // the largest primary language
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageOf(c.id), c.expected) << std::hex << c.id;
}

TEST(SystemLanguageTest, SystemLanguageIsThatOfTheSystemDefault) {
    const struct {
        const char* setting;
        Language expected;
    } cases[] = {{"de", Language::German}, {"fr", Language::French}, {"en", Language::English}};
    for (const auto& c : cases) {
        shim::test::ScopedEnv language("SHIM_LANG", c.setting);
        EXPECT_EQ(SystemLanguage(), c.expected) << c.setting;
    }
}

} // namespace
