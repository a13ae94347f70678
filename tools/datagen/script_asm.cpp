/*
 * Translates script text into byte code by running the same parsed lines through one emitter
 * twice. The constructor splits the text into words per line; Run then calls Emit for each line,
 * first to learn where every label falls and then to write real addresses. This works only because
 * an instruction emits the same number of bytes in both passes, so a new instruction must not let
 * its length depend on a label's value. Helpers report trouble by storing a message through Fail
 * and returning false, and Run stops at the first such line.
 */
#include "script_asm.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace scriptasm {

namespace {

// One statement: words[0] is the instruction or the "%label" marker, the rest are its operands. A
// source line with a label and an instruction becomes two of these with the same number.
struct Line {
    int number;
    std::vector<std::string> words;
};

struct Op {
    const char* name;
    uint8_t code;
};

// Instructions that are a single byte with no operands.
constexpr Op kSimple[] = {{"end", 0}, {"choose", 2}, {"waittarget", 18}, {"hold", 19}, {"holdwait", 31}};
constexpr Op kTables[] = {
    {"possession", 11}, {"manpower", 12}, {"players", 13}, {"roles", 14}, {"puckzone", 15}};
// Label counts, matched to kTables by index, so the two arrays must be kept in the same order. The
// 0 marks the table that takes 24 or 25 labels.
constexpr size_t kTableSize[] = {8, 3, 3, 4, 0};

struct Cond {
    const char* name;
    uint8_t code;
    // Whether one operand byte follows the condition code; Test both checks the word count and
    // emits by it.
    bool operand;
};
constexpr Cond kConds[] = {
    {"zone", 5, true},        {"role", 6, true},        {"notzone", 9, true},  {"carrier", 10, true},
    {"pressure", 16, true},   {"puckright", 23, false}, {"coach0", 24, true},  {"coach1", 25, true},
    {"coach2", 26, true},     {"coach3", 27, true},     {"coach4", 28, true},  {"coach5", 29, true},
    {"puckahead", 30, false}, {"manpower", 32, true},   {"missing", 33, true}, {"matesright", 34, false},
};

// Reads a whole word as decimal or 0x hexadecimal with an optional leading minus: "0x1F" gives 31
// and "-12" gives -12. An empty word, trailing characters such as "12a", a bare "0x" or a value
// too large for long gives nullopt.
std::optional<long> Number(const std::string& s) {
    long v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    bool neg = false;
    if (b != e && *b == '-') {
        neg = true;
        ++b;
    }
    int base = 10;
    if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16;
        b += 2;
    }
    auto [p, ec] = std::from_chars(b, e, v, base);
    if (ec != std::errc() || p != e || b == e)
        return std::nullopt;
    return neg ? -v : v;
}

class Assembler {
public:
    explicit Assembler(std::string_view text) { Split(text); }

