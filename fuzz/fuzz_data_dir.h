/*
 * Creates one temporary folder per process, with a home and a data folder inside it. It points
 * HOME, XDG_DATA_HOME and the program's storage paths there, then creates the quarantine index's
 * folder and the data folder. After that, fuzzers that read or write stored files work under that
 * folder.
 */
#pragma once
// A private home and data folder for a fuzzer that goes through the program's storage paths.

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system_paths.h"
#include "storage/storage_paths.h"

namespace velmora::fuzz {

inline std::filesystem::path private_data_root() {
    // The lambda runs on the first call only; every later call returns the same folder without
    // touching the environment again.
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        // mkdtemp fills in the six X's in place, so the created folder's name is read back from
        // pattern.
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        std::filesystem::path made(pattern);
        std::filesystem::create_directories(made / "home");
        setenv("HOME", (made / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
        set_storage_paths(compute_storage_paths(env_value, made / "home", made / "resources"));
        std::filesystem::create_directories(storage_paths().QUARANTINE_INDEX.parent_path());
        std::filesystem::create_directories(storage_paths().DATA_DIR);
        return made;
    }();
    return root;
}

}  // namespace velmora::fuzz
