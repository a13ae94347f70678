// The two sound banks: the front end's menu sounds ("fl98fem") and the match's effects and crowd
// ("fl98pem"), synthesised. Effects are 16-bit mono, the crowd 8-bit mono (the crowd times its loop by one
// byte per frame), all at 22050 Hz; the output of both banks is 16-bit stereo at 22050 Hz.
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "datagen.h"
#include "sound_bank_writer.h"
#include "synth.h"

namespace datagen {
namespace {

using namespace synth;

constexpr double kRate = 22050;

// ---------------------------------------------------------------------------------------------------------
// Building blocks

// A burst of noise through a band, decaying.
Signal Burst(double seconds, double frequency, double q, double decay, Random& random) {
    Signal s = WhiteNoise(seconds, kRate, random);
    Biquad::BandPass(kRate, frequency, q).Apply(s);
    Exponential(s, kRate, decay);
    return s;
}

// A short broadband click: the instant of an impact.
Signal Click(double decay, Random& random) {
    Signal s = WhiteNoise(decay * 6, kRate, random);
    Biquad::HighPass(kRate, 1500).Apply(s);
    Exponential(s, kRate, decay);
    return s;
}

// Resonances of a struck body: frequencies with their decays and levels.
struct Mode {
    double frequency, decay, level;
};
Signal Struck(std::initializer_list<Mode> modes, double seconds) {
    Signal s = Silence(seconds, kRate);
    for (const Mode& m : modes)
        Mix(s, Ring(seconds, kRate, m.frequency, m.decay), m.level);
    return s;
}

// Glass shaking in its frame: a band of noise fluttering at `rate` Hz.
Signal Rattle(double seconds, double flutter, double decay, Random& random) {
    Signal s = WhiteNoise(seconds, kRate, random);
    Biquad::BandPass(kRate, 2600, 1.5).Apply(s);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * flutter * i / kRate));
    Exponential(s, kRate, decay);
    return s;
}

// Skate blades on ice: a hiss that rises and falls over `seconds`.
Signal Scrape(double seconds, double band, Random& random) {
    Signal s = WhiteNoise(seconds, kRate, random);
    Biquad::BandPass(kRate, band, 1.2).Apply(s);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / s.size();
        s[i] *= static_cast<float>(std::sin(kPi * t) * (0.7 + 0.3 * random.Uniform()));
    }
    return s;
}

