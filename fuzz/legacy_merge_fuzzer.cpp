// The merge of an earlier name's data folder: whatever names its files carry, every file ends up
// inside the target (or stays in the source), and nothing is written beside either folder.

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "fuzz_data_dir.h"
#include "fuzz_input.h"
#include "storage/legacy_migration.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// The names of a relative path, as a folder listing can give them: no empty name, "." or "..".
std::vector<std::string> names_of(const std::string& line) {
    std::vector<std::string> names;
    std::string name;
    for (char c : line + "/") {
        if (c == '/') {
            if (!name.empty() && name != "." && name != ".." && name.size() < 200) {
                names.push_back(name);
            }
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// Every entry under `folder`, relative to it.
std::vector<fs::path> entries_in(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        entries.push_back(it->path().lexically_relative(folder));
    }
    return entries;
}

bool exists_nofollow(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path base = fuzz::private_data_root() / "merge";
    fs::remove_all(base);
    const fs::path source = base / "old";
    const fs::path target = base / "new";
    fs::create_directories(source);
    fs::create_directories(target / "kept");
    std::ofstream(target / "kept" / "file") << "target";
    // Each part: a path made in the source (a file, or a folder when it ends with '/'); parts with an
    // odd index are made in the target too, so that the merge meets both a file and a folder there.
    std::vector<std::string> parts = fuzz::nul_separated(fuzz::as_text(data, size));
    for (std::size_t i = 0; i < parts.size() && i < 16; ++i) {
        std::vector<std::string> names = names_of(parts[i]);
        if (names.empty() || names.size() > 6) {
            continue;
        }
        for (const fs::path& root :
             i % 2 == 1 ? std::vector<fs::path>{source, target} : std::vector<fs::path>{source}) {
            fs::path place = root;
            for (const std::string& name : names) {
                place /= name;
            }
            std::error_code ignored;
            if (parts[i].back() == '/') {
                fs::create_directories(place, ignored);
            } else {
                fs::create_directories(place.parent_path(), ignored);
                std::ofstream(place) << parts[i];
            }
        }
    }
    std::vector<fs::path> moved = entries_in(source);
    try {
        _merge_into(source, target);
    } catch (const fs::filesystem_error&) {
        // A clash the merge cannot resolve is reported; what stays behind moves on a later start.
    }
    // Nothing is written beside the two folders, and every entry of the source is in the target or
    // still in the source.
    for (const auto& entry : fs::directory_iterator(base)) {
        if (entry.path() != source && entry.path() != target) {
            std::abort();
        }
    }
    for (const fs::path& entry : moved) {
        if (!exists_nofollow(target / entry) && !exists_nofollow(source / entry)) {
            std::abort();
        }
    }
    return 0;
}
