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
    float Uniform(); // -1..1
    float Between(float low, float high);

private:
    uint32_t state_;
};

// A two-pole filter (the usual biquad forms).
class Biquad {
public:
    static Biquad LowPass(double rate, double frequency, double q = 0.707);
    static Biquad HighPass(double rate, double frequency, double q = 0.707);
    static Biquad BandPass(double rate, double frequency, double q);
    float Step(float x);
    void Apply(Signal& s);

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

Signal Silence(double seconds, double rate);
Signal WhiteNoise(double seconds, double rate, Random& random);
// A sine of constant frequency and a given start phase.
Signal Sine(double seconds, double rate, double frequency, double phase = 0);
// A decaying sine: amplitude e^(-t / decay).
Signal Ring(double seconds, double rate, double frequency, double decay, double phase = 0);

// Envelopes: multiply in place.
void Exponential(Signal& s, double rate, double decay);     // e^(-t / decay)
void AttackRelease(Signal& s, double rate, double attack, double release);
void FadeEdges(Signal& s, double rate, double seconds);

// Adds `b` times `gain` into `a` from sample `at` on, growing `a` when needed.
void Mix(Signal& a, const Signal& b, double gain = 1, size_t at = 0);
// Scales to the given peak.
void Normalize(Signal& s, float peak);
// A soft clip that makes a tone brassy without hard edges.
void Saturate(Signal& s, float drive);
// Makes the end run seamlessly into the start: the last `seconds` are blended into the first ones and cut.
void LoopSeamlessly(Signal& s, double rate, double seconds);
// A small hall: parallel feedback delays and two all-passes, `wet` of it mixed in; the sound grows by the
// tail.
void Hall(Signal& s, double rate, double seconds, float wet);
// A pitched voice through two formants: a pulse train at `pitch` (varied by `glide` over its length: the end
// pitch is pitch x glide) shaped by vowel formants f1 and f2. For crowds.
Signal Voice(double seconds, double rate, double pitch, double glide, double f1, double f2, Random& random);
// The root-mean-square level.
double Rms(const Signal& s);

// PCM bytes, little-endian; 8-bit samples are unsigned around 128.
std::vector<uint8_t> Pcm16(const Signal& s);
std::vector<uint8_t> Pcm8(const Signal& s);
// Interleaves two channels.
Signal Interleave(const Signal& left, const Signal& right);
// A whole RIFF WAVE file.
std::vector<uint8_t> WaveFile(const std::vector<uint8_t>& pcm, uint32_t rate, uint16_t channels, uint16_t bits);

} // namespace datagen::synth