Signal Finish(Signal s, float peak = 0.9f) {
    FadeEdges(s, kRate, 0.002);
    Normalize(s, peak);
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Effects

// The referee's whistle: a pea whistle near 2.9 kHz, trilling.
Signal Whistle(Random& random) {
    Signal s = Silence(0.62, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double trill = std::sin(2 * kPi * 27 * t);
        phase += 2 * kPi * (2900 + 260 * trill) / kRate;
        s[i] = static_cast<float>((std::sin(phase) + 0.22 * std::sin(2 * phase)) * (0.8 + 0.2 * trill));
    }
    Mix(s, Burst(0.62, 3000, 2.5, 10, random), 0.12);
    AttackRelease(s, kRate, 0.02, 0.09);
    return Finish(s);
}

// The puck off a stick blade: a wooden "tok".
Signal StickTok(double pitch, double level, Random& random) {
    Signal s = Struck({{pitch, 0.025, 1.0}, {pitch * 2.6, 0.010, 0.6}, {200, 0.02, 0.5}}, 0.16);
    Mix(s, Click(0.002, random), 0.8);
    return Finish(s, static_cast<float>(0.9 * level));
}

// A pass taken on the blade: a muffled "thup".
Signal Cushion(double pitch, Random& random) {
    Signal s = Struck({{pitch, 0.02, 1.0}, {pitch * 1.9, 0.012, 0.3}}, 0.12);
    Signal noise = Burst(0.12, 1200, 0.8, 0.01, random);
    Mix(s, noise, 0.7);
    Biquad::LowPass(kRate, 1800).Apply(s);
    return Finish(s, 0.7f);
}

// The puck dropping onto the ice.
Signal PuckOnIce(Random& random) {
    Signal s = Struck({{3500, 0.008, 1.0}, {1800, 0.015, 0.6}}, 0.2);
    Mix(s, Scrape(0.1, 5000, random), 0.15, 300);
    return Finish(s, 0.35f); // it comes often: a bouncing puck lands again and again
}

// The puck into the boards: a hollow bang with the glass shaking above.
Signal BoardsBang(double scale, Random& random) {
    Signal s = Struck({{110 * scale, 0.12, 1.0}, {240 * scale, 0.08, 0.7}, {520 * scale, 0.04, 0.5}}, 0.5);
    Mix(s, Click(0.004, random), 0.9);
    Mix(s, Rattle(0.5, 35, 0.15, random), 0.35, 200);
    return Finish(s);
}

// Two bodies meeting: a padded thud.
Signal Check(double weight, Random& random) {
    Signal s = WhiteNoise(0.4, kRate, random);
    Biquad::LowPass(kRate, 260).Apply(s);
    Exponential(s, kRate, 0.07 * weight);
    Normalize(s, 1.0f);
    Mix(s, Ring(0.4, kRate, 90, 0.1 * weight), 0.8);
    Mix(s, Burst(0.4, 900, 1.5, 0.025, random), 0.5);
    return Finish(s, static_cast<float>(0.75 + 0.15 * weight));
}

// Sticks clacking together.
Signal StickClack(Random& random) {
    Signal one = Struck({{1300, 0.03, 1.0}, {2100, 0.02, 0.6}}, 0.2);
    Mix(one, Click(0.002, random), 0.6);
    Signal s = one;
    Mix(s, one, 0.7, static_cast<size_t>(0.045 * kRate));
    return Finish(s, 0.8f);
}

// A body into the boards: the boards' boom, the thud and the glass ringing on.
Signal BoardsCrash(Random& random) {
    Signal s = Struck({{70, 0.2, 1.0}, {150, 0.15, 0.8}, {330, 0.07, 0.4}}, 0.9);
    Mix(s, Check(1.3, random), 0.8);
    Mix(s, Rattle(0.9, 40, 0.3, random), 0.45, 300);
    return Finish(s);
}

// The slap shot: a whoosh of the wind-up, then the crack of stick and puck.
Signal SlapShot(double pitch, Random& random) {
    Signal whoosh = WhiteNoise(0.14, kRate, random);
    Biquad::BandPass(kRate, 1100, 0.8).Apply(whoosh);
    for (size_t i = 0; i < whoosh.size(); ++i)
        whoosh[i] *= static_cast<float>(std::pow(static_cast<double>(i) / whoosh.size(), 2));
    Signal crack = Struck({{1800 * pitch, 0.012, 0.8}, {3200 * pitch, 0.008, 0.6}, {300 * pitch, 0.04, 0.7},
                           {130, 0.05, 0.6}},
                          0.3);
    Mix(crack, Click(0.004, random), 1.6);
    Signal s = whoosh;
    Normalize(s, 0.25f);
    Normalize(crack, 1.0f);
    Mix(s, crack, 1.0, whoosh.size());
    return Finish(s, 0.95f);
}

// The puck off the glass: a plexiglass thunk with its rattle.
Signal GlassThunk(double scale, Random& random) {
    Signal s = Struck({{180 * scale, 0.06, 0.8}, {650 * scale, 0.09, 1.0}, {1900 * scale, 0.04, 0.5}}, 0.35);
    Mix(s, Rattle(0.35, 50, 0.12, random), 0.4);
    Mix(s, Click(0.003, random), 0.5);
    return Finish(s, 0.85f);
}

// The puck off the post: the ringing "ping" of a steel tube.
Signal Post(double base, Random& random) {
    Signal s = Struck({{base, 0.5, 1.0}, {base * 2.76, 0.25, 0.55}, {base * 5.4, 0.12, 0.3}}, 1.0);
    Mix(s, Click(0.002, random), 0.5);
    return Finish(s, 0.85f);
}

// A player down on the ice: a thud and the slide.
Signal Fall(double weight, Random& random) {
    Signal s = Check(weight, random);
    Mix(s, Scrape(0.35, 3500, random), 0.25, static_cast<size_t>(0.03 * kRate));
    return Finish(s, 0.8f);
}

// A skating stride, and a hockey stop's spray of ice.
Signal Stride(Random& random) {
    Signal s = Scrape(0.28, 5200, random);
    Mix(s, Scrape(0.28, 900, random), 0.3);
    return Finish(s, 0.5f);
}
Signal HockeyStop(Random& random) {
    Signal s = WhiteNoise(0.55, kRate, random);
    Biquad::HighPass(kRate, 3000).Apply(s);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= 0.6f + 0.4f * random.Uniform();
    AttackRelease(s, kRate, 0.03, 0.45);
    return Finish(s, 0.6f);
}

// The goalie's glove or pad taking the puck.
Signal Save(Random& random) {
    Signal s = Burst(0.2, 700, 0.7, 0.03, random);
    Mix(s, Ring(0.2, kRate, 120, 0.06), 0.8);
    Mix(s, Struck({{1200, 0.015, 1.0}}, 0.2), 0.4);
    return Finish(s, 0.8f);
}

// A gloved punch.
Signal Punch(Random& random) {
    Signal s = Ring(0.25, kRate, 90, 0.06);
    Mix(s, Burst(0.25, 1500, 1.2, 0.015, random), 0.8);
    return Finish(s, 0.8f);
}

// The horn: a low, brassy chord, as arenas sound it for goals and the end of a period.
Signal Horn() {
    Signal s = Silence(2.2, kRate);
    for (double root : {150.0, 188.0, 225.0}) {
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = i / kRate;
            phase += 2 * kPi * root * (1 + 0.002 * std::sin(2 * kPi * 5.5 * t)) / kRate;
            double v = 0;
            for (int h = 1; root * h < 3000; ++h)
                v += std::sin(h * phase) / h;
            s[i] += static_cast<float>(v * 0.3);
        }
    }
    Saturate(s, 2.5f);
    Biquad::LowPass(kRate, 2500).Apply(s);
    AttackRelease(s, kRate, 0.06, 0.25);
    return Finish(s, 0.95f);
}

