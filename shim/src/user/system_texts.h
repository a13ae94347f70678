// The words the system writes itself on its boxes and sheets, in the system's language.
#pragma once

#include <string>

namespace shim {

enum class SystemText {
    Ok,
    Cancel,
    Yes,
    No,
    Retry,
    Back,
    Next,
    Finish,
    BrowseForFolder,
    ErrorCaption,
    Notepad
};

// As a dialog template writes it: Windows-1252, "&" before the key letter; in the language that
// GetSystemDefaultLangID names (English for any but French and German).
const char* system_text(SystemText text);
// The English words, by which SHIM_ANSWERS names the system's buttons on a system of any language.
const char* system_text_english(SystemText text);
// For a GTK button or title: UTF-8, "_" before the key letter.
std::string system_text_gtk(SystemText text);

} // namespace shim
