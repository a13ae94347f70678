// Child processes: started with an argument vector (never a shell), waited for, and their full 32-bit exit
// codes carried back beside the 8-bit host status.
//
// A parent passes each child the write end of a pipe and names it in SHIM_EXIT_FD. The child's stand-in
// takes it at start-up and, at exit, writes the exit value given to exit(), ExitProcess or main's return
// (4 bytes, little-endian). The parent prefers that value to the host status.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/crt.h"
#include "shim/machine/command_line.h"
#include "shim/machine/scripts.h"
#include "shim/paths.h"
#include "shim/winbase.h"
#include "user/text_window.h"

extern char** environ;

// ---- The child's side ----

namespace shim {

// A descriptor the parent made for the report: a whole number from 3 (past the standard streams) up.
int exit_report_descriptor(std::string_view text) {
    const std::string setting(text);
    if (setting.empty() || setting.find('\0') != std::string::npos)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(setting.c_str(), &end, 10);
    if (!end || *end || fd < 3 || fd > 1 << 20)
        return -1;
    return static_cast<int>(fd);
}

} // namespace shim

// Referenced by the link options of every program using the stand-in, so this file (and the start-up
// hook below) is always linked in.
extern "C" {
[[gnu::used]] int shim_exit_report_anchor = 0;
}

namespace {

int exit_report_fd = -1;

void report_exit(int status, void*) {
    if (exit_report_fd < 0)
        return;
    const auto code = static_cast<uint32_t>(status);
    const unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code >> 16),
                                    static_cast<unsigned char>(code >> 24)};
    ssize_t ignored = write(exit_report_fd, bytes, sizeof bytes);
    (void)ignored;
    close(exit_report_fd);
    exit_report_fd = -1;
}

[[gnu::constructor]] void take_exit_report_channel() {
    const char* setting = std::getenv("SHIM_EXIT_FD");
    if (!setting)
        return;
    const int fd = shim::exit_report_descriptor(setting);
    // Grandchildren must not write into our parent's channel.
    unsetenv("SHIM_EXIT_FD");
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    exit_report_fd = static_cast<int>(fd);
    on_exit(report_exit, nullptr);
}

// ---- The process heap ----

// Loading a match fills megabytes of fresh memory, and every page the system maps for it is a fault of its
// own. So the process heap reserves its room once at start-up and keeps what it frees for its next
// allocations, as the system's own heap does, instead of handing large blocks back and faulting them in
// afresh for the next file. The reserve asks for no large pages: where the machine's memory is itself lent
// out (a virtual machine), a fresh large page can take milliseconds to come, far more than the small pages'
// faults, and a system that gives large pages to every mapping would otherwise give them to it.
constexpr size_t kHeapReserve = size_t(64) << 20;
constexpr size_t kFirstBlock = size_t(2) << 20;

[[gnu::constructor]] void reserve_process_heap() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapReserve));
    mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));
    // A block larger than the heap's first room makes it grow by the reserve now: the reserve runs from where
    // that block was carved to the new break. (A heap that does not grow by the break, as under a checking
    // allocator, is left be.)
    void* const breakBefore = sbrk(0);
    void* volatile grown = std::malloc(kFirstBlock); // volatile: the pair must not be left out
    const auto from = reinterpret_cast<uintptr_t>(static_cast<void*>(grown));
    std::free(grown);
    void* const breakAfter = sbrk(0);
    const auto to = reinterpret_cast<uintptr_t>(breakAfter);
    const long page = sysconf(_SC_PAGESIZE);
    if (breakBefore != reinterpret_cast<void*>(-1) && breakAfter != breakBefore && from && from < to &&
        page > 0) {
        const uintptr_t start = from & ~(static_cast<uintptr_t>(page) - 1);
        madvise(reinterpret_cast<void*>(start), to - start, MADV_NOHUGEPAGE);
    }
}

} // namespace

// ---- The parent's side ----