// Menu sounds: a blip, a rising two-tone, a low knock.
Signal Blip(double frequency, double seconds) {
    Signal s = Ring(seconds, kRate, frequency, seconds / 3);
    Mix(s, Ring(seconds, kRate, frequency * 2, seconds / 6), 0.3);
    return Finish(s, 0.6f);
}
Signal TwoTone(double low, double high) {
    Signal s = Blip(low, 0.05);
    Mix(s, Blip(high, 0.07), 1.0, static_cast<size_t>(0.04 * kRate));
    return Finish(s, 0.6f);
}
Signal Whoosh(double from, double to, Random& random) {
    Signal s = WhiteNoise(0.3, kRate, random);
    Signal out(s.size());
    for (size_t i = 0; i < s.size(); i += 256) {
        const double t = static_cast<double>(i) / s.size();
        Biquad band = Biquad::BandPass(kRate, from + (to - from) * t, 2.0);
        for (size_t k = i; k < std::min(s.size(), i + 256); ++k)
            out[k] = band.Step(s[k]) * static_cast<float>(std::sin(kPi * static_cast<double>(k) / s.size()));
    }
    return Finish(out, 0.5f);
}

// ---------------------------------------------------------------------------------------------------------
// The crowd

// Vowels by their first two formants.
struct Vowel {
    double f1, f2;
};
constexpr Vowel kAh{730, 1090}, kEh{530, 1840}, kEe{270, 2290}, kOh{570, 840}, kOo{300, 870}, kAe{660, 1720},
    kEr{490, 1350};

struct Crowd {
    int voices;
    double pitchLow, pitchHigh;
    std::vector<Vowel> vowels; // each syllable takes one
    double syllable;           // seconds a voice sounds before it draws breath (0: the whole time)
    double glide;              // pitch at the end over the start
};

