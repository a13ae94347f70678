// The two sound banks: the front end's menu sounds ("fl98fem") and the match's effects and crowd
// ("fl98pem"), synthesised. Effects are 16-bit mono, the crowd 8-bit mono (the crowd times its loop by one
// byte per frame), all at 22050 Hz; the output of both banks is 16-bit stereo at 22050 Hz.
#include <algorithm>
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
Signal burst(double seconds, double frequency, double q, double decay, Random& random) {
    Signal s = white_noise(seconds, kRate, random);
    Biquad::band_pass(kRate, frequency, q).apply(s);
    exponential(s, kRate, decay);
    return s;
}

// A short broadband click: the instant of an impact.
Signal click(double decay, Random& random) {
    Signal s = white_noise(decay * 6, kRate, random);
    Biquad::high_pass(kRate, 1500).apply(s);
    exponential(s, kRate, decay);
    return s;
}

// Resonances of a struck body: frequencies with their decays and levels.
struct Mode {
    double frequency, decay, level;
};
Signal struck(std::initializer_list<Mode> modes, double seconds) {
    Signal s = silence(seconds, kRate);
    for (const Mode& m : modes)
        mix(s, ring(seconds, kRate, m.frequency, m.decay), m.level);
    return s;
}

// Glass shaking in its frame: a band of noise fluttering at `rate` Hz.
Signal rattle(double seconds, double flutter, double decay, Random& random) {
    Signal s = white_noise(seconds, kRate, random);
    Biquad::band_pass(kRate, 2600, 1.5).apply(s);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * flutter * i / kRate));
    exponential(s, kRate, decay);
    return s;
}

// Skate blades on ice: a hiss that rises and falls over `seconds`.
Signal scrape(double seconds, double band, Random& random) {
    Signal s = white_noise(seconds, kRate, random);
    Biquad::band_pass(kRate, band, 1.2).apply(s);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / s.size();
        s[i] *= static_cast<float>(std::sin(kPi * t) * (0.7 + 0.3 * random.uniform()));
    }
    return s;
}

