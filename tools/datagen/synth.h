// A small synthesiser for the stand-in sounds: signals are float samples in -1..1 at one rate, made from
// noise, oscillators, filters and envelopes, then written as 8- or 16-bit PCM. Everything is deterministic:
// the noise comes from a seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen::synth {

using Signal = std::vector<float>;

constexpr double kPi = 3.14159265358979323846;

// A seeded generator of uniform values; the same seed gives the same sound on every build.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    float uniform(); // -1..1
    float between(float low, float high);

private:
    uint32_t state_;
};

// A two-pole filter (the usual biquad forms).
class Biquad {
public:
    static Biquad low_pass(double rate, double frequency, double q = 0.707);
    static Biquad high_pass(double rate, double frequency, double q = 0.707);
    static Biquad band_pass(double rate, double frequency, double q);
    float step(float x);
    void apply(Signal& s);

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

Signal silence(double seconds, double rate);
Signal white_noise(double seconds, double rate, Random& random);
// A sine of constant frequency and a given start phase.
Signal sine(double seconds, double rate, double frequency, double phase = 0);
// A decaying sine: amplitude e^(-t / decay).
Signal ring(double seconds, double rate, double frequency, double decay, double phase = 0);

// Envelopes: multiply in place.
void exponential(Signal& s, double rate, double decay); // e^(-t / decay)
void attack_release(Signal& s, double rate, double attack, double release);
void fade_edges(Signal& s, double rate, double seconds);

// Adds `b` times `gain` into `a` from sample `at` on, growing `a` when needed.
void mix(Signal& a, const Signal& b, double gain = 1, size_t at = 0);
// Scales to the given peak.
void normalize(Signal& s, float peak);
// A soft clip that makes a tone brassy without hard edges.
void saturate(Signal& s, float drive);
// Makes the end run seamlessly into the start: the last `seconds` are blended into the first ones and cut.
void loop_seamlessly(Signal& s, double rate, double seconds);
// A small hall: parallel feedback delays and two all-passes, `wet` of it mixed in; the sound grows by the
// tail.
void hall(Signal& s, double rate, double seconds, float wet);
// A pitched voice through two formants: a pulse train at `pitch` (varied by `glide` over its length: the end
// pitch is pitch x glide) shaped by vowel formants f1 and f2. For crowds.
Signal voice(double seconds, double rate, double pitch, double glide, double f1, double f2, Random& random);
// The root-mean-square level.
double rms(const Signal& s);

// PCM bytes, little-endian; 8-bit samples are unsigned around 128.
std::vector<uint8_t> pcm16(const Signal& s);
std::vector<uint8_t> pcm8(const Signal& s);
// Interleaves two channels.
Signal interleave(const Signal& left, const Signal& right);
// A whole RIFF WAVE file.
std::vector<uint8_t> wave_file(const std::vector<uint8_t>& pcm, uint32_t rate, uint16_t channels,
                               uint16_t bits);

} // namespace datagen::synth