// Many voices together, each starting at its own moment, each syllable on a vowel of its own.
Signal Voices(double seconds, const Crowd& c, Random& random) {
    Signal s = Silence(seconds, kRate);
    auto vowel = [&c, &random] {
        const Vowel& v = c.vowels[static_cast<size_t>(random.Between(0, 0.999f) * c.vowels.size())];
        return Vowel{v.f1 * random.Between(0.85f, 1.15f), v.f2 * random.Between(0.85f, 1.15f)};
    };
    for (int v = 0; v < c.voices; ++v) {
        const double pitch = random.Between(static_cast<float>(c.pitchLow), static_cast<float>(c.pitchHigh));
        if (c.syllable <= 0) {
            const Vowel w = vowel();
            Signal one = Voice(seconds, kRate, pitch, c.glide, w.f1, w.f2, random);
            FadeEdges(one, kRate, 0.3);
            Mix(s, one, random.Between(0.4f, 1.0f));
            continue;
        }
        for (double at = random.Between(0, static_cast<float>(c.syllable)); at < seconds;) {
            const double length = c.syllable * random.Between(0.5f, 1.5f);
            const Vowel w = vowel();
            Signal one = Voice(length, kRate, pitch * random.Between(0.9f, 1.1f), c.glide * random.Between(0.9f, 1.1f),
                               w.f1, w.f2, random);
            FadeEdges(one, kRate, length / 4);
            Mix(s, one, random.Between(0.3f, 1.0f), static_cast<size_t>(at * kRate));
            at += length + c.syllable * random.Between(0.1f, 0.8f);
        }
    }
    s.resize(static_cast<size_t>(seconds * kRate));
    return s;
}

// Hands clapping, `rate` claps a second.
Signal Claps(double seconds, double rate, Random& random) {
    Signal s = Silence(seconds, kRate);
    const int count = static_cast<int>(seconds * rate);
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(random.Between(0, static_cast<float>(seconds - 0.05)) * kRate);
        Mix(s, Burst(0.04, random.Between(900, 2200), 1.5, 0.006, random), random.Between(0.3f, 1.0f), at);
    }
    return s;
}

// A fan's whistle through the fingers.
Signal FanWhistle(double seconds, Random& random) {
    const double f = random.Between(2000, 3200);
    Signal s = Silence(seconds, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        phase += 2 * kPi * f * (1 + 0.01 * std::sin(2 * kPi * 6 * i / kRate)) / kRate;
        s[i] = static_cast<float>(std::sin(phase));
    }
    AttackRelease(s, kRate, 0.05, 0.15);
    return s;
}

// The arena's room sound under the voices.
Signal Room(double seconds, Random& random) {
    Signal s = WhiteNoise(seconds, kRate, random);
    Biquad::LowPass(kRate, 700).Apply(s);
    return s;
}

Signal Arena(Signal s, double seconds, float peak) {
    Biquad::LowPass(kRate, 3800).Apply(s);
    Hall(s, kRate, 1.2, 0.35f);
    s.resize(static_cast<size_t>(seconds * kRate));
    Normalize(s, peak);
    return s;
}

Signal Murmur(double seconds, double excitement, Random& random) {
    Signal s = Voices(seconds, {40, 100, 220, {kAh, kEh, kEe, kOh, kOo, kAe, kEr}, 0.22, 1.0}, random);
    Normalize(s, 1.0f);
    Signal room = Room(seconds, random);
    Normalize(room, 1.0f);
    Mix(s, room, 0.25);
    Mix(s, Claps(seconds, 3 * excitement, random), 0.3 * excitement);
    Signal out = Arena(s, seconds, 0.55f);
    FadeEdges(out, kRate, 0.3);
    return out;
}

