// The event drain: every 100 ms the UI thread takes every queued event and reacts to each. The
// reactions live beside it, one file per concern (scan, monitors, cleaner, database, ...).

#include <QTimer>
#include <iostream>

#include "app/activity_model.h"
#include "app/event_queue.h"
#include "app/velmora_secure.h"
#include "common/size_text.h"
#include "storage/activity_log.h"

namespace velmora {

QString VelmoraSecure::_format_size(std::uint64_t size) {
    return QString::fromStdString(format_size(size));
}

void VelmoraSecure::_flush_rows() {
    if (activity != nullptr) {
        activity->flush();
    }
}

void VelmoraSecure::_react(const UiEvent& event) {
    // Rows wait to be inserted together; anything else first shows the rows before it.
    if (!std::holds_alternative<ResultEvent>(event) && !std::holds_alternative<ErrorEvent>(event)) {
        _flush_rows();
    }
    std::visit([this](const auto& typed) { on_event(typed); }, event);
}

void VelmoraSecure::drain() {
    if (draining_ || closed_) {
        return;  // a dialog of a reaction runs its own loop; the pass in progress goes on afterwards
    }
    draining_ = true;
    bool fit = true;
    std::deque<UiEvent> batch;
    try {
        while (!closed_ && events->take_all(batch)) {
            while (!closed_ && !batch.empty()) {
                UiEvent event = std::move(batch.front());
                batch.pop_front();
                _react(event);
            }
        }
        _flush_rows();
    } catch (const UiSkipped& error) {
        log_info(std::string("UI event skipped: ") + error.what());
        _flush_rows();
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
