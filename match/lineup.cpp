/*
 * Unpacks player and team records into bounded values, and copies a whole line-up block in and
 * out; reader and writer share one byte layout, so they must change together.
 */
#include "match/lineup.h"

#include <algorithm>
#include <cstring>

PlayerInfo ParsePlayerRecord(const PlayerRecord& record) {
    PlayerInfo info;
    info.id = record.Id();
    // The whole byte is kept beside the bools split from it: 0x48 sets leftHanded and injured but
    // not hitter.
    info.flags = record.bytes[12];
    info.leftHanded = (record.bytes[12] & 0x08) != 0;
    info.hitter = (record.bytes[12] & 0x10) != 0;
    info.injured = (record.bytes[12] & 0x40) != 0;
    info.pointShotPower = (record.bytes[13] & 0x01) != 0;
    for (int n = 63; n <= 82; ++n)
        info.ratings[n - 63] = std::min<uint8_t>(record.bytes[n], 99);
    return info;
}

int BoundedSkaterCount(const TeamRecord& record) {
    return std::min<int>(record.SkaterCount(), 29);
}

int BoundedGoalieCount(const TeamRecord& record) {
    return std::min<int>(record.GoalieCount(), 3);
}

bool ReadLineupBlock(const uint8_t* bytes, size_t size, LineupSide* out) {
    // A longer buffer passes, and bytes past the first block are ignored.
    if (!bytes || size < kLineupBlockSize)
        return false;
    std::memcpy(out->record.bytes, bytes, TeamRecord::kSize);
    std::memset(out->record.bytes, 0, 4);
    for (int i = 0; i < 32; ++i)
        std::memcpy(out->players[i].bytes, bytes + TeamRecord::kSize + i * PlayerRecord::kSize,
                    PlayerRecord::kSize);
    return true;
}

void WriteLineupBlock(const LineupSide& side, uint8_t* out) {
    std::memcpy(out, side.record.bytes, TeamRecord::kSize);
    // Must follow the copy, which would otherwise put the record's own first four bytes back.
    std::memset(out, 0, 4);
    for (int i = 0; i < 32; ++i)
        std::memcpy(out + TeamRecord::kSize + i * PlayerRecord::kSize, side.players[i].bytes,
                    PlayerRecord::kSize);
}
