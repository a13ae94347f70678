// setup's texts in its three languages, ids 10 to 49, Windows code page 1252. The French and German texts
// are as they shipped.
#include "install/setup/setup.h"

namespace {

// Holds the texts of the chosen language in a table of 40 pointers, with the id less 10 as the
// index. One of the three SetupTexts functions fills the table, and SetupText reads from it,
// giving an empty string and not null where there is no text. The texts are literals, so a pointer
// handed out stays valid while the program runs. Loading another language changes the table but
// not pointers or window texts taken from it earlier.
constexpr int kFirstId = 10;
// Covers the ids 10 to 49. Fill uses an id as an index without a check, so a text with the id 50
// would need a count of 41 first.
constexpr int kCount = 40;
// The pointers are null until the first Fill; SetupText turns that into an empty string.
const char* s_table[kCount] = {};

// One row of a language's table. Fill places a row by its id, so the order of rows is free and
// gaps such as 12 to 17 are allowed.
struct Text {
    int id;
    // Texts 42 and 43 are format strings for ShowDriveSpace: 42 takes the drive and then the free
    // space, 43 takes one size. A translation has to keep the number and the order of its %s
    // marks, or snprintf would read arguments that were not passed. In a button's text, the letter
    // after & is its Alt key.
    const char* text;
};

// clang-format off
const Text kEnglish[] = {
    {10, "KTX Frostline(tm) 98 Setup"},
    {11, "Setup Failure: File copy error."},
    {18, "Registry Error"},
    {19, "Error: Unable to open key. Probably due to security reasons."},
    {21, "Sorry, KTX Frostline(tm) 98  must run under Windows(r) 95."},
    {22, "Error: Windows(r) 95 Required"},
    {23, "DdeClientTransaction Failed"},
    {24, "Error!"},
    {26, "can't find file"},
    {27, "Your Selection exceeds your hard drive space. Try to select a smaller installation"},
    {28, "If you install with the current selection your system will have less than 10Mb. It is recommended that "
         "you have at least 10Mb on your hard drive for smooth performance. Do you want to install the current "
         "selection?"},
    {29, "No Space"},
    {32, "KTX Frostline(tm) 98 Setup. www.ostrel-interactive.example"},
    {33, "The Setup detects that you have a copy of KTX Frostline(tm) 98 already on your system. This setup will "
         "only allow you to ADD more components to your system. If you want to do a complete re-install, please "
         "uninstall first."},
    {34, "You may enter the directory that you would like KTX Frostline(tm) 98 installed in."},
    {35, "&Browse..."},
    {36, "Game Directory"},
    {39, "KTX Frostline(tm) 98 uses DirectX(tm) Version 5.0."},
    {40, "Your system doesn't have DirectX(tm) installed so you need to install DirectX(tm) in order for the  KTX "
         "Frostline(tm) 98 to work."},
    {41, "Drive Space"},
    {42, "Your %s drive has:        %s free."},
    {43, "Your selection requires:  %s free."},
    {44, "Finish"},
    {45, "Setup has successfully KTX Frostline(tm)98 in: "},
    {46, "If you are interested in finding out more information regarding hardware support, it is recommended that "
         "you read the README.TXT file."},
    {47, "View README.TXT NOW."},
    {48, "Setup Progress"},
    {49, "Copying KTX Frostline(tm) 98 Files..."},
};

// The same ids as in the English table. This has to stay so: a row left out would show as an empty
// text, since Fill blanks the table first and there is no falling back to English.
const Text kFrench[] = {
    {10, "KTX Frostline(tm) 98 Installation"},
    {11, "Erreur d'engagment:Erreur dans la copie du fichier."},
    {18, "Erreur D'enregistrement"},
    {19, "Erreur: ne peux ouvrir les clefs.Probablement causer a des raison de securite."},
    {21, "Desole,KTX Frostline(tm) 98  Dois fonctioner sous Windows(r)95."},
    {22, "Erreur: Windows(r) 95 requi"},
    {23, "la transaction du Client DDE a avorter"},
    {24, "Erreur!!"},
    {26, "Ne peux trouver les fichiers."},
    {27, "Votre Selection excede votre espace libre, Essayer de selectionner un installation plus petite."},
    {28, "Si vous essayer d'installer cette selection,votre system aurra moin de 10 Mb, Il est recommender que vous "
         "avez aumoin 10mb d'espace libre pour pouvoir jouer le jeu sans interference, Voulez vous installer votre "
         "present choix."},
    {29, "Aucun espace"},
    {32, "KTX Frostline(tm) 98 Installation. www.ostrel-interactive.example"},
    {33, "L'installation a detecter que vous avez une copy de KTX Frostline(tm) 98 deja sur votre system, cette "
         "installation va vous permetre d'ajouter plus de componants a votre system, si vous desirez faire une "
         "installation complete, vous devez de-installer le jeu avant tout."},
    {34, "Entree la filliere dans qui vous vouler installer  KTX Frostline(tm) 98."},
    {35, "&Regarder..."},
    {36, "Fillere du jeux"},
    {39, "KTX Frostline(tm) 98 utilise DirectX(tm) Version 5.0."},
    {40, "Votre system n'a pas  DirectX(tm) installer.Vous devez installer DirectX(tm) pour que KTX Frostline(tm) 98 "
         "fonctionne."},
    {41, "Espace du disque"},
    {42, "Votre disque %s a:          %s d'espace libre."},
    {43, "Votre selection requiere:  %s d'espace libre."},
    {44, "Terminer"},
    {45, "L'installation a installer KTX Frostline(tm)98 parfaitement en: "},
    {46, "Si vous etes interesser a trouver plus d'information regardant le support technique, il est recommander que "
         "vous lisez la fiche README.TXT."},
    {47, "Voire la fiche README.TXT maintenant."},
    {48, "Progres d'installation"},
    {49, "Fiche Copying KTX Frostline(tm) 98..."},
};

// Letters outside ASCII are written as hex escapes of code page 1252, and the literal is closed
// after each one. A hex escape takes in as many hex digits as follow, so "\xDC" "BER" in one piece
// would be read as the escape \xDCBE and an R. Adjacent literals are joined after the escapes are
// read, so the text is still one string.
const Text kGerman[] = {
    {10, "KTX FROSTLINE(TM) 98 SETUP"},
    {11, "SETUP-PROBLEM: KOPIERFEHLER"},
    {18, "REGISTRIERUNGSFEHLER"},
    {19, "FEHLER: ...FFNEN DER DATEI IST."},
    {21, "KTX FROSTLINE(TM) 98 L\xC4" "UFT NURUNTER WINDOWS(R) 95."},
    {22, "FEHLER: WINDOWS (R) 95 ERFORDERLICH"},
    {23, "DDECLIENT-TRANSAKTION FEHLGESCHLAGEN"},
    {24, "FEHLER!"},
    {26, "DATEI NICHT GEFUNDEN."},
    {27, "IHRE AUSWAHL BEN\xD6" "TIGT MEHR FESTPLATTENSPEICHER ALS ZUR VERF\xDC" "GUNG STEHT. W\xC4" "HLEN SIE EINE "
         "KLEINERE INSTALLATIONSART."},
    {28, "WENN SIE IHRE AKTUELLE AUSWAHL INSTALLIEREN, HABEN SIE WENIGER ALS 10 MB PLATZ AUF IHRER FESTPLATTE \xDC"
         "BRIG. F\xDC" "R EIN REIBUNGSLOSES FUNKTIONIEREN DES SPIELS SIND MINDESTENS 10 MB ERFORDERLICH. WOLLEN SIE "
         "DENNOCH FORTSETZEN?"},
    {29, "KEIN PLATZ AUF FESTPLATTE"},
    {32, "KTX FROSTLINE(TM) 98 SETUP. www.ostrel-interactive.example"},
    {33, "DAS SETUP HAT EINE BEREITS INSTALLIERTE FASSUNG VON KTX FROSTLINE(TM) 98 GEFUNDEN. SIE K\xD6" "NNEN DIESER "
         "LEDIGLICH WEITERE KOMPONENTEN HINZUF\xDC" "GEN. WENN SIE NEU INSTALLIEREN M\xD6" "CHTEN, M\xDC" "SSEN SIE "
         "VORHER DEINSTALLIEREN."},
    {34, "GEBEN SIE BITTE DEN PFAD EIN, DER ZU DEM VERZEICHNIS F\xDC" "HRT, IN DAS SIE KTX FROSTLINE(TM) 98 "
         "INSTALLIEREN M\xD6" "CHTEN."},
    {35, "&SUCHEN..."},
    {36, "INSTALLATIONSVERZEICHNIS"},
    {39, "KTX FROSTLINE(TM) 98 NUTZT DIRECTX(TM) VERSION 5.0."},
    {40, "AUF IHREM SYSTEM IST DIRECTX(TM) NICHT INSTALLIERT. SIE M\xDC" "SSEN DIRECTX(TM) INSTALLIEREN, UM KTX "
         "FROSTLINE(TM) 98 SPIELEN ZU K\xD6" "NNEN."},
    {41, "FREIER PLATZ"},
    {42, "AUF IHREM %s - LAUFWERK SIND:  %s FREI."},
    {43, "IHRE AUSWAHL UMFA\xDF" "T:                  %s"},
    {44, "BEENDEN"},
    {45, "INSTALLATION ERFOLGREICH! KTX FROSTLINE(TM) 98 BEFINDET SICH IN: "},
    {46, "F\xDC" "R AUSF\xDC" "HRLICHE INFORMATIONEN \xDC" "BER UNTERST\xDC" "TZTE HARDWARES LESEN SIE BITTE IM "
         "BEIGEF\xDC" "GTEN README.TXT NACH."},
    {47, "README.TXT JETZT LESEN."},
    {48, "SETUP-FORTSCHRITT"},
    {49, "KOPIERE KTX FROSTLINE(TM) 98-DATEIEN..."},
};
// clang-format on

template <size_t N> void Fill(const Text (&texts)[N]) {
    // Blanking the slots first keeps a text of an earlier language from showing through where the
    // new table has no row, and leaves no null pointers behind.
    for (const char*& t : s_table)
        t = "";
    // The number of rows comes from the array's type, so a table can grow without a count kept
    // beside it.
    for (const Text& t : texts)
        s_table[t.id - kFirstId] = t.text;
}

} // namespace

const char* SetupText(int id) {
    // The range is tested before the table is touched: id 9 would give the index -1 and id 50 the
    // index 40, one past the end. An id within the range but without a row, such as 12, also ends
    // as an empty string, so callers can pass the result straight to Windows and to snprintf.
    if (id < kFirstId || id >= kFirstId + kCount || !s_table[id - kFirstId])
        return "";
    return s_table[id - kFirstId];
}

// No language is loaded by default. WinMain calls one of these three functions before it shows a
// window or a message; until then SetupText gives empty strings.
void SetupTextsEnglish() {
    Fill(kEnglish);
}

void SetupTextsFrench() {
    Fill(kFrench);
}

void SetupTextsGerman() {
    Fill(kGerman);
}
