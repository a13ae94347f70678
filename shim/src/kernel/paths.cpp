// Drive letters over folders and Windows paths over host paths, with case-insensitive lookup.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/machine/scripts.h"
#include "shim/paths.h"
#include "shim/winbase.h"

namespace shim::kernel {
namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::vector<std::string> split_components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (is_separator(c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Appends components to a list, folding "." and ".." lexically, the way the system does; ".." at the
// start of the list stays at the root.
void append_components(std::vector<std::string>& list, const std::vector<std::string>& parts) {
    for (const auto& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!list.empty())
                list.pop_back();
            continue;
        }
        list.push_back(part);
    }
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// An absolute, lexically folded host path for a folder named in SHIM_DRIVES.
std::string normalize_root(const std::string& folder) {
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real))
        return real;
    std::vector<std::string> parts;
    if (folder.empty() || folder[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            append_components(parts, split_components(cwd));
    }
    append_components(parts, split_components(folder));
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// Takes one option from the end of a drive's folder: ":cdrom" marks a CD; ":free=<n>[K|M]" makes the drive
// report at most that much free space, a disk smaller than the host's for a run that must meet a full one.
bool take_drive_option(std::string& folder, Drive& d) {
    if (ends_with_name(folder, ":cdrom")) {
        d.cdrom = true;
        folder.resize(folder.size() - 6);
        return true;
    }
    const size_t colon = folder.rfind(':');
    constexpr std::string_view kFree = "free=";
    if (colon == std::string::npos || folder.compare(colon + 1, kFree.size(), kFree) != 0)
        return false;
    const std::string amount = folder.substr(colon + 1 + kFree.size());
    uint64_t bytes = 0;
    size_t i = 0;
    for (; i < amount.size() && std::isdigit(static_cast<unsigned char>(amount[i])) && i < 12; ++i)
        bytes = bytes * 10 + static_cast<uint64_t>(amount[i] - '0');
    const std::string unit = amount.substr(i);
    if (i == 0 || !(unit.empty() || unit == "K" || unit == "M"))
        return false;
    d.free_cap = bytes << (unit == "K" ? 10 : unit == "M" ? 20 : 0);
    folder.resize(colon);
    return true;
}

std::vector<Drive> parse_drives(const std::string& setting) {
    std::vector<Drive> table;
    size_t start = 0;
    while (start <= setting.size()) {
        // Entries part at a single ';'; a doubled one is a ';' of the folder's name.
        std::string entry;
        for (; start < setting.size(); ++start) {
            if (setting[start] == ';' && (start + 1 == setting.size() || setting[start + 1] != ';'))
                break;
            entry += setting[start];
            start += setting[start] == ';';
        }
        ++start;
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
            entry.pop_back();
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front())))
            entry.erase(entry.begin());
        if (entry.empty())
            continue;
        if (entry.size() < 3 || !std::isalpha(static_cast<unsigned char>(entry[0])) || entry[1] != '=') {
            std::fprintf(stderr, "shim: SHIM_DRIVES: ignoring \"%s\" (expected X=/folder[:cdrom][:free=n])\n",
                         entry.c_str());
            continue;
        }
        Drive d;
        d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
        std::string folder = entry.substr(2);
        while (take_drive_option(folder, d)) {
        }
        if (folder.empty()) {
            std::fprintf(stderr, "shim: SHIM_DRIVES: drive %c has no folder\n", d.letter);
            continue;
        }
        d.root = normalize_root(folder);
        table.erase(
            std::remove_if(table.begin(), table.end(), [&](const Drive& o) { return o.letter == d.letter; }),
            table.end());
        table.push_back(d);
    }
    std::sort(table.begin(), table.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return table;
}

struct Base {
    std::string root;               // host folder the walk starts from
    std::vector<std::string> parts; // components below it
    char letter = 0;                // drive of the current directory, or 0
};

