#pragma once
// What the cleaner's categories are expected to hold, for the location tests of both systems.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cleaner/cleaner.h"

namespace velmora::test {

using Paths = std::vector<std::filesystem::path>;

inline std::vector<std::string> names_of(const std::vector<CleanupCategory>& categories) {
    std::vector<std::string> names;
    for (const auto& c : categories) {
        names.push_back(c.name);
    }
    return names;
}

// The nine history files of each profile, profile by profile.
inline Paths history_of(const Paths& profiles) {
    Paths paths;
    for (const auto& profile : profiles) {
        for (const char* name :
             {"History", "History-journal", "Visited Links", "Top Sites", "Top Sites-journal", "Shortcuts",
              "Shortcuts-journal", "Network Action Predictor", "Network Action Predictor-journal"}) {
            paths.push_back(profile / name);
        }
    }
    return paths;
}

// The entries of `folder` with these names, in the order the file system lists them.
inline Paths listed_order(const std::filesystem::path& folder, const std::set<std::string>& names) {
    Paths paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (names.count(entry.path().filename().string())) {
            paths.push_back(entry.path());
        }
    }
    return paths;
}

}  // namespace velmora::test
