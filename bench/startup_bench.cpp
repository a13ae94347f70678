// game3d's start-up, headless, against the start of a bare program on the same stand-in (the loader, the
// stand-in's set-up and the exit) in the same run: from the start of the process to the front end's first
// screen, and from the start to the match's first frame drawn, going straight into a match through the menus.
// The second leaves out the time the front end holds its screens for the player (the title's seconds, the
// menus' transitions, the music's end): it is the time to the first screen plus the time from the match
// loop's start to the match's first frame. Each figure is the child's wall time (and, to the first screen,
// its processor time from wait4); the x_bare counters are the ratios to the bare program's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_main.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    bool ok = false; // started, and reached every marker, or without markers exited with 0
    double wall = 0; // seconds
    double cpu = 0;
    std::vector<double> marks; // seconds from the start to the first line holding each marker
};

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// Starts the program with the environment and arguments given; with markers, the run ends (the child is
// killed) once standard error has shown a line holding each of them, else at the child's exit.
Run Start(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& env, const char* workDir, const std::vector<const char*>& markers) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (workDir)
        posix_spawn_file_actions_addchdir_np(&actions, workDir);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> fullEnv;
    for (char** e = environ; *e; ++e)
        fullEnv.emplace_back(*e);
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : fullEnv)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto begin = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return {};
    }
    Run run;
    run.marks.assign(markers.size(), -1.0);
    size_t found = 0;
    std::string seen;
    char buffer[4096];
    ssize_t n;
    while ((markers.empty() || found < markers.size()) &&
           (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        for (size_t i = 0; i < markers.size(); ++i)
            if (run.marks[i] < 0 && seen.find(markers[i]) != std::string::npos) {
                run.marks[i] = since();
                ++found;
            }
    }
    run.wall = since();
    if (!markers.empty() && found == markers.size())
        kill(child, SIGKILL);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.ok = markers.empty() ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : found == markers.size();
    if (found < markers.size())
        std::fprintf(stderr, "%s never reached every marker:\n%s\n", program.c_str(), seen.c_str());
    return run;
}

Run BareStart() {
    return Start(SHIM_TEST_CHILD, {"return", "0"}, {}, nullptr, {});
}

// A work folder of the game's own (C:) with the render driver in it; the stand-in CD is D:.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "startup_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("startup_bench: mkdtemp");
            std::exit(1);
        }
        std::error_code ignored;
        fs::create_symlink(fs::path(INSTALL_DIR) / "softraster.so", fs::path(pattern) / "softraster.so",
                           ignored);
        return pattern;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

std::vector<std::string> Game3dEnvironment(const std::string& work) {
    return {"SHIM_HEADLESS=1",
            "SDL_VIDEODRIVER=dummy",
            "SDL_AUDIODRIVER=dummy",
            "SHIM_DEBUG=1",
            "SHIM_DRIVES=C=" + work + ";D=" CD_DIR ":cdrom",
            "SHIM_REGISTRY=" + work + "/registry.txt"};
}

Run Game3dToFrontEnd() {
    const std::string& work = WorkFolder();
    return Start(GAME3D, {}, Game3dEnvironment(work), work.c_str(), {"FrontEnd: screen from"});
}

// The front end's first screen, the match loop's start (the front end has let its music and sounds finish),
// the match's first frame.
Run Game3dToMatch() {
    const std::string& work = WorkFolder();
    std::vector<std::string> env = Game3dEnvironment(work);
    env.push_back("SHIM_INPUT=" TO_MATCH_INPUT);
    Run run =
        Start(GAME3D, {}, env, work.c_str(),
              {"FrontEnd: screen from", "MatchLoop: loading", "World: the match's first frame is shown"});
    if (run.marks.size() == 3 && run.marks[2] > 0) {
        run.wall = run.marks[0] + (run.marks[2] - run.marks[1]);
    } else {
        run.wall = 0;
    }
    return run;
}

// The reported time is the figure of each run (manual time), not the benchmark loop's.
template <Run (*Body)(), bool kCpu = true> void Measure(benchmark::State& state) {
    Run total, bare;
    for (auto _ : state) {
        const Run b = BareStart();
        const Run r = Body();
        // A start that failed has no figure: its time until the failure would pass for one.
        if (!b.ok || !r.ok) {
            state.SkipWithError(!b.ok ? "the bare program did not run" : "the game did not get there");
            break;
        }
        state.SetIterationTime(r.wall);
        total.wall += r.wall;
        total.cpu += r.cpu;
        bare.wall += b.wall;
        bare.cpu += b.cpu;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["wall_ms"] = total.wall / n * 1e3;
    state.counters["wall_x_bare"] = bare.wall > 0 ? total.wall / bare.wall : 0;
    if (kCpu) {
        state.counters["cpu_ms"] = total.cpu / n * 1e3;
        state.counters["cpu_x_bare"] = bare.cpu > 0 ? total.cpu / bare.cpu : 0;
    }
}

void BM_BareProgram(benchmark::State& state) {
    Measure<BareStart>(state);
}
BENCHMARK(BM_BareProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_Game3dToFrontEnd(benchmark::State& state) {
    Measure<Game3dToFrontEnd>(state);
}
BENCHMARK(BM_Game3dToFrontEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Each run also holds the front end's seconds on the way, which its figure leaves out (and with them its
// processor time, which would count the front end's frames): a few runs only.
void BM_Game3dToMatchFirstFrame(benchmark::State& state) {
    Measure<Game3dToMatch, false>(state);
}
BENCHMARK(BM_Game3dToMatchFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

FL_BENCHMARK_MAIN();