std::string current_host_directory() {
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

Base current_base(const std::vector<Drive>& table) {
    Base base;
    std::string cwd = current_host_directory();
    if (const Drive* d = drive_of(table, cwd)) {
        base.root = d->root;
        base.letter = d->letter;
        append_components(base.parts, split_components(cwd.substr(d->root == "/" ? 0 : d->root.size())));
    } else {
        base.root = "/";
        append_components(base.parts, split_components(cwd));
    }
    return base;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folder listings kept while their folder is unchanged: the game names its data in other cases than the disc
// holds them, and loading a match would otherwise list the same few folders hundreds of times. A folder
// counts as unchanged while its identity and its modification and change times are. A listing is kept only
// when the folder's entries last changed a few seconds before: a change within the same tick of the file
// system's clock as the listing would leave those times as they were, while any later change moves the
// modification time to its own tick.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::vector<std::string> names;
};

std::mutex listing_lock;
std::map<std::string, Listing> listings;

constexpr time_t kStillSeconds = 3;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged(const Listing& listing, const struct stat& st) {
    return listing.device == st.st_dev && listing.inode == st.st_ino &&
           same_time(listing.modified, st.st_mtim) && same_time(listing.changed, st.st_ctim);
}

// The name among `names` that equals `name` ignoring case: `name` itself when it is there, else the
// smallest such name.
bool pick_entry(const std::vector<std::string>& names, const std::string& name, std::string& found) {
    bool any = false;
    for (const std::string& candidate : names) {
        if (candidate == name) {
            found = candidate;
            return true;
        }
        if (same_name(candidate, name) && (!any || candidate < found)) {
            found = candidate;
            any = true;
        }
    }
    return any;
}

enum class Lookup { Found, Absent, Unknown };

// The entry of `folder` for `name` from the folder's kept listing, at the cost of one look at the folder;
// Unknown when no listing is kept or the folder changed since.
Lookup find_kept_entry(const std::string& folder, const std::string& name, std::string& found) {
    {
        std::lock_guard<std::mutex> guard(listing_lock);
        if (listings.find(folder) == listings.end())
            return Lookup::Unknown;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return Lookup::Absent;
    std::lock_guard<std::mutex> guard(listing_lock);
    auto it = listings.find(folder);
    if (it == listings.end() || !unchanged(it->second, st))
        return Lookup::Unknown;
    return pick_entry(it->second.names, name, found) ? Lookup::Found : Lookup::Absent;
}

// The entry of `folder` whose name equals `name` ignoring case; the smallest such name when there are
// several.
bool find_entry(const std::string& folder, const std::string& name, std::string& found) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(listing_lock);
        auto it = listings.find(folder);
        if (it != listings.end() && unchanged(it->second, st))
            return pick_entry(it->second.names, name, found);
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    Listing listing;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
    listing.changed = st.st_ctim;
    while (dirent* e = readdir(dir)) {
        std::string candidate = e->d_name;
        if (candidate != "." && candidate != "..")
            listing.names.push_back(std::move(candidate));
    }
    closedir(dir);
    const bool any = pick_entry(listing.names, name, found);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::lock_guard<std::mutex> guard(listing_lock);
    if (now.tv_sec - st.st_mtim.tv_sec >= kStillSeconds)
        listings[folder] = std::move(listing);
    else
        listings.erase(folder);
    return any;
}

std::mutex drive_lock;

} // namespace

std::vector<Drive> drives() {
    static std::string cached_setting;
    static bool cached_present = false;
    static bool cached = false;
    static std::vector<Drive> table;
    std::lock_guard<std::mutex> guard(drive_lock);
    const char* setting = std::getenv("SHIM_DRIVES");
    const bool present = setting != nullptr;
    const std::string value = present ? setting : "";
    if (!cached || present != cached_present || value != cached_setting) {
        // Without the setting the host's root is drive C:, so every host path has a Windows form.
        table = present ? parse_drives(value) : parse_drives("C=/");
        cached_setting = value;
        cached_present = present;
        cached = true;
    }
    return table;
}

const Drive* drive_of(const std::vector<Drive>& table, const std::string& host) {
    const Drive* best = nullptr;
    for (const auto& d : table) {
        bool inside = d.root == "/" ? (!host.empty() && host[0] == '/')
                                    : host.compare(0, d.root.size(), d.root) == 0 &&
                                          (host.size() == d.root.size() || host[d.root.size()] == '/');
        if (inside && (!best || d.root.size() > best->root.size()))
            best = &d;
    }
    return best;
}

bool on_cd(const std::string& host, bool contents) {
    const auto table = drives();
    if (std::none_of(table.begin(), table.end(), [](const Drive& d) { return d.cdrom; }))
        return false;
    // A file this process holds open, named through /proc (a new file without a name has no other path),
    // lies where the system says it was made: /proc itself is no drive's folder, even where a CD is
    // mapped over the host's root. What is no file on a disk (a pipe) lies on no drive.
    constexpr std::string_view kOpenFiles = "/proc/self/fd/";
    if (host.compare(0, kOpenFiles.size(), kOpenFiles) == 0) {
        char target[PATH_MAX];
        const ssize_t n = readlink(host.c_str(), target, sizeof target - 1);
        if (n > 0 && target[0] == '/')
            return on_cd(std::string(target, static_cast<size_t>(n)), contents);
        if (n > 0)
            return false;
    }
    char real[PATH_MAX];
    if (contents && realpath(host.c_str(), real) && on_cd(real))
        return true;
    std::vector<std::string> parts;
    if (host.empty() || host[0] != '/')
        append_components(parts, split_components(current_host_directory()));
    append_components(parts, split_components(host));
    const auto cd = [&](const std::string& path) {
        const Drive* d = drive_of(table, path);
        return d && d->cdrom;
    };
    std::string lexical = "/";
    for (const std::string& part : parts)
        lexical = join(lexical, part);
    if (cd(lexical))
        return true;
    // The deepest folder of the entry's that is there, its links followed; the entry itself is not
    // followed, as removing or replacing a link changes the link's folder alone.
    size_t there = parts.empty() ? 0 : parts.size() - 1;
    for (;; --there) {
        std::string folder = "/";
        for (size_t k = 0; k < there; ++k)
            folder = join(folder, parts[k]);
        if (realpath(folder.c_str(), real))
            break;
        if (there == 0)
            return false;
    }
    std::string path = real;
    for (size_t k = there; k < parts.size(); ++k)
        path = join(path, parts[k]);
    return cd(path);
}

