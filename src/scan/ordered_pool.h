#pragma once
// Jobs done by a pool of threads and taken back in the order they were added, so that a scan's
// files are read and judged on every core while their results are reported in walk order. The
// caller bounds what is held: it adds only while the pool is not full, and takes the oldest to make
// room. Threads start as jobs arrive, up to the given number; a job that no thread has begun when
// the caller takes it is done by the caller itself, so a pool of no threads does each job at its
// turn, one after the other.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {

template <typename Outcome>
class OrderedPool {
  public:
    using Job = std::function<Outcome()>;

    OrderedPool(std::size_t threads, std::size_t capacity)
        : max_threads_(threads), capacity_(capacity < 1 ? 1 : capacity) {}

    // Jobs not begun are dropped; those under way are waited for.
    ~OrderedPool() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        work_added_.notify_all();
        for (auto& thread : threads_) {
            thread.join();
        }
    }

    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    std::size_t capacity() const { return capacity_; }

    bool full() const {
        std::lock_guard lock(mutex_);
        return slots_.size() >= capacity_;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return slots_.empty();
    }

    // Only while the pool is not full.
    void add(Job job) {
        std::lock_guard lock(mutex_);
        slots_.push_back(Slot{std::move(job), std::nullopt, false});
        if (idle_ == 0 && threads_.size() < max_threads_) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No thread to spare: the threads there are, or the caller, do the job.
                max_threads_ = threads_.size();
            }
        }
        work_added_.notify_one();
    }

    // An entry whose outcome is known already; it keeps its place in the order.
    void add_done(Outcome outcome) {
        std::lock_guard lock(mutex_);
        slots_.push_back(Slot{Job(), std::move(outcome), false});
    }

    bool oldest_ready() const {
        std::lock_guard lock(mutex_);
        return !slots_.empty() && slots_.front().outcome.has_value();
    }

    // Whether a thread has begun the oldest job (it may have finished it too).
    bool oldest_begun() const {
        std::lock_guard lock(mutex_);
        return !slots_.empty() && slots_.front().begun;
    }

    // The oldest entry's outcome, once it is there; it then leaves the pool. Nothing, and the entry
    // stays, when `give_up` answers true before then (it is asked every 10 ms while the job is
    // under way on another thread).
    std::optional<Outcome> take(const std::function<bool()>& give_up) {
        std::unique_lock lock(mutex_);
        if (slots_.empty()) {
            return std::nullopt;
        }
        Slot& oldest = slots_.front();
        if (!oldest.begun && !oldest.outcome) {
            run(oldest, lock);
        }
        while (!oldest.outcome) {
            if (give_up()) {
                return std::nullopt;
            }
            job_done_.wait_for(lock, std::chrono::milliseconds(10));
        }
        Outcome outcome = std::move(*oldest.outcome);
        slots_.pop_front();
        if (next_ > 0) {
            --next_;
        }
        return outcome;
    }

  private:
    struct Slot {
        Job job;
        std::optional<Outcome> outcome;
        bool begun = false;
    };

    // The job runs without the lock; a slot stays in the deque while its job runs, and a deque
    // keeps its elements in place as others come and go.
    void run(Slot& slot, std::unique_lock<std::mutex>& lock) {
        slot.begun = true;
        Job job = std::move(slot.job);
        lock.unlock();
        Outcome outcome = job();
        lock.lock();
        slot.outcome = std::move(outcome);
    }

    // Jobs are begun in order; `next_` is the first slot that may hold one not begun.
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            work_added_.wait(lock, [this] {
                while (next_ < slots_.size() && (slots_[next_].begun || slots_[next_].outcome)) {
                    ++next_;
                }
                return closing_ || next_ < slots_.size();
            });
            --idle_;
            if (closing_) {
                return;
            }
            run(slots_[next_++], lock);
            job_done_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable work_added_;
    std::condition_variable job_done_;
    std::deque<Slot> slots_;
    std::size_t next_ = 0;
    std::vector<std::thread> threads_;
    std::size_t max_threads_;
    std::size_t idle_ = 0;
    std::size_t capacity_;
    bool closing_ = false;
};

}  // namespace velmora