Signal Cheer(double seconds, Random& random, bool loop) {
    Signal s = Voices(seconds + 0.6, {60, 180, 360, {kAe, kEh, kAh}, 0.9, 1.05}, random);
    Normalize(s, 1.0f);
    Mix(s, Claps(seconds + 0.6, 25, random), 0.35);
    for (int i = 0; i < 4; ++i)
        Mix(s, FanWhistle(random.Between(0.3f, 0.8f), random), 0.12,
            static_cast<size_t>(random.Between(0, static_cast<float>(seconds)) * kRate));
    Signal out = Arena(s, seconds + 0.6, 0.8f);
    if (loop)
        LoopSeamlessly(out, kRate, 0.6);
    return out;
}

Signal Swell(double seconds, Random& random) {
    Signal s = Voices(seconds + 0.6, {50, 110, 260, {kOh, kAh}, 0, 1.0}, random);
    Normalize(s, 1.0f);
    Signal room = Room(seconds + 0.6, random);
    Normalize(room, 1.0f);
    Mix(s, room, 0.3);
    Signal out = Arena(s, seconds + 0.6, 0.75f);
    LoopSeamlessly(out, kRate, 0.6);
    return out;
}

// One reaction: many voices on one vowel, rising and falling together.
Signal Reaction(double seconds, const Crowd& c, Random& random, float peak) {
    Signal s = Voices(seconds, c, random);
    AttackRelease(s, kRate, seconds * 0.25, seconds * 0.6);
    return Arena(s, seconds, peak);
}

Signal Boo(double seconds, Random& random) {
    return Reaction(seconds, {45, 90, 160, {kOo}, 0, 0.8}, random, 0.75f);
}

Signal GoalHome(Random& random) {
    Signal s = Cheer(3.5, random, false);
    Mix(s, Claps(3.5, 40, random), 0.25);
    AttackRelease(s, kRate, 0.1, 1.5);
    return Finish(s, 0.85f);
}

Signal GoalAway(Random& random) {
    Signal s = Reaction(3.0, {50, 100, 200, {kAh, kOh}, 0, 0.7}, random, 0.7f); // "aww"
    Mix(s, Boo(3.0, random), 0.6);
    return Finish(s, 0.75f);
}

// ---------------------------------------------------------------------------------------------------------
// The banks

BankSample Effect(const Signal& s, uint8_t priority) {
    BankSample b;
    b.priority = priority;
    b.data = Pcm16(s);
    return b;
}

BankSample CrowdSample(const Signal& s, uint8_t priority, bool loop) {
    BankSample b;
    b.bits = 8;
    b.priority = priority;
    b.loop = loop ? 1 : 0;
    b.data = Pcm8(s);
    return b;
}

// Priorities: the whistle and the horn above everything, the crowd's layers below the effects.
constexpr uint8_t kTop = 200, kEffect = 120, kMinor = 90, kMenu = 150, kCrowdLayer = 60, kCrowdBurst = 80;

