// What both voice drivers do in CPlimDrv::Init: hand the game the decibel tables and make the object's
// voice records afresh; and how both find the record of a voice number.
#pragma once

#include <cstdint>
#include <new>

#include "audiodrv/decibel_tables.h"

inline void HandOutDecibelTables(const int16_t** volumeTable, const int16_t** panTable,
                                 const int16_t** panAttenuationTable) {
    const DecibelTables& tables = Decibels();
    if (volumeTable)
        *volumeTable = tables.volume;
    if (panTable)
        *panTable = tables.pan;
    if (panAttenuationTable)
        *panAttenuationTable = tables.panAttenuation;
}

// The voices one driver object may have; the game asks for 32, or the device's hardware buffers.
constexpr int32_t kMaxVoiceRecords = 1024;

// Lets go of the records (each through `release` first) and makes `wanted` new ones in their place.
// False, with no records, when `wanted` lies outside 0 .. kMaxVoiceRecords or memory is short.
template <class Voice, class Release>
bool RenewVoiceRecords(Voice*& records, int32_t& count, int32_t wanted, Release release) {
    if (records) {
        for (int32_t i = 0; i < count; ++i)
            release(records[i]);
        delete[] records;
        records = nullptr;
    }
    count = 0;
    if (wanted < 0 || wanted > kMaxVoiceRecords)
        return false;
    records = new (std::nothrow) Voice[wanted > 0 ? wanted : 1]();
    if (!records)
        return false;
    count = wanted;
    return true;
}

// The record of voice number `voice` among `count` records numbered from `first`; null outside them. The
// number comes from the game, any value at all: it is compared unbounded.
template <class Voice> Voice* VoiceRecordOf(Voice* records, int32_t count, int32_t first, int32_t voice) {
    const int64_t index = int64_t(voice) - first;
    if (!records || index < 0 || index >= count)
        return nullptr;
    return &records[index];
}