Signal finish(Signal s, float peak = 0.9f) {
    fade_edges(s, kRate, 0.002);
    normalize(s, peak);
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Effects

// The referee's whistle: a pea whistle near 2.9 kHz, trilling.
Signal whistle(Random& random) {
    Signal s = silence(0.62, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double trill = std::sin(2 * kPi * 27 * t);
        phase += 2 * kPi * (2900 + 260 * trill) / kRate;
        s[i] = static_cast<float>((std::sin(phase) + 0.22 * std::sin(2 * phase)) * (0.8 + 0.2 * trill));
    }
    mix(s, burst(0.62, 3000, 2.5, 10, random), 0.12);
    attack_release(s, kRate, 0.02, 0.09);
    return finish(s);
}

// The puck off a stick blade: a wooden "tok".
Signal stick_tok(double pitch, double level, Random& random) {
    Signal s = struck({{pitch, 0.025, 1.0}, {pitch * 2.6, 0.010, 0.6}, {200, 0.02, 0.5}}, 0.16);
    mix(s, click(0.002, random), 0.8);
    return finish(s, static_cast<float>(0.9 * level));
}

// A pass taken on the blade: a muffled "thup".
Signal cushion(double pitch, Random& random) {
    Signal s = struck({{pitch, 0.02, 1.0}, {pitch * 1.9, 0.012, 0.3}}, 0.12);
    Signal noise = burst(0.12, 1200, 0.8, 0.01, random);
    mix(s, noise, 0.7);
    Biquad::low_pass(kRate, 1800).apply(s);
    return finish(s, 0.7f);
}

// The puck dropping onto the ice: frozen rubber on a hard floor, a short dull "tock" with no ring to it
// (high, slow-dying partials would chime like glass).
Signal puck_on_ice(Random& random) {
    Signal s = struck({{650, 0.006, 1.0}, {1500, 0.003, 0.5}}, 0.2);
    Signal knock = click(0.0015, random);
    Biquad::low_pass(kRate, 3000).apply(knock);
    mix(s, knock, 0.6);
    mix(s, scrape(0.08, 4000, random), 0.08, 250);
    return finish(s, 0.35f); // it comes often: a bouncing puck lands again and again
}

// The puck into the boards: a hollow bang with the glass shaking above.
Signal boards_bang(double scale, Random& random) {
    Signal s = struck({{110 * scale, 0.12, 1.0}, {240 * scale, 0.08, 0.7}, {520 * scale, 0.04, 0.5}}, 0.5);
    mix(s, click(0.004, random), 0.9);
    mix(s, rattle(0.5, 35, 0.15, random), 0.35, 200);
    return finish(s);
}

// Two bodies meeting: a padded thud.
Signal check(double weight, Random& random) {
    Signal s = white_noise(0.4, kRate, random);
    Biquad::low_pass(kRate, 260).apply(s);
    exponential(s, kRate, 0.07 * weight);
    normalize(s, 1.0f);
    mix(s, ring(0.4, kRate, 90, 0.1 * weight), 0.8);
    mix(s, burst(0.4, 900, 1.5, 0.025, random), 0.5);
    return finish(s, static_cast<float>(0.75 + 0.15 * weight));
}

// Sticks clacking together.
Signal stick_clack(Random& random) {
    Signal one = struck({{1300, 0.03, 1.0}, {2100, 0.02, 0.6}}, 0.2);
    mix(one, click(0.002, random), 0.6);
    Signal s = one;
    mix(s, one, 0.7, static_cast<size_t>(0.045 * kRate));
    return finish(s, 0.8f);
}

// A body into the boards: the boards' boom, the thud and the glass ringing on.
Signal boards_crash(Random& random) {
    Signal s = struck({{70, 0.2, 1.0}, {150, 0.15, 0.8}, {330, 0.07, 0.4}}, 0.9);
    mix(s, check(1.3, random), 0.8);
    mix(s, rattle(0.9, 40, 0.3, random), 0.45, 300);
    return finish(s);
}

// The slap shot: a whoosh of the wind-up, then the crack of stick and puck.
Signal slap_shot(double pitch, Random& random) {
    Signal whoosh = white_noise(0.14, kRate, random);
    Biquad::band_pass(kRate, 1100, 0.8).apply(whoosh);
    for (size_t i = 0; i < whoosh.size(); ++i)
        whoosh[i] *= static_cast<float>(std::pow(static_cast<double>(i) / whoosh.size(), 2));
    Signal crack = struck(
        {{1800 * pitch, 0.012, 0.8}, {3200 * pitch, 0.008, 0.6}, {300 * pitch, 0.04, 0.7}, {130, 0.05, 0.6}},
        0.3);
    mix(crack, click(0.004, random), 1.6);
    Signal s = whoosh;
    normalize(s, 0.25f);
    normalize(crack, 1.0f);
    mix(s, crack, 1.0, whoosh.size());
    return finish(s, 0.95f);
}

// The puck off the glass: a plexiglass thunk with its rattle.
Signal glass_thunk(double scale, Random& random) {
    Signal s = struck({{180 * scale, 0.06, 0.8}, {650 * scale, 0.09, 1.0}, {1900 * scale, 0.04, 0.5}}, 0.35);
    mix(s, rattle(0.35, 50, 0.12, random), 0.4);
    mix(s, click(0.003, random), 0.5);
    return finish(s, 0.85f);
}

// The puck off the post: the ringing "ping" of a steel tube.
Signal post(double base, Random& random) {
    Signal s = struck({{base, 0.5, 1.0}, {base * 2.76, 0.25, 0.55}, {base * 5.4, 0.12, 0.3}}, 1.0);
    mix(s, click(0.002, random), 0.5);
    return finish(s, 0.85f);
}

// A player down on the ice: a thud and the slide.
Signal fall(double weight, Random& random) {
    Signal s = check(weight, random);
    mix(s, scrape(0.35, 3500, random), 0.25, static_cast<size_t>(0.03 * kRate));
    return finish(s, 0.8f);
}

// A skating stride, and a hockey stop's spray of ice.
Signal stride(Random& random) {
    Signal s = scrape(0.28, 5200, random);
    mix(s, scrape(0.28, 900, random), 0.3);
    return finish(s, 0.5f);
}
Signal hockey_stop(Random& random) {
    Signal s = white_noise(0.55, kRate, random);
    Biquad::high_pass(kRate, 3000).apply(s);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= 0.6f + 0.4f * random.uniform();
    attack_release(s, kRate, 0.03, 0.45);
    return finish(s, 0.6f);
}

// The goalie's glove or pad taking the puck.
Signal save(Random& random) {
    Signal s = burst(0.2, 700, 0.7, 0.03, random);
    mix(s, ring(0.2, kRate, 120, 0.06), 0.8);
    mix(s, struck({{1200, 0.015, 1.0}}, 0.2), 0.4);
    return finish(s, 0.8f);
}

// A gloved punch.
Signal punch(Random& random) {
    Signal s = ring(0.25, kRate, 90, 0.06);
    mix(s, burst(0.25, 1500, 1.2, 0.015, random), 0.8);
    return finish(s, 0.8f);
}

// The horn: a low, brassy chord, as arenas sound it for goals and the end of a period.
Signal horn() {
    Signal s = silence(2.2, kRate);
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
    saturate(s, 2.5f);
    Biquad::low_pass(kRate, 2500).apply(s);
    attack_release(s, kRate, 0.06, 0.25);
    return finish(s, 0.95f);
}

// Menu sounds: a blip, a rising two-tone, a low knock.
Signal blip(double frequency, double seconds) {
    Signal s = ring(seconds, kRate, frequency, seconds / 3);
    mix(s, ring(seconds, kRate, frequency * 2, seconds / 6), 0.3);
    return finish(s, 0.6f);
}
Signal two_tone(double low, double high) {
    Signal s = blip(low, 0.05);
    mix(s, blip(high, 0.07), 1.0, static_cast<size_t>(0.04 * kRate));
    return finish(s, 0.6f);
}
Signal whoosh(double from, double to, Random& random) {
    Signal s = white_noise(0.3, kRate, random);
    Signal out(s.size());
    for (size_t i = 0; i < s.size(); i += 256) {
        const double t = static_cast<double>(i) / s.size();
        Biquad band = Biquad::band_pass(kRate, from + (to - from) * t, 2.0);
        for (size_t k = i; k < std::min(s.size(), i + 256); ++k)
            out[k] = band.step(s[k]) * static_cast<float>(std::sin(kPi * static_cast<double>(k) / s.size()));
    }
    return finish(out, 0.5f);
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
    double pitch_low, pitch_high;
    std::vector<Vowel> vowels; // each syllable takes one
    double syllable;           // seconds a voice sounds before it draws breath (0: the whole time)
    double glide;              // pitch at the end over the start
};

// Many voices together, each starting at its own moment, each syllable on a vowel of its own.
Signal voices(double seconds, const Crowd& c, Random& random) {
    Signal s = silence(seconds, kRate);
    auto vowel = [&c, &random] {
        const Vowel& v = c.vowels[static_cast<size_t>(random.between(0, 0.999f) * c.vowels.size())];
        return Vowel{v.f1 * random.between(0.85f, 1.15f), v.f2 * random.between(0.85f, 1.15f)};
    };
    for (int v = 0; v < c.voices; ++v) {
        const double pitch =
            random.between(static_cast<float>(c.pitch_low), static_cast<float>(c.pitch_high));
        if (c.syllable <= 0) {
            const Vowel w = vowel();
            Signal one = voice(seconds, kRate, pitch, c.glide, w.f1, w.f2, random);
            fade_edges(one, kRate, 0.3);
            mix(s, one, random.between(0.4f, 1.0f));
            continue;
        }
        for (double at = random.between(0, static_cast<float>(c.syllable)); at < seconds;) {
            const double length = c.syllable * random.between(0.5f, 1.5f);
            const Vowel w = vowel();
            Signal one = voice(length, kRate, pitch * random.between(0.9f, 1.1f),
                               c.glide * random.between(0.9f, 1.1f), w.f1, w.f2, random);
            fade_edges(one, kRate, length / 4);
            mix(s, one, random.between(0.3f, 1.0f), static_cast<size_t>(at * kRate));
            at += length + c.syllable * random.between(0.1f, 0.8f);
        }
    }
    s.resize(static_cast<size_t>(seconds * kRate));
    return s;
}

// Hands clapping, `rate` claps a second.
Signal claps(double seconds, double rate, Random& random) {
    Signal s = silence(seconds, kRate);
    const int count = static_cast<int>(seconds * rate);
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(random.between(0, static_cast<float>(seconds - 0.05)) * kRate);
        mix(s, burst(0.04, random.between(900, 2200), 1.5, 0.006, random), random.between(0.3f, 1.0f), at);
    }
    return s;
}

