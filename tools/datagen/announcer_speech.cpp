#include "announcer_speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

extern char** environ;

namespace datagen {
namespace {

namespace fs = std::filesystem;

constexpr size_t kSpeakers = 12; // espeak-ng runs at once; each mostly waits

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Key(const Phrase& p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s-%d-%d|", p.voice->name, p.voice->speed, p.voice->pitch);
    return buffer + p.text;
}

// Starts espeak-ng on one phrase, with the text as one argument (never through a shell), its output to
// /dev/null. The child's id, or -1.
pid_t Speak(const Phrase& p, const fs::path& to) {
    const std::string speed = std::to_string(p.voice->speed), pitch = std::to_string(p.voice->pitch);
    // A text that began with '-' would be taken for an option.
    const std::string text = p.text[0] == '-' ? " " + p.text : p.text;
    const std::string file = to.string();
    const char* argv[] = {"espeak-ng",   "-v", p.voice->name, "-s",         speed.c_str(), "-p",
                          pitch.c_str(), "-w", file.c_str(),  text.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed =
        posix_spawnp(&child, "espeak-ng", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

} // namespace

fs::path cached_speech(const fs::path& cache, const Phrase& p) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.wav", static_cast<unsigned long long>(Fnv(Key(p))));
    return cache / name;
}

void speak_missing(const std::vector<Phrase>& phrases, const fs::path& cache) {
    fs::create_directories(cache);
    std::map<pid_t, std::pair<fs::path, fs::path>> running;
    // The failed speaker's temporary and those of the speakers still running would otherwise stay behind,
    // the latter written on after the build has stopped.
    auto abandon = [&](const fs::path& temporary, const std::string& why) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        for (const auto& [child, files] : running) {
            waitpid(child, nullptr, 0);
            fs::remove(files.first, ignored);
        }
        throw std::runtime_error(why);
    };
    auto reap = [&] {
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        const auto it = running.find(done);
        if (it == running.end())
            return;
        const auto [temporary, final] = it->second;
        running.erase(it);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(temporary))
            abandon(temporary, "espeak-ng failed on " + final.string());
        fs::rename(temporary, final);
    };
    std::map<fs::path, bool> asked;
    for (const Phrase& p : phrases) {
        const fs::path final = cached_speech(cache, p);
        if (fs::exists(final) || asked[final])
            continue;
        asked[final] = true;
        while (running.size() >= kSpeakers)
            reap();
        fs::path temporary = final;
        temporary += ".part";
        const pid_t child = Speak(p, temporary);
        if (child < 0)
            abandon(temporary, "espeak-ng cannot be started: scripts/install-deps installs it");
        running[child] = {temporary, final};
    }
    while (!running.empty())
        reap();
}

} // namespace datagen
