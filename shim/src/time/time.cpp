// Clocks, Sleep and the multimedia timers over the C++ clocks and one timer thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "internal.h"
#include "shim/crt.h"
#include "shim/machine/clock.h"
#include "shim/mmsystem.h"
#include "shim/wintime.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr UINT kMaxPeriod = 1000000;
constexpr int64_t kPerfFrequency = 10000000; // 100 ns counts

// A periodic timer that falls further behind than this (the process was stopped, a debugger held it) starts
// again from now instead of running every missed period at once.
constexpr int64_t kResyncAfterMs = 1000;

// A headless run on the leaping clock sees the same machine every time: up for ten minutes, on a fixed
// evening, so that whatever the program derives from the clock or the date (its random seed, the crowd's
// mood) is the same in every run.
constexpr int64_t kLeapStartMs = 10 * 60 * 1000;
constexpr std::time_t kLeapStartDate = 888782400; // 1998-03-01 20:00:00 UTC

// A waiter on the leaping clock gives its timer callbacks this long in real time while the process runs. A
// callback that takes longer is stuck (it waits for a lock the waiting thread holds, say): the clock then
// goes on without it rather than hang the program. A tick's callback takes microseconds; the limit is far
// beyond what the most loaded machine stretches one to, so that a run is the same there as on an idle one.
constexpr int64_t kLeapWaitLimitMs = 30000;

int64_t real_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now().time_since_epoch()).count();
}

struct Timer {
    UINT period = 0;
    LPTIMECALLBACK proc = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    bool spent = false;   // a one-shot that has been started; removed when its callback returns
    int64_t deadline = 0; // ms on the clock in use
    uint64_t order = 0;   // among equal deadlines, the timer scheduled first runs first
};

struct TimerService {
    std::mutex lock;
    std::condition_variable wake; // the timer thread: something changed
    std::condition_variable idle; // a callback returned, or an advance finished
    std::map<UINT, Timer> timers;
    UINT next_id = 1;
    uint64_t next_order = 0;
    UINT running = 0; // id of the timer whose callback runs now, 0 when none
    std::thread thread;
    std::thread::id thread_id;
    bool stop = false;

    std::atomic<bool> manual{false};
    std::atomic<bool> leaping{false}; // the manual clock, moved by the program's own waits
    std::atomic<int64_t> manual_now{0};
    std::atomic<int64_t> leap_start{0}; // the leaping clock's reading at the fixed date
    int64_t leap_wait_limit_ms = kLeapWaitLimitMs;
    bool reported_stuck = false; // a stuck callback is told once
    int64_t advance_target = 0;
    uint64_t advance_requested = 0;
    uint64_t advance_done = 0;
    unsigned seen_continuations = 0;

    std::map<UINT, unsigned> periods; // timeBeginPeriod counts
    std::atomic<unsigned> failing{0};
    std::atomic<UINT> min_period{1};

    int64_t now() const { return manual.load() ? manual_now.load() : real_now_ms(); }
    void start_thread(std::unique_lock<std::mutex>& held);
    void run();
    bool fire_earliest(std::unique_lock<std::mutex>& held, int64_t limit);
    int64_t earliest_deadline(int64_t otherwise) const;
    void advance_to(std::unique_lock<std::mutex>& held, int64_t target);
    void rebase(int64_t from, int64_t to);
    void restart_after_stop();
};

thread_local bool t_on_timer_thread = false;
// Reads of the leaping clock since this thread last waited.
thread_local unsigned t_polls = 0;
// A program that waits by reading the clock in a loop, without sleeping, must see it move: on the leaping
// clock every so many reads are a millisecond.
constexpr unsigned kPollsPerMs = 16;

TimerService& service() {
    // Never destroyed: the timer thread is stopped by an exit handler, and static destruction must not
    // pull the state away from a callback that is still returning.
    static TimerService* s = [] {
        auto* made = new TimerService;
        if (shim::env("SHIM_CLOCK") == "leap") {
            made->manual_now.store(kLeapStartMs);
            made->leap_start = kLeapStartMs;
            made->manual.store(true);
            made->leaping.store(true);
        }
        return made;
    }();
    return *s;
}

bool fails(unsigned call) {
    return (service().failing.load() & call) != 0;
}

