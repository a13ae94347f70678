// The registry in one text file:
//
//     frostline registry 1
//     key HKEY_LOCAL_MACHINE\SOFTWARE\Tarnel\KTX Frostline 98 DEMO
//     class Game
//     value SetupBitflag=dword:00010ffe
//     value Version=sz:2.00%00
//
// Names and data are written as their bytes, with '%', '=' and bytes outside printable ASCII as %XX, so any
// byte string comes back unchanged. Types: sz, expand_sz, binary, dword (4 bytes, as 8 hex digits of the
// little-endian value), or typeN for any other type number.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/new_file.h"
#include "shim/winreg.h"

namespace {

constexpr const char* kHeader = "frostline registry 1";
constexpr size_t kMaxFileSize = 16u << 20;

using shim::lower_name;

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::string path; // as first created, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\Tarnel"
    std::string key_class;
    std::map<std::string, Value> values; // by lower-cased name
};

using Keys = std::map<std::string, Key>; // by lower-cased path

// ---- Text form ----

std::string escape(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F || c == '%' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string type_name(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "sz";
    case REG_EXPAND_SZ:
        return "expand_sz";
    case REG_BINARY:
        return "binary";
    default:
        return "type" + std::to_string(type);
    }
}

bool parse_type(const std::string& text, DWORD& type) {
    if (text == "sz")
        type = REG_SZ;
    else if (text == "expand_sz")
        type = REG_EXPAND_SZ;
    else if (text == "binary")
        type = REG_BINARY;
    else if (text == "dword")
        type = REG_DWORD;
    else if (text.rfind("type", 0) == 0 && text.size() > 4 && text.size() <= 14 &&
             std::all_of(text.begin() + 4, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const unsigned long long n = std::stoull(text.substr(4));
        if (n > 0xFFFFFFFFull)
            return false;
        type = static_cast<DWORD>(n);
    } else
        return false;
    return true;
}

std::string format(const Keys& keys) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [id, key] : keys) {
        out += "key " + escape(key.path) + "\n";
        if (!key.key_class.empty())
            out += "class " + escape(key.key_class) + "\n";
        for (const auto& [vid, v] : key.values) {
            out += "value " + escape(v.name) + "=";
            if (v.type == REG_DWORD && v.data.size() == 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
                char text[9];
                std::snprintf(text, sizeof text, "%08x",
                              b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24));
                out += std::string("dword:") + text;
            } else {
                out +=
                    (v.type == REG_DWORD ? std::string("type4") : type_name(v.type)) + ":" + escape(v.data);
            }
            out += "\n";
        }
    }
    return out;
}