    Result Run() {
        Result r;
        // Pass 1: addresses; pass 2: bytes.
        for (int pass = 0; pass < 2; ++pass) {
            // Only the bytes start afresh; labels_ must survive into the second pass, which reads
            // the addresses gathered by the first.
            out_.clear();
            for (const Line& line : lines_) {
                line_ = line.number;
                if (!Emit(line.words, pass == 1)) {
                    r.error = "line " + std::to_string(line_) + ": " + error_;
                    return r;
                }
            }
            // Label addresses are cut to 16 bits when stored. Checking the size after the first
            // pass as well stops an overlong script before a wrapped address could be written into
            // it.
            if (out_.size() > 0xFFFF) {
                r.error = "the script is longer than 65535 bytes";
                return r;
            }
        }
        r.ok = true;
        r.bytes = out_;
        return r;
    }

private:
    void Split(std::string_view text) {
        std::istringstream in{std::string(text)};
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            // Counted before empty and comment-only lines are dropped, so error messages match the
            // source text.
            ++number;
            if (auto c = raw.find(';'); c != std::string::npos)
                raw.resize(c);
            std::istringstream words(raw);
            Line line{number, {}};
            std::string w;
            while (words >> w)
                line.words.push_back(w);
            // A leading "label:" defines the label at this line's address.
            if (!line.words.empty() && line.words[0].back() == ':') {
                std::string name = line.words[0].substr(0, line.words[0].size() - 1);
                // Removing the label leaves the instruction in words[0]; a label standing alone
                // leaves nothing, and no second entry is added.
                line.words.erase(line.words.begin());
                lines_.push_back(Line{number, {"%label", name}});
            }
            if (!line.words.empty())
                lines_.push_back(line);
        }
    }

    // Returns false so that callers can write "return Fail(...)".
    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }

    void Put(uint8_t b) { out_.push_back(b); }
    // Low byte first: 0x1234 is stored as 34 12.
    void Put16(uint16_t v) {
        Put(static_cast<uint8_t>(v));
        Put(static_cast<uint8_t>(v >> 8));
    }

    // Callers pass bounds within 0 to 255, so the narrowing cast loses nothing.
    bool Byte(const std::string& s, long lo, long hi, uint8_t* out) {
        auto v = Number(s);
        if (!v || *v < lo || *v > hi)
            return Fail("'" + s + "' is not a number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        *out = static_cast<uint8_t>(*v);
        return true;
    }

    // In the first pass a label may still lie ahead, so an unknown name yields 0 as a placeholder
    // of the right width. By the second pass all definitions have been seen, and a missing name is
    // an error.
    bool Label(const std::string& name, bool final, uint16_t* out) {
        auto it = labels_.find(name);
        if (it == labels_.end()) {
            if (final)
                return Fail("unknown label '" + name + "'");
            *out = 0;
            return true;
        }
        *out = it->second;
        return true;
    }

    // Expands "label*n".
    bool Labels(const std::vector<std::string>& words, size_t from, std::vector<std::string>* out) {
        for (size_t i = from; i < words.size(); ++i) {
            const std::string& w = words[i];
            auto star = w.find('*');
            if (star == std::string::npos) {
                out->push_back(w);
                continue;
            }
            auto n = Number(w.substr(star + 1));
            // 25 is the length of the longest table, so a larger repeat could not fit in any of
            // them.
            if (!n || *n < 1 || *n > 25)
                return Fail("bad repeat in '" + w + "'");
            for (long k = 0; k < *n; ++k)
                out->push_back(w.substr(0, star));
        }
        return true;
    }

    bool Emit(const std::vector<std::string>& w, bool final) {
        const std::string& op = w[0];
        if (op == "%label") {
            if (!final) {
                if (labels_.count(w[1]))
                    return Fail("label '" + w[1] + "' defined twice");
                // The address is the number of bytes emitted so far, that is, the offset of the
                // next instruction. It is recorded only in the first pass; otherwise the second
                // would report every label as a duplicate.
                labels_[w[1]] = static_cast<uint16_t>(out_.size());
            }
            return true;
        }
        for (const Op& s : kSimple) {
            if (op == s.name) {
                if (w.size() != 1)
                    return Fail(op + " takes no operands");
                Put(s.code);
                return true;
            }
        }
        if (op == "jump") {
            if (w.size() != 2)
                return Fail("jump takes one label");
            uint16_t t;
            if (!Label(w[1], final, &t))
                return false;
            Put(1);
            // A jump holds the label's absolute offset from the start of the script, unlike the
            // relative skip of a test.
            Put16(t);
            return true;
        }
        for (size_t k = 0; k < std::size(kTables); ++k) {
            if (op != kTables[k].name)
                continue;
            std::vector<std::string> labels;
            if (!Labels(w, 1, &labels))
                return false;
            // Counted after "label*n" is expanded, so "puckzone a*20 b*4" supplies 24 labels and
            // is accepted.
            size_t want = kTableSize[k];
            if (want ? labels.size() != want : (labels.size() != 24 && labels.size() != 25))
                return Fail(op + " takes " + (want ? std::to_string(want) : std::string("24 or 25")) +
                            " labels, not " + std::to_string(labels.size()));
            Put(kTables[k].code);
            for (const std::string& l : labels) {
                uint16_t t;
                if (!Label(l, final, &t))
                    return false;
                Put16(t);
            }
            return true;
        }
        if (op == "test")
            return Test(w, final);
        if (op == "options" || op == "zones") {
            if (w.size() < 2)
                return Fail(op + " needs at least one value");
            Put(op == "options" ? 4 : 7);
            for (size_t i = 1; i < w.size(); ++i) {
                uint8_t v;
                if (!Byte(w[i], 0, op == "options" ? 14 : 23, &v))
                    return false;
                // The list carries no count: bit 7 marks its last value, which is why values must
                // stay below 128. "options 3 5" becomes 4, 3, 0x85.
                Put(static_cast<uint8_t>(v | (i + 1 == w.size() ? 0x80 : 0)));
            }
            return true;
        }
        if (op == "weighted") {
            if (w.size() < 2)
                return Fail("weighted needs at least one code=weight");
            Put(21);
            for (size_t i = 1; i < w.size(); ++i) {
                auto eq = w[i].find('=');
                if (eq == std::string::npos)
                    return Fail("'" + w[i] + "' is not code=weight");
                uint8_t code, weight;
                if (!Byte(w[i].substr(0, eq), 0, 14, &code) || !Byte(w[i].substr(eq + 1), 0, 255, &weight))
                    return false;
                // The end mark goes on the last code, not on its weight, because a weight may use
                // all eight bits. "weighted 2=10 5=200" becomes 21, 2, 10, 0x85, 200.
                Put(static_cast<uint8_t>(code | (i + 1 == w.size() ? 0x80 : 0)));
                Put(weight);
            }
            return true;
        }
        if (op == "target") {
            if (w.size() != 3)
                return Fail("target takes x and y");
            auto x = Number(w[1]), y = Number(w[2]);
            if (!x || !y || *x < -32768 || *x > 32767 || *y < -32768 || *y > 32767)
                return Fail("target needs two 16-bit numbers");
            Put(17);
            // Negative coordinates are stored in two's complement: -2 becomes FE FF.
            Put16(static_cast<uint16_t>(*x));
            Put16(static_cast<uint16_t>(*y));
            return true;
        }
        if (op == "cue") {
            uint8_t v;
            if (w.size() != 2 || !Byte(w[1], 0, 255, &v))
                return w.size() != 2 ? Fail("cue takes one number") : false;
            Put(20);
            Put(v);
            return true;
        }
        if (op == "receivers") {
            if (w.size() != 2 && w.size() != 3)
                return Fail("receivers takes one or two roles");
            uint8_t a, b = 0;
            if (!Byte(w[1], 0, 127, &a) || (w.size() == 3 && !Byte(w[2], 0, 127, &b)))
                return false;
            Put(22);
            if (w.size() == 2) {
                // Bit 7 says that no second role follows, so "receivers 11" becomes 22, 0x8B. With
                // two roles neither byte has the bit, hence the limit of 127.
                Put(static_cast<uint8_t>(a | 0x80));
            } else {
                Put(a);
                Put(b);
            }
            return true;
        }
        if (op == "byte") {
            for (size_t i = 1; i < w.size(); ++i) {
                uint8_t v;
                if (!Byte(w[i], 0, 255, &v))
                    return false;
                Put(v);
            }
            return true;
        }
        return Fail("unknown instruction '" + op + "'");
    }

    // Emits 3, the condition code, an operand byte if there is one, and a skip byte. Emit passes
    // the whole line, so w[0] is "test" itself.
    bool Test(const std::vector<std::string>& w, bool final) {
        if (w.size() < 4 || w[w.size() - 2] != "else")
            return Fail("test COND [OPERAND] else LABEL");
        const std::string& name = w[1];
        // What remains after "test", the condition, "else" and the label: 0 or 1 in a valid line.
        size_t operands = w.size() - 4;
        Put(3);
        if (name == "cond") {
            uint8_t v;
            if (operands != 1 || !Byte(w[2], 0, 255, &v))
                return operands != 1 ? Fail("cond takes its code") : false;
            Put(v);
        } else {
            const Cond* c = nullptr;
            for (const Cond& k : kConds)
                if (name == k.name)
                    c = &k;
            if (!c)
                return Fail("unknown condition '" + name + "'");
            if (operands != (c->operand ? 1u : 0u))
                return Fail(name + (c->operand ? " takes one operand" : " takes no operand"));
            Put(c->code);
            if (c->operand) {
                uint8_t v;
                if (!Byte(w[2], 0, 255, &v))
                    return false;
                Put(v);
            }
        }
        // The skip counts from its own byte, not from the start of the test. With "test zone 5
        // else L" at offset 0, that byte is at 3; if L is at 10, the skip is 7. A skip of 1 leads
        // to the instruction right after the test.
        size_t skipAt = out_.size();
        Put(0);
        uint16_t target;
        if (!Label(w.back(), final, &target))
            return false;
        // Checked only now, since the first pass may have just the placeholder 0 for a label
        // ahead.
        if (final) {
            long skip = static_cast<long>(target) - static_cast<long>(skipAt);
            if (skip < 1 || skip > 255)
                return Fail("the else label of a test must lie 1 to 255 bytes ahead");
            out_[skipAt] = static_cast<uint8_t>(skip);
        }
        return true;
    }

    std::vector<Line> lines_;
    std::map<std::string, uint16_t> labels_;
    std::vector<uint8_t> out_;
    int line_ = 0;
    std::string error_;
};

} // namespace

Result Assemble(std::string_view text) {
    return Assembler(text).Run();
}

} // namespace scriptasm