void stop_timer_thread() {
    TimerService& s = service();
    std::unique_lock<std::mutex> held(s.lock);
    if (!s.thread.joinable())
        return;
    s.stop = true;
    s.wake.notify_all();
    held.unlock();
    if (std::this_thread::get_id() == s.thread_id)
        s.thread.detach(); // exit() called from a callback
    else
        s.thread.join();
}

void TimerService::start_thread(std::unique_lock<std::mutex>& held) {
    (void)held;
    if (thread.joinable())
        return;
    static std::once_flag exit_handler;
    std::call_once(exit_handler, [] { std::atexit(stop_timer_thread); });
    thread = std::thread([this] { run(); });
    thread_id = thread.get_id();
}

// Runs the earliest timer when its deadline is at or before limit. The lock is released while the callback
// runs. False when nothing was due.
bool TimerService::fire_earliest(std::unique_lock<std::mutex>& held, int64_t limit) {
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->second.spent)
            continue;
        if (best == timers.end() || it->second.deadline < best->second.deadline ||
            (it->second.deadline == best->second.deadline && it->second.order < best->second.order))
            best = it;
    }
    if (best == timers.end() || best->second.deadline > limit)
        return false;

    UINT id = best->first;
    Timer& t = best->second;
    if (manual.load() && t.deadline > manual_now.load())
        manual_now.store(t.deadline);
    LPTIMECALLBACK proc = t.proc;
    DWORD_PTR user = t.user;
    if (t.periodic) {
        // Scheduled before the call, so that a kill from inside the callback finds nothing left to run.
        t.deadline += t.period;
        int64_t current = now();
        if (current - t.deadline > kResyncAfterMs)
            t.deadline = current + t.period;
        t.order = next_order++;
    } else {
        t.spent = true;
    }
    running = id;
    held.unlock();
    proc(id, 0, user, 0, 0);
    held.lock();
    running = 0;
    auto it = timers.find(id);
    if (it != timers.end() && it->second.spent)
        timers.erase(it);
    idle.notify_all();
    return true;
}

void TimerService::run() {
    t_on_timer_thread = true;
    std::unique_lock<std::mutex> held(lock);
    while (!stop) {
        if (manual.load()) {
            // Callbacks run only inside an advance, while the thread that asked for it waits: the program
            // and its timers never run at once, so a run is the same every time.
            if (advance_done == advance_requested) {
                wake.wait(held);
                continue;
            }
            restart_after_stop();
            while (!stop && manual.load() && fire_earliest(held, advance_target)) {
            }
            if (manual.load() && manual_now.load() < advance_target)
                manual_now.store(advance_target);
            advance_done = advance_requested;
            idle.notify_all();
            continue;
        }
        restart_after_stop();
        int64_t earliest = 0;
        bool any = false;
        for (auto& [id, t] : timers) {
            if (!t.spent && (!any || t.deadline < earliest)) {
                earliest = t.deadline;
                any = true;
            }
        }
        if (!any) {
            wake.wait(held);
            continue;
        }
        if (earliest > real_now_ms()) {
            wake.wait_until(held, steady::time_point(std::chrono::milliseconds(earliest)));
            continue;
        }
        fire_earliest(held, real_now_ms());
    }
}

int64_t TimerService::earliest_deadline(int64_t otherwise) const {
    for (const auto& [id, t] : timers)
        if (!t.spent && t.deadline < otherwise)
            otherwise = t.deadline;
    return otherwise;
}

// Moves the manual clock to target, running on the timer thread every callback due on the way, and returns
// when they have run. The clock moves on its own when nothing comes due: no thread is woken.
void TimerService::advance_to(std::unique_lock<std::mutex>& held, int64_t target) {
    const bool quiet = advance_done == advance_requested;
    if (!thread.joinable() || (quiet && earliest_deadline(target + 1) > target)) {
        if (target > manual_now.load())
            manual_now.store(target);
        return;
    }
    // Two threads asking at once: the clock goes to the farther of their targets.
    if (quiet || target > advance_target)
        advance_target = target;
    uint64_t ticket = ++advance_requested;
    wake.notify_all();
    auto done = [&] { return advance_done >= ticket || !manual.load(); };
    if (!leaping.load()) {
        idle.wait(held, done);
        return;
    }
    // A stop of the process (Ctrl+Z, SIGSTOP) holds the callback and its waiter alike: the real time it
    // lasted says nothing of the callback, which has its whole limit again once the process goes on.
    unsigned stops = shim::continuations();
    for (;;) {
        if (idle.wait_for(held, std::chrono::milliseconds(leap_wait_limit_ms), done))
            return;
        const unsigned now_stops = shim::continuations();
        if (now_stops == stops)
            break;
        stops = now_stops;
    }
    // The callbacks finish the advance by themselves once they can.
    if (!reported_stuck) {
        reported_stuck = true;
        std::fprintf(stderr,
                     "shim: a timer callback held the leaping clock for %lld ms; the program goes on "
                     "without waiting for it\n",
                     static_cast<long long>(leap_wait_limit_ms));
    }
}

