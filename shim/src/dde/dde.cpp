// The DDE client calls and the stand-in's Program Manager: groups as folders of the Start menu, items as
// shortcut files in them and as entries of the desktop's menu.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "internal.h"
#include "shim/ddeml.h"
#include "shim/machine/scripts.h"
#include "shim/new_file.h"
#include "shim/paths.h"
#include "shim/winbase.h"

namespace shim {
namespace {

// Each handle belongs to the client instance that made it, and ends with it.
struct StringHandle {
    DWORD instance = 0;
    std::string text;
};
struct DataHandle {
    DWORD instance = 0;
    std::string bytes;
};
struct Conversation {
    DWORD instance = 0;
    std::string group; // the group items go into: the last one made
};

std::mutex s_dde_lock;
std::set<DWORD> g_instances;
DWORD g_next_instance = 1;
std::set<StringHandle*> g_strings;
std::set<DataHandle*> g_data;
std::set<Conversation*> g_conversations;

template <class Handle> void free_handles_of(std::set<Handle*>& handles, DWORD instance) {
    for (auto it = handles.begin(); it != handles.end();) {
        if ((*it)->instance == instance) {
            delete *it;
            it = handles.erase(it);
        } else {
            ++it;
        }
    }
}

// A group or item name as one file name: no folder separators, drive colons or wildcards in it.
std::string file_name(std::string name) {
    for (char& c : name)
        if (std::strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 32)
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_";
    return name;
}

std::string start_menu(const std::string& group) {
    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\Start Menu\\Programs\\" + file_name(group);
}

void make_folders(const std::string& host) {
    std::string partial;
    size_t at = 0;
    while ((at = host.find('/', at + 1)) != std::string::npos) {
        partial = host.substr(0, at);
        mkdir(partial.c_str(), 0755);
    }
    mkdir(host.c_str(), 0755);
}

std::string utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else { // the Western code page's letters are Latin-1's
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A value as a desktop entry's string keys hold it: the format's escapes for a backslash and the control
// characters it names, and a leading blank kept as one.
std::string entry_value(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of a desktop entry's Exec line: quoted, with the characters the format reserves escaped,
// then escaped once more as the entry's string value.
std::string exec_argument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return entry_value(quoted);
}

std::string applications_folder() {
    return user_folder("XDG_DATA_HOME", ".local/share") + "/applications";
}

// The settings that make up the stand-in's machine, so that an item started from the menu sees the same
// drives, registry and Windows folder.
std::vector<std::string> machine_environment() {
    std::vector<std::string> out;
    for (const char* name : {"SHIM_DRIVES", "SHIM_REGISTRY", "SHIM_WINDIR", "XDG_CONFIG_HOME"}) {
        const std::string value = env(name);
        if (!value.empty())
            out.push_back(std::string(name) + "=" + value);
    }
    return out;
}

// Whether a menu reads the bytes as text: a desktop entry's values are UTF-8, and a value that is not makes
// the menu drop the key (an Exec it drops is an item that starts nothing).
bool is_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + more >= text.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += more + 1;
    }
    return true;
}

// Bytes for a printf format inside single quotes: anything but letters, digits and a few plain marks as a
// three-digit octal escape, so that the script holding them is plain ASCII.
std::string printf_spelling(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain || (c != 0 && std::strchr("/._-+,=: ", c))) {
            out += static_cast<char>(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out;
}

// A command whose folder or arguments are no UTF-8 (a folder named in the Western code page's letters is
// made with those bytes): a shell script that spells each value's bytes and starts the command in the
// folder. Each value carries a mark at its end, taken off again, because the substitution drops the
// newlines a value ends with.
std::string spelled_command(const std::string& folder, const std::vector<std::string>& command) {
    std::string script;
    std::string run = "exec";
    for (size_t i = 0; i <= command.size(); ++i) {
        const std::string name = "a" + std::to_string(i);
        script += name + "=$(printf '" + printf_spelling(i == 0 ? folder : command[i - 1]) + "/'); ";
        if (i > 0)
            run += " \"${" + name + "%/}\"";
    }
    return "sh -c " + exec_argument(script + (folder.empty() ? "" : "cd \"${a0%/}\" && ") + run);
}

// True when the file is a program the host can start: executable, and a binary or a script.
bool runnable(const std::string& host) {
    if (access(host.c_str(), X_OK) != 0)
        return false;
    std::ifstream f(host, std::ios::binary);
    char magic[4] = {};
    f.read(magic, sizeof magic);
    return (f.gcount() == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
           (f.gcount() >= 2 && magic[0] == '#' && magic[1] == '!');
}

} // namespace

std::string desktop_entry(const std::string& name, const std::string& target, const std::string& folder,
                          bool program) {
    std::vector<std::string> command{program ? "env" : "xdg-open"};
    if (program)
        for (const std::string& setting : machine_environment())
            command.push_back(setting);
    command.push_back(target);
    bool text = is_utf8(folder);
    for (const std::string& arg : command)
        text = text && is_utf8(arg);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + entry_value(name) + "\nExec=";
    if (!text)
        return entry + spelled_command(folder, command) + "\nCategories=Game;\nTerminal=false\n";
    entry += command.front();
    for (size_t i = 1; i < command.size(); ++i)
        entry += " " + exec_argument(command[i]);
    return entry + "\nPath=" + entry_value(folder) + "\nCategories=Game;\nTerminal=false\n";
}

namespace {

// "[AddItem("C:\Games\FL98\LAUNCH.exe",KTX Frostline tm 98 DEMO)]": a shortcut in the group, and an entry of
// the desktop's menu when the item's file can be started or opened.
bool add_item(const Conversation& conversation, const std::string& command, const std::string& title) {
    if (conversation.group.empty())
        return false;
    const std::string shortcut =
        host_path((start_menu(conversation.group) + "\\" + file_name(title) + ".lnk").c_str());
    // Shortcut and entry are written whole beside their places and renamed there: a menu never reads half
    // of one, two programs writing one at once each install a whole one, and a link planted at its name is
    // replaced, never written through.
    if (shortcut.empty() || !write_file_whole(shortcut, command + "\r\n", "frostline-", 0666))
        return false;
    // The menu's entry names this item's file, or there is none: an entry an earlier item left for a file
    // elsewhere goes.
    const std::string folderName = applications_folder();
    std::string id = "frostline-" + utf8(file_name(conversation.group)) + "-" + utf8(file_name(title));
    for (char& c : id)
        if (c == ' ')
            c = '-';
    const std::string entryFile = folderName + "/" + id + ".desktop";
    const std::string target = host_path(command.c_str());
    struct stat st {};
    const bool program = ends_with_name(command, ".exe");
    // A program that cannot run gets no menu entry.
    if (target.empty() || stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (program && !runnable(target))) {
        unlink(entryFile.c_str());
        return true;
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    make_folders(folderName);
    // The host's paths are its own bytes already; the item's title is the Western code page's.
    return write_file_whole(entryFile, desktop_entry(utf8(title), target, folder, program), "frostline-",
                            0666);
}

bool create_group(Conversation& conversation, const std::string& name) {
    const std::string host = host_path(start_menu(name).c_str());
    if (host.empty())
        return false;
    // A group whose folder cannot be made (a file in its way, a home that is no folder) is no group: the
    // caller hears of it, as from a Program Manager that refused it.
    make_folders(host);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    conversation.group = name;
    return true;
}

// Where a command's arguments end: the first ")]" outside quotes, since a quoted path may hold brackets and
// parentheses as any folder name may.
size_t arguments_end(const std::string& text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i + 1 < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (!quoted && text[i] == ')' && text[i + 1] == ']')
            return i;
    }
    return std::string::npos;
}

// A command's arguments, split at the commas outside quotes; an argument wholly in quotes loses them, so a
// quoted name may hold commas as a folder's or a title's may.
std::vector<std::string> split_arguments(const std::string& args) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (const char c : args) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    for (std::string& a : out)
        if (a.size() >= 2 && a.front() == '"' && a.back() == '"')
            a = a.substr(1, a.size() - 2);
    return out;
}

// Runs one execute string: one or more bracketed commands.
bool execute(Conversation& conversation, const std::string& text) {
    size_t at = 0;
    bool ok = true;
    bool any = false;
    while ((at = text.find('[', at)) != std::string::npos) {
        const size_t open = text.find('(', at);
        const size_t close = open == std::string::npos ? open : arguments_end(text, open + 1);
        if (open == std::string::npos || close == std::string::npos || open > close)
            return false;
        const std::string verb = text.substr(at + 1, open - at - 1);
        const std::vector<std::string> args = split_arguments(text.substr(open + 1, close - open - 1));
        any = true;
        if (same_name(verb, "CreateGroup")) {
            ok = create_group(conversation, args[0]) && ok;
        } else if (same_name(verb, "AddItem")) {
            const std::string& command = args[0];
            std::string title = args.size() > 1 ? args[1] : std::string();
            if (title.empty()) {
                const size_t slash = command.find_last_of("\\/");
                title = command.substr(slash == std::string::npos ? 0 : slash + 1);
            }
            ok = add_item(conversation, command, title) && ok;
        } else {
            ok = false;
        }
        at = close + 2;
    }
    return any && ok;
}

} // namespace
} // namespace shim

