#include "roster.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace datagen {

namespace {

constexpr size_t kFullNameField = 25, kFirstNameField = 7, kLastNameField = 16;

int PositionType(const std::string& p) {
    static const std::map<std::string, int> kTypes = {{"G", 0}, {"LD", 2}, {"RD", 3},
                                                      {"C", 4}, {"LW", 6}, {"RW", 7}};
    const auto it = kTypes.find(p);
    if (it == kTypes.end())
        throw std::runtime_error("roster: unknown position " + p);
    return it->second;
}

} // namespace

std::vector<RosterPlayer> parse_roster(std::string_view text, const std::string& name) {
    std::istringstream lines{std::string(text)};
    std::string line;
    std::vector<RosterPlayer> roster;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        RosterPlayer p;
        std::string position, hand, roles;
        in >> p.number >> position >> p.first >> p.last >> hand >> p.overall >> p.endurance >> p.speed >>
            p.thrust >> p.weight >> p.shot >> p.accuracy >> p.handling >> p.passing >> p.fighting >>
            p.temper >> roles;
        if (!in || roles.size() != 9)
            throw std::runtime_error(name + ": bad line: " + line);
        p.position = PositionType(position);
        p.leftHanded = hand.find('L') != std::string::npos;
        p.hitter = hand.find('H') != std::string::npos;
        for (size_t i = 0; i < 9; ++i)
            p.roles[i] = static_cast<uint8_t>(roles[i] - '0');
        roster.push_back(p);
    }
    return roster;
}

std::vector<uint8_t> player_record(const RosterPlayer& p, uint16_t id, int team) {
    std::vector<uint8_t> r(kPlayerRecordSize, 0);
    auto u16 = [&](size_t at, int v) {
        r[at] = static_cast<uint8_t>(v);
        r[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    u16(0, id);
    u16(4, id); // the media id: photos and announcer phrases
    int position = p.position;
    if (p.leftHanded)
        position |= 0x8;
    if (p.hitter)
        position |= 0x10;
    u16(12, position);
    // Each name keeps a zero byte at the end of its field. The head-up displays and the lists show the short
    // first name: one that does not fit is given as its initial ("J."), which the lists join to the last
    // name; the announcer says the full name, which must fit whole, as the last name must.
    const std::string full = p.first + " " + p.last;
    const std::string first = p.first.size() < kFirstNameField ? p.first : p.first.substr(0, 1) + ".";
    if (full.size() >= kFullNameField || p.last.size() >= kLastNameField)
        throw std::runtime_error("the name " + full + " is too long for a player record");
    std::memcpy(&r[14], full.data(), full.size());
    r[39] = static_cast<uint8_t>(team);
    std::memcpy(&r[40], first.data(), first.size());
    std::memcpy(&r[47], p.last.data(), p.last.size());
    r[13] = p.shot >= 80 ? 1 : 0; // a hard shot from the point
    r[63] = static_cast<uint8_t>(p.number);
    for (int b = 64; b <= 82; ++b)
        r[size_t(b)] = static_cast<uint8_t>(p.overall);
    r[64] = static_cast<uint8_t>(p.endurance);
    r[65] = r[66] = r[67] = static_cast<uint8_t>(p.speed);
    // The second speed is how he skates at a puck carrier: a hitter runs at the man, and holds on; everybody
    // else keeps his speed in hand, stays with the carrier and plays the puck with his stick.
    if (!p.hitter && p.position != 0)
        r[66] = static_cast<uint8_t>(std::max(35, p.speed - 15));
    r[68] = static_cast<uint8_t>(p.thrust);
    r[69] = static_cast<uint8_t>(p.weight);
    r[70] = static_cast<uint8_t>(p.endurance);
    r[72] = static_cast<uint8_t>(p.shot);
    r[73] = static_cast<uint8_t>(p.accuracy);
    r[74] = static_cast<uint8_t>(p.handling);
    r[75] = static_cast<uint8_t>(p.passing);
    // The overall is what the lists show and what the referee weighs a skater's hard play by. His fists are
    // what decides a fight; his temper, what a hit does to him and whether he drops the gloves, whether
    // there is one.
    r[77] = static_cast<uint8_t>(p.overall);
    r[78] = static_cast<uint8_t>(p.fighting);
    r[79] = static_cast<uint8_t>(p.temper);
    size_t firstRole = 0;
    if (p.position == 0) {
        // A goalie misreads the height of a shot he stretches for with a chance of his misread for its side
        // and height x 25 in 128: one step in 15 below a perfect overall, so most goalies misread one such
        // shot in four and the best far fewer. The line builder reads a goalie's roles from byte 83 on
        // only, so his first three role bytes make room for the misreads at 80-82; the zero at 82 (the low
        // close save) is the goalie who gets down in time to a rising puck. His overall sits where the
        // goalie order looks for it.
        for (int b = 76; b <= 81; ++b)
            r[size_t(b)] = static_cast<uint8_t>((100 - p.overall) / 15);
        r[74] = static_cast<uint8_t>(p.overall);
        r[82] = 0;
        firstRole = 3;
    }
    for (size_t i = firstRole; i < 9; ++i)
        r[80 + i] = p.roles[i];
    // The player card's figures: height (cm), weight (kg), age.
    u16(6, 175 + p.weight / 5);
    u16(8, 70 + p.weight / 3);
    u16(10, 20 + (p.number * 7) % 15);
    return r;
}

} // namespace datagen
