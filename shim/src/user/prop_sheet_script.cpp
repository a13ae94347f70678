// The scripted front of a property sheet: the "propertysheet" lines of SHIM_ANSWERS, one action each (the
// format is in shim/prsht.h). Each action is told on standard error.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "user/dialog_internal.h"
#include "internal.h"

namespace shim::dialog {
namespace {

// Accepts a word only if all of it is a decimal number: "12" passes, while "12a" stops at the 'a'
// and fails.
bool read_number(const std::string& word, long* value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    *value = std::strtol(word.c_str(), &end, 10);
    return end && *end == '\0';
}

// Carries out one answer; false when it names nothing the sheet has.
bool act(Sheet& sheet, const std::string& answer) {
    std::istringstream words(answer);
    std::string verb;
    words >> verb;
    long a = 0, b = 0;
    std::string first, second;
    if (same_name(verb, "ok")) {
        sheet.press_ok();
        return true;
    }
    if (same_name(verb, "cancel")) {
        sheet.press_cancel();
        return true;
    }
    if (same_name(verb, "page")) {
        std::string rest;
        // Takes the rest of the line without its leading blanks, so that a page title may contain
        // spaces.
        std::getline(words >> std::ws, rest);
        // Pages are counted from 1 in the script: "page 2" selects index 1. A number out of range
        // is still tried as a title below.
        if (read_number(rest, &a) && a >= 1 && a <= static_cast<long>(sheet.pages.size())) {
            sheet.select_page(static_cast<int>(a - 1));
            return true;
        }
        for (size_t i = 0; i < sheet.pages.size(); ++i)
            if (same_name(sheet.pages[i].title, rest)) {
                sheet.select_page(static_cast<int>(i));
                return true;
            }
        return false;
    }
    if (same_name(verb, "click")) {
        words >> first;
        // The sheet is asked only when the number could be read; its own refusal also makes the
        // answer count as skipped.
        return read_number(first, &a) && sheet.click(static_cast<WORD>(a));
    }
    if (same_name(verb, "select")) {
        words >> first >> second;
        return read_number(first, &a) && read_number(second, &b) &&
               sheet.select_line(static_cast<WORD>(a), static_cast<int>(b));
    }
    return false;
}

} // namespace

// Takes one answer per turn until the sheet ends. Each answer is looked up by the caption and the
// current page's title, so the title is fetched afresh every time. A skipped answer does not end
// the loop.
INT_PTR run_scripted_sheet(Sheet& sheet) {
    while (!sheet.ended) {
        const std::string& title = sheet.current >= 0 ? sheet.pages[sheet.current].title : sheet.caption;
        std::optional<std::string> answer = scripted_answer("propertysheet", {sheet.caption, title});
        if (!answer) {
            std::fprintf(stderr, "PropertySheet [%s]: OK (no more answers)\n", sheet.caption.c_str());
            // The break leaves the loop whatever the sheet makes of OK, as there is nothing left
            // to ask.
            sheet.press_ok();
            break;
        }
        std::fprintf(stderr, "PropertySheet [%s] %s: %s\n", sheet.caption.c_str(), title.c_str(), answer->c_str());
        if (!act(sheet, *answer))
            std::fprintf(stderr, "SHIM_ANSWERS: the sheet cannot '%s' here; skipped\n", answer->c_str());
    }
    return sheet.result;
}

} // namespace shim::dialog
