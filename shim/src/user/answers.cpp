// SHIM_ANSWERS: scripted answers to the questions of a headless run (the format is described in internal.h).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "user/user_internal.h"

namespace shim {
namespace {

struct Answer {
    std::string kind;
    std::string pattern; // empty: any
    std::string answer;
    bool used = false;
};

std::mutex g_lock;
bool g_loaded = false;
std::vector<Answer> g_answers;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

void load_locked() {
    g_loaded = true;
    g_answers.clear();
    const std::string path = env("SHIM_ANSWERS");
    if (path.empty())
        return;
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "SHIM_ANSWERS: cannot read %s\n", path.c_str());
        return;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        const size_t a = text.find('|');
        const size_t b = a == std::string_view::npos ? a : text.find('|', a + 1);
        if (b == std::string_view::npos) {
            std::fprintf(stderr, "SHIM_ANSWERS line %d: not 'kind | pattern | answer', skipped\n", number);
            continue;
        }
        Answer answer{lower_name(trim(text.substr(0, a))), lower_name(trim(text.substr(a + 1, b - a - 1))),
                      std::string(trim(text.substr(b + 1)))};
        if (answer.pattern == "*")
            answer.pattern.clear();
        if (answer.kind.empty() || answer.answer.empty()) {
            std::fprintf(stderr, "SHIM_ANSWERS line %d: no kind or no answer, skipped\n", number);
            continue;
        }
        g_answers.push_back(std::move(answer));
    }
}

} // namespace

std::optional<std::string> scripted_answer(std::string_view kind,
                                           std::initializer_list<std::string_view> texts) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_loaded)
        load_locked();
    const std::string wanted = lower_name(kind);
    for (Answer& a : g_answers) {
        if (a.used || a.kind != wanted)
            continue;
        bool match = a.pattern.empty();
        for (std::string_view t : texts)
            match = match || lower_name(t).find(a.pattern) != std::string::npos;
        if (match) {
            a.used = true;
            return a.answer;
        }
    }
    return std::nullopt;
}

void reset_answers() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_loaded = false;
    g_answers.clear();
}

} // namespace shim