// A fan's whistle through the fingers.
Signal fan_whistle(double seconds, Random& random) {
    const double f = random.between(2000, 3200);
    Signal s = silence(seconds, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        phase += 2 * kPi * f * (1 + 0.01 * std::sin(2 * kPi * 6 * i / kRate)) / kRate;
        s[i] = static_cast<float>(std::sin(phase));
    }
    attack_release(s, kRate, 0.05, 0.15);
    return s;
}

// The arena's room sound under the voices.
Signal room(double seconds, Random& random) {
    Signal s = white_noise(seconds, kRate, random);
    Biquad::low_pass(kRate, 700).apply(s);
    return s;
}

Signal arena(Signal s, double seconds, float peak) {
    Biquad::low_pass(kRate, 3800).apply(s);
    hall(s, kRate, 1.2, 0.35f);
    s.resize(static_cast<size_t>(seconds * kRate));
    normalize(s, peak);
    return s;
}

// The crowd starts its next base sample 16 ticks (of 60 a second) before the one playing ends: the murmur
// fades in and out over exactly that overlap, at equal power, so the two together hold the level of one.
constexpr double kBaseLoopOverlap = 16.0 / 60;

void overlap_edges(Signal& s, double seconds) {
    const size_t n = std::min(static_cast<size_t>(seconds * kRate), s.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const double g = std::sin(kPi / 2 * (static_cast<double>(i) + 0.5) / n);
        s[i] *= static_cast<float>(g);
        s[s.size() - 1 - i] *= static_cast<float>(g);
    }
}

