// The streamed music, synthesised: the front end's title tune (arena rock) and the rink's short tunes of the
// arena organ, each with a ".cds" cue file that marks the start of every bar. All 16-bit stereo at 22050 Hz,
// the music stream's own format.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "datagen.h"
#include "synth.h"

namespace datagen {
namespace {

using namespace synth;

constexpr double kRate = 22050;
// Cue ids start above the stream's own event codes.
constexpr int32_t kFirstCueId = 100;
// Every tune is played once and stopped at its end; the title tune is started again from the top a moment
// later. The stream stops ahead of the play position (by up to a third of a second with a full ring: it
// counts its drain in ticks a little longer than the sound tick), so a tune must be silent before its last
// sample: its last notes ring out and fade to nothing, then this much silence follows. Cut anywhere in that
// silence, or started again, the output never jumps.
constexpr double kRingOut = 0.6;
constexpr double kSilentEnd = 0.4;

struct Stereo {
    Signal left, right;
    void ensure(size_t n) {
        if (left.size() < n) {
            left.resize(n, 0.0f);
            right.resize(n, 0.0f);
        }
    }
    // `s` into both sides, `pan` -1 left .. 1 right.
    void add(const Signal& s, double gain, size_t at, double pan = 0) {
        ensure(at + s.size());
        mix(left, s, gain * std::sqrt(0.5 * (1 - pan)), at);
        mix(right, s, gain * std::sqrt(0.5 * (1 + pan)), at);
    }
};

double Frequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A note name ("C4", "F#5", "Bb3") as a MIDI number; -1 for a rest ("r").
int Midi(const std::string& name) {
    if (name.empty() || name[0] == 'r')
        return -1;
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    int note = kSteps[(name[0] - 'A') % 7];
    size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        note += name[i] == '#' ? 1 : -1;
    return note + 12 * (std::stoi(name.substr(i)) + 1);
}

struct Note {
    double beat, beats;
    int midi;
};

// A line of notes: "name/beats" separated by spaces, one after another ("r" rests); "+name" sounds with the
// note before it, as long as that one unless it gives its own beats (a chord).
std::vector<Note> Score(const std::string& text) {
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    double beat = 0, last = 0, lastBeats = 1;
    while (in >> token) {
        const bool chord = token[0] == '+';
        if (chord)
            token.erase(0, 1);
        const size_t slash = token.find('/');
        const double beats = slash != std::string::npos ? std::stod(token.substr(slash + 1))
                             : chord                    ? lastBeats
                                                        : 1.0;
        const int midi = Midi(token.substr(0, slash));
        const double at = chord ? last : beat;
        if (midi >= 0)
            notes.push_back({at, beats, midi});
        if (!chord) {
            last = beat;
            lastBeats = beats;
            beat += beats;
        }
    }
    return notes;
}

// ---------------------------------------------------------------------------------------------------------
// Instruments

// The arena organ: tonewheel partials at drawbar settings, a key click, the second harmonic's percussion,
// and the rotating speaker's tremolo and vibrato, turning left against right.
void Organ(Stereo& out, const Note& n, double beatSeconds, double gain, double start, Random& random) {
    const double seconds = n.beats * beatSeconds * 0.92;
    const double f = Frequency(n.midi);
    const double partials[][2] = {{0.5, 0.55}, {1, 1.0}, {1.5, 0.7}, {2, 0.6},
                                  {3, 0.35},   {4, 0.3}, {6, 0.12}};
    const size_t length = static_cast<size_t>((seconds + 0.08) * kRate);
    Signal left(length), right(length);
    double phase = 0; // of the fundamental, in turns; the partials keep to it
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kRate;
        const double tremolo = std::sin(2 * kPi * 6.3 * t);
        phase += f * (1 + 0.0025 * tremolo) / kRate;
        double v = 0;
        for (const auto& p : partials)
            if (f * p[0] < kRate / 2.2)
                v += p[1] * std::sin(2 * kPi * p[0] * phase);
        v += 0.5 * std::sin(2 * kPi * f * 2 * t) * std::exp(-t / 0.18); // percussion
        const double envelope =
            std::min(1.0, t / 0.006) * (t < seconds ? 1.0 : std::exp(-(t - seconds) / 0.02));
        v *= envelope * 0.25;
        left[i] = static_cast<float>(v * (1 + 0.3 * tremolo));
        right[i] = static_cast<float>(v * (1 - 0.3 * tremolo));
    }
    Signal click = white_noise(0.004, kRate, random);
    Biquad::high_pass(kRate, 2000).apply(click);
    mix(left, click, 0.15);
    mix(right, click, 0.15);
    const size_t at = static_cast<size_t>((start + n.beat * beatSeconds) * kRate);
    out.ensure(at + length);
    mix(out.left, left, gain, at);
    mix(out.right, right, gain, at);
}

// A band's pieces for the rock tunes.
Signal Kick() {
    Signal s = silence(0.35, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        phase += 2 * kPi * (50 + 90 * std::exp(-t / 0.03)) / kRate;
        s[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.12));
    }
    return s;
}

