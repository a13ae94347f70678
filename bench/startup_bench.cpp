// game3d's start-up: from the start of the process to the front end's first screen, headless, against the
// start of a bare program on the same stand-in (the loader, the stand-in's set-up and the exit) in the same
// run. Each figure is the child's wall time and its processor time (user and system, from wait4); the
// x_bare counters are the ratios to the bare program's.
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

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double wall = 0; // seconds
    double cpu = 0;
};

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// Starts the program with the environment and arguments given; when marker is set, the run ends (the child
// is killed) at the first line of standard error that holds it, else at the child's exit.
Run Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const char* workDir, const char* marker) {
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
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return {};
    }
    std::string seen;
    char buffer[4096];
    bool found = false;
    ssize_t n;
    while (!found && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        found = marker && seen.find(marker) != std::string::npos;
    }
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (found)
        kill(child, SIGKILL);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    if (marker && !found)
        std::fprintf(stderr, "%s never reached \"%s\":\n%s\n", program.c_str(), marker, seen.c_str());
    return run;
}

Run BareStart() {
    return Start(SHIM_TEST_CHILD, {"return", "0"}, {}, nullptr, nullptr);
}

// A work folder of the game's own (C:) with the render driver in it; the stand-in CD is D:.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        fs::path dir = fs::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::error_code ignored;
        fs::create_symlink(fs::path(INSTALL_DIR) / "softraster.so", dir / "softraster.so", ignored);
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()))); });
        return dir.string();
    }();
    return folder;
}

Run Game3dToFrontEnd() {
    const std::string& work = WorkFolder();
    return Start(GAME3D, {},
                 {"SHIM_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SHIM_DEBUG=1",
                  "SHIM_DRIVES=C=" + work + ";D=" CD_DIR ":cdrom", "SHIM_REGISTRY=" + work + "/registry.txt"},
                 work.c_str(), "FrontEnd: screen from");
}

template <Run (*Body)()> void Measure(benchmark::State& state) {
    Run total, bare;
    for (auto _ : state) {
        state.PauseTiming();
        const Run b = BareStart();
        state.ResumeTiming();
        const Run r = Body();
        total.wall += r.wall;
        total.cpu += r.cpu;
        bare.wall += b.wall;
        bare.cpu += b.cpu;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["wall_ms"] = total.wall / n * 1e3;
    state.counters["cpu_ms"] = total.cpu / n * 1e3;
    state.counters["wall_x_bare"] = bare.wall > 0 ? total.wall / bare.wall : 0;
    state.counters["cpu_x_bare"] = bare.cpu > 0 ? total.cpu / bare.cpu : 0;
}

void BM_BareProgram(benchmark::State& state) {
    Measure<BareStart>(state);
}
BENCHMARK(BM_BareProgram)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Game3dToFrontEnd(benchmark::State& state) {
    Measure<Game3dToFrontEnd>(state);
}
BENCHMARK(BM_Game3dToFrontEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