std::vector<BankSample> MatchBank() {
    Random r(1998);
    std::map<int, BankSample> s;
    s[0] = Effect(Whistle(r), kTop);
    s[1] = Effect(StickTok(950, 1.0, r), kMinor);   // wrist shot, pass
    s[2] = Effect(StickTok(1100, 0.9, r), kMinor);  // pass
    s[3] = Effect(Cushion(480, r), kMinor);         // pass taken
    s[4] = Effect(Cushion(560, r), kMinor);
    s[5] = Effect(PuckOnIce(r), kMinor);
    s[6] = Effect(Stride(r), kMinor);
    s[7] = Effect(HockeyStop(r), kMinor);
    s[9] = Effect(Save(r), kEffect);
    s[10] = Effect(Fall(1.2, r), kEffect);          // player down
    s[11] = Effect(Save(r), kEffect);               // save
    s[12] = Effect(BoardsBang(1.0, r), kEffect);    // puck off the boards
    s[13] = Effect(BoardsBang(1.15, r), kEffect);
    s[14] = Effect(Check(0.7, r), kEffect);         // bump
    s[15] = Effect(BoardsCrash(r), kEffect);        // big hit
    s[16] = Effect(Check(1.0, r), kEffect);         // check
    s[17] = Effect(StickClack(r), kEffect);         // sticks
    s[18] = Effect(SlapShot(1.0, r), kEffect);
    s[19] = Effect(SlapShot(0.9, r), kEffect);
    s[22] = Effect(StickTok(1600, 0.6, r), kMinor); // poke check
    s[23] = Effect(StickTok(1400, 0.7, r), kMinor);
    s[24] = Effect(GlassThunk(1.0, r), kEffect);    // puck off the glass
    s[25] = Effect(GlassThunk(1.1, r), kEffect);
    s[26] = Effect(BoardsCrash(r), kEffect);
    s[27] = Effect(BoardsCrash(r), kEffect);        // player into the boards
    s[28] = Effect(Fall(1.0, r), kEffect);          // player lands
    s[29] = Effect(Post(880, r), kEffect);
    s[30] = Effect(Post(940, r), kEffect);
    s[31] = Effect(StickTok(1800, 0.4, r), kMinor); // stick on puck
    s[34] = Effect(Punch(r), kEffect);
    s[36] = Effect(Horn(), kTop);
    s[37] = Effect(Blip(1800, 0.05), kMenu);
    s[38] = Effect(TwoTone(1200, 1800), kMenu);
    s[39] = Effect(Blip(900, 0.06), kMenu);
    s[40] = CrowdSample(Murmur(4.0, 0.5, r), kCrowdLayer, false);
    s[41] = CrowdSample(Murmur(4.0, 1.0, r), kCrowdLayer, false);
    s[42] = CrowdSample(Murmur(4.0, 1.5, r), kCrowdLayer, false);
    s[43] = CrowdSample(Boo(1.6, r), kCrowdBurst, false); // the other reaction: boos
    s[44] = CrowdSample(Reaction(1.4, {50, 130, 280, {kOo, kOh}, 0, 1.2}, r, 0.75f), kCrowdBurst, false); // "ooh"
    s[45] = CrowdSample(GoalHome(r), kCrowdBurst, false);
    s[46] = CrowdSample(GoalAway(r), kCrowdBurst, false);
    s[48] = CrowdSample(Cheer(2.0, r, false), kCrowdBurst, false);
    s[50] = CrowdSample(Cheer(5.0, r, true), kCrowdLayer, true);
    s[51] = CrowdSample(Swell(5.0, r), kCrowdLayer, true);

    std::vector<BankSample> bank(52);
    for (auto& [index, sample] : s)
        bank[static_cast<size_t>(index)] = std::move(sample);
    return bank;
}

std::vector<BankSample> FrontEndBank() {
    Random r(98);
    // Menu moves climb a pentatonic scale; selections knock like a stick on the puck; screens whoosh.
    const double scale[] = {880, 988, 1175, 1319, 1480, 1760, 1976, 2349};
    std::vector<BankSample> bank(18);
    for (int i = 0; i < 18; ++i) {
        Signal s;
        if (i == 6 || i == 7)
            s = Whoosh(i == 6 ? 300 : 3000, i == 6 ? 3000 : 300, r);
        else if (i == 8 || i == 11)
            s = StickTok(i == 8 ? 950 : 1300, 0.8, r);
        else if (i == 12 || i == 13)
            s = TwoTone(scale[i - 12], scale[i - 9]);
        else
            s = Blip(scale[i % 8], 0.04 + 0.01 * (i / 8));
        bank[static_cast<size_t>(i)] = Effect(s, kMenu);
    }
    return bank;
}

void WriteBank(const Output& out, const char* name, const std::vector<BankSample>& samples) {
    const Bytes header = BankHeader(static_cast<uint32_t>(samples.size()));
    const Bytes data = BankData(samples);
    for (const auto& root : {out.cd, out.install}) {
        write_file(root / "sound" / "data" / (std::string(name) + ".wap"), header);
        write_file(root / "sound" / "data" / (std::string(name) + ".wax"), data);
    }
}

} // namespace

void generate_sounds(const Output& out) {
    WriteBank(out, "fl98fem", FrontEndBank());
    WriteBank(out, "fl98pem", MatchBank());
}

} // namespace datagen
