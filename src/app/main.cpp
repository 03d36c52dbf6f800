// Program entry: computes the data folder, merges legacy data, then runs the self-test or the window.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/selftest/self_test.h"
#include "app/window/velmora_secure.h"
#include "platform/system_paths.h"
#include "storage/legacy_migration.h"
#include "storage/storage_paths.h"

int main(int argc, char** argv) {
    using namespace velmora;
    std::error_code ec;
    if (std::filesystem::is_directory(resource_dir() / "vendor", ec)) {
        add_library_search_dir(resource_dir() / "vendor");
    }
    set_storage_paths(compute_storage_paths(env_value, home_dir(), resource_dir()));
    migrate_legacy_data();

    int status = 0;
    if (auto report = selftest_report_path(std::vector<std::string>(argv + 1, argv + argc))) {
        status = run_selftest(argc, argv, *report);
    } else {
        QApplication app(argc, argv);
        auto* window = new VelmoraSecure();
        window->show();
        status = QApplication::exec();
    }
    // Workers and monitors may still run: end the process now instead of tearing down what they use.
    std::fflush(nullptr);
    std::_Exit(status);
}
