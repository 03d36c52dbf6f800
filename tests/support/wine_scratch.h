#pragma once
// Windows tests that change what belongs to the whole user (the Recycle Bin, the registry's recent
// documents, drive letters) run only in the scratch Wine environment that scripts/test-windows
// creates and names in VELMORA_WINE_SCRATCH; anywhere else they skip, so that a developer's own
// Recycle Bin, history or drives are never touched.

#ifndef _WIN32
#error "Windows only: list a test that uses this under WINDOWS_SOURCES of velmora_add_test"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::test {

// True when this program runs under Wine rather than Windows.
bool running_under_wine();

// Why this process is not in the scratch Wine environment, or nothing when it is: under Wine, with
// its prefix and its data home (where the Recycle Bin lives) inside VELMORA_WINE_SCRATCH.
std::optional<std::string> outside_wine_scratch();

// The Unix path of a Windows path under Wine, and the Windows path of a Unix one.
std::string wine_unix_path(const std::filesystem::path& path);
std::filesystem::path wine_windows_path(const std::string& unix_path);

// Wine's Recycle Bin: the files folder of the freedesktop trash in $XDG_DATA_HOME.
std::filesystem::path wine_trash_files();

}  // namespace velmora::test

#define VELMORA_REQUIRE_WINE_SCRATCH()                                          \
    do {                                                                        \
        if (auto outside = ::velmora::test::outside_wine_scratch()) {           \
            GTEST_SKIP() << "needs the scratch Wine environment: " << *outside; \
        }                                                                       \
    } while (0)
