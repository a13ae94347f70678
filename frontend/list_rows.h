// The rows of the front end's scrolling lists (schedules, standings, scoring and event summaries, rosters,
// line-ups, statistics, trades, files), the player texts they show, and the player photos: a PCX file of the
// player, else an archive of the player's id, else the shared default picture.
//
// Each row formatter gives the text of one row; a list screen prints it into its text grid with
// FrontEnd::PrintRow, and a blank row for an index of -1.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "frontend/bitmap.h"
#include "match/game_data.h"

struct GfxElement;

// "%s%s" when the first text ends with a full stop ("J.Smith"), else "%s %s".
std::string JoinNames(const std::string& first, const std::string& second);
// The player's first and last name joined.
std::string PlayerDisplayName(const PlayerRecord& player);
// The short position name in the current language ("LW", "AG", "LA").
const char* PositionAbbreviation(const PlayerRecord& player);
// A rating as two digits, or the side text for the codes ',' and '+'; codes of no rating give "00".
std::string PlayerRatingText(const PlayerRecord& player, char code);

// An 8-bit PCX picture; with `palette` (768 bytes) its palette scaled to 6 bits. Null when the file is
// missing or is not one. A file that is there but is none, or is cut short, is named as damaged.
std::unique_ptr<Bitmap> ReadPcx(const char* path, uint8_t* palette);
// A cut file gives what it has: the rest of the picture and of the palette stays 0. `damage` (may be null)
// gets what is wrong with a file that is no picture or is cut short, and what is shown of it; null when
// whole.
std::unique_ptr<Bitmap> DecodePcx(std::span<const uint8_t> file, uint8_t* palette,
                                  const char** damage = nullptr);

// A player's photo into a photo element (type 8); without any, the element shows nothing.
void PhotoLoad(GfxElement* element, int mediaId);

// A blank row.
std::string BlankRow(int width);

namespace ListRows {

// A schedule's game: {home flag, opponent (26: none), score a, score b, game number}; scores 255 and 255
// not played, 254 and 253 a text of their own. The opponent's name is given.
std::string Schedule(const uint8_t game[5], const std::string& opponentName);
// A rule's name and its value's text.
std::string RulesSummary(const std::string& name, const std::string& value);
// A scoring leader: jersey, name and the statistics bytes (goals 2, assists 3, penalty minutes 4, +/- 5).
std::string ScoringLeader(const PlayerRecord& player, const uint8_t stats[8]);
// A goal of the scoring summary: period (0 the first), the clock's minute and second bytes, the period's
// length in minutes, the scorer's number and name, the goal's kind, and the assistants (number 0: none).
std::string ScoringSummaryGoal(int period, int minuteByte, int secondByte, int periodMinutes, int number,
                               const std::string& name, int kind, int assist1Number,
                               const std::string& assist1, int assist2Number, const std::string& assist2);
std::string ScoringSummaryPenalty(int period, int minuteByte, int secondByte, int periodMinutes, int number,
                                  const std::string& name, const std::string& penalty);
std::string DivisionStanding(const std::string& team, int wins, int losses, int ties, int games, int points);
std::string LeagueStanding(int place, const std::string& team, int wins, int losses, int ties, int games,
                           int points);
std::string TeamStatistics(int place, const std::string& city, const std::string& name, const int values[6]);
// A goalie's line: the average as negated hundredths (-10000: no games), the save rate in thousandths.
std::string GoalieStatistics(int place, const std::string& name, int games, int averageHundredths,
                             int saveRate, const int counts[4]);
std::string Roster(const PlayerRecord* player, char column);
std::string Lineup(const PlayerRecord* player);
std::string Trade(const PlayerRecord* player, bool flagged, const std::string& text33,
                  const std::string& text40);
// A saved file (its name and size text) or a folder (its name and its own text).
std::string File(const std::string& name, const std::string& size);
std::string Folder(const std::string& name, const std::string& text);

} // namespace ListRows