Signal murmur(double seconds, double excitement, Random& random) {
    Signal s = voices(seconds, {40, 100, 220, {kAh, kEh, kEe, kOh, kOo, kAe, kEr}, 0.22, 1.0}, random);
    normalize(s, 1.0f);
    Signal ambience = room(seconds, random);
    normalize(ambience, 1.0f);
    mix(s, ambience, 0.25);
    mix(s, claps(seconds, 3 * excitement, random), 0.3 * excitement);
    Signal out = arena(s, seconds, 0.55f);
    overlap_edges(out, kBaseLoopOverlap);
    return out;
}

Signal cheer(double seconds, Random& random, bool loop) {
    Signal s = voices(seconds + 0.6, {60, 180, 360, {kAe, kEh, kAh}, 0.9, 1.05}, random);
    normalize(s, 1.0f);
    mix(s, claps(seconds + 0.6, 25, random), 0.35);
    for (int i = 0; i < 4; ++i)
        mix(s, fan_whistle(random.between(0.3f, 0.8f), random), 0.12,
            static_cast<size_t>(random.between(0, static_cast<float>(seconds)) * kRate));
    Signal out = arena(s, seconds + 0.6, 0.8f);
    if (loop)
        loop_seamlessly(out, kRate, 0.6);
    return out;
}

Signal swell(double seconds, Random& random) {
    Signal s = voices(seconds + 0.6, {50, 110, 260, {kOh, kAh}, 0, 1.0}, random);
    normalize(s, 1.0f);
    Signal ambience = room(seconds + 0.6, random);
    normalize(ambience, 1.0f);
    mix(s, ambience, 0.3);
    Signal out = arena(s, seconds + 0.6, 0.75f);
    loop_seamlessly(out, kRate, 0.6);
    return out;
}

