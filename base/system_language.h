// The three languages the programs speak, and which of them a system language id asks for.
#pragma once

enum class Language { English, French, German };

// By the id's primary language (its low 10 bits, the sublanguage masked off): 7 German, 12 French, any
// other English.
Language LanguageOf(unsigned languageId);

// The language of the system's default language id.
Language SystemLanguage();