using namespace shim;

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK, DWORD, DWORD) {
    if (!instance)
        return DMLERR_DLL_USAGE;
    std::lock_guard<std::mutex> guard(s_dde_lock);
    *instance = g_next_instance++;
    g_instances.insert(*instance);
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    if (!g_instances.erase(instance))
        return FALSE;
    free_handles_of(g_conversations, instance);
    free_handles_of(g_strings, instance);
    free_handles_of(g_data, instance);
    return TRUE;
}

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    if (!g_instances.count(instance) || !text)
        return nullptr;
    auto* s = new StringHandle{instance, text};
    g_strings.insert(s);
    return reinterpret_cast<HSZ>(s);
}

BOOL DdeFreeStringHandle(DWORD, HSZ text) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    auto* s = reinterpret_cast<StringHandle*>(text);
    if (!g_strings.erase(s))
        return FALSE;
    delete s;
    return TRUE;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT*) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    auto* s = reinterpret_cast<StringHandle*>(service);
    auto* t = reinterpret_cast<StringHandle*>(topic);
    if (!g_instances.count(instance) || !g_strings.count(s) || !g_strings.count(t))
        return nullptr;
    if (!same_name(s->text, "PROGMAN") || !same_name(t->text, "PROGMAN"))
        return nullptr;
    auto* c = new Conversation;
    c->instance = instance;
    g_conversations.insert(c);
    return reinterpret_cast<HCONV>(c);
}

