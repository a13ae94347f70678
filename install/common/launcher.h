// What setup, launch and cdstart share: the language a command line picks, and the box that tells why a
// program could not be started.
#pragma once

#include "base/system_language.h"

namespace Launcher {

using Language = ::Language;

// By the first character of the command line: D, G, d or g German; F or f French; any other English. An
// empty command line takes the system's default language (`LanguageOf`), whose id then goes to
// `systemLanguage` when that is not null.
Language ChooseLanguage(const char* commandLine, unsigned* systemLanguage = nullptr);

// The "Error" box for the C run time's error number after a failed start; `otherText` for numbers it has no
// text of its own for.
void ShowSpawnError(int error, const char* otherText);

} // namespace Launcher
