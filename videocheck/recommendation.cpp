#include "videocheck/recommendation.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/damaged_file.h"
#include "base/replace_file.h"
#include "shim/crt.h"
#include "shim/windows.h"

namespace {

// Sound quality by memory and clock speed.
constexpr uint32_t kSmallMemory = 16000000;
constexpr uint32_t kLargeMemory = 32000000;
constexpr int32_t kSlowClock = 145;
constexpr int32_t kPentiumClass = 5;

// Above this the shadows cost too much on a hardware board, whatever the score.
constexpr int32_t kShadowsWidth = 800;
constexpr int32_t kShadowsHeight = 600;

void Debug(const std::string& text) {
    OutputDebugStringA(text.c_str());
}

std::string Format(const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

} // namespace

VideoThresholds ParseVideoThresholds(const uint8_t* bytes, size_t size) {
    uint8_t b[kThresholdFileSize] = {};
    for (size_t i = 0; i < size && i < kThresholdFileSize; ++i)
        b[i] = bytes[i];
    VideoThresholds t;
    t.crowd = b[0];
    t.boardAds = b[1];
    t.bench = b[2];
    t.glass = b[3];
    t.ice = b[4];
    t.shadows = b[5];
    t.perspCorrect = b[6];
    t.lowerRes = b[7];
    t.mmx = b[8];
    t.blitter = b[9];
    t.cpuSpeed = b[10];
    t.videoBoard = b[11];
    t.videoBase = static_cast<uint16_t>(b[12] << 8 | b[13]);
    t.cpuSpd = static_cast<uint16_t>(b[14] << 8 | b[15]);
    return t;
}

bool ReadVideoThresholds(const char* path, VideoThresholds* out) {
    FILE* file = shim_fopen(path, "rb");
    if (!file)
        return false;
    uint8_t bytes[kThresholdFileSize];
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // The fields a short file does not reach read as 0, which scores the machine as the weakest.
    if (size < kThresholdFileSize)
        ReportDamagedFile(path,
                          ("only " + std::to_string(size) + " of its " + std::to_string(kThresholdFileSize) +
                           " bytes are there; the fields past them count as 0")
                              .c_str());
    const VideoThresholds t = ParseVideoThresholds(bytes, size);
    *out = t;
    Debug(Format("Crowd %d, BoardAds %d, Bench %d, Glass %d\n", t.crowd, t.boardAds, t.bench, t.glass));
    Debug(Format("Ice %d, Shadows %d, PerspCorrect %d, LowerRes %d\n", t.ice, t.shadows, t.perspCorrect,
                 t.lowerRes));
    Debug(Format("MMX %d, Blitter %d, CPUSpeed %d, VideoBoard %d\n", t.mmx, t.blitter, t.cpuSpeed,
                 t.videoBoard));
    Debug(Format("VideoBase %d, CpuSpd %d\n", t.videoBase, t.cpuSpd));
    return true;
}

Recommendation Recommend(const VideoThresholds& t, const VideoCheckRun& run) {
    // The parts are summed as 32-bit floats. A reference of 0 gives its part nothing rather than a
    // division by zero; so does a run that timed no frame (average 0), since it measured nothing.
    float cpuPart = 0.0f;
    if (run.cpuClass >= kPentiumClass && t.cpuSpd != 0 && run.clockSpeed > 0)
        cpuPart = static_cast<float>(t.cpuSpeed) * static_cast<float>(run.clockSpeed) /
                  static_cast<float>(t.cpuSpd);
    float videoPart = 0.0f;
    if (run.average != 0)
        videoPart = static_cast<float>(t.videoBoard) * static_cast<float>(t.videoBase) /
                    static_cast<float>(run.average);
    float score = videoPart + cpuPart;
    if (run.mmx)
        score += static_cast<float>(t.mmx);

    Recommendation r;
    r.score = score >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(score);
    const uint32_t s = r.score;
    auto set = [&r](bool on, uint32_t bit, const char* word) {
        if (!on)
            return;
        r.mask |= bit;
        r.words += word;
    };
    set(t.ice < s, ConfigBit::IceTextures, "Ice ");
    set(t.glass < s, ConfigBit::Glass, "Glass ");
    set(t.boardAds < s, ConfigBit::Boards, "Boards ");
    set(t.bench < s, ConfigBit::Benches, "Bench ");
    set(t.crowd < s, ConfigBit::Crowd, "Crowd ");
    if (run.hardware && (run.width >= kShadowsWidth || run.height >= kShadowsHeight))
        r.words += "(Force OFF Shadows) ";
    else
        set(t.shadows < s, ConfigBit::Shadows, "Shadows ");
    set(run.hardware != 0, ConfigBit::Perspective, "PerspectiveCorrect ");
    set(t.lowerRes > s, ConfigBit::AdviseLowerResolution, "SuggestLowerRes ");
    if (t.lowerRes <= s)
        r.mask |= ConfigBit::SoundOptions;

    const bool pentium = run.cpuClass >= kPentiumClass;
    if (!pentium || run.memory < kSmallMemory || (run.memory < kLargeMemory && run.clockSpeed < kSlowClock))
        set(true, ConfigBit::LevelLimited, "LowSoundQ ");
    else if (run.memory < kLargeMemory)
        set(true, ConfigBit::LevelNormal, "MedSoundQ ");
    else
        set(true, ConfigBit::LevelEnhanced, "HiSoundQ ");
    return r;
}

std::string RecommendationReport(const Recommendation& r, const VideoCheckRun& run) {
    std::string text = "\n";
    text += Format("Average %d, Score %d, Recommendation %x\n", run.average, r.score, r.mask);
    text += Format("CPU Type %d, CPU Speed %d, RAM %d, MMX %d\n", run.cpuClass, run.clockSpeed,
                   static_cast<int32_t>(run.memory), run.mmx ? 1 : 0);
    text += Format("Window %d, Hardware %d, Width %d, Height %d, Show test %d\n", run.window, run.hardware,
                   run.width, run.height, run.showTest);
    return text;
}

uint32_t QueryMemoryStatus() {
    static MEMORYSTATUS status; // the holder of the memory status, filled anew at each query
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

uint32_t ScoreAndRecommend(const VideoThresholds& thresholds, const VideoCheckRun& measured) {
    VideoCheckRun run = measured;
    run.memory = QueryMemoryStatus();
    const Recommendation r = Recommend(thresholds, run);
    const std::string report = r.words + RecommendationReport(r, run);
    Debug(report);
    // Put in place whole: a run ended part-way leaves the last report, and a link in its place is replaced,
    // never written through. The report is a copy of what the debugger was told, and the exit code carries
    // the mask whatever happens to it; the game runs the check from the CD's folder, which takes no file, so
    // a report that cannot be written is told where the report itself goes, not to the player.
    if (!ReplaceFileWhole(kResultsFileName, report.data(), report.size()))
        Debug(Format("videocheck: cannot write %s; the recommendation is only in the exit code\n",
                     kResultsFileName));
    if (run.showTest) {
        const uint32_t lookups = run.cacheHits + run.cacheMisses;
        const double percent = lookups ? run.cacheHits * 100.0 / lookups : 0.0;
        Debug(Format("Cache Size %d, Cache Hits %4d, Cache Misses %d, Percent %2.2f\n", 113, run.cacheHits,
                     run.cacheMisses, percent));
    }
    return r.mask;
}