// Reads every line it can. A line it cannot read (or a missing header) is skipped and noted in `problem`,
// and the answer is false; `keys` still holds what the other lines say. Lines may end in CR LF.
bool parse(const std::string& text, Keys& keys, std::string& problem) {
    keys.clear();
    problem.clear();
    std::istringstream in(text);
    std::string line;
    auto note = [&](const std::string& what) {
        if (problem.empty())
            problem = what;
    };
    auto next_line = [&]() {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    if (!next_line())
        return true; // an empty file is an empty registry
    int number = 1;
    if (line != kHeader)
        note("missing header");
    else if (!next_line())
        return problem.empty();
    else
        ++number;
    Key* current = nullptr;
    do {
        auto skip = [&](const char* what) { note(std::string(what) + " on line " + std::to_string(number)); };
        if (line.empty() || line == kHeader) {
        } else if (line.rfind("key ", 0) == 0) {
            std::string path;
            if (!unescape(line.substr(4), path) || path.empty()) {
                skip("bad key");
                current = nullptr; // its values belong to no key that can be named
            } else {
                Key& key = keys[lower_name(path)];
                key.path = path;
                current = &key;
            }
        } else if (line.rfind("class ", 0) == 0) {
            std::string key_class;
            if (!current || !unescape(line.substr(6), key_class))
                skip("bad class");
            else
                current->key_class = key_class;
        } else if (line.rfind("value ", 0) == 0) {
            const size_t eq = line.find('=', 6);
            const size_t colon = eq == std::string::npos ? eq : line.find(':', eq);
            Value v;
            if (!current || colon == std::string::npos || !unescape(line.substr(6, eq - 6), v.name) ||
                !parse_type(line.substr(eq + 1, colon - eq - 1), v.type)) {
                skip("bad value");
            } else {
                const std::string data = line.substr(colon + 1);
                bool good = true;
                if (line.compare(eq + 1, colon - eq - 1, "dword") == 0) {
                    good = data.size() == 8 &&
                           std::all_of(data.begin(), data.end(), [](char c) { return hex_digit(c) >= 0; });
                    if (good) {
                        const auto n = static_cast<uint32_t>(std::stoul(data, nullptr, 16));
                        v.data = std::string{static_cast<char>(n), static_cast<char>(n >> 8),
                                             static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
                    }
                } else {
                    good = unescape(data, v.data);
                }
                if (good)
                    current->values[lower_name(v.name)] = v;
                else
                    skip("bad data");
            }
        } else {
            skip("unknown line");
        }
        ++number;
    } while (next_line());
    return problem.empty();
}

// ---- The file and its cached contents ----

std::string registry_file() {
    std::string path = shim::env("SHIM_REGISTRY");
    if (!path.empty())
        return path;
    return shim::user_folder("XDG_CONFIG_HOME", ".config") + "/frostline/registry.txt";
}

struct FileState {
    std::string path;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileState& o) const {
        return path == o.path && present == o.present && device == o.device && inode == o.inode &&
               size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileState state_of(const std::string& path) {
    FileState s;
    s.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        s.present = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
    }
    return s;
}

std::mutex registry_lock;
Keys cached_keys;
FileState cached_state;
bool cache_valid = false;
// What the last read of the file found wrong: `damaged` (lines skipped: the rest was read) or `unreadable`
// (nothing could be read: the file stays as it is and no change is written over it).
std::string cached_damage;
bool cached_unreadable = false;

// The file's bytes, up to the size a registry can have. False, with the reason, when the file cannot be read
// or is no plain file (a FIFO or a device would block or never end).
bool read_file(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        why = "not a plain file";
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxFileSize) {
            close(fd);
            why = "larger than 16 MiB";
            return false;
        }
    }
    close(fd);
    return true;
}

// The registry as the file now holds it. Called with registry_lock held.
Keys& current_keys() {
    const std::string path = registry_file();
    FileState now = state_of(path);
    if (cache_valid && now == cached_state)
        return cached_keys;
    cached_keys.clear();
    cached_damage.clear();
    cached_unreadable = false;
    if (now.present) {
        std::string text, why;
        if (!read_file(path, text, why)) {
            cached_unreadable = true;
            std::fprintf(stderr, "shim: cannot read the registry %s (%s); it is left as it is\n",
                         path.c_str(), why.c_str());
        } else if (!parse(text, cached_keys, cached_damage)) {
            std::fprintf(stderr, "shim: registry %s is damaged (%s); reading what can be read\n",
                         path.c_str(), cached_damage.c_str());
        }
    }
    cached_state = now;
    cache_valid = true;
    return cached_keys;
}

// Keeps a damaged registry file under a name of its own ("registry.txt.damaged", then ".damaged.2"...)
// before a write replaces it. False when no copy could be made.
bool keep_damaged_file(const std::string& path) {
    for (int n = 1; n < 100; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (access(aside.c_str(), F_OK) == 0)
            continue;
        if (link(path.c_str(), aside.c_str()) == 0 || shim::kernel::copy_host_file(path, aside, true)) {
            std::fprintf(stderr, "shim: the damaged registry is kept as %s\n", aside.c_str());
            return true;
        }
        return false;
    }
    return false;
}

void make_parents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// The lock that programs changing the same registry share: a file beside it that exists only while one of
// them writes. The holder removes it when done, so a program that was waiting on the removed file locks the
// file now at the path instead, and two programs never hold it at once. -1 when no lock can be had (a folder
// that cannot be written, a file system without locks): the change is then written as a lone program would.
int lock_registry(const std::string& lock_path) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            close(fd);
            return -1;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(lock_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    return -1;
}

void unlock_registry(const std::string& lock_path, int fd) {
    if (fd < 0)
        return;
    unlink(lock_path.c_str());
    close(fd);
}