// One reaction: many voices on one vowel, rising and falling together.
Signal reaction(double seconds, const Crowd& c, Random& random, float peak) {
    Signal s = voices(seconds, c, random);
    attack_release(s, kRate, seconds * 0.25, seconds * 0.6);
    return arena(s, seconds, peak);
}

Signal boo(double seconds, Random& random) {
    return reaction(seconds, {45, 90, 160, {kOo}, 0, 0.8}, random, 0.75f);
}

Signal goal_home(Random& random) {
    Signal s = cheer(3.5, random, false);
    mix(s, claps(3.5, 40, random), 0.25);
    attack_release(s, kRate, 0.1, 1.5);
    return finish(s, 0.85f);
}

Signal goal_away(Random& random) {
    Signal s = reaction(3.0, {50, 100, 200, {kAh, kOh}, 0, 0.7}, random, 0.7f); // "aww"
    mix(s, boo(3.0, random), 0.6);
    return finish(s, 0.75f);
}

// ---------------------------------------------------------------------------------------------------------
// The banks

// The match is mixed like a broadcast. The game plays the match bank at the player's levels (all up on a
// new install) with the announcer at about half volume, so the levels are set here: the announcer on top,
// the effects crisp below him, the crowd's bed well under both and its cheers between. Each maker shapes
// its sound to its own peak; these scale the peaks into the mix, so that a goal's roar with the horn, the
// organ and the effects over it stays clear of full scale.
constexpr float kEffectsLevel = 0.4f;  // every effect
constexpr float kWhistleLevel = 0.3f;  // a pure tone carries: under the other effects
constexpr float kBedLevel = 0.13f;     // the murmur that always runs
constexpr float kLayerLevel = 0.11f;   // the cheer and swell layers the game raises and holds
constexpr float kRoarLevel = 0.34f;    // the goal reactions
constexpr float kReactionLevel = 0.3f; // "ooh" and boos
constexpr float kMenuLevel = 0.5f;     // the front end's sounds over its music

Signal scaled(Signal s, float level) {
    for (float& x : s)
        x *= level;
    return s;
}

BankSample effect(const Signal& s, uint8_t priority, float level = kEffectsLevel) {
    BankSample b;
    b.priority = priority;
    b.data = pcm16(scaled(s, level));
    return b;
}

BankSample crowd_sample(const Signal& s, uint8_t priority, bool loop, float level) {
    BankSample b;
    b.bits = 8;
    b.priority = priority;
    b.loop = loop ? 1 : 0;
    b.data = pcm8(scaled(s, level));
    return b;
}

// Priorities: the whistle and the horn above everything, the crowd's layers below the effects.
constexpr uint8_t kTop = 200, kEffect = 120, kMinor = 90, kMenu = 150, kCrowdLayer = 60, kCrowdBurst = 80;