// The program's timers stood still with it while the process was stopped: each that came due meanwhile runs
// once, now, and a periodic one goes on from there, instead of running every period it missed in a burst
// (the game's ticks, its sound's pace) as though the program had lived through them.
void TimerService::restart_after_stop() {
    const unsigned continued = shim::continuations();
    if (continued == seen_continuations)
        return;
    seen_continuations = continued;
    const int64_t current = now();
    for (auto& [id, t] : timers)
        if (t.deadline < current)
            t.deadline = current;
}

// Keeps every pending timer's remaining time across a change of clock.
void TimerService::rebase(int64_t from, int64_t to) {
    for (auto& [id, t] : timers) {
        int64_t left = t.deadline - from;
        t.deadline = to + (left > 0 ? left : 0);
    }
}

// The clock as a program reads it. On the leaping clock the reads of a thread that does not wait move it on
// by themselves, and the timers that come due on the way run before the read returns, as they would have run
// while the reader was busy in real time.
int64_t program_now() {
    TimerService& s = service();
    if (s.leaping.load() && !t_on_timer_thread && ++t_polls >= kPollsPerMs) {
        t_polls = 0;
        std::unique_lock<std::mutex> held(s.lock);
        // While a callback is stuck the reader, who may hold what it waits for, reads on without waiting.
        if (s.leaping.load() && s.advance_done == s.advance_requested)
            s.advance_to(held, s.manual_now.load() + 1);
    }
    const int64_t now = s.now();
    if (const int64_t due = shim::held_picture_due(); due >= 0 && now >= due)
        shim::show_held_picture();
    return now;
}

// Seconds and milliseconds of the calendar: on the leaping clock the fixed date moved on by the clock.
void calendar_now(std::time_t& seconds, int& ms) {
    TimerService& s = service();
    if (s.leaping.load()) {
        const int64_t since = program_now() - s.leap_start;
        const int64_t whole = since >= 0 ? since / 1000 : -((999 - since) / 1000);
        seconds = kLeapStartDate + static_cast<std::time_t>(whole);
        ms = static_cast<int>(since - whole * 1000);
        return;
    }
    auto now = std::chrono::system_clock::now();
    seconds = std::chrono::system_clock::to_time_t(now);
    ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
}

} // namespace

// ---- Clocks ----

DWORD timeGetTime() {
    return static_cast<DWORD>(program_now());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(program_now());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    TimerService& s = service();
    if (s.manual.load())
        count->QuadPart = program_now() * (kPerfFrequency / 1000);
    else
        count->QuadPart =
            std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count() /
            (1000000000 / kPerfFrequency);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    frequency->QuadPart = kPerfFrequency;
    return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (!time)
        return;
    std::time_t seconds = 0;
    int ms = 0;
    calendar_now(seconds, ms);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    time->wSecond = static_cast<WORD>(parts.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms);
}

time_t crt_time(time_t* out) {
    std::time_t seconds = 0;
    int ms = 0;
    calendar_now(seconds, ms);
    if (out)
        *out = seconds;
    return seconds;
}

namespace shim {

int64_t program_clock_ms() {
    return program_now();
}

uint32_t quiet_clock_ms() {
    return static_cast<uint32_t>(service().now());
}

int64_t quiet_clock_ms64() {
    return service().now();
}

} // namespace shim

