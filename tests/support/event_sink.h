/*
 * Each event a callback delivers is appended under the mutex; readers take a copy of the whole
 * list, and of() filters that copy by variant alternative, in arrival order.
 */
#pragma once
// Collects the events an engine reports, from any thread.

#include <mutex>
#include <vector>

#include "common/ui_event.h"

namespace velmora::test {

class EventSink {
  public:
    // The callback captures this, so the sink must outlive every engine that still holds it.
    Report callback() {
        return [this](UiEvent event) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        };
    }
    std::vector<UiEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    template <typename T>
    std::vector<T> of() const {
        std::vector<T> out;
        for (const auto& e : events()) {
            if (auto* typed = std::get_if<T>(&e)) {
                out.push_back(*typed);
            }
        }
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<UiEvent> events_;
};

}  // namespace velmora::test
