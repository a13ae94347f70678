// The configuration sheet's texts in its three languages, in the system's Western code page. The slot
// decides where a text is shown (frontend/config_sheet.h).
#include "frontend/config_sheet.h"

namespace ConfigTexts {

const char* const English[kConfigTextCount] = {
    // 0: advice: a smaller resolution
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): a long text is split over lines
    "The Recommendation Test suggests that you should reduce your selected resolution and "
    "re-run the test.",
    // 1: advice: the 2D game
    "The Recommendation Test suggests that you should try playing the 2d game.",
    // 2: advice box caption
    "Recommendation Test Message",
    // 3: bad-arguments box
    "NOT THE CORRECT ARGS",
    // 4: sheet caption
    "KTX Frostline(tm) 98 Configuration",
    // 5: CPU label prefix
    "Your CPU is:",
    // 6: MMX label, found
    "MMX Detected",
    // 7: MMX label, not found
    "MMX Not Detected",
    // 8: 3D label, found
    "3D Hardware Detected",
    // 9: 3D label, not found
    "3D Hardware NOT Detected",
    // 10: title of page 1
    "Video Settings",
    // 11: page 1 heading (1047)
    "Choose your video settings.",
    // 12: group 1048
    "Window Type",
    // 13: radio 1042
    "Run in Full Screen",
    // 14: radio 1041
    "Run in a Window",
    // 15: group 1050
    "Run Type",
    // 16: radio 1027
    "Run in Software",
    // 17: radio 1028
    "Run in Hardware",
    // 18: group 1049
    "Resolution",
    // 19: title of page 2
    "Game Options",
    // 20: page 2 invitation (1054)
    "Run the Recommendation Test to see which options are best suited for your system.",
    // 21: page 2 result note (1046)
    "The Recommendation Test recommends that the following options can be turned on without "
    "hindering the frame rate.",
    // 22: button 1045
    "&Run Recommendation Test",
    // 23: group 1056
    "Drawn Objects",
    // 24: check box 1025
    "Draw Ice Textures",
    // 25: check box 1026
    "Draw Glass",
    // 26: check box 1021
    "Draw Player Benches",
    // 27: check box 1024
    "Draw Boards",
    // 28: check box 1027
    "Draw Crowd",
    // 29: check box 1032
    "Draw Shadows",
    // 30: check box 1033
    "Perspective Correction",
    // 31: group 1055
    "Sound",
    // 32: radio 1013
    "Limited",
    // 33: radio 1014
    "Normal",
    // 34: radio 1015
    "Enhanced",
    // 35: check box 1029
    "Announcer ON",
    // 36: check box 1030
    "Crowd ON",
    // 37: check box 1022
    "Sound F/X ON",
    // 38: check box 1028
    "Music ON",
    // 39: check box 1031
    "Organ ON",
};

const char* const French[kConfigTextCount] = {
    // 0: advice: a smaller resolution
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): a long text is split over lines
    "Le test de recommendation suggere que vous reduisez la resolution et ensuite "
    "recommencer ce test.",
    // 1: advice: the 2D game
    "Le test de recommandation suggere que vous essayer de jouer la Version 2D.",
    // 2: advice box caption
    "Message de recommendation des tests",
    // 3: bad-arguments box
    "Argument incorrect",
    // 4: sheet caption
    "Configuration pour KTX Frostline(tm)",
    // 5: CPU label prefix
    "Votre Processeur est:",
    // 6: MMX label, found
    "MMX detecter",
    // 7: MMX label, not found
    "MMX pas detecter",
    // 8: 3D label, found
    "Carte 3D detecter",
    // 9: 3D label, not found
    "Carte 3D pas detecter",
    // 10: title of page 1
    "Arangement Video",
    // 11: page 1 heading (1047)
    "Choisir votre arangement Video.",
    // 12: group 1048
    "Sort de vue",
    // 13: radio 1042
    "Vue a part grande",
    // 14: radio 1041
    "Vue dans une fenetre",
    // 15: group 1050
    "Facon de fonctionnnement",
    // 16: radio 1027
    "Fonctionnement Software",
    // 17: radio 1028
    "Fontionnent Hardware",
    // 18: group 1049
    "Resolution",
    // 19: title of page 2
    "Options du jeu",
    // 20: page 2 invitation (1054)
    "Faire fonctionner l'option TEST,pour trouver les meilleurs options pour votre system.",
    // 21: page 2 result note (1046)
    "Les recommendation du TEST a trouver ses options non-encombrante pour un jeux exitant "
    "et rapice.",
    // 22: button 1045
    "&Debuter les tests recommender",
    // 23: group 1056
    "Dessin des objects",
    // 24: check box 1025
    "Dessiner les textures de la glace",
    // 25: check box 1026
    "Dessiner les vitrines",
    // 26: check box 1021
    "Dessiner le banc des joueurs",
    // 27: check box 1024
    "Dessiner les bandes",
    // 28: check box 1027
    "Dessiner les partisants",
    // 29: check box 1032
    "Dessiner les ombres",
    // 30: check box 1033
    "Correction perspectif.",
    // 31: group 1055
    "Son",
    // 32: radio 1013
    "Limitee",
    // 33: radio 1014
    "Normal",
    // 34: radio 1015
    "Emplifier",
    // 35: check box 1029
    "Announceur ON(en fontion)",
    // 36: check box 1030
    "Partisants ON(en fonction)",
    // 37: check box 1022
    "Effects des sons ON(en fonction)",
    // 38: check box 1028
    "Musique ON(en fonction)",
    // 39: check box 1031
    "L'orgue ON(en fonction)",
};

