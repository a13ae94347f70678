/*
 * Two helpers that share no state: one turns a command line or the system's language id into a
 * Language, the other turns an errno value into the text of a modal box.
 */
#include "install/common/launcher.h"

#include <cerrno>

#include "base/system_language.h"
#include "shim/windows.h"

namespace Launcher {

Language ChooseLanguage(const char* commandLine, unsigned* systemLanguage) {
    // Only an empty or null command line asks the system; a leading blank already counts as a
    // character, so " D" gives English.
    if (commandLine && *commandLine) {
        switch (commandLine[0]) {
        case 'D':
        case 'G':
        case 'd':
        case 'g':
            return Language::German;
        case 'F':
        case 'f':
            return Language::French;
        default:
            return Language::English;
        }
    }
    const unsigned id = GetSystemDefaultLangID();
    // Written on this path only: a language picked by letter leaves the caller's variable
    // untouched.
    if (systemLanguage)
        *systemLanguage = id;
    return LanguageOf(id);
}

void ShowSpawnError(int error, const char* otherText) {
    const char* text = otherText;
    switch (error) {
    case ENOENT:
        text = "File or path is not found";
        break;
    case E2BIG:
        text = "Argument list exceeds 1024 bytes";
        break;
    case ENOEXEC:
        text = "Specified file is not executable or has invalid executable-file format";
        break;
    case ENOMEM:
        text = "Not enough memory is available to execute new process";
        break;
    case EINVAL:
        text = "mode argument is invalid";
        break;
    default:
        break;
    }
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

} // namespace Launcher
