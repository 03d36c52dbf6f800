// The event drain: every 100 ms the UI thread takes every queued event and hands each to the page
// of the feature it belongs to. The reactions live with their pages.

#include <QTimer>
#include <iostream>
#include <type_traits>

#include "app/events/event_queue.h"
#include "app/pages/cleaner/cleaner_page.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/explorer/explorer_page.h"
#include "app/pages/protect/protection.h"
#include "app/pages/settings/settings_page.h"
#include "app/pages/vpn/vpn_page.h"
#include "app/window/velmora_secure.h"

namespace velmora {

void VelmoraSecure::_route(const UiEvent& event) {
    // Rows wait to be inserted together; anything else first shows the rows before it.
    if (!std::holds_alternative<ResultEvent>(event) && !std::holds_alternative<ErrorEvent>(event)) {
        dashboard_->flush_rows();
    }
    std::visit(
        [this](const auto& typed) {
            using Kind = std::decay_t<decltype(typed)>;
            if constexpr (std::is_same_v<Kind, ResultEvent> || std::is_same_v<Kind, ErrorEvent> ||
                          std::is_same_v<Kind, ScanDoneEvent>) {
                dashboard_->on_event(typed);
            } else if constexpr (std::is_same_v<Kind, FoundEvent> || std::is_same_v<Kind, InspectDoneEvent> ||
                                 std::is_same_v<Kind, CleanedEvent> ||
                                 std::is_same_v<Kind, CleanerErrorEvent> ||
                                 std::is_same_v<Kind, CleanDoneEvent> ||
                                 std::is_same_v<Kind, DuplicatesDoneEvent>) {
                cleaner_page_->on_event(typed);
            } else if constexpr (std::is_same_v<Kind, DatabaseDoneEvent> ||
                                 std::is_same_v<Kind, UninstallDoneEvent>) {
                settings_page_->on_event(typed);
            } else if constexpr (std::is_same_v<Kind, ExplorerEntriesEvent> ||
                                 std::is_same_v<Kind, ExplorerErrorEvent>) {
                explorer_page_->on_event(typed);
            } else if constexpr (std::is_same_v<Kind, VpnStatusStateEvent>) {
                vpn_page_->on_event(typed);
            } else {
                // The monitors' events.
                protection_->on_event(typed);
            }
        },
        event);
}

void VelmoraSecure::drain() {
    if (draining_ || closed_) {
        return;  // a dialog of a reaction runs its own loop; the pass in progress goes on afterwards
    }
    if (drain_paused_) {
        if (drain_timer_ != nullptr) {
            drain_timer_->start(100);  // the events wait for the first pass after the pause
        }
        return;
    }
    draining_ = true;
    bool fit = true;
    std::deque<UiEvent> batch;
    try {
        while (!closed_ && events->take_all(batch)) {
            while (!closed_ && !batch.empty()) {
                UiEvent event = std::move(batch.front());
                batch.pop_front();
                _route(event);
            }
        }
        if (!closed_) {
            dashboard_->flush_rows();
        }
    } catch (const std::exception& error) {
        fit = false;
        std::cerr << "velmora: event reaction failed: " << error.what() << '\n';
    } catch (...) {
        fit = false;
        std::cerr << "velmora: event reaction failed\n";
    }
    if (!batch.empty()) {
        events->put_back(std::move(batch));  // they wait for the next pass
    }
    draining_ = false;
    if (closed_) {
        return;  // a reaction closed the window (a finished uninstall): no further pass
    }
    if (drain_timer_ != nullptr) {
        drain_timer_->start(100);
    }
    if (fit) {
        fit_page();
    }
}

}  // namespace velmora
