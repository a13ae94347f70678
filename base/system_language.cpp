/*
 * Picks one of three languages from a Windows language id, falling back to English.
 */
#include "base/system_language.h"

#include "shim/windows.h"

namespace {
constexpr unsigned kPrimaryGerman = 7;
constexpr unsigned kPrimaryFrench = 12;
} // namespace

Language LanguageOf(unsigned languageId) {
    // 0x0807 masks to 7, German; 0x0107 stays 0x107, so English.
    switch (PRIMARYLANGID(languageId)) {
    case kPrimaryGerman:
        return Language::German;
    case kPrimaryFrench:
        return Language::French;
    default:
        return Language::English;
    }
}

Language SystemLanguage() {
    return LanguageOf(GetSystemDefaultLangID());
}
