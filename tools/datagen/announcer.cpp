// The announcer's six files: the general calls of the away voice ("generalx.anc", 3000-3499) and of the home
// voice ("generaln.anc", 4000-4499), both indexed directly by phrase id; the team phrases ("teamsx.anc",
// "teamsn.anc") and the players' names of the two demonstration teams ("ktxbstx.anc" by player id,
// "ktxbstn.anc" by player id + 5000), searched. Every phrase is spoken by espeak-ng, trimmed, given a touch
// of the arena's hall and stored as 8-bit mono at 22050 Hz, the rate the mixing driver plays clips at.
//
// espeak-ng's raw output is kept in a folder beside the install tree, named by what was said and how, so a
// rebuild only speaks the phrases that changed; the phrases are spoken a dozen at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "announcer_file.h"
#include "announcer_phrases.h"
#include "announcer_speech.h"
#include "frontend_data.h"
#include "synth.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;
using namespace synth;

constexpr double kRate = 22050;
constexpr int kDemoTeams[] = {8, 17};
constexpr int kHomeNameOffset = 5000;
constexpr size_t kPlayerSize = 140;
constexpr int kRosterSlots = 32;

// The away side's announcer is level, the home side's livelier and higher.
constexpr Voice kAwayVoice = {"en-us", 165, 42, 0.80f};
constexpr Voice kHomeVoice = {"en-us", 180, 62, 0.95f};

// ---------------------------------------------------------------------------------------------------------
// What is said

std::string Fill(std::string text, const std::vector<TeamInfo>& league) {
    for (size_t at; (at = text.find('{')) != std::string::npos;) {
        const size_t end = text.find('}', at);
        if (end == std::string::npos)
            throw std::runtime_error("announcer.txt: unclosed { in " + text);
        std::istringstream in(text.substr(at + 1, end - at - 1));
        std::string field;
        int team = -1;
        in >> field >> team;
        if (team < 0 || team >= static_cast<int>(league.size()) || (field != "city" && field != "name"))
            throw std::runtime_error("announcer.txt: unknown " + text.substr(at, end - at + 1));
        text.replace(at, end - at + 1, field == "city" ? league[team].city : league[team].name);
    }
    return text;
}

// The general calls, their team fields filled in.
std::map<int, std::string> GeneralCalls(const Output& out) {
    const std::vector<TeamInfo> league = read_league(out);
    std::map<int, std::string> calls = general_phrases(read_source(out, "sound/announcer.txt"));
    for (auto& [id, text] : calls)
        text = Fill(text, league);
    return calls;
}

uint16_t U16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

Bytes ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The players of the demonstration teams, from the databases already written: their ids and names.
std::map<uint16_t, std::string> DemoPlayers(const Output& out) {
    const Bytes index = ReadWhole(out.install / "plyrdata" / "PLAYER.IDX");
    const Bytes players = ReadWhole(out.install / "plyrdata" / "PLAYER.PDB");
    std::map<uint16_t, std::string> names;
    for (int team : kDemoTeams) {
        for (int slot = 0; slot < kRosterSlots; ++slot) {
            const size_t at = (static_cast<size_t>(team) * kRosterSlots + slot) * 2;
            if (at + 2 > index.size())
                continue;
            const uint16_t id = U16(index, at);
            const size_t record = static_cast<size_t>(id) * kPlayerSize;
            if (id == 0xFFFF || record + kPlayerSize > players.size())
                continue;
            const uint16_t media = U16(players, record + 4);
            const char* name = reinterpret_cast<const char*>(&players[record + 14]);
            names[media] = std::string(name, strnlen(name, 24));
        }
    }
    return names;
}

// ---------------------------------------------------------------------------------------------------------
// Speaking

