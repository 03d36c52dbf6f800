#pragma once
// The events that workers post to the window's queue. One struct per kind; the window's drain pass
// reacts to each (see the dispatcher in app/).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

class RansomwareMonitor;
class RealtimeMonitor;
class UsbMonitor;

// A file was classified by a scan.
struct ResultEvent {
    std::filesystem::path path;
    std::string verdict;  // SAFE, REVIEW or THREAT
    std::string digest;   // lowercase hexadecimal SHA-256
};

// A file could not be read for a reason other than refused access.
struct ErrorEvent {
    std::filesystem::path path;
    std::string error;
    std::string extra;  // always empty; kept so the row has three values
};

// End of every scan, also after a stop or an abort.
struct ScanDoneEvent {
    std::int64_t counted = 0;
    std::int64_t onedrive_skipped = 0;
    std::int64_t locked_skipped = 0;
};

// Cleaner inspection: one category with its size.
struct FoundEvent {
    std::string category;
    // The category's paths, or the empty value for the Windows Recycle Bin.
    std::optional<std::vector<std::filesystem::path>> locations;
    std::uint64_t size = 0;
};

// End of a cleaner inspection. `pass` names the pass for the window, which numbers its passes.
struct InspectDoneEvent {
    std::uint64_t pass = 0;
};

struct CleanedEvent {
    std::string category;
};

struct CleanerErrorEvent {
    std::string category;
    std::string error;
};

// End of a cleaning pass; `pass` as for an inspection.
struct CleanDoneEvent {
    int cleaned = 0;
    std::uint64_t pass = 0;
};

// All but the first copy of each group of identical files.
struct DuplicatesDoneEvent {
    std::vector<std::filesystem::path> duplicates;
    // Empty when the search compared every file; otherwise the text for the user of what failed
    // (the list then holds what was found before, or nothing).
    std::string error;
};

struct DatabaseDoneEvent {
    int status = 1;  // 0 success, 1 failure
    std::string message;
};

struct UninstallDoneEvent {
    int status = 1;
    std::string output;
};

struct RemoteEntry {
    std::string name;
    bool is_folder = false;
    bool operator==(const RemoteEntry&) const = default;
};

// `listing` names the listing that answers: an answer to one that the page has given up (a second
// Connect, a Disconnect, another folder) is stale and changes nothing.
struct ExplorerEntriesEvent {
    std::string protocol;
    std::string remote_path;
    std::vector<RemoteEntry> entries;
    std::uint64_t listing = 0;
};

struct ExplorerErrorEvent {
    std::string error;
    std::uint64_t listing = 0;
};

struct VpnStatusStateEvent {
    bool connected = false;
    // The VPN session's change count when the probe was asked; an answer that a connect or
    // disconnect overtook is stale.
    std::uint64_t asked_at = 0;
};

struct MonitorStartedEvent {
    std::int64_t files = 0;
    std::shared_ptr<const RansomwareMonitor> monitor;
};

struct MonitorStoppedEvent {
    std::shared_ptr<const RansomwareMonitor> monitor;
};

struct RansomAlertEvent {
    std::vector<std::filesystem::path> suspicious;
    std::int64_t changed = 0;
    std::int64_t created = 0;
    std::shared_ptr<const RansomwareMonitor> monitor;
};

struct RealtimeAlertEvent {
    std::filesystem::path path;
    std::string verdict;
    std::string digest;
    std::shared_ptr<const RealtimeMonitor> monitor;
};

struct UsbInsertedEvent {
    std::filesystem::path drive;
    std::shared_ptr<const UsbMonitor> monitor;
};

using UiEvent = std::variant<ResultEvent, ErrorEvent, ScanDoneEvent, FoundEvent, InspectDoneEvent,
                             CleanedEvent, CleanerErrorEvent, CleanDoneEvent, DuplicatesDoneEvent,
                             DatabaseDoneEvent, UninstallDoneEvent, ExplorerEntriesEvent, ExplorerErrorEvent,
                             VpnStatusStateEvent, MonitorStartedEvent, MonitorStoppedEvent, RansomAlertEvent,
                             RealtimeAlertEvent, UsbInsertedEvent>;

// How engines report: the window passes its queue's put operation.
using Report = std::function<void(UiEvent)>;

// A report callback that drops everything (the real-time monitor's and the self-test's scanners).
inline Report discard_events() {
    return [](UiEvent) {};
}

}  // namespace velmora
