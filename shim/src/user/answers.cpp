// SHIM_ANSWERS: scripted answers to the questions of a headless run (the format is described in internal.h).
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "shim/machine/scripts.h"
#include "user/user_internal.h"

namespace shim {
namespace {

// One script line after parsing. The kind and pattern are held in the form lower_name gives,
// because scripted_answer puts the question through lower_name too before comparing; the answer
// keeps its spelling.
struct Answer {
    std::string kind;
    std::string pattern; // empty: any
    std::string answer;
    bool used = false;
};

// Guards the three variables below it. It is not recursive, so load_locked relies on its caller
// holding it.
std::mutex s_answers_lock;
bool g_loaded = false;
std::vector<Answer> g_answers;
// The questions a scripted run met with no answer left for them.
std::set<std::string> s_unanswered;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Splits at the first two bars only, so an answer may itself contain one: "dialog | Setup | set 5
// a|b" gives the answer "set 5 a|b". Bad lines are reported and skipped, and the rest still count.
std::vector<Answer> parse_answers(std::string_view text, std::vector<std::string>& errors) {
    std::vector<Answer> answers;
    int number = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted as well, so that an error names the line as an
        // editor shows it.
        ++number;
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without a newline takes all the remaining text, which is what ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t a = line.find('|');
        const size_t b = a == std::string_view::npos ? a : line.find('|', a + 1);
        if (b == std::string_view::npos) {
            errors.push_back("line " + std::to_string(number) + ": not 'kind | pattern | answer'");
            continue;
        }
        Answer answer{lower_name(trim(line.substr(0, a))), lower_name(trim(line.substr(a + 1, b - a - 1))),
                      std::string(trim(line.substr(b + 1)))};
        if (answer.pattern == "*")
            answer.pattern.clear();
        if (answer.kind.empty() || answer.answer.empty()) {
            errors.push_back("line " + std::to_string(number) + ": no kind or no answer");
            continue;
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

// Sets the flag before reading, so a setting that cannot be read leaves an empty list and is not
// tried again until reset_answers.
void load_locked() {
    g_loaded = true;
    std::string text;
    std::vector<std::string> errors;
    g_answers = read_setting_file("SHIM_ANSWERS", text) ? parse_answers(text, errors) : std::vector<Answer>{};
    for (const std::string& e : errors)
        std::fprintf(stderr, "SHIM_ANSWERS %s, skipped\n", e.c_str());
}

} // namespace

size_t answer_entries(std::string_view text) {
    std::vector<std::string> errors;
    return parse_answers(text, errors).size();
}

// The first unused entry that fits wins, in script order, and is then spent: two equal lines
// answer the first and the second such question. A pattern has to occur within one of the texts.
std::optional<std::string> scripted_answer(std::string_view kind,
                                           std::initializer_list<std::string_view> texts) {
    std::lock_guard<std::mutex> guard(s_answers_lock);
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

// False the first time a question comes, true for each repeat until reset_answers. Without a
// SHIM_ANSWERS setting nothing is recorded.
bool unanswered_again(std::string_view kind, std::initializer_list<std::string_view> texts) {
    std::lock_guard<std::mutex> guard(s_answers_lock);
    if (!g_loaded)
        load_locked();
    if (env("SHIM_ANSWERS").empty())
        return false;
    std::string key = lower_name(kind);
    for (std::string_view t : texts)
        key.append("\n").append(t);
    return !s_unanswered.insert(key).second;
}

void reset_answers() {
    std::lock_guard<std::mutex> guard(s_answers_lock);
    g_loaded = false;
    g_answers.clear();
    s_unanswered.clear();
}

} // namespace shim
