#include "match/match_profile.h"

#include <algorithm>

#include "match/lineup.h"
#include "match/rink.h"

namespace {
const MatchProfile* s_profile = &kGame3dProfile;

// A skater's cruising speed caps his speed with the puck. The formula gives none at all to the lowest
// speed ratings (67 of 2 or less): he could never skate the puck anywhere, and a penalty shot of his would
// never end. He cruises at the least speed the formula gives anyone, a unit a tick.
int32_t CarryingCruise(int32_t cruise) {
    return std::max(cruise, ToFixed(1));
}

// The shot speed, added to every shot's power and the whole speed of a dump or clear, is negative for the
// lowest ratings (72 below 5): the puck would leave the stick backwards, towards the shooter's own net. It
// leaves with none of its own, as from a rating of 5.
int32_t ShotSpeed(int32_t whole) {
    return ToFixed(std::max(whole, 0));
}
} // namespace

const MatchProfile& Profile() {
    return *s_profile;
}
void SetMatchProfile(const MatchProfile* profile) {
    s_profile = profile ? profile : &kGame3dProfile;
}

SkaterSpeeds Game3dSkaterSpeeds(const PlayerInfo& info, bool goalie) {
    int r67 = info.Rating(67), r68 = info.Rating(68), r72 = info.Rating(72), r73 = info.Rating(73);
    int r74 = info.Rating(74), r75 = info.Rating(75);
    SkaterSpeeds v{};
    v.acceleration = ShotSpeed((r72 * 216 - 1080) / 100);
    if (goalie) {
        v.topSpeed = ToFixed((3 * r67 + 60) * 18 / 100);
        v.cruiseSpeed = ToFixed((r72 / 6 + 74) * r67 / 100 * 54 / 100);
        v.turnRate = r67 * 1671;
        v.passSpeed = ToFixed(r73 * 108 / 100 + 42);
    } else {
        v.topSpeed = ToFixed((3 * r67 + 30) * 18 / 100);
        v.cruiseSpeed = CarryingCruise(ToFixed((r74 / 6 + 84) * r67 / 100 * 54 / 100));
        v.turnRate = r68 * 1768;
        v.passSpeed = ToFixed(r75 * 108 / 100 + 42);
        v.burstCapBase = r67 * 8139;
        v.burstCapBasePuck = (r74 + r67) * 2713;
    }
    return v;
}

// The sprite game's top speeds keep their fraction (59 / 100 of a unit per rating step).
SkaterSpeeds Game2dSkaterSpeeds(const PlayerInfo& info, bool goalie) {
    int r67 = info.Rating(67), r68 = info.Rating(68), r72 = info.Rating(72), r73 = info.Rating(73);
    int r74 = info.Rating(74), r75 = info.Rating(75);
    SkaterSpeeds v{};
    v.acceleration = ShotSpeed((r72 - 5) * 236 / 100);
    if (goalie) {
        v.topSpeed = static_cast<int32_t>(int64_t{r67 + 20} * 0x3B0000 / 100);
        v.cruiseSpeed = ToFixed((r72 / 6 + 74) * r67 / 100 * 59 / 100);
        v.turnRate = r67 * 2094;
        v.passSpeed = ToFixed(r73 * 118 / 100 + 50);
    } else {
        v.topSpeed = static_cast<int32_t>(int64_t{r67 + 10} * 0x3B0000 / 100);
        v.cruiseSpeed = CarryingCruise(ToFixed((r74 / 6 + 84) * r67 / 100 * 59 / 100));
        v.turnRate = r68 * 2028;
        v.passSpeed = ToFixed(r75 * 118 / 100 + 50);
        v.burstCapBase = r67 * 8893;
        v.burstCapBasePuck = (r74 + r67) * 2964;
    }
    return v;
}