namespace {

void wait_ms(DWORD milliseconds) {
    // On the leaping clock a wait is the time passing: the clock moves on at once, with every timer that
    // comes due on the way. A loop of Sleep(0) waiting for the clock moves it a millisecond a turn. A timer
    // callback cannot move the clock it runs on; its waits take no time.
    TimerService& s = service();
    if (s.leaping.load()) {
        if (!t_on_timer_thread) {
            t_polls = 0;
            shim::clock::advance(milliseconds == 0 ? 1 : milliseconds);
        }
        return;
    }
    // Programs wait for the millisecond clock to move in loops of Sleep(0). A bare yield returns at once
    // when nothing else is ready, so such a loop would keep a core busy in the kernel for the whole wait;
    // the shortest real sleep gives the processor away as the call means to, and costs a waiter far less
    // than the clock's millisecond.
    if (milliseconds == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

void Sleep(DWORD milliseconds) {
    // The display's next refresh may come during the wait: a frame held back for it shows then.
    const int64_t due = shim::held_picture_due();
    if (due >= 0) {
        const int64_t start = service().now(), end = start + milliseconds;
        if (due <= end) {
            if (due > start)
                wait_ms(static_cast<DWORD>(due - start));
            shim::show_held_picture();
            const int64_t left = end - service().now();
            if (milliseconds > 0 && left <= 0)
                return;
            milliseconds = left > 0 ? static_cast<DWORD>(left) : 0;
        }
    }
    wait_ms(milliseconds);
}

// ---- Timer device ----

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (!caps || size != sizeof(TIMECAPS) || fails(shim::clock::GetDevCaps))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = service().min_period.load();
    caps->wPeriodMax = kMaxPeriod;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
    TimerService& s = service();
    if (period < s.min_period.load() || period > kMaxPeriod || fails(shim::clock::BeginPeriod))
        return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.periods[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    TimerService& s = service();
    if (fails(shim::clock::EndPeriod))
        return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.periods.find(period);
    if (it == s.periods.end())
        return TIMERR_NOCANDO;
    if (--it->second == 0)
        s.periods.erase(it);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT event) {
    (void)resolution;
    TimerService& s = service();
    if (!callback || delay < s.min_period.load() || delay > kMaxPeriod || fails(shim::clock::SetEvent))
        return 0;
    std::unique_lock<std::mutex> held(s.lock);
    s.start_thread(held);
    UINT id = s.next_id++;
    if (s.next_id == 0)
        s.next_id = 1;
    Timer& t = s.timers[id];
    t.period = delay;
    t.proc = callback;
    t.user = user;
    t.periodic = (event & TIME_PERIODIC) != 0;
    t.deadline = s.now() + delay;
    t.order = s.next_order++;
    s.wake.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT id) {
    TimerService& s = service();
    if (fails(shim::clock::KillEvent))
        return TIMERR_NOCANDO;
    std::unique_lock<std::mutex> held(s.lock);
    auto it = s.timers.find(id);
    if (it == s.timers.end())
        return MMSYSERR_INVALPARAM;
    s.timers.erase(it);
    s.wake.notify_all();
    // The timer thread never waits for itself: a callback may kill its own timer or another one.
    if (std::this_thread::get_id() != s.thread_id)
        s.idle.wait(held, [&] { return s.running != id; });
    return TIMERR_NOERROR;
}

// ---- Test clock ----

namespace shim::clock {

void use_manual(DWORD start_ms) {
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.leaping.store(false);
    int64_t from = s.now();
    s.manual_now.store(start_ms);
    s.manual.store(true);
    s.rebase(from, start_ms);
    s.wake.notify_all();
}

void use_leaping(DWORD start_ms) {
    use_manual(start_ms);
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.leap_start = start_ms;
    s.leaping.store(true);
    t_polls = 0;
}

bool is_leaping() {
    return service().leaping.load();
}

void use_real() {
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.leaping.store(false);
    if (!s.manual.load())
        return;
    int64_t from = s.manual_now.load();
    s.manual.store(false);
    s.rebase(from, real_now_ms());
    s.wake.notify_all();
}

bool is_manual() {
    return service().manual.load();
}

void advance(DWORD ms) {
    TimerService& s = service();
    std::unique_lock<std::mutex> held(s.lock);
    if (!s.manual.load())
        return;
    s.advance_to(held, s.manual_now.load() + ms);
}

void stand_still(DWORD ms) {
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.manual.load())
        s.manual_now.store(s.manual_now.load() + ms);
}

size_t timer_count() {
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.timers.size();
}

void fail_calls(unsigned calls) {
    service().failing.store(calls);
}

void set_min_period(UINT ms) {
    service().min_period.store(ms);
}

void set_leap_wait_limit(DWORD ms) {
    TimerService& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.leap_wait_limit_ms = ms;
    s.reported_stuck = false;
}

} // namespace shim::clock
