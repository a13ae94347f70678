// The system's C run-time helpers: random numbers, case-insensitive strings, path pieces, mapped stdio.
#include "shim/crt.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/paths.h"
#include "shim/winbase.h"

namespace {

// One generator state serves every thread. It starts at 1, so a program that never seeds gets the
// same numbers as after crt_srand(1). Relaxed order is enough, as no other data is published
// through it.
std::atomic<uint32_t> rand_state{1};

} // namespace

void crt_srand(unsigned int seed) {
    rand_state.store(seed, std::memory_order_relaxed);
}

int crt_rand() {
    uint32_t state = rand_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        // The product wraps modulo 2^32, which the sequence relies on. From state 1 the next state
        // is 214013 + 2531011 = 2745024, and its bits 16 to 30 give 41. When another thread moved
        // the state first, the failed exchange reloads `state` and the step is computed again, so
        // two callers never take the same step.
        next = state * 214013u + 2531011u;
    } while (!rand_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        // Equal characters that are both the terminator end the comparison with 0. If only one
        // string ends, its 0 is less than the other's character, so the shorter string sorts
        // first.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    // The count is never reached: the comparison ends at a difference or at the common terminator.
    return _strnicmp(a, b, SIZE_MAX);
}
int stricmp(const char* a, const char* b) {
    return _stricmp(a, b);
}
int strnicmp(const char* a, const char* b, size_t count) {
    return _strnicmp(a, b, count);
}

char* _strupr(char* text) {
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* _strlwr(char* text) {
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

namespace {

char* unsigned_to_text(uint32_t value, bool negative, char* buffer, int radix) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Radix 2 is the longest case, with 32 digits. They are gathered lowest first and copied out
    // backwards.
    char digits[33];
    int n = 0;
    // The body runs once even for 0, so zero comes out as "0" and not as an empty text.
    do {
        const uint32_t d = value % static_cast<uint32_t>(radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<uint32_t>(radix);
    } while (value);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

} // namespace

char* _itoa(int value, char* buffer, int radix) {
    const bool negative = radix == 10 && value < 0;
    // Negated as unsigned, the lowest int gives 2147483648 without signed overflow. In any radix
    // but 10 a negative value shows its 32-bit pattern with no sign: -10 in radix 16 is
    // "fffffff6".
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return unsigned_to_text(magnitude, negative, buffer, radix);
}

char* _ltoa(LONG value, char* buffer, int radix) {
    return _itoa(value, buffer, radix);
}

namespace {

// `capacity` counts the terminator, so at most capacity - 1 characters are copied and the rest are
// dropped. An empty range writes "", and a null `out` means the caller does not want that piece.
void copy_piece(char* out, int capacity, const char* begin, const char* end) {
    if (!out)
        return;
    size_t n = static_cast<size_t>(end - begin);
    if (n > static_cast<size_t>(capacity - 1))
        n = static_cast<size_t>(capacity - 1);
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    const char* p = path ? path : "";
    const char* end = p + std::strlen(p);
    const char* rest = p;
    if (end - p >= 2 && p[1] == ':') {
        copy_piece(drive, _MAX_DRIVE, p, p + 2);
        rest = p + 2;
    } else {
        copy_piece(drive, _MAX_DRIVE, p, p);
    }
    const char* last_separator = nullptr;
    for (const char* q = rest; q < end; ++q)
        if (*q == '\\' || *q == '/')
            last_separator = q;
    const char* name = last_separator ? last_separator + 1 : rest;
    copy_piece(dir, _MAX_DIR, rest, name);
    // The search starts at the name, so a dot in a folder does not count, and the last dot wins:
    // "a.b/c.d.e" gives "c.d" and ".e". Without a dot the extension is empty.
    const char* dot = nullptr;
    for (const char* q = name; q < end; ++q)
        if (*q == '.')
            dot = q;
    const char* name_end = dot ? dot : end;
    copy_piece(fname, _MAX_FNAME, name, name_end);
    copy_piece(ext, _MAX_EXT, name_end, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path)
        return;
    std::string out;
    if (drive && *drive) {
        // Only the first character is taken, so "C" and "C:" both give "C:".
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (out.back() != '\\' && out.back() != '/')
            out += '\\';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    // Cut from the end, so the extension is lost before the folder. `path` must have room for
    // _MAX_PATH characters, terminator included.
    if (out.size() > static_cast<size_t>(_MAX_PATH - 1))
        out.resize(_MAX_PATH - 1);
    out.copy(path, out.size());
    path[out.size()] = '\0';
}

FILE* shim_fopen(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (shim::kernel::take_fault(shim::KernelCall::OpenStream)) {
        errno = EIO;
        return nullptr;
    }
    auto r = shim::kernel::resolve(path);
    // A missing file whose folder exists goes on, since a writing mode may create it; for a
    // reading mode fopen itself then fails.
    if (r.host.empty() || (!r.exists && !r.parent_exists)) {
        errno = ENOENT;
        return nullptr;
    }
    // Any of the three characters means the stream can write, so "r+" is refused on a CD just as
    // "w" is, while "r" passes.
    if (std::strpbrk(mode, "wa+") && shim::kernel::on_cd(r.host, true)) {
        errno = EACCES;
        return nullptr;
    }
    // Plain files only, as CreateFileA: a FIFO or a device in a file's place would block or never end.
    struct stat st;
    if (r.exists && (stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        errno = EACCES;
        return nullptr;
    }
    // The 't' is left out of the host's mode, so "rt" opens as "r" and line ends are not
    // translated.
    std::string host_mode;
    for (const char* m = mode; *m; ++m)
        if (*m != 't')
            host_mode += *m;
    FILE* file = std::fopen(r.host.c_str(), host_mode.c_str());
    // Any file named as a program can be started, as on the system: one made here is made executable.
    if (file && !r.exists && shim::ends_with_name(r.host, ".exe")) {
        const mode_t mask = umask(0);
        umask(mask);
        // With a mask of 022 the new program gets mode 0755. A file that was there before keeps
        // the mode it had.
        fchmod(fileno(file), 0777 & ~mask);
    }
    return file;
}

int _getdrive() {
    // Asked with no buffer, the call returns the size needed, terminator included.
    const DWORD n = GetCurrentDirectoryA(0, nullptr);
    std::string text(n, '\0');
    GetCurrentDirectoryA(n, text.data());
    if (text.size() >= 2 && text[1] == ':')
        return std::toupper(static_cast<unsigned char>(text[0])) - 'A' + 1;
    return 0;
}

int _chdrive(int drive) {
    if (drive < 1 || drive > 26) {
        errno = EACCES;
        return -1;
    }
    // Already being on the drive must leave the current folder alone, because the change below
    // goes to the drive's root.
    if (_getdrive() == drive)
        return 0;
    const char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
    if (!SetCurrentDirectoryA(root)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

char* _getcwd(char* buffer, int size) {
    if (!buffer || size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // A buffer that is too small makes the call return the size it needs, which is at least
    // `size`; success returns the length without the terminator, which is always less.
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        errno = ERANGE;
        return nullptr;
    }
    return buffer;
}

int _chdir(const char* path) {
    if (!SetCurrentDirectoryA(path)) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}
