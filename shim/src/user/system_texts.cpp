#include "user/system_texts.h"

#include "shim/winbase.h"

namespace shim {
namespace {

struct Words {
    const char* english;
    const char* french;
    const char* german;
};

// By SystemText; the French and German words are those of the system's own buttons in those languages.
constexpr Words kWords[] = {
    {"OK", "OK", "OK"},
    {"Cancel", "Annuler", "Abbrechen"},
    {"&Yes", "&Oui", "&Ja"},
    {"&No", "&Non", "&Nein"},
    {"&Retry", "&Recommencer", "&Wiederholen"},
    {"< &Back",
     "< &Pr\xE9"
     "c\xE9"
     "dent",
     "< &Zur\xFC"
     "ck"},
    {"&Next >", "&Suivant >", "&Weiter >"},
    {"&Finish", "Terminer", "Fertig stellen"},
    {"Browse for Folder", "Rechercher un dossier", "Ordner suchen"},
    {"Error", "Erreur", "Fehler"}, // a box's caption when its program gives none
    {"Notepad", "Bloc-notes", "Editor"},
};

const Words& words_of(SystemText text) {
    return kWords[static_cast<int>(text)];
}

} // namespace

const char* system_text(SystemText text) {
    const Words& w = words_of(text);
    switch (GetSystemDefaultLangID()) {
    case LANG_ID_FRENCH:
        return w.french;
    case LANG_ID_GERMAN:
        return w.german;
    default:
        return w.english;
    }
}

const char* system_text_english(SystemText text) {
    return words_of(text).english;
}

std::string system_text_gtk(SystemText text) {
    std::string out;
    for (const char* p = system_text(text); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '&') {
            out += '_';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else { // the words hold Latin-1 letters only, which are their own code points
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace shim