std::vector<BankSample> match_bank() {
    Random r(1998);
    std::map<int, BankSample> s;
    s[0] = effect(whistle(r), kTop, kWhistleLevel);
    s[1] = effect(stick_tok(950, 1.0, r), kMinor);  // wrist shot, pass
    s[2] = effect(stick_tok(1100, 0.9, r), kMinor); // pass
    s[3] = effect(cushion(480, r), kMinor);         // pass taken
    s[4] = effect(cushion(560, r), kMinor);
    s[5] = effect(puck_on_ice(r), kMinor);
    s[6] = effect(stride(r), kMinor);
    s[7] = effect(hockey_stop(r), kMinor);
    s[9] = effect(save(r), kEffect);
    s[10] = effect(fall(1.2, r), kEffect);        // player down
    s[11] = effect(save(r), kEffect);             // save
    s[12] = effect(boards_bang(1.0, r), kEffect); // puck off the boards
    s[13] = effect(boards_bang(1.15, r), kEffect);
    s[14] = effect(check(0.7, r), kEffect);   // bump
    s[15] = effect(boards_crash(r), kEffect); // big hit
    s[16] = effect(check(1.0, r), kEffect);   // check
    s[17] = effect(stick_clack(r), kEffect);  // sticks
    s[18] = effect(slap_shot(1.0, r), kEffect);
    s[19] = effect(slap_shot(0.9, r), kEffect);
    s[22] = effect(stick_tok(1600, 0.6, r), kMinor); // poke check
    s[23] = effect(stick_tok(1400, 0.7, r), kMinor);
    s[24] = effect(glass_thunk(1.0, r), kEffect); // puck off the glass
    s[25] = effect(glass_thunk(1.1, r), kEffect);
    s[26] = effect(boards_crash(r), kEffect);
    s[27] = effect(boards_crash(r), kEffect); // player into the boards
    s[28] = effect(fall(1.0, r), kEffect);    // player lands
    s[29] = effect(post(880, r), kEffect);
    s[30] = effect(post(940, r), kEffect);
    s[31] = effect(stick_tok(1800, 0.4, r), kMinor); // stick on puck
    s[34] = effect(punch(r), kEffect);
    s[36] = effect(horn(), kTop);
    s[37] = effect(blip(1800, 0.05), kMenu);
    s[38] = effect(two_tone(1200, 1800), kMenu);
    s[39] = effect(blip(900, 0.06), kMenu);
    s[40] = crowd_sample(murmur(4.0, 0.5, r), kCrowdLayer, false, kBedLevel);
    s[41] = crowd_sample(murmur(4.0, 1.0, r), kCrowdLayer, false, kBedLevel);
    s[42] = crowd_sample(murmur(4.0, 1.5, r), kCrowdLayer, false, kBedLevel);
    s[43] = crowd_sample(boo(1.6, r), kCrowdBurst, false, kReactionLevel); // the other reaction: boos
    s[44] = crowd_sample(reaction(1.4, {50, 130, 280, {kOo, kOh}, 0, 1.2}, r, 0.75f), kCrowdBurst, false,
                         kReactionLevel); // "ooh"
    s[45] = crowd_sample(goal_home(r), kCrowdBurst, false, kRoarLevel);
    s[46] = crowd_sample(goal_away(r), kCrowdBurst, false, kRoarLevel);
    s[48] = crowd_sample(cheer(2.0, r, false), kCrowdBurst, false, kLayerLevel);
    s[50] = crowd_sample(cheer(5.0, r, true), kCrowdLayer, true, kLayerLevel);
    s[51] = crowd_sample(swell(5.0, r), kCrowdLayer, true, kLayerLevel);

    std::vector<BankSample> bank(52);
    for (auto& [index, sample] : s)
        bank[static_cast<size_t>(index)] = std::move(sample);
    return bank;
}

std::vector<BankSample> front_end_bank() {
    Random r(98);
    // Menu moves climb a pentatonic scale; selections knock like a stick on the puck; screens whoosh.
    const double scale[] = {880, 988, 1175, 1319, 1480, 1760, 1976, 2349};
    std::vector<BankSample> bank(18);
    for (int i = 0; i < 18; ++i) {
        Signal s;
        if (i == 6 || i == 7)
            s = whoosh(i == 6 ? 300 : 3000, i == 6 ? 3000 : 300, r);
        else if (i == 8 || i == 11)
            s = stick_tok(i == 8 ? 950 : 1300, 0.8, r);
        else if (i == 12 || i == 13)
            s = two_tone(scale[i - 12], scale[i - 9]);
        else
            s = blip(scale[i % 8], 0.04 + 0.01 * (i / 8));
        bank[static_cast<size_t>(i)] = effect(s, kMenu, kMenuLevel);
    }
    return bank;
}

void write_bank(const Output& out, const char* name, const std::vector<BankSample>& samples) {
    const Bytes header = bank_header(static_cast<uint32_t>(samples.size()));
    const Bytes data = bank_data(samples);
    for (const auto& root : {out.cd, out.install}) {
        write_file(root / "sound" / "data" / (std::string(name) + ".wap"), header);
        write_file(root / "sound" / "data" / (std::string(name) + ".wax"), data);
    }
}

} // namespace

void generate_sounds(const Output& out) {
    write_bank(out, "fl98fem", front_end_bank());
    write_bank(out, "fl98pem", match_bank());
}

} // namespace datagen