Resolved resolve(const char* path) {
    Resolved r;
    if (!path || !*path)
        return r;
    const std::string p = path;
    const auto table = drives();

    std::string root;
    std::vector<std::string> parts;
    std::string rest;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        auto it =
            std::find_if(table.begin(), table.end(), [&](const Drive& d) { return d.letter == letter; });
        if (it == table.end())
            return r;
        rest = p.substr(2);
        if (!rest.empty() && is_separator(rest[0])) {
            root = it->root;
        } else {
            Base base = current_base(table);
            if (base.letter == letter) {
                root = base.root;
                parts = base.parts;
            } else {
                root = it->root;
            }
        }
    } else if (p[0] == '/') {
        root = "/";
        rest = p;
    } else if (p[0] == '\\') {
        if (p.size() >= 2 && p[1] == '\\')
            return r; // network names are not offered
        root = current_base(table).root;
        rest = p;
    } else {
        Base base = current_base(table);
        root = base.root;
        parts = base.parts;
        rest = p;
    }
    append_components(parts, split_components(rest));
    // The system's file calls take a path of fewer than MAX_PATH characters as its drive names it: a longer
    // one names nothing. A host path given whole is the stand-in's own and is not held to it.
    if (p[0] != '/') {
        size_t length = std::string_view("C:\\").size();
        for (const std::string& part : parts)
            length += part.size() + 1;
        if (length - (parts.empty() ? 0 : 1) >= MAX_PATH)
            return r;
    }
    r.drive_root = parts.empty() &&
                   std::any_of(table.begin(), table.end(), [&](const Drive& d) { return d.root == root; });

    std::string current = root;
    bool missing = false;
    struct stat st;
    // Most paths are written as the disk holds them. A folder found as written is what the walk below
    // would find name by name (an exact name wins over its other cases), so the walk starts past it: past
    // the whole path, else past its parent.
    size_t first = 0;
    if (!parts.empty()) {
        std::string exact = root;
        for (size_t k = 0; k + 1 < parts.size(); ++k)
            exact = join(exact, parts[k]);
        const std::string parent = exact;
        exact = join(exact, parts.back());
        if (lstat(exact.c_str(), &st) == 0) {
            r.host = exact;
            r.exists = true;
            r.parent_exists = true;
            return r;
        }
        if (parts.size() > 1 && lstat(parent.c_str(), &st) == 0) {
            current = parent;
            first = parts.size() - 1;
        }
    }
    // Each name is taken from its folder's kept listing where there is one, else looked up as it is
    // written, else in a fresh listing of the folder.
    for (size_t k = first; k < parts.size(); ++k) {
        const std::string candidate = join(current, parts[k]);
        if (!missing) {
            std::string found;
            const Lookup kept = find_kept_entry(current, parts[k], found);
            if (kept == Lookup::Found) {
                current = join(current, found);
                continue;
            }
            if (kept == Lookup::Unknown) {
                if (lstat(candidate.c_str(), &st) == 0) {
                    current = candidate;
                    continue;
                }
                if (find_entry(current, parts[k], found)) {
                    current = join(current, found);
                    continue;
                }
            }
            missing = true;
            r.parent_exists = k + 1 == parts.size() && is_directory(current);
        }
        current = candidate;
    }
    r.host = current;
    if (!missing) {
        // Every name on the way was found, the last one included; only a root is looked at here.
        r.exists = !parts.empty() || lstat(current.c_str(), &st) == 0;
        r.parent_exists = parts.empty() ? r.exists : true;
    }
    return r;
}

