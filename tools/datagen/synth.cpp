/*
 * Generates sounds as float sample vectors, shapes them and packs them into bytes. Sources such as
 * sine, white_noise and voice size their signal through silence, and most later steps change a
 * signal in place, so the order of calls shapes the result. A finished signal goes through pcm8 or
 * pcm16, after interleave if it is stereo, and wave_file puts the header in front. State outlives
 * a call in just two places: the generator passed by reference, where the order of draws decides
 * the values, and the history inside a Biquad.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace datagen::synth {

float Random::uniform() {
    // The unsigned product wraps modulo 2^32, which is the generator's modulus. Reading the result
    // as signed and dividing by 2^31 gives the range -1 to 1.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state_)) / 2147483648.0f;
}

float Random::between(float low, float high) {
    return low + (high - low) * (uniform() * 0.5f + 0.5f);
}

Biquad Biquad::low_pass(double rate, double frequency, double q) {
    // The frequency must lie between 0 and rate / 2. Above that sin(w) turns negative, the last
    // coefficient exceeds the leading one and the filter's output grows without bound.
    const double w = 2 * kPi * frequency / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::high_pass(double rate, double frequency, double q) {
    const double w = 2 * kPi * frequency / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::band_pass(double rate, double frequency, double q) {
    const double w = 2 * kPi * frequency / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    // The gain is 1 at the centre frequency and 0 for a constant offset, since the three input
    // coefficients add up to 0.
    return Biquad(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}

float Biquad::step(float x) {
    // The history stays in double so that rounding doesn't build up in the feedback. It also
    // persists between calls: successive blocks of one signal join smoothly, while an unrelated
    // signal needs a fresh filter.
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
}

void Biquad::apply(Signal& s) {
    for (float& x : s)
        x = step(x);
}

Signal silence(double seconds, double rate) {
    // A fraction of a sample is dropped: 0.01 s at 22050 gives 220 samples, not 220.5.
    return Signal(static_cast<size_t>(seconds * rate), 0.0f);
}

Signal white_noise(double seconds, double rate, Random& random) {
    Signal s = silence(seconds, rate);
    for (float& x : s)
        x = random.uniform();
    return s;
}

Signal sine(double seconds, double rate, double frequency, double phase) {
    Signal s = silence(seconds, rate);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(std::sin(2 * kPi * frequency * i / rate + phase));
    return s;
}

Signal ring(double seconds, double rate, double frequency, double decay, double phase) {
    Signal s = sine(seconds, rate, frequency, phase);
    exponential(s, rate, decay);
    return s;
}

void exponential(Signal& s, double rate, double decay) {
    // Multiplying by k once per sample replaces an exp call for each one; after decay * rate
    // samples g has fallen to 1/e.
    const double k = std::exp(-1.0 / (decay * rate));
    double g = 1;
    for (float& x : s) {
        x = static_cast<float>(x * g);
        g *= k;
    }
}

void attack_release(Signal& s, double rate, double attack, double release) {
    const size_t a = static_cast<size_t>(attack * rate), r = static_cast<size_t>(release * rate);
    // With 10 samples and a = r = 4 the gains are 0, 0.25, 0.5, 0.75, 1, 1, 1, 0.75, 0.5, 0.25, so
    // the last sample isn't quite silent. A zero length skips its branch and the division. Where
    // the ramps overlap, their gains multiply.
    for (size_t i = 0; i < s.size(); ++i) {
        double g = 1;
        if (i < a)
            g = static_cast<double>(i) / a;
        // Written as a sum because s.size() - r would wrap around when the release is longer than
        // the signal.
        if (i + r > s.size())
            g *= static_cast<double>(s.size() - i) / r;
        s[i] = static_cast<float>(s[i] * g);
    }
}

void fade_edges(Signal& s, double rate, double seconds) {
    attack_release(s, rate, seconds, seconds);
}

void mix(Signal& a, const Signal& b, double gain, size_t at) {
    if (a.size() < at + b.size())
        a.resize(at + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i)
        a[at + i] += static_cast<float>(b[i] * gain);
}

void normalize(Signal& s, float peak) {
    float top = 0;
    for (float x : s)
        top = std::max(top, std::fabs(x));
    // A silent signal is left alone, which avoids dividing by 0.
    if (top > 0)
        for (float& x : s)
            x *= peak / top;
}

void saturate(Signal& s, float drive) {
    // Dividing by tanh(drive) keeps full scale at full scale while raising quieter samples: with
    // drive 2, 0.5 becomes about 0.79. The drive must not be 0.
    const float norm = std::tanh(drive);
    for (float& x : s)
        x = std::tanh(x * drive) / norm;
}

void loop_seamlessly(Signal& s, double rate, double seconds) {
    // Capped at half the length so that the head and the tail never overlap.
    const size_t n = std::min(static_cast<size_t>(seconds * rate), s.size() / 2);
    const size_t keep = s.size() - n;
    for (size_t i = 0; i < n; ++i) {
        // Equal-power blend of the tail into the head.
        const double t = static_cast<double>(i) / n;
        // At i = 0 the head is entirely s[keep], the sample that followed s[keep - 1]. That one
        // becomes the last after the cut, so the wrap continues the original waveform.
        s[i] = static_cast<float>(s[i] * std::sin(t * kPi / 2) + s[keep + i] * std::cos(t * kPi / 2));
    }
    s.resize(keep);
}

void hall(Signal& s, double rate, double seconds, float wet) {
    const double delays[] = {0.0297, 0.0371, 0.0411, 0.0437};
    const size_t tail = static_cast<size_t>(seconds * rate);
    Signal in = s;
    in.resize(s.size() + tail, 0.0f);
    Signal out(in.size(), 0.0f);
    for (double d : delays) {
        const size_t n = static_cast<size_t>(d * rate);
        // Feedback so each delay decays by 60 dB over `seconds`.
        const float g = static_cast<float>(std::pow(0.001, d / seconds));
        Signal line(in.size(), 0.0f);
        for (size_t i = 0; i < in.size(); ++i) {
            line[i] = in[i] + (i >= n ? g * line[i - n] : 0.0f);
            out[i] += line[i] * 0.25f;
        }
    }
    // The all-passes run one after the other on the summed echoes, smearing them in time without
    // changing the balance of frequencies.
    for (double d : {0.005, 0.0017}) {
        const size_t n = static_cast<size_t>(d * rate);
        Signal y(out.size(), 0.0f);
        for (size_t i = 0; i < out.size(); ++i) {
            const float delayed_in = i >= n ? out[i - n] : 0.0f;
            const float delayed_out = i >= n ? y[i - n] : 0.0f;
            y[i] = -0.7f * out[i] + delayed_in + 0.7f * delayed_out;
        }
        out.swap(y);
    }
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = in[i] * (1 - wet) + out[i] * wet;
    s.swap(in);
}

Signal voice(double seconds, double rate, double pitch, double glide, double f1, double f2, Random& random) {
    Signal s = silence(seconds, rate);
    double phase = 0;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Two draws are made per sample, first this pitch jitter of up to 1% and then the breath
        // noise; swapping them would change the sound for a given seed.
        const double f = pitch * std::pow(glide, i / n) * (1 + 0.01 * random.uniform());
        // Phase is counted in cycles and accumulated, so the changing pitch causes no jumps in the
        // waveform.
        phase += f / rate;
        if (phase >= 1)
            phase -= 1;
        // A bright pulse with a little breath.
        s[i] = static_cast<float>((phase < 0.1 ? 1.0 - phase * 10 : 0.0) - 0.1 + 0.08 * random.uniform());
    }
    // Both filters need the raw pulse train, so it is copied before s is filtered in place.
    Signal a = s;
    Biquad::band_pass(rate, f1, 2.5).apply(a);
    Biquad::band_pass(rate, f2, 3.5).apply(s);
    mix(s, a, 1.4);
    return s;
}

double rms(const Signal& s) {
    double sum = 0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

std::vector<uint8_t> pcm16(const Signal& s) {
    std::vector<uint8_t> out;
    out.reserve(s.size() * 2);
    for (float x : s) {
        // Scaling by 32767 keeps both signs symmetric, and clamping first prevents overflow. For
        // example, 0.5 rounds to 16384 and is stored as 00 40.
        const int v = static_cast<int>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

std::vector<uint8_t> pcm8(const Signal& s) {
    std::vector<uint8_t> out;
    out.reserve(s.size());
    // Silence becomes 128 and the output spans 1 to 255.
    for (float x : s)
        out.push_back(static_cast<uint8_t>(128 + std::lround(std::clamp(x, -1.0f, 1.0f) * 127.0f)));
    return out;
}

Signal interleave(const Signal& left, const Signal& right) {
    Signal out;
    const size_t n = std::max(left.size(), right.size());
    out.reserve(2 * n);
    // The shorter channel is padded with silence to keep the pairs aligned.
    for (size_t i = 0; i < n; ++i) {
        out.push_back(i < left.size() ? left[i] : 0.0f);
        out.push_back(i < right.size() ? right[i] : 0.0f);
    }
    return out;
}

std::vector<uint8_t> wave_file(const std::vector<uint8_t>& pcm, uint32_t rate, uint16_t channels,
                               uint16_t bits) {
    std::vector<uint8_t> b;
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&b](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto id = [&b](const char* s) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(s[i]));
    };
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    id("RIFF");
    // The size counts everything after this field, including the pad byte: 5 bytes of PCM give 42
    // here but 5 in the data chunk.
    put32(static_cast<uint32_t>(36 + pcm.size() + (pcm.size() & 1)));
    id("WAVE");
    id("fmt ");
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * block);
    put16(block);
    put16(bits);
    id("data");
    put32(static_cast<uint32_t>(pcm.size()));
    b.insert(b.end(), pcm.begin(), pcm.end());
    // RIFF chunks are aligned to even lengths.
    if (pcm.size() & 1)
        b.push_back(0);
    return b;
}

} // namespace datagen::synth
