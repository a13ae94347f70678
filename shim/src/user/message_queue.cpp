// The message queue of each thread: posted and typed messages, messages sent from other threads, WM_QUIT,
// WM_PAINT for invalid windows and window timers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "shim/machine/clock.h"
#include "shim/mmsystem.h"
#include "user/user_internal.h"

namespace shim {
namespace {

constexpr int kLookAgainMs = 5;

struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

struct WindowTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    uint32_t due;
};

struct Queue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<MSG> messages;
    std::deque<SentMessage*> sent;
    bool quit = false;
    int quit_code = 0;
    std::vector<WindowTimer> timers;
};

std::mutex g_queues_lock;
std::map<std::thread::id, std::shared_ptr<Queue>> g_queues;
std::atomic<UINT_PTR> g_next_thread_timer{0x7000};

std::shared_ptr<Queue> queue_of(std::thread::id thread) {
    std::lock_guard<std::mutex> guard(g_queues_lock);
    std::shared_ptr<Queue>& q = g_queues[thread];
    if (!q)
        q = std::make_shared<Queue>();
    return q;
}

// The queue of the thread that owns the window, or of this thread for a null window; null when the window is
// gone.
std::shared_ptr<Queue> queue_for(HWND hwnd) {
    if (!hwnd)
        return queue_of(std::this_thread::get_id());
    const std::optional<std::thread::id> owner = window_owner(hwnd);
    return owner ? queue_of(*owner) : nullptr;
}

Queue& my_queue() {
    thread_local std::shared_ptr<Queue> q = queue_of(std::this_thread::get_id());
    return *q;
}

std::atomic<uint32_t (*)()> g_clock{nullptr};

bool in_range(UINT msg, UINT first, UINT last) {
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

LRESULT call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = window_proc(hwnd);
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Runs what other threads sent to this thread's windows.
void run_sent(Queue& q) {
    for (;;) {
        SentMessage* s;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.sent.empty())
                return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        const LRESULT result = call(s->hwnd, s->msg, s->wParam, s->lParam);
        std::lock_guard<std::mutex> guard(q.lock);
        s->result = result;
        s->done = true;
        q.wake.notify_all();
    }
}

bool retrieve(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    Queue& q = my_queue();
    run_sent(q);
    const uint32_t now = ui_clock_ms();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
            if ((hwnd && it->hwnd != hwnd) || !in_range(it->message, first, last))
                continue;
            *out = *it;
            if (remove) {
                q.messages.erase(it);
                note_key_message(out->message, out->wParam);
            }
            return true;
        }
        if (q.quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, now, {}};
            if (remove)
                q.quit = false;
            return true;
        }
    }
    if (in_range(WM_PAINT, first, last)) {
        if (HWND p = invalid_window(std::this_thread::get_id(), hwnd)) {
            *out = MSG{p, WM_PAINT, 0, 0, now, {}};
            return true; // stays until the window is validated
        }
    }
    if (in_range(WM_TIMER, first, last)) {
        std::lock_guard<std::mutex> guard(q.lock);
        WindowTimer* due = nullptr;
        for (WindowTimer& t : q.timers)
            if ((!hwnd || t.hwnd == hwnd) && static_cast<int32_t>(now - t.due) >= 0 &&
                (!due || static_cast<int32_t>(t.due - due->due) < 0))
                due = &t;
        if (due) {
            *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), now, {}};
            if (remove)
                due->due = now + due->elapse;
            return true;
        }
    }
    return false;
}

void pump() {
    play_due_input();
    pump_display_events();
    dlg::pump_dialogs();
}

bool post_to(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> q = queue_for(hwnd);
    if (!q)
        return false;
    std::lock_guard<std::mutex> guard(q->lock);
    q->messages.push_back(MSG{hwnd, msg, wParam, lParam, ui_clock_ms(), {}});
    q->wake.notify_all();
    return true;
}

} // namespace

uint32_t ui_clock_ms() {
    uint32_t (*clock)() = g_clock.load();
    // The shim's clock follows its manual clock in tests, so window timers and input scripts do too. Read
    // quietly: a queue's lock may be held, and the leaping clock moves with the program's own looks.
    return clock ? clock() : quiet_clock_ms();
}

void set_ui_clock(uint32_t (*clock)()) {
    g_clock.store(clock);
}

bool post_input(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return post_to(hwnd, msg, wParam, lParam);
}

