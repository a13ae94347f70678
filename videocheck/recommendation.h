// The machine's score and the detail settings it earns.
//
// "videocheck.bin" holds the thresholds the score is compared with and the weights of the score's parts. The
// recommendation is a mask in the layout of game3d's settings word; videocheck returns it as its exit code
// and reports it to the debugger and to "results.txt".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/config_flags.h" // the mask has the settings word's layout

// "videocheck.bin", 16 bytes in this order. Fields a short file does not reach stay 0.
struct VideoThresholds {
    uint8_t crowd = 0;
    uint8_t boardAds = 0;
    uint8_t bench = 0;
    uint8_t glass = 0;
    uint8_t ice = 0;
    uint8_t shadows = 0;
    uint8_t perspCorrect = 0; // read and reported only
    uint8_t lowerRes = 0;
    uint8_t mmx = 0;     // weights from here
    uint8_t blitter = 0; // read and reported only
    uint8_t cpuSpeed = 0;
    uint8_t videoBoard = 0;
    uint16_t videoBase = 0; // big-endian in the file: the reference frame time, 0.1 ms
    uint16_t cpuSpd = 0;    // big-endian in the file: the reference clock speed, MHz
};

constexpr const char* kThresholdFileName = "videocheck.bin";
constexpr size_t kThresholdFileSize = 16;
// The report of the last run, in the current directory.
constexpr const char* kResultsFileName = "results.txt";

VideoThresholds ParseVideoThresholds(const uint8_t* bytes, size_t size);

// Reads the file and writes its values to the debugger; false when it cannot be opened.
bool ReadVideoThresholds(const char* path, VideoThresholds* out);

// What the run measured and was asked, for the score and the report.
struct VideoCheckRun {
    int32_t window = 1;
    int32_t hardware = 0;
    int32_t width = 640;
    int32_t height = 480;
    int32_t showTest = 0;
    int32_t cpuClass = -1;
    int32_t clockSpeed = -1; // MHz
    bool mmx = false;
    uint32_t average = 0; // frame time, 0.1 ms; 0 when none was timed
    uint32_t memory = 0;  // total physical memory, bytes
    uint32_t cacheHits = 0;
    uint32_t cacheMisses = 0;
};

struct Recommendation {
    uint32_t score = 0;
    uint32_t mask = 0;
    std::string words; // the report words of the bits set, in the order they are tested
};

Recommendation Recommend(const VideoThresholds& thresholds, const VideoCheckRun& run);

// The report lines that follow the words (each ends in "\n").
std::string RecommendationReport(const Recommendation& r, const VideoCheckRun& run);

// Total physical memory in bytes, as the system reports it (refreshed at each call).
uint32_t QueryMemoryStatus();

// Scores the run, writes the report to the debugger and to "results.txt" (made anew in the current directory
// and put in place whole; when it cannot be made, a line on standard error says so and the run goes on) and
// returns the mask.
uint32_t ScoreAndRecommend(const VideoThresholds& thresholds, const VideoCheckRun& run);
