#include "window_fixture.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include "scan/sha256.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"

namespace velmora::test {

// After the limit the condition is checked once more, so a change made during the final pass still
// counts.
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

// A zero-delay single-shot timer runs after the callbacks queued before it, so once it has fired
// they have run too. The flag is shared because the lambda can outlive this call if the wait times
// out.
bool qt_run_scheduled() {
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, [reached] { *reached = true; });
    return qt_wait_until([&] { return *reached; });
}

// Wrapping is turned off only while measuring and then restored. A label that renders markup
// reports a size hint narrower than the raw text's advance, so the comparison returns false.
bool shown_as_written(QLabel* label) {
    label->ensurePolished();
    const bool wrapped = label->wordWrap();
    label->setWordWrap(false);
    const bool plain =
        label->sizeHint().width() >= QFontMetrics(label->font()).horizontalAdvance(label->text());
    label->setWordWrap(wrapped);
    return plain;
}

// Any name other than "realtime" or "usb", unknown ones included, returns the ransomware monitor.
std::shared_ptr<MonitorThread> monitor_of(VelmoraSecure& window, const std::string& layer) {
    if (layer == "realtime") {
        return window.protection().realtime_monitor;
    }
    if (layer == "usb") {
        return window.protection().usb_monitor;
    }
    return window.protection().ransom_monitor;
}

ProtectionMonitorOptions watching_nothing() {
    ProtectionMonitorOptions options;
    options.realtime.folders = std::vector<std::filesystem::path>{};
    options.ransomware.folders = std::vector<std::filesystem::path>{};
    // The drive lister always reports an empty set, so the USB monitor never sees a drive.
    options.usb.list_drives = [] { return DriveSet{}; };
    return options;
}

WindowTest::WindowTest() {
    Protection::monitor_options() = watching_nothing();
#ifndef _WIN32
    tools.add("freshclam", "echo 'ERROR: no database mirror in window tests' >&2\nexit 1");
    // The window asks for the VPN's state 1.5 s after it starts; never the machine's own
    // NetworkManager: here the profile does not exist (the VPN tests bring a sandboxed one).
    tools.add("nmcli", "echo 'Error: no such connection profile.' >&2\nexit 10");
#endif
}

WindowTest::~WindowTest() {
    close_window();
    // Delivers deleteLater requests posted during the test before the data-folder fixture tears
    // down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Protection::monitor_options() = {};
}

void WindowTest::close_window() {
    if (!window_) {
        return;
    }
    // An inspection or cleaning pass reads the environment and the test's folders: let it end first.
    qt_wait_until([this] { return !window_ || !window_->cleaner_state().busy(); });
    if (!window_) {
        return;
    }
    // The program ends with its window; here the next test goes on in the same process.
    for (MonitorThread* monitor : std::initializer_list<MonitorThread*>{
             window_->protection().realtime_monitor.get(), window_->protection().usb_monitor.get(),
             window_->protection().ransom_monitor.get()}) {
        if (monitor != nullptr) {
            monitor->stop();
        }
    }
    // Cleared before the delete, so that nothing reads the guard of a window being destroyed.
    VelmoraSecure* closing = window_.data();
    window_.clear();
    delete closing;
}

VelmoraSecure& WindowTest::restart_window() {
    close_window();
    // Pending deferred deletes run first, so nothing left over from the old window is still alive
    // when the new one reads the same data folder.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return open_window();
}

VelmoraSecure& WindowTest::open_window() {
    if (!window_) {
        // The dialogs are built around the fixture's script, so tests fill that script to answer
        // the window's questions.
        window_ = new VelmoraSecure(std::make_unique<ScriptedDialogs>(script));
        window_->show();
    }
    return *window_;
}

void WindowTest::scan_and_wait(const std::filesystem::path& target) {
    VelmoraSecure& w = open_window();
    w.dashboard().start(target);
    // Asserted straight after the start, so a scan that never began cannot pass the following wait
    // at once.
    ASSERT_TRUE(w.scan_running());
    ASSERT_TRUE(qt_wait_until([&] { return !w.scan_running(); }));
}

void WindowTest::mark_as_threats(const std::vector<std::filesystem::path>& files) {
    init_storage();
    Json hashes = Json::array();
    for (const auto& file : files) {
        // The cancel check always answers false; the hash result is dereferenced without a check,
        // so each listed file must be readable.
        hashes.push_back(*sha256(file, [] { return false; }));
    }
    // init_storage runs before this write.
    write_json_file(paths().SIGNATURES, Json{{"version", 1}, {"hashes", hashes}});
}

}  // namespace velmora::test