Signal Snare(Random& random) {
    Signal s = white_noise(0.25, kRate, random);
    Biquad::band_pass(kRate, 2500, 0.7).apply(s);
    exponential(s, kRate, 0.06);
    mix(s, ring(0.25, kRate, 190, 0.05), 0.6);
    return s;
}

Signal HiHat(double decay, Random& random) {
    Signal s = white_noise(decay * 5, kRate, random);
    Biquad::high_pass(kRate, 7000).apply(s);
    exponential(s, kRate, decay);
    return s;
}

// A bright saw through a low-pass, for the bass and the guitar's power chords.
Signal Saw(double seconds, double frequency, double cutoff) {
    Signal s = silence(seconds, kRate);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        phase += frequency / kRate;
        phase -= std::floor(phase);
        s[i] = static_cast<float>(2 * phase - 1);
    }
    Biquad::low_pass(kRate, cutoff).apply(s);
    return s;
}

Signal PowerChord(double seconds, int root) {
    Signal s = silence(seconds, kRate);
    for (int interval : {0, 7, 12})
        for (double detune : {0.997, 1.003})
            mix(s, Saw(seconds, Frequency(root + interval) * detune, 4000), 0.3);
    saturate(s, 4.0f);
    Biquad::low_pass(kRate, 3200).apply(s);
    attack_release(s, kRate, 0.005, 0.05);
    return s;
}

