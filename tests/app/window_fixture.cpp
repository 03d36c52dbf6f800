#include "window_fixture.h"

#include <QCoreApplication>
#include <QThread>

#include "scan/sha256.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"

namespace velmora::test {

bool qt_wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void qt_process_for(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

WindowTest::WindowTest() {
#ifndef _WIN32
    tools.add("freshclam", "echo 'ERROR: no database mirror in window tests' >&2\nexit 1");
#endif
}

WindowTest::~WindowTest() {
    if (window_) {
        delete window_.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

VelmoraSecure& WindowTest::open_window() {
    if (!window_) {
        window_ = new VelmoraSecure(std::make_unique<ScriptedDialogs>(script));
        window_->show();
    }
    return *window_;
}

void WindowTest::scan_and_wait(const std::filesystem::path& target) {
    VelmoraSecure& w = open_window();
    w.start(target);
    ASSERT_TRUE(w.scan_running());
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
}

void WindowTest::mark_as_threats(const std::vector<std::filesystem::path>& files) {
    init_storage();
    Json hashes = Json::array();
    for (const auto& file : files) {
        hashes.push_back(*sha256(file, [] { return false; }));
    }
    write_json_file(paths().SIGNATURES, Json{{"version", 1}, {"hashes", hashes}});
}

}  // namespace velmora::test