// Applies a change to the registry and writes it whole, under the lock shared with other programs. The
// change sees the file's latest contents. Called with registry_lock held.
template <class Change> LONG change_registry(Change&& change) {
    const std::string path = registry_file();
    make_parents(path);
    const std::string lock_path = path + ".lock";
    const int lock = lock_registry(lock_path);
    LONG result = ERROR_SUCCESS;
    Keys& keys = current_keys();
    Keys updated = keys;
    result = change(updated);
    if (result == ERROR_SUCCESS && cached_unreadable) {
        std::fprintf(stderr, "shim: the registry %s could not be read; this change is not written over it\n",
                     path.c_str());
        result = ERROR_BADDB;
    } else if (result == ERROR_SUCCESS && !cached_damage.empty() && !keep_damaged_file(path)) {
        std::fprintf(stderr,
                     "shim: the damaged registry %s could not be kept aside; this change is not "
                     "written over it\n",
                     path.c_str());
        result = ERROR_BADDB;
    }
    if (result == ERROR_SUCCESS) {
        const std::string text = format(updated);
        // A writer killed before the rename leaves a new file that the next writer sweeps away.
        const std::string prefix = path.substr(path.find_last_of('/') + 1) + ".";
        const bool ok = shim::write_file_whole(path, text, prefix.c_str(), 0600);
        if (ok) {
            keys = std::move(updated);
            cached_state = state_of(path);
            cached_damage.clear();
        } else {
            std::fprintf(stderr, "shim: cannot write the registry %s: %s\n", path.c_str(),
                         std::strerror(errno));
            result = ERROR_BADDB;
        }
    }
    unlock_registry(lock_path, lock);
    return result;
}

// ---- Handles ----

struct OpenKey {
    std::string path; // as written: root name + "\" + subkeys
    REGSAM access = 0;
};

std::set<OpenKey*>& open_keys() {
    static auto* keys = new std::set<OpenKey*>();
    return *keys;
}

const char* root_name(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

bool is_root_path(const std::string& path) {
    return path.find('\\') == std::string::npos;
}

// The path a handle stands for, where the handle was opened for the `needed` access (0: any). Called with
// registry_lock held.
LSTATUS key_path(HKEY key, REGSAM needed, std::string& path) {
    REGSAM access = KEY_ALL_ACCESS;
    if (const char* root = root_name(key)) {
        path = root;
    } else {
        auto* open = reinterpret_cast<OpenKey*>(key);
        if (!open_keys().count(open))
            return ERROR_INVALID_HANDLE;
        path = open->path;
        access = open->access;
    }
    if (needed && !(access & needed))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The full path of a subkey below a key's path, folding repeated and leading separators.
std::string child_path(const std::string& base, LPCSTR sub) {
    std::string out = base;
    std::string part;
    for (const char* p = sub ? sub : "";; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty())
                out += "\\" + part;
            part.clear();
            if (!*p)
                break;
        } else {
            part += *p;
        }
    }
    return out;
}

bool key_exists(const Keys& keys, const std::string& path) {
    return is_root_path(path) || keys.count(lower_name(path));
}

HKEY new_handle(const std::string& path, REGSAM access) {
    auto* open = new OpenKey{path, access};
    open_keys().insert(open);
    return reinterpret_cast<HKEY>(open);
}

// How RegOpenKeyExA and RegCreateKeyExA begin: a fault the test set, the result cleared, then, holding the
// registry in `guard`, the whole path of `subKey` below the handle's key.
LSTATUS begin_open(HKEY key, LPCSTR subKey, HKEY* result, std::unique_lock<std::mutex>& guard,
                   std::string& path) {
    DWORD fault = 0;
    if (shim::kernel::take_fault(shim::KernelCall::RegOpenKey, &fault))
        return static_cast<LSTATUS>(fault);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    guard = std::unique_lock<std::mutex>(registry_lock);
    std::string base;
    if (LSTATUS status = key_path(key, 0, base))
        return status;
    path = child_path(base, subKey);
    return ERROR_SUCCESS;
}

} // namespace

