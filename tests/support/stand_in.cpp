/*
 * Puts a folder at the front of PATH for the object's life and writes shell scripts into it, so a
 * program looked up by name finds the script before any installed tool.
 */
#include "support/stand_in.h"

#include <cstdlib>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {

StandInPath::StandInPath(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    const char* old = std::getenv("PATH");
    // With PATH unset, the usual system folders follow, so real tools still resolve.
    path_env_ = std::make_unique<ScopedEnv>("PATH", folder_.string() + ":" + (old ? old : "/usr/bin:/bin"));
}

fs::path StandInPath::add(const std::string& name, const std::string& body) const {
    fs::path file = folder_ / name;
    write_file(file, "#!/bin/sh\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return file;
}

}  // namespace velmora::test
