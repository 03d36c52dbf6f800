/*
 * Points HOME and the data folder variable into the test's own temporary root, then computes the
 * storage paths from that environment.
 */
#include "support/data_dir_fixture.h"

#include "common/path_text.h"
#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora::test {

DataDirTest::DataDirTest() {
    fs::create_directories(home());
#ifdef _WIN32
    home_env_ = std::make_unique<ScopedEnv>("USERPROFILE", path_to_text(home()));
    data_env_ = std::make_unique<ScopedEnv>("LOCALAPPDATA", path_to_text(root_ / "data"));
#else
    home_env_ = std::make_unique<ScopedEnv>("HOME", path_to_text(home()));
    data_env_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", path_to_text(root_ / "data"));
#endif
    // This runs after both guards are in place, because the paths are computed from variables read
    // through env_value; computing them earlier would pick up the developer's real folders.
    set_storage_paths(compute_storage_paths(env_value, home(), root_ / "resources"));
}

DataDirTest::~DataDirTest() = default;

}  // namespace velmora::test
