#include <fstream>
#include <set>
#include <system_error>

#include "datagen.h"

namespace datagen {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& s_written() {
    static std::vector<fs::path> files;
    return files;
}

fs::path normal_absolute(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? path : p).lexically_normal();
}

// The path below `root` that `path` names, or empty when it lies elsewhere.
fs::path inside(const fs::path& root, const fs::path& path) {
    const fs::path relative = normal_absolute(path).lexically_relative(normal_absolute(root));
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return {};
    return relative;
}

// Removes the folders between `file` and `root` that are left empty.
void prune_empty_parents(const fs::path& root, fs::path file) {
    std::error_code ec;
    for (fs::path dir = file.parent_path(); !dir.empty() && dir != root; dir = dir.parent_path()) {
        if (!fs::is_empty(dir, ec) || ec || !fs::remove(dir, ec))
            return;
    }
}

} // namespace

void note_written(const fs::path& path) {
    s_written().push_back(path);
}

const std::vector<fs::path>& written_files() {
    return s_written();
}

void empty_folder(const fs::path& root) {
    // Only a folder that holds the CD's tag is a CD image this builder made.
    std::error_code ec;
    if (!fs::is_regular_file(root / "CD_ROM.TAG", ec))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
        fs::remove_all(entry.path(), ec);
}

void remove_stale_files(const fs::path& root, const std::vector<fs::path>& written) {
    const fs::path manifest = root / kManifestName;
    std::set<fs::path> now;
    for (const fs::path& path : written) {
        const fs::path relative = inside(root, path);
        if (!relative.empty())
            now.insert(relative);
    }
    // The manifest is only ever written here, but a damaged one must not reach outside the folder: a line
    // that is absolute or climbs out of it is passed over.
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);) {
        const fs::path relative = fs::path(line).lexically_normal();
        if (line.empty() || relative.is_absolute() || relative.has_root_name() || *relative.begin() == ".." ||
            now.count(relative))
            continue;
        std::error_code ec;
        const fs::path stale = root / relative;
        if (fs::is_regular_file(fs::symlink_status(stale, ec)) && fs::remove(stale, ec))
            prune_empty_parents(root, stale);
    }
    in.close();
    std::string list;
    for (const fs::path& relative : now)
        list += relative.generic_string() + "\n";
    write_file(manifest, list.data(), list.size());
}

} // namespace datagen
