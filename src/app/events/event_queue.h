#pragma once
// The window's event queue: any thread puts, only the UI thread takes. Owned through a shared
// pointer, so a worker that outlives the window still posts into valid memory.

#include <deque>
#include <memory>
#include <mutex>

#include "common/ui_event.h"

namespace velmora {

class EventQueue {
  public:
    // Appends one event; never blocks for longer than the hand-over of a batch.
    void put(UiEvent event);

    // Moves every queued event, oldest first, to the end of `out`; false when there was none.
    bool take_all(std::deque<UiEvent>& out);

    // Puts events back in front of those queued since (a pass that ended early leaves them for the next).
    void put_back(std::deque<UiEvent> events);

    std::size_t size() const;

    // Drops every queued event and every later one: the window that drained them is gone. Events
    // hold the monitors that posted them, and a monitor's report holds the queue, so events left
    // queued would keep both alive for good.
    void close();

  private:
    mutable std::mutex mutex_;
    std::deque<UiEvent> queue_;
    bool closed_ = false;
};

// The report callback of every worker: the queue's put operation. It keeps the queue alive.
Report queue_report(const std::shared_ptr<EventQueue>& queue);

}  // namespace velmora
