#include "app/selftest/self_test.h"

#include <QApplication>
#include <memory>
#include <string>

#include "common/verdict.h"
#include "explorer/library_checks.h"
#include "pdf/library_checks.h"
#include "platform/file_ops.h"
#include "platform/private_temp.h"
#include "platform/system_paths.h"
#include "scan/scanner.h"
#include "storage/selftest_checks.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

bool scanner_classifies_sample() {
    RemoveOnExit sample(private_temp_dir() / "velmora_selftest.txt");
    write_file_atomic(sample.path(), "hello");
    Scanner scanner(discard_events());
    auto classification = scanner.classify(sample.path());
    return classification && classification->first == SAFE;
}

// The window is never shown, so the self-test needs no display: without one it is drawn offscreen,
// and with one that cannot be reached (a DISPLAY left from a closed session or tunnel) Qt tries the
// display first and then offscreen, instead of ending the program. A platform the user chose stays.
void choose_platform_with_offscreen_fallback() {
    auto set = [](const char* name) {
        auto value = env_value(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM")) {
        return;
    }
    if (set("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland;xcb;offscreen");
    } else if (set("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace

void run_selftest_checks(SelfTestReport& report) {
    for (const char* asset : SELFTEST_ASSETS) {
        report.check(std::string("asset ") + asset, [asset] { return asset_present(asset); });
    }
    report.check("data folder writable", data_folder_writable);
    report.check("clamav engine found", [] { return Scanner::find_clamscan().has_value(); });
    report.check("password encryption", password_encryption_works);
    report.check("module MuPDF", mupdf_loads);
    report.check("module qpdf", qpdf_loads);
    report.check("module QPdfWriter", qpdfwriter_draws_page);
    report.check("module libqrencode", qrencode_loads);
    report.check("module QPixmap", qpixmap_from_image);
    report.check("module libssh", libssh_loads);
    report.check("module libcurl", libcurl_loads);
    report.check(std::string("module ") + platform_module_name(), platform_module_works);
    report.check("scanner classifies a file", scanner_classifies_sample);
    report.check("main window and logo load", main_window_loads);
}

int run_selftest(int& argc, char** argv, const fs::path& report_path) {
    choose_platform_with_offscreen_fallback();
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        app = std::make_unique<QApplication>(argc, argv);
    }
    SelfTestReport report;
    run_selftest_checks(report);
    return finish_selftest(report, report_path);
}

}  // namespace velmora