BOOL DdeDisconnect(HCONV conversation) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    auto* c = reinterpret_cast<Conversation*>(conversation);
    if (!g_conversations.erase(c))
        return FALSE;
    delete c;
    return TRUE;
}

HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* data, DWORD size, DWORD offset, HSZ, UINT, UINT) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    if (!g_instances.count(instance))
        return nullptr;
    auto* d = new DataHandle;
    d->instance = instance;
    if (data && size)
        d->bytes.assign(reinterpret_cast<const char*>(data) + offset, size);
    g_data.insert(d);
    return reinterpret_cast<HDDEDATA>(d);
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    auto* d = reinterpret_cast<DataHandle*>(data);
    if (!g_data.erase(d))
        return FALSE;
    delete d;
    return TRUE;
}

HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conversation, HSZ, UINT, UINT type, DWORD,
                              DWORD* result) {
    std::lock_guard<std::mutex> guard(s_dde_lock);
    auto* c = reinterpret_cast<Conversation*>(conversation);
    if (!g_conversations.count(c) || type != XTYP_EXECUTE || !data)
        return nullptr;
    std::string text;
    if (size == static_cast<DWORD>(-1)) {
        auto* d = reinterpret_cast<DataHandle*>(const_cast<BYTE*>(data));
        if (!g_data.count(d))
            return nullptr;
        text = d->bytes;
        g_data.erase(d); // a data handle given to a transaction belongs to it
        delete d;
    } else {
        text.assign(reinterpret_cast<const char*>(data), size);
    }
    text = text.substr(0, text.find('\0'));
    const bool ok = execute(*c, text);
    if (result)
        *result = ok ? 1 : 0;
    return ok ? reinterpret_cast<HDDEDATA>(1) : nullptr;
}
