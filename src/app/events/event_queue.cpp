/*
 * Implements the locked deque behind the window's event queue. take_all hands the whole backlog to
 * the UI thread, put_back restores unprocessed events ahead of newer ones, and after close every
 * put and put_back is ignored.
 */
#include "app/events/event_queue.h"

#include <iterator>

namespace velmora {

void EventQueue::put(UiEvent event) {
    std::lock_guard lock(mutex_);
    if (!closed_) {
        queue_.push_back(std::move(event));
    }
}

bool EventQueue::take_all(std::deque<UiEvent>& out) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        return false;
    }
    // Swapping into an empty `out` takes the backlog in constant time.
    if (out.empty()) {
        out.swap(queue_);
    } else {
        std::move(queue_.begin(), queue_.end(), std::back_inserter(out));
        queue_.clear();
    }
    return true;
}

void EventQueue::put_back(std::deque<UiEvent> events) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return;
    }
    // Newer events are appended after the returned ones before the swap. For example, returned A,
    // B with queued C gives A, B, C.
    std::move(queue_.begin(), queue_.end(), std::back_inserter(events));
    queue_.swap(events);
}

std::size_t EventQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void EventQueue::close() {
    std::deque<UiEvent> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
    }
    // Destroyed outside the lock: an event may hold the last reference to what posted it.
}

Report queue_report(const std::shared_ptr<EventQueue>& queue) {
    return [queue](UiEvent event) { queue->put(std::move(event)); };
}

}  // namespace velmora