// espeak-ng's 16-bit mono output as a signal.
Signal ReadSpeech(const fs::path& path) {
    const Bytes wave = ReadWhole(path);
    Signal s;
    for (size_t at = 12; at + 8 <= wave.size();) {
        const uint32_t size =
            wave[at + 4] | (wave[at + 5] << 8) | (wave[at + 6] << 16) | (uint32_t(wave[at + 7]) << 24);
        if (std::memcmp(&wave[at], "data", 4) == 0) {
            // espeak-ng leaves the sizes unset when it writes to a pipe; the file's end bounds the data.
            const size_t end = std::min(wave.size(), at + 8 + static_cast<size_t>(size));
            for (size_t i = at + 8; i + 1 < end; i += 2)
                s.push_back(static_cast<int16_t>(U16(wave, i)) / 32768.0f);
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (s.empty())
        throw std::runtime_error("no speech in " + path.string());
    return s;
}

// The stretch of a signal louder than `floor`, widened by `before` and `after` samples where there is room.
Signal Audible(const Signal& s, float floor, size_t before, size_t after) {
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(s[first]) < floor)
        ++first;
    while (last > first && std::abs(s[last - 1]) < floor)
        --last;
    first = first > before ? first - before : 0;
    last = std::min(s.size(), last + after);
    return Signal(s.begin() + static_cast<long>(first), s.begin() + static_cast<long>(last));
}

// A broadcast voice's level riding: what rises above `threshold` (of the peak) is held down by `ratio`, so
// the quiet syllables carry over the crowd once the clip is brought back up to its peak. The follower looks
// an attack's time ahead: one that only looks back lets the first milliseconds of a syllable's onset through
// untouched, and that onset, brought to the peak, would leave its word quieter than the words around it.
void Compress(Signal& s, float threshold, float ratio) {
    normalize(s, 1.0f);
    const float attack = 1.0f - std::exp(-1.0f / static_cast<float>(0.003 * kRate));
    const float release = 1.0f - std::exp(-1.0f / static_cast<float>(0.08 * kRate));
    std::vector<float> ahead(s.size());
    float envelope = 0;
    for (size_t i = s.size(); i-- > 0;) {
        envelope += (std::fabs(s[i]) - envelope) * attack;
        ahead[i] = envelope;
    }
    envelope = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float level = std::fabs(s[i]);
        envelope += (level - envelope) * (level > envelope ? attack : release);
        const float riding = std::max(envelope, ahead[i]);
        if (riding > threshold)
            s[i] *= std::pow(riding / threshold, 1.0f / ratio - 1.0f);
    }
}

// Trimmed to the speech, level-ridden, in the arena's hall, at the voice's level; the calls run together as
// a commentator speaks them, so the hall's tail is short and what falls below 8-bit silence is cut.
//
// The streamer starts the next phrase when it has counted this clip over at 1000/17 ticks of 16 ms a second,
// a sixteenth of the clip early and up to a tick more for the rounding: silence to 17/16 of the speech and
// a tick beyond keeps the next phrase off this one's last syllable.
Bytes Clip(Signal s, const Voice& voice) {
    Biquad::high_pass(kRate, 120).apply(s);
    s = Audible(s, 0.01f, static_cast<size_t>(0.015 * kRate), static_cast<size_t>(0.02 * kRate));
    Compress(s, 0.1f, 4.0f);
    hall(s, kRate, 0.15, 0.08f);
    normalize(s, voice.peak);
    s = Audible(s, 1.0f / 256, 0, 0);
    fade_edges(s, kRate, 0.006);
    normalize(s, voice.peak); // a loud first syllable may have lost its peak to the fade
    s.resize(s.size() * 17 / 16 + static_cast<size_t>(0.02 * kRate), 0.0f);
    return wave_file(pcm8(s), static_cast<uint32_t>(kRate), 1, 8);
}

} // namespace

void generate_announcer(const Output& out) {
    const std::map<int, std::string> general = GeneralCalls(out);
    const std::map<std::string, std::string> words = pronunciations(read_source(out, "sound/pronounce.txt"));

    // Which file each phrase goes to, in the voice of its side.
    struct File {
        const char* folder;
        const char* name;
        bool direct;
        std::vector<Phrase> phrases;
    };
    File files[] = {{"general", "generalx.anc", true, {}}, {"general", "generaln.anc", true, {}},
                    {"players", "teamsx.anc", false, {}},  {"players", "teamsn.anc", false, {}},
                    {"players", "ktxbstx.anc", false, {}}, {"players", "ktxbstn.anc", false, {}}};
    for (const auto& [id, text] : general) {
        const bool home = id >= 4000;
        const bool team = id % 1000 >= 500;
        files[(team ? 2 : 0) + (home ? 1 : 0)].phrases.push_back(
            {static_cast<uint16_t>(id), as_spoken(text, words), home ? &kHomeVoice : &kAwayVoice});
    }
    for (const auto& [id, name] : DemoPlayers(out)) {
        files[4].phrases.push_back({id, as_spoken(name, words), &kAwayVoice});
        files[5].phrases.push_back(
            {static_cast<uint16_t>(id + kHomeNameOffset), as_spoken(name + "!", words), &kHomeVoice});
    }

    const fs::path cache = out.install.parent_path() / "voice-cache";
    std::vector<Phrase> all;
    for (const File& f : files)
        all.insert(all.end(), f.phrases.begin(), f.phrases.end());
    speak_missing(all, cache);

    for (const File& f : files) {
        std::vector<AnnouncerClip> clips;
        for (const Phrase& p : f.phrases)
            clips.push_back({p.id, 0, Clip(ReadSpeech(cached_speech(cache, p)), *p.voice)});
        const Bytes bytes = announcer_file(clips, f.direct);
        for (const auto& root : {out.cd, out.install})
            write_file(root / "sound" / "announce" / f.folder / f.name, bytes);
    }
    // The folder the game writes each match's announcer cache into, as setup makes it.
    fs::create_directories(out.install / "SOUNDTMP");
}

} // namespace datagen