DWORD missing_error(const Resolved& resolved) {
    return resolved.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string program_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string program_folder() {
    std::string path = program_path();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace shim::kernel

namespace shim {

std::string drive_letters(std::string_view text) {
    std::string letters;
    for (const kernel::Drive& d : kernel::parse_drives(std::string(text)))
        letters += d.letter;
    return letters;
}

std::string host_path(const char* windows_path) {
    return kernel::resolve(windows_path).host;
}

std::string windows_path(const std::string& host) {
    const auto table = kernel::drives();
    const kernel::Drive* d = kernel::drive_of(table, host);
    if (!d)
        return host;
    std::string rest = d->root == "/" ? host : host.substr(d->root.size());
    std::string out(1, d->letter);
    out += ":\\";
    for (const auto& part : kernel::split_components(rest)) {
        if (out.back() != '\\')
            out += '\\';
        out += part;
    }
    return out;
}

} // namespace shim

using shim::kernel::copy_out;

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    return copy_out(shim::windows_path(shim::kernel::current_host_directory()), buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    auto r = shim::kernel::resolve(pathName);
    if (r.host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!r.exists) {
        SetLastError(shim::kernel::missing_error(r));
        return FALSE;
    }
    if (!shim::kernel::is_directory(r.host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (chdir(r.host.c_str()) != 0) {
        shim::kernel::set_errno_error(errno);
        return FALSE;
    }
    return TRUE;
}

namespace {

// The drive a root argument ("C:\", "C:" or null for the current directory's drive) names, or null.
const shim::kernel::Drive* drive_for_root(const std::vector<shim::kernel::Drive>& table, LPCSTR root) {
    if (!root)
        return shim::kernel::drive_of(table, shim::kernel::current_host_directory());
    const size_t n = std::strlen(root);
    if (n < 2 || n > 3 || root[1] != ':' || (n == 3 && root[2] != '\\' && root[2] != '/'))
        return nullptr;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    for (const auto& d : table)
        if (d.letter == letter)
            return &d;
    return nullptr;
}

} // namespace

DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer) {
    const auto table = shim::kernel::drives();
    const DWORD needed = static_cast<DWORD>(table.size() * 4 + 1);
    if (!buffer || bufferLength < needed)
        return needed;
    char* out = buffer;
    for (const auto& d : table) {
        *out++ = d.letter;
        *out++ = ':';
        *out++ = '\\';
        *out++ = '\0';
    }
    *out = '\0';
    return needed - 1;
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const auto& d : shim::kernel::drives())
        mask |= 1u << (d.letter - 'A');
    return mask;
}

UINT GetDriveTypeA(LPCSTR rootPathName) {
    const auto table = shim::kernel::drives();
    const shim::kernel::Drive* d = drive_for_root(table, rootPathName);
    if (!d || !shim::kernel::is_directory(d->root))
        return DRIVE_NO_ROOT_DIR;
    return d->cdrom ? DRIVE_CDROM : DRIVE_FIXED;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
    const auto table = shim::kernel::drives();
    std::string folder;
    const shim::kernel::Drive* drive = drive_for_root(table, rootPathName);
    if (drive)
        folder = drive->root;
    else if (!rootPathName)
        folder = shim::kernel::current_host_directory();
    struct statvfs vfs;
    if (folder.empty() || statvfs(folder.c_str(), &vfs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // 512-byte sectors grouped into the file system's own block size.
    constexpr uint64_t sector = 512;
    constexpr uint64_t cap = 0x7FFFFFFFu;
    const uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const uint64_t sectors = std::max<uint64_t>(1, std::min<uint64_t>(block / sector, 0x10000));
    const uint64_t cluster = sectors * sector;
    uint64_t free_bytes = std::min<uint64_t>(static_cast<uint64_t>(vfs.f_bavail) * block, cap);
    if (drive && drive->free_cap)
        free_bytes = std::min(free_bytes, *drive->free_cap);
    if (drive && drive->cdrom)
        free_bytes = 0; // a pressed disc takes nothing more
    const uint64_t total_bytes = std::min<uint64_t>(static_cast<uint64_t>(vfs.f_blocks) * block, cap);
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(sectors);
    if (bytesPerSector)
        *bytesPerSector = static_cast<DWORD>(sector);
    if (numberOfFreeClusters)
        *numberOfFreeClusters = static_cast<DWORD>(free_bytes / cluster);
    if (totalNumberOfClusters)
        *totalNumberOfClusters = static_cast<DWORD>(total_bytes / cluster);
    return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    std::string folder = shim::env("SHIM_WINDIR");
    if (folder.empty()) {
        // Beside the registry, so test runs that move the configuration folder move this too.
        folder = shim::user_folder("XDG_CONFIG_HOME", ".config") + "/frostline/windows";
    }
    // Create it and its parents so the game can make folders inside it.
    std::string partial;
    for (const auto& part : shim::kernel::split_components(folder)) {
        partial += "/" + part;
        mkdir(partial.c_str(), 0755);
    }
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real))
        folder = real;
    return copy_out(shim::windows_path(folder), buffer, size);
}
