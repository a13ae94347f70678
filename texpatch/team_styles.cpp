// Where each team's jerseys carry the name and in which colour, by team number: the league's clubs, the two
// all-star sides and the international sides. The codes are the teams' own, so that a jersey of any team the
// games name finds its style; the text colours are the lettering of the team's jerseys. The rows are
// searched in order.
#include "texpatch/jersey.h"

#include "match/team_codes.h"

namespace {

constexpr TeamStyle Style(int team, int8_t homeRow, int8_t awayRow, const uint32_t (&homeText)[3],
                          const uint32_t (&awayText)[3]) {
    TeamStyle style{};
    for (int i = 0; kTeamCode[team][i] != 0 && i + 1 < int(sizeof style.code); ++i)
        style.code[i] = kTeamCode[team][i];
    style.homeNameRow = homeRow;
    style.awayNameRow = awayRow;
    for (int i = 0; i < 3; ++i) {
        style.homeText[i] = homeText[i];
        style.awayText[i] = awayText[i];
    }
    return style;
}

} // namespace

static_assert(kTeamStyleCount == kTeamCodes);

// clang-format off
const TeamStyle TeamStyleTable[kTeamStyleCount] = {
    //   team, home row, away row, home text R, G, B, away text R, G, B
    Style( 0, 2, 2, {230, 190,  60}, { 16,  48,  95}), // ALB
    Style( 1, 2, 2, {220, 200, 160}, {110,  40,  30}), // BRE
    Style( 2, 3, 3, {240, 200,  40}, { 90,  30, 110}), // COR
    Style( 3, 2, 2, {250, 250, 250}, { 20, 110,  60}), // DUN
    Style( 4, 2, 3, { 30,  60, 140}, {235, 235, 240}), // EAS
    Style( 5, 2, 2, { 40,  40,  40}, {220, 100,  20}), // FAR
    Style( 6, 3, 3, {200, 160,  60}, {100,  70,  42}), // GLE
    Style( 7, 2, 2, { 20,  20,  20}, {250, 200,  20}), // HAR
    Style( 8, 2, 2, {255, 255, 255}, {150,  20,  30}), // KRV
    Style( 9, 2, 2, {230, 130,  40}, {  0, 120, 130}), // JUN
    Style(10, 3, 2, {190, 190, 200}, {130,  20,  30}), // KIL
    Style(11, 2, 2, {250, 250, 250}, { 60, 160, 200}), // LOC
    Style(12, 2, 2, { 80, 200, 220}, { 10,  40,  80}), // MAR
    Style(13, 1, 1, {200, 220, 240}, { 60,  90, 140}), // NTH
    Style(14, 2, 2, { 60, 150,  60}, {100,  60,  30}), // OAK
    Style(15, 2, 2, {240, 220,  60}, { 40, 100,  40}), // PEL
    Style(16, 3, 3, {240,  90,  20}, { 80,  80,  90}), // QUA
    Style(17, 3, 3, {240, 190,  40}, { 20,  40, 110}), // TVL
    Style(18, 2, 2, { 20,  20,  20}, {120,  90,  50}), // STO
    Style(19, 2, 2, {220, 180,  40}, { 60,  60,  70}), // THO
    Style(20, 2, 2, {200,  30,  40}, { 30,  50, 120}), // ULV
    Style(21, 4, 4, { 20,  20,  20}, { 40, 140,  40}), // VAN
    Style(22, 2, 2, {230, 170,  30}, { 90,  50,  20}), // WES
    Style(23, 2, 2, { 40, 110, 200}, {210, 230, 250}), // YAR
    Style(24, 3, 3, {150, 220, 230}, {130,  40, 120}), // ZEP
    Style(25, 2, 2, {140, 200, 250}, { 50,  50,  60}), // FRB
    Style(26, 2, 2, {200, 160,  50}, { 20,  40,  90}), // ASE
    Style(27, 2, 2, {200, 160,  50}, {140,  30,  30}), // ASW
    Style(28, 2, 2, {250, 250, 250}, {200,  20,  30}), // CAN
    Style(29, 2, 2, {250, 250, 250}, { 20,  40, 110}), // USA
    Style(30, 2, 2, {245, 205,  30}, { 30,  90, 170}), // SWE
    Style(31, 2, 2, { 20,  60, 140}, {250, 250, 250}), // FIN
    Style(32, 2, 2, {250, 250, 250}, {200,  20,  30}), // RUS
    Style(33, 2, 2, {250, 250, 250}, { 30,  60, 140}), // CZE
    Style(34, 2, 2, {250, 250, 250}, { 30,  70, 160}), // SVK
    Style(35, 2, 2, {250, 250, 250}, { 20,  20,  20}), // GER
    Style(36, 2, 2, {250, 250, 250}, {210,  20,  30}), // SUI
    Style(37, 2, 2, {250, 250, 250}, {200,  20,  30}), // AUT
    Style(38, 2, 2, {250, 250, 250}, {180,  10,  40}), // NOR
    Style(39, 2, 2, {250, 250, 250}, {140,  20,  40}), // LAT
    Style(40, 2, 2, {250, 250, 250}, { 30,  90, 170}), // ITA
    Style(41, 2, 2, {250, 250, 250}, { 20,  40, 110}), // FRA
    Style(42, 2, 2, {200,  20,  30}, {250, 250, 250}), // JPN
    Style(43, 2, 2, {200,  20,  30}, {250, 250, 250}), // POL
    Style(44, 2, 2, {245, 210,  40}, { 30,  90, 200}), // UKR
    Style(45, 2, 2, {245, 210,  40}, { 40, 170, 200}), // KAZ
};
// clang-format on