void notify_thread(std::thread::id thread) {
    std::shared_ptr<Queue> q = queue_of(thread);
    std::lock_guard<std::mutex> guard(q->lock);
    q->wake.notify_all();
}

void forget_window_messages(HWND hwnd) {
    std::vector<std::shared_ptr<Queue>> queues;
    {
        std::lock_guard<std::mutex> guard(g_queues_lock);
        for (auto& [id, q] : g_queues)
            queues.push_back(q);
    }
    for (auto& q : queues) {
        std::lock_guard<std::mutex> guard(q->lock);
        std::erase_if(q->messages, [&](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(q->timers, [&](const WindowTimer& t) { return t.hwnd == hwnd; });
    }
}

} // namespace shim

using namespace shim;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    if (!msg)
        return FALSE;
    // A program that waits in a loop of PeekMessage looks at the clock each time round: the leaping clock
    // moves on with those looks as the real one would.
    (void)timeGetTime();
    pump();
    if (retrieve(msg, hwnd, first, last, (removeFlags & PM_REMOVE) != 0))
        return TRUE;
    if (in_range(WM_KEYDOWN, first, last))
        note_no_key_found();
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    if (!msg || (hwnd && !IsWindow(hwnd)))
        return -1;
    Queue& q = my_queue();
    for (;;) {
        pump();
        if (retrieve(msg, hwnd, first, last, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (in_range(WM_KEYDOWN, first, last))
            note_no_key_found();
        // A frame held back for the display's next refresh shows now: a program waiting for its next
        // message may read no clock until one comes.
        shim::show_held_picture();
        // The display and the input script are looked at again every few milliseconds; on the leaping
        // clock those milliseconds pass at once.
        if (shim::clock::is_leaping()) {
            shim::clock::advance(kLookAgainMs);
            continue;
        }
        std::unique_lock<std::mutex> guard(q.lock);
        q.wake.wait_for(guard, std::chrono::milliseconds(kLookAgainMs));
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        const char c = char_for_key(static_cast<BYTE>(msg->wParam));
        if (c) {
            Queue& q = my_queue();
            std::lock_guard<std::mutex> guard(q.lock);
            q.messages.push_front(MSG{msg->hwnd,
                                      m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                                      static_cast<WPARAM>(static_cast<unsigned char>(c)),
                                      msg->lParam,
                                      msg->time,
                                      {}});
        }
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return post_to(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const std::optional<std::thread::id> owner = window_owner(hwnd);
    if (!owner)
        return 0;
    if (*owner == std::this_thread::get_id())
        return call(hwnd, msg, wParam, lParam);
    std::shared_ptr<Queue> q = queue_of(*owner);
    SentMessage s{hwnd, msg, wParam, lParam};
    std::unique_lock<std::mutex> guard(q->lock);
    q->sent.push_back(&s);
    q->wake.notify_all();
    while (!s.done) {
        q->wake.wait_for(guard, std::chrono::milliseconds(5));
        if (s.done)
            break;
        guard.unlock(); // the window table is never looked at under a queue's lock
        // While it waits, this thread answers what others send to its own windows, as the system's threads
        // do: two threads sending to each other would otherwise wait on each other for ever.
        run_sent(my_queue());
        const bool gone = !IsWindow(hwnd);
        guard.lock();
        if (gone && !s.done && std::erase(q->sent, &s))
            return 0; // the window went away before its thread looked
    }
    return s.result;
}

void PostQuitMessage(int exitCode) {
    Queue& q = my_queue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.quit = true;
    q.quit_code = exitCode;
    q.wake.notify_all();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<Queue> q = queue_for(hwnd);
    if (!q)
        return 0;
    if (elapse == 0)
        elapse = 1;
    const uint32_t due = ui_clock_ms() + elapse;
    std::lock_guard<std::mutex> guard(q->lock);
    for (WindowTimer& t : q->timers) {
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
            t = WindowTimer{hwnd, id, elapse, proc, due};
            return hwnd ? (id ? id : 1) : id;
        }
    }
    if (!hwnd)
        id = ++g_next_thread_timer;
    q->timers.push_back(WindowTimer{hwnd, id, elapse, proc, due});
    q->wake.notify_all();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<Queue> q = queue_for(hwnd);
    if (!q)
        return FALSE;
    std::lock_guard<std::mutex> guard(q->lock);
    const size_t removed =
        std::erase_if(q->timers, [&](const WindowTimer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed ? TRUE : FALSE;
}
