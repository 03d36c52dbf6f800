#pragma once
// A test with its own home folder and data folder: the storage paths point into a private folder
// and HOME (USERPROFILE, LOCALAPPDATA on Windows) with it, so nothing of the developer's is touched.

#include <gtest/gtest.h>

#include <memory>

#include "storage/activity_log.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace velmora::test {

class DataDirTest : public ::testing::Test {
  protected:
    DataDirTest();
    ~DataDirTest() override;

    const StoragePaths& paths() const { return storage_paths(); }
    std::filesystem::path home() const { return root_ / "home"; }

    TempDir root_;

  private:
    std::unique_ptr<ScopedEnv> home_env_;
    std::unique_ptr<ScopedEnv> data_env_;
};

}  // namespace velmora::test

// The log goes to the data folder of the first test in a process that calls init_storage. CTest runs
// every case in a process of its own; when cases share one, those that read the log skip.
#define VELMORA_REQUIRE_OWN_LOG()                                                  \
    do {                                                                           \
        ::velmora::init_storage();                                                 \
        if (::velmora::log_destination() != ::velmora::storage_paths().LOG_FILE) { \
            GTEST_SKIP() << "an earlier test in this process chose the log file";  \
        }                                                                          \
    } while (0)