const char* const German[kConfigTextCount] = {
    // 0: advice: a smaller resolution
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): a long text is split over lines
    "DIE AUSWERTUNG DES SYSTEMTEST HAT ERGEBEN DA\xDF SIE DIE BILDAUFL\xD6SUNG REDUZIEREN UND DEN "
    "TEST ERNEUT STARTEN SOLLTEN.",
    // 1: advice: the 2D game
    "DER PERFORMANCE-TEST HAT ERGEBEN, DA\xDF IHR RECHNER EHER F\xDCR DIE 2D-VERSION GEEIGNET IST.",
    // 2: advice box caption
    "SYSTEMTEST",
    // 3: bad-arguments box
    "FALSCHE ARGS",
    // 4: sheet caption
    "KTX FROSTLINE(TM) 98 EINSTELLUNGNEN",
    // 5: CPU label prefix
    "IHRE CPU:",
    // 6: MMX label, found
    "MMX-CHIP",
    // 7: MMX label, not found
    "KEIN MMX-CHIP",
    // 8: 3D label, found
    "3D-HARDWARE GEFUNDEN",
    // 9: 3D label, not found
    "KEINE 3D-HARDWARE GEFUNDEN",
    // 10: title of page 1
    "GRAFIK-EINSTELLUNGEN",
    // 11: page 1 heading (1047)
    "NEHMEN SIE IHRE GRAFIK-EINSTELLUNGEN VOR.",
    // 12: group 1048
    "ART DES FENSTERS",
    // 13: radio 1042
    "VOLLBILDMODUS",
    // 14: radio 1041
    "FENSTERMODUS",
    // 15: group 1050
    "SOFTWARE",
    // 16: radio 1027
    "SOFTWARE-BESCHLEUNIGUNG",
    // 17: radio 1028
    "HARDWARE-BESCHLEUNIGUNG",
    // 18: group 1049
    "BILDMODUS",
    // 19: title of page 2
    "EINSTELLUNGEN",
    // 20: page 2 invitation (1054)
    "STARTEN SIE DEN SYSTEMTEST, UND DIE F\xDCR IHR SYSTEM AM BESTEN GEEIGNETEN OPTIONEN WERDEN "
    "ANGEGEBEN.",
    // 21: page 2 result note (1046)
    "DER SYSTEM TEST HAT ERGEBEN, DA\xDF SIE DIE FOLGENDEN KOMPONENTEN EINSCHALTEN K\xD6NNEN, OHNE "
    "DA\xDF DER BILDAUFBAU DADURCH LANGSAMER WIRD.",
    // 22: button 1045
    "&SYSTEMTEST STARTEN",
    // 23: group 1056
    "GRAFIKDETAILS",
    // 24: check box 1025
    "EISTEXTUREN",
    // 25: check box 1026
    "GLAS",
    // 26: check box 1021
    "SPIELERB\xC4NKE",
    // 27: check box 1024
    "BANDEN",
    // 28: check box 1027
    "PUBLIKUM",
    // 29: check box 1032
    "SCHATTEN",
    // 30: check box 1033
    "PERSPEKTIVENKORREKTUR",
    // 31: group 1055
    "SOUND",
    // 32: radio 1013
    "VEREINFACHT",
    // 33: radio 1014
    "NORMAL",
    // 34: radio 1015
    "ERWEITERT",
    // 35: check box 1029
    "SPRECHER AN",
    // 36: check box 1030
    "PUBLIKUM AN",
    // 37: check box 1022
    "SOUNDEFFEKTE AN",
    // 38: check box 1028
    "MUSIK AN",
    // 39: check box 1031
    "ORGAN AN",
};

} // namespace ConfigTexts

const char* IncompleteTestText(const char* const* texts) {
    if (texts == ConfigTexts::French)
        return "Le test de recommendation n'a pas pu etre complete (code %d).";
    if (texts == ConfigTexts::German)
        return "DER SYSTEMTEST KONNTE NICHT BEENDET WERDEN (CODE %d).";
    return "The Recommendation Test could not be completed (code %d).";
}
