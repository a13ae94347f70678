// The machine check's command line comes from whoever starts it: any text is refused or gives a test
// picture whose sides a display can have, and whatever numbers it holds are scored and reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "videocheck/recommendation.h"
#include "videocheck/video_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    VideoCheckRun run{};
    if (!ParseVideoCheckArguments(line.c_str(), &run))
        return 0;
    if (run.width < 1 || run.width > kMaxTestSide || run.height < 1 || run.height > kMaxTestSide)
        std::abort();
    RecommendationReport(Recommend(VideoThresholds{}, run), run);
    return 0;
}