namespace shim::kernel {
namespace {

std::mutex reap_lock;
// Children whose handles were closed while they ran; reaped as later calls come by.
std::vector<pid_t>& detached() {
    static auto* list = new std::vector<pid_t>();
    return *list;
}

void reap_detached() {
    std::lock_guard<std::mutex> guard(reap_lock);
    auto& list = detached();
    for (size_t i = 0; i < list.size();) {
        int status;
        const pid_t r = waitpid(list[i], &status, WNOHANG);
        if (r == list[i] || (r < 0 && errno == ECHILD)) {
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

void detach(pid_t pid) {
    std::lock_guard<std::mutex> guard(reap_lock);
    detached().push_back(pid);
}

struct ProcessObject : Object {
    std::mutex lock;
    pid_t pid = -1;
    int report_fd = -1; // read end of the exit-code pipe
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;

    ~ProcessObject() override {
        if (report_fd >= 0)
            close(report_fd);
        if (!finished && pid > 0)
            detach(pid);
    }

    // Takes the status of a child that has ended; `known` is false when another waiter took the status
    // first. Called with the lock held.
    void finish(int status, bool known = true) {
        finished = true;
        uint32_t reported = 0;
        bool have_report = false;
        if (report_fd >= 0) {
            unsigned char bytes[4];
            ssize_t n;
            do {
                n = read(report_fd, bytes, sizeof bytes);
            } while (n < 0 && errno == EINTR);
            if (n == 4) {
                reported =
                    bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
                have_report = true;
            }
            close(report_fd);
            report_fd = -1;
        }
        // A program that crashed after it named its exit value (in an exit handler) crashed: the value it
        // meant to end with is not what it did.
        if (have_report && (!known || !WIFSIGNALED(status)))
            exit_code = reported;
        else if (!known)
            exit_code = 0xC0000000u; // nothing says how it ended: never a success
        else if (WIFEXITED(status))
            exit_code = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            // Reads as a failure code, as a crashed program does on the system.
            exit_code = 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
        else
            exit_code = 0xC0000000u;
    }

    // Reaps the child if it has ended, without waiting. Called with the lock held.
    bool poll_finished() {
        if (finished)
            return true;
        int status;
        pid_t r;
        do {
            r = waitpid(pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            finish(status);
            return true;
        }
        if (r < 0) {
            // Reaped elsewhere: the code is lost; report what is left in the channel or a failure.
            finish(0, false);
            return true;
        }
        return false;
    }

    // Waits up to `milliseconds` (INFINITE for no limit). True when the child has ended.
    bool wait(DWORD milliseconds) {
        std::lock_guard<std::mutex> guard(lock);
        if (poll_finished())
            return true;
        if (milliseconds == 0)
            return false;
        if (milliseconds == INFINITE) {
            int status;
            pid_t r;
            do {
                r = waitpid(pid, &status, 0);
            } while (r < 0 && errno == EINTR);
            finish(r == pid ? status : 0, r == pid);
            return true;
        }
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t elapsed =
                (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= milliseconds)
                break;
            const int left = static_cast<int>(milliseconds - elapsed);
            if (pidfd >= 0) {
                pollfd p{pidfd, POLLIN, 0};
                poll(&p, 1, left);
            } else {
                timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
            }
            if (poll_finished())
                break;
        }
        if (pidfd >= 0)
            close(pidfd);
        return poll_finished();
    }
};

// The thread handle CreateProcessA hands out beside the process handle: waits as the process does.
struct ThreadObject : Object {
    std::shared_ptr<ProcessObject> process;
};

std::shared_ptr<ProcessObject> process_of(HANDLE handle) {
    if (auto p = find_handle_as<ProcessObject>(handle))
        return p;
    if (auto t = find_handle_as<ThreadObject>(handle))
        return t->process;
    return nullptr;
}

// The host program for a Windows program name, or an errno value.
std::string find_program(const std::string& name, int& error) {
    error = ENOENT;
    if (name.empty())
        return std::string();
    std::vector<std::string> names;
    if (ends_with_name(name, ".exe") || ends_with_name(name, ".com"))
        names.push_back(name.substr(0, name.size() - 4));
    names.push_back(name);
    const bool anchored =
        name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
    std::vector<std::string> candidates;
    for (const auto& n : names) {
        if (!anchored)
            candidates.push_back(program_folder() + "/" + n);
    }
    for (const auto& n : names)
        candidates.push_back(n);
    for (const auto& candidate : candidates) {
        auto r = resolve(candidate.c_str());
        struct stat st;
        if (r.host.empty() || !r.exists || stat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (access(r.host.c_str(), X_OK) != 0) {
            error = ENOEXEC;
            continue;
        }
        error = 0;
        return r.host;
    }
    return std::string();
}

struct SpawnRequest {
    std::string program;               // Windows name of the program
    std::vector<std::string> argv;     // what the child receives
    std::string directory;             // Windows path of its current directory, or empty for ours
    const char* environment = nullptr; // a block "A=B\0C=D\0\0", or null for ours
    bool new_group = false;
    bool report_exit = true; // give the child the exit-code channel
};

std::vector<std::string> environment_of(const SpawnRequest& request) {
    std::vector<std::string> env;
    if (request.environment) {
        for (const char* p = request.environment; *p; p += std::strlen(p) + 1)
            env.emplace_back(p);
    } else {
        for (char** e = environ; e && *e; ++e)
            env.emplace_back(*e);
    }
    std::erase_if(env, [](const std::string& s) { return s.rfind("SHIM_EXIT_FD=", 0) == 0; });
    return env;
}

// Starts the child. Null with errno set on failure.
std::shared_ptr<ProcessObject> spawn(const SpawnRequest& request) {
    reap_detached();
    int error = 0;
    const std::string host = find_program(request.program, error);
    if (host.empty()) {
        errno = error;
        return nullptr;
    }
    std::string directory;
    if (!request.directory.empty()) {
        auto r = resolve(request.directory.c_str());
        if (r.host.empty() || !r.exists) {
            errno = ENOENT;
            return nullptr;
        }
        directory = r.host;
    }

    auto process = std::make_shared<ProcessObject>();
    int channel[2] = {-1, -1};
    if (request.report_exit && pipe2(channel, O_CLOEXEC) != 0)
        return nullptr;
    if (channel[0] >= 0)
        fcntl(channel[0], F_SETFL, O_NONBLOCK);

    std::vector<std::string> env = environment_of(request);
    if (channel[1] >= 0)
        env.push_back("SHIM_EXIT_FD=" + std::to_string(channel[1]));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = request.argv;
    if (args.empty())
        args.push_back(request.program);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (channel[1] >= 0)
        // Duplicating a descriptor onto itself keeps it open across exec.
        posix_spawn_file_actions_adddup2(&actions, channel[1], channel[1]);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The file-size and pipe signals the stand-in holds back are the started program's again, as a shell
    // gives them.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGXFSZ);
    sigaddset(&held, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &held);
    // Nor does it inherit the continue signal held back in every thread here.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGCONT);
    posix_spawnattr_setsigmask(&attributes, &mask);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (request.new_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, host.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (channel[1] >= 0)
        close(channel[1]);
    if (result != 0) {
        if (channel[0] >= 0)
            close(channel[0]);
        errno = result;
        return nullptr;
    }
    process->pid = pid;
    process->report_fd = channel[0];
    return process;
}

DWORD spawn_error_code(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    default:
        return error_from_errno(error);
    }
}

} // namespace

// The system's rules for splitting a command line: white space separates; quotes group; 2n backslashes
// before a quote give n backslashes and the quote groups, 2n+1 give n and a literal quote; "" inside quotes
// is a literal quote. The program name (first word) takes quotes without escapes.
std::vector<std::string> split_command_line(const std::string& line, size_t* first_end) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    auto is_space = [](char c) { return std::strchr(kCommandLineSpaces, c) && c; };
    while (i < n && is_space(line[i]))
        ++i;
    if (i < n) {
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || !is_space(line[i]))) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word += line[i];
            ++i;
        }
        words.push_back(word);
    }
    if (first_end)
        *first_end = i;
    for (;;) {
        while (i < n && is_space(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || !is_space(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    word.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

namespace {

// One argument quoted so the splitting rules give it back unchanged: any of the characters that separate
// words puts it in quotes, a newline as well as a space.
std::string quote_argument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(kCommandLineSpaces + std::string("\"")) == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(slashes * 2 + 1, '\\');
        } else {
            out.append(slashes, '\\');
        }
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace

std::string join_command_line(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i > 0)
            out += ' ';
        // The program name is only ever quoted, never escaped.
        if (i == 0)
            out += word.find_first_of(kCommandLineSpaces) != std::string::npos ? "\"" + word + "\"" : word;
        else
            out += quote_argument(word);
    }
    return out;
}

namespace {

std::string last_component(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool is_notepad(const std::string& program) {
    const std::string name = last_component(program);
    return same_name(name, "notepad") || same_name(name, "notepad.exe");
}

// Shows a text file the way Notepad would: in the stand-in's text window, or, headless or without a display,
// as a line on standard output.
bool show_in_viewer(const std::string& file) {
    if (!shim::is_headless()) {
        std::string host = shim::host_path(file.c_str());
        if (host.empty())
            host = file;
        const pid_t pid = shim::user::start_text_window(host);
        if (pid > 0) {
            detach(pid);
            return true;
        }
    }
    std::printf("notepad: %s\n", file.c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

bool close_process_object(const std::shared_ptr<Object>& object) {
    return std::dynamic_pointer_cast<ProcessObject>(object) ||
           std::dynamic_pointer_cast<ThreadObject>(object);
}

} // namespace shim::kernel

using namespace shim::kernel;

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION processInformation) {
    if (take_fault(shim::KernelCall::CreateProcess))
        return FALSE;
    SpawnRequest request;
    if (commandLine)
        request.argv = split_command_line(commandLine);
    if (applicationName && *applicationName)
        request.program = applicationName;
    else if (!request.argv.empty())
        request.program = request.argv[0];
    if (request.program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (request.argv.empty())
        request.argv.push_back(request.program);
    if (currentDirectory)
        request.directory = currentDirectory;
    request.environment = static_cast<const char*>(environment);
    request.new_group = creationFlags & CREATE_NEW_PROCESS_GROUP;
    auto process = spawn(request);
    if (!process) {
        SetLastError(spawn_error_code(errno));
        return FALSE;
    }
    auto thread = std::make_shared<ThreadObject>();
    thread->process = process;
    const DWORD pid = static_cast<DWORD>(process->pid);
    if (processInformation) {
        processInformation->hProcess = add_handle(process);
        processInformation->hThread = add_handle(thread);
        processInformation->dwProcessId = pid;
        processInformation->dwThreadId = pid;
    }
    return TRUE;
}

UINT WinExec(LPCSTR cmdLine, UINT) {
    DWORD fault = 0;
    if (take_fault(shim::KernelCall::CreateProcess, &fault))
        return fault < 32 ? fault : 0;
    if (!cmdLine)
        return ERROR_FILE_NOT_FOUND;
    const std::string line = cmdLine;
    size_t first_end = 0;
    auto words = split_command_line(line, &first_end);
    if (words.empty())
        return ERROR_FILE_NOT_FOUND;
    if (is_notepad(words[0])) {
        // Notepad takes the rest of its line as one file name, spaces and all.
        std::string file = line.substr(first_end);
        while (!file.empty() && (file.front() == ' ' || file.front() == '\t'))
            file.erase(file.begin());
        while (!file.empty() && (file.back() == ' ' || file.back() == '\t'))
            file.pop_back();
        if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
            file = file.substr(1, file.size() - 2);
        return show_in_viewer(file) ? 33 : ERROR_FILE_NOT_FOUND;
    }
    SpawnRequest request;
    request.program = words[0];
    request.argv = words;
    auto process = spawn(request);
    if (!process) {
        const DWORD code = spawn_error_code(errno);
        return code < 32 ? code : ERROR_BAD_FORMAT;
    }
    return 33;
}

intptr_t _spawnv(int mode, const char* path, const char* const* argv) {
    if (mode != P_WAIT && mode != P_NOWAIT && mode != P_NOWAITO) {
        errno = EINVAL;
        return -1;
    }
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    DWORD fault = 0;
    if (take_fault(shim::KernelCall::CreateProcess, &fault)) {
        errno = fault == ERROR_FILE_NOT_FOUND || fault == ERROR_PATH_NOT_FOUND ? ENOENT : ENOMEM;
        return -1;
    }
    SpawnRequest request;
    request.program = path;
    for (const char* const* a = argv; a && *a; ++a)
        request.argv.emplace_back(*a);
    auto process = spawn(request);
    if (!process)
        return -1;
    if (mode == P_WAIT) {
        process->wait(INFINITE);
        return static_cast<intptr_t>(static_cast<int32_t>(process->exit_code));
    }
    if (mode == P_NOWAITO)
        return 0;
    return reinterpret_cast<intptr_t>(add_handle(process));
}

intptr_t _spawnl(int mode, const char* path, const char* arg0, ...) {
    std::vector<const char*> argv;
    va_list args;
    va_start(args, arg0);
    for (const char* a = arg0; a; a = va_arg(args, const char*))
        argv.push_back(a);
    va_end(args);
    argv.push_back(nullptr);
    return _spawnv(mode, path, argv.data());
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto process = process_of(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return process->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    if (handle == GetCurrentProcess()) {
        if (exitCode)
            *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = find_handle_as<ProcessObject>(handle);
    if (!process || !exitCode) {
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(process->lock);
    *exitCode = process->poll_finished() ? process->exit_code : STILL_ACTIVE;
    return TRUE;
}

void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    // exit() runs the exit hooks, the one above included, with the whole value.
    std::exit(static_cast<int>(exitCode));
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (process != GetCurrentProcess() && !process_of(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (priorityClass != NORMAL_PRIORITY_CLASS && priorityClass != IDLE_PRIORITY_CLASS &&
        priorityClass != HIGH_PRIORITY_CLASS && priorityClass != REALTIME_PRIORITY_CLASS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

DWORD GetPriorityClass(HANDLE) {
    return NORMAL_PRIORITY_CLASS;
}