// A drum pattern over `bars` bars of four beats: kick on 1 and 3, snare on 2 and 4, eighth hi-hats.
void Drums(Stereo& out, int bars, double beatSeconds, double start, Random& random) {
    const Signal kick = Kick();
    for (int beat = 0; beat < bars * 4; ++beat) {
        const size_t at = static_cast<size_t>((start + beat * beatSeconds) * kRate);
        if (beat % 2 == 0)
            out.add(kick, 0.9, at);
        else
            out.add(Snare(random), 0.55, at, 0.1);
        out.add(HiHat(0.03, random), 0.18, at, -0.3);
        out.add(HiHat(0.02, random), 0.12, at + static_cast<size_t>(beatSeconds / 2 * kRate), -0.3);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The tunes

struct Tune {
    std::vector<uint8_t> wave;
    std::vector<uint32_t> bars; // byte offsets of each bar's start in the data
};

// The music's peaks. The title tune plays alone in the front end, under its menu sounds; the rink's tunes
// play in the match over the crowd and the effects, and under the announcer, like the arena's organ heard
// through the broadcast.
constexpr float kTitlePeak = 0.55f;
constexpr float kRinkPeak = 0.25f;

// `seconds`: where the last note has been let go.
Tune Finish(Stereo& music, double beatSeconds, int bars, double start, double seconds, double reverb,
            float top) {
    const size_t fadeFrom = static_cast<size_t>(seconds * kRate);
    const size_t fadeLength = static_cast<size_t>(kRingOut * kRate);
    for (Signal* side : {&music.left, &music.right}) {
        hall(*side, kRate, reverb, 0.28f);
        side->resize(fadeFrom + fadeLength, 0.0f);
        for (size_t i = 0; i < fadeLength; ++i)
            (*side)[fadeFrom + i] *=
                static_cast<float>(0.5 + 0.5 * std::cos(kPi * static_cast<double>(i) / fadeLength));
        side->resize(side->size() + static_cast<size_t>(kSilentEnd * kRate), 0.0f);
        fade_edges(*side, kRate, 0.004); // the first note's attack starts from zero
    }
    float peak = 0;
    for (const Signal* side : {&music.left, &music.right})
        for (float v : *side)
            peak = std::max(peak, std::fabs(v));
    for (Signal* side : {&music.left, &music.right})
        for (float& v : *side)
            v = peak > 0 ? v * top / peak : 0.0f;
    Tune tune;
    tune.wave = wave_file(pcm16(interleave(music.left, music.right)), static_cast<uint32_t>(kRate), 2, 16);
    for (int bar = 0; bar < bars; ++bar)
        tune.bars.push_back(4 * static_cast<uint32_t>((start + bar * 4 * beatSeconds) * kRate));
    return tune;
}

// An organ tune: a melody, doubled an octave below, over chords.
Tune OrganTune(double bpm, const std::string& melody, const std::string& chords, int bars, uint32_t seed) {
    Random random(seed);
    const double beat = 60.0 / bpm;
    Stereo music;
    for (const Note& n : Score(melody)) {
        Organ(music, n, beat, 1.0, 0.05, random);
        Organ(music, {n.beat, n.beats, n.midi - 12}, beat, 0.45, 0.05, random);
    }
    for (const Note& n : Score(chords))
        Organ(music, n, beat, 0.35, 0.05, random);
    return Finish(music, beat, bars, 0.05, 0.05 + bars * 4 * beat, 1.6, kRinkPeak);
}

// The rock tunes: drums, a bass on the roots, power chords and a lead, and a last hit on the first root that
// rings for two beats.
Tune RockTune(double bpm, const std::vector<int>& roots, const std::string& lead, int bars, uint32_t seed,
              float peak) {
    Random random(seed);
    const double beat = 60.0 / bpm;
    Stereo music;
    Drums(music, bars, beat, 0, random);
    for (int bar = 0; bar < bars; ++bar) {
        const int root = roots[static_cast<size_t>(bar) % roots.size()];
        for (int eighth = 0; eighth < 8; ++eighth) {
            const size_t at = static_cast<size_t>((bar * 4 + eighth * 0.5) * beat * kRate);
            Signal bass = Saw(beat * 0.45, Frequency(root - 24), 600);
            attack_release(bass, kRate, 0.004, 0.03);
            music.add(bass, 0.5, at);
        }
        for (int half = 0; half < 2; ++half) {
            const size_t at = static_cast<size_t>((bar * 4 + half * 2) * beat * kRate);
            const Signal chord = PowerChord(beat * 1.9, root - 12);
            music.add(chord, 0.22, at, -0.5);
            music.add(chord, 0.22, at + static_cast<size_t>(0.012 * kRate), 0.5);
        }
    }
    for (const Note& n : Score(lead))
        Organ(music, n, beat, 0.8, 0, random);
    const double end = bars * 4 * beat;
    const size_t at = static_cast<size_t>(end * kRate);
    music.add(Kick(), 0.9, at);
    Signal bass = Saw(beat * 2, Frequency(roots[0] - 24), 600);
    attack_release(bass, kRate, 0.004, beat);
    music.add(bass, 0.5, at);
    const Signal chord = PowerChord(beat * 2, roots[0] - 12);
    music.add(chord, 0.22, at, -0.5);
    music.add(chord, 0.22, at + static_cast<size_t>(0.012 * kRate), 0.5);
    return Finish(music, beat, bars, 0, end + 2 * beat, 0.9, peak);
}

Bytes CueFile(const std::vector<uint32_t>& positions) {
    Bytes b;
    for (char c : std::string("stand-in cue file\0\0\0\0\0\0\0", 24))
        b.push_back(static_cast<uint8_t>(c));
    put_u32(b, 1);
    put_u32(b, 36);
    put_u32(b, static_cast<uint32_t>(positions.size() * 8));
    for (size_t i = 0; i < positions.size(); ++i) {
        put_u32(b, static_cast<uint32_t>(kFirstCueId + static_cast<int32_t>(i)));
        put_u32(b, positions[i]);
    }
    return b;
}

void WriteTune(const Output& out, const char* folder, const std::string& name, const Tune& tune) {
    const Bytes cues = CueFile(tune.bars);
    for (const auto& root : {out.cd, out.install}) {
        write_file(root / "sound" / "music" / folder / (name + ".wav"), tune.wave);
        write_file(root / "sound" / "music" / folder / (name + ".cds"), cues);
    }
}

} // namespace

void generate_music(const Output& out) {
    // The title tune: eight bars of arena rock in E.
    WriteTune(out, "frontend", "hell",
              RockTune(126, {64, 64, 60, 62, 64, 64, 67, 62},
                       "E5/1.5 B4/0.5 E5/1 G5/1 F#5/1.5 E5/0.5 D5/2 "
                       "C5/1.5 D5/0.5 E5/1 G5/1 A5/2 G5/1 F#5/1 "
                       "E5/1.5 B4/0.5 E5/1 G5/1 B5/2 A5/1 G5/1 "
                       "A5/1 G5/1 F#5/1 D5/1 E5/4",
                       8, 5, kTitlePeak));
    WriteTune(out, "rink", "rock05",
              RockTune(132, {64, 64, 67, 69},
                       "E5/0.5 E5/0.5 G5/0.5 A5/1 r/1.5 E5/0.5 E5/0.5 G5/0.5 Bb5/0.5 A5/2 r/2 "
                       "E5/0.5 E5/0.5 G5/0.5 A5/1 r/1.5 G5/0.5 E5/3",
                       4, 6, kRinkPeak));
    struct OrganSpec {
        const char* name;
        double bpm;
        const char* melody;
        const char* chords;
        int bars;
    };
    const OrganSpec organs[] = {
        // The charge: a rising bugle call, then the crowd's answer.
        {"organ01", 150, "G4/0.67 C5/0.67 E5/0.66 G5/1 E5/0.5 G5/4.5", "C4/4 +E4 +G4", 2},
        // A chromatic climb that ends on a held chord.
        {"organ02", 168,
         "C4/0.5 C#4/0.5 D4/0.5 D#4/0.5 E4/0.5 F4/0.5 F#4/0.5 G4/0.5 G#4/0.5 A4/0.5 A#4/0.5 B4/0.5 C5/1 "
         "r/0.5 G4/0.5 C5/4",
         "r/6 G3/6 +C4 +E4 +G4", 3},
        // Stabs with gaps for the crowd to clap into.
        {"organ03", 132,
         "D5/0.5 D5/0.5 r/1 D5/0.33 D5/0.33 D5/0.34 r/1 D5/0.5 D5/0.5 r/1 D5/0.33 D5/0.33 D5/0.34 r/1 "
         "G5/0.5 A5/0.5 B5/1 D6/2",
         "G3/2 +B3 +D4 r/2 G3/2 +B3 +D4 r/2 G3/4 +B3 +D4", 3},
        // A bouncing arpeggio in F.
        {"organ17", 144,
         "F4/0.5 A4/0.5 C5/0.5 F5/0.5 E5/0.5 C5/0.5 A4/0.5 C5/0.5 Bb4/0.5 D5/0.5 F5/0.5 D5/0.5 C5/2 "
         "F4/0.5 A4/0.5 C5/0.5 F5/0.5 A5/1 G5/1 F5/3",
         "F3/4 +A3 +C4 Bb3/2 +D4 +F4 C4/2 +E4 +G4 F3/4 +A3 +C4 F3/4 +A3 +C4", 4},
        // A fanfare falling from the top.
        {"organ18", 120, "C6/0.5 G5/0.5 E5/0.5 C5/0.5 G4/1 C5/1 E5/0.5 D5/0.5 C5/3",
         "C4/4 +E4 +G4 C4/4 +E4 +G4", 2},
        // Two notes again and again, climbing: the crowd's "let's go".
        {"organ19", 138,
         "E5/0.5 E5/0.5 r/1 F5/0.5 F5/0.5 r/1 F#5/0.5 F#5/0.5 r/1 G5/0.5 G5/0.5 r/1 A5/0.5 A5/0.5 B5/0.5 "
         "C6/2.5",
         "C4/4 +E4 +G4 D4/4 +F#4 +A4 C4/4 +E4 +G4", 3},
        // A blues shuffle.
        {"organ20", 126,
         "C5/0.67 Eb5/0.33 F5/0.67 F#5/0.33 G5/1 Bb5/1 G5/0.67 F5/0.33 Eb5/0.67 C5/0.33 C5/2 "
         "C5/0.67 Eb5/0.33 F5/0.67 F#5/0.33 G5/1 C6/3",
         "C4/4 +E4 +Bb4 F4/4 +A4 +Eb5 C4/4 +E4 +Bb4", 3},
        // A short "hey!" riff.
        {"organ21", 140, "G4/0.5 G4/0.5 A4/0.5 B4/0.5 D5/1 B4/0.5 D5/2.5 G5/2", "G3/4 +B3 +D4 G3/4 +B3 +D4",
         2},
    };
    uint32_t seed = 17;
    for (const OrganSpec& o : organs)
        WriteTune(out, "rink", o.name, OrganTune(o.bpm, o.melody, o.chords, o.bars, seed++));
}

} // namespace datagen