namespace shim::kernel {

bool reformat_registry_text(const std::string& text, std::string& formatted) {
    Keys keys;
    std::string problem;
    if (!parse(text, keys, problem))
        return false;
    formatted = format(keys);
    return true;
}

} // namespace shim::kernel

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, HKEY* result) {
    std::unique_lock<std::mutex> guard;
    std::string path;
    if (LSTATUS status = begin_open(key, subKey, result, guard, path))
        return status;
    if (!key_exists(current_keys(), path))
        return ERROR_FILE_NOT_FOUND;
    *result = new_handle(path, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD, REGSAM desired,
                        LPSECURITY_ATTRIBUTES, HKEY* result, LPDWORD disposition) {
    std::unique_lock<std::mutex> guard;
    std::string path;
    if (LSTATUS status = begin_open(key, subKey, result, guard, path))
        return status;
    if (key_exists(current_keys(), path)) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        *result = new_handle(path, desired);
        return ERROR_SUCCESS;
    }
    const std::string new_class = keyClass ? keyClass : "";
    LONG status = change_registry([&](Keys& keys) {
        // Every missing key on the way, then the key itself.
        for (size_t cut = path.find('\\');; cut = path.find('\\', cut + 1)) {
            const std::string partial = cut == std::string::npos ? path : path.substr(0, cut);
            if (!is_root_path(partial) && !keys.count(lower_name(partial))) {
                Key& k = keys[lower_name(partial)];
                k.path = partial;
                if (partial.size() == path.size())
                    k.key_class = new_class;
            }
            if (cut == std::string::npos)
                break;
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = REG_CREATED_NEW_KEY;
    *result = new_handle(path, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (root_name(key))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(registry_lock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!open_keys().erase(open))
        return ERROR_INVALID_HANDLE;
    delete open;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    DWORD fault = 0;
    if (shim::kernel::take_fault(shim::KernelCall::RegQueryValue, &fault))
        return static_cast<LSTATUS>(fault);
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(registry_lock);
    std::string path;
    if (LSTATUS status = key_path(key, KEY_QUERY_VALUE, path))
        return status;
    const Keys& keys = current_keys();
    if (!key_exists(keys, path))
        return ERROR_KEY_DELETED;
    auto k = keys.find(lower_name(path));
    if (k == keys.end())
        return ERROR_FILE_NOT_FOUND;
    auto v = k->second.values.find(lower_name(valueName ? valueName : ""));
    if (v == k->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    const std::string& bytes = v->second.data;
    if (type)
        *type = v->second.type;
    if (!dataSize)
        return ERROR_SUCCESS;
    const DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    DWORD fault = 0;
    if (shim::kernel::take_fault(shim::KernelCall::RegSetValue, &fault))
        return static_cast<LSTATUS>(fault);
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    std::string bytes;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The string and its NUL only: callers pass whole buffers ("InstallDir" with 260 bytes).
        const size_t length = data ? strnlen(reinterpret_cast<const char*>(data), dataSize) : 0;
        bytes.assign(reinterpret_cast<const char*>(data), length);
        bytes += '\0';
    } else if (data) {
        bytes.assign(reinterpret_cast<const char*>(data), dataSize);
    }
    std::lock_guard<std::mutex> guard(registry_lock);
    std::string path;
    if (LSTATUS status = key_path(key, KEY_SET_VALUE, path))
        return status;
    if (is_root_path(path))
        return ERROR_ACCESS_DENIED; // values live in keys below the roots
    const std::string name = valueName ? valueName : "";
    return change_registry([&](Keys& keys) {
        auto k = keys.find(lower_name(path));
        if (k == keys.end())
            return static_cast<LONG>(ERROR_KEY_DELETED);
        k->second.values[lower_name(name)] = Value{name, type, bytes};
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::lock_guard<std::mutex> guard(registry_lock);
    std::string base;
    if (LSTATUS status = key_path(key, 0, base))
        return status;
    const std::string path = child_path(base, subKey);
    if (is_root_path(path))
        return ERROR_ACCESS_DENIED;
    return change_registry([&](Keys& keys) {
        const std::string id = lower_name(path);
        if (!keys.count(id))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        const std::string prefix = id + "\\";
        for (const auto& [other, k] : keys)
            if (other.compare(0, prefix.size(), prefix) == 0)
                return static_cast<LONG>(ERROR_ACCESS_DENIED);
        keys.erase(id);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    std::lock_guard<std::mutex> guard(registry_lock);
    std::string path;
    if (LSTATUS status = key_path(key, KEY_SET_VALUE, path))
        return status;
    return change_registry([&](Keys& keys) {
        auto k = keys.find(lower_name(path));
        if (k == keys.end())
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        if (!k->second.values.erase(lower_name(valueName ? valueName : "")))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}
