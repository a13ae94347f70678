// Feeds arbitrary bytes to videocheck as its threshold file, with the measurements of a run taken from the
// bytes beyond it: whatever the file holds, the recommendation must be a mask with exactly one sound level
// and no bit beyond the settings word's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "videocheck/recommendation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const VideoThresholds t = ParseVideoThresholds(data, size);
    uint32_t words[6] = {};
    if (size > kThresholdFileSize)
        std::memcpy(words, data + kThresholdFileSize, std::min(sizeof words, size - kThresholdFileSize));
    VideoCheckRun run;
    run.average = words[0];
    run.cpuClass = static_cast<int32_t>(words[1]);
    run.clockSpeed = static_cast<int32_t>(words[2]);
    run.memory = words[3];
    run.mmx = words[4] & 1;
    run.hardware = (words[4] >> 1) & 1;
    run.width = static_cast<int32_t>(words[5] & 0xFFFF);
    run.height = static_cast<int32_t>(words[5] >> 16);
    const Recommendation r = Recommend(t, run);
    const uint32_t sound = r.mask & ConfigBit::SoundLevels;
    const uint32_t known = ConfigBit::DrawnObjects | ConfigBit::SoundOptions |
                           ConfigBit::AdviseLowerResolution | ConfigBit::Perspective | ConfigBit::SoundLevels;
    if ((sound != ConfigBit::LevelLimited && sound != ConfigBit::LevelNormal &&
         sound != ConfigBit::LevelEnhanced) ||
        (r.mask & ~known) != 0)
        std::abort();
    RecommendationReport(r, run);
    return 0;
}
