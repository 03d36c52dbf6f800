#pragma once
// What one listing may take: an overall deadline, a ceiling on the bytes read and one on the
// entries, and a flag the page raises when it gives the listing up. A server that streams without
// end, trickles, or never finishes ends with a clear error instead of holding the explorer.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {

struct ListingLimits {
    std::chrono::milliseconds deadline{std::chrono::seconds(60)};
    std::size_t max_bytes = 64u * 1024u * 1024u;
    std::size_t max_entries = 1'000'000;
};

// Thrown when a listing passes one of its limits or was given up; what() is the text to show.
class ListingStopped : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ListingBudget {
  public:
    explicit ListingBudget(ListingLimits limits = {},
                           std::shared_ptr<const std::atomic<bool>> abandoned = nullptr);

    const ListingLimits& limits() const { return limits_; }
    bool abandoned() const { return abandoned_ && abandoned_->load(); }
    bool past_deadline() const { return std::chrono::steady_clock::now() >= end_; }
    // Time left before the deadline, never below zero.
    std::chrono::milliseconds remaining() const;

    // Throws ListingStopped when the listing was given up, its deadline has passed, or `bytes` or
    // `entries` exceed the ceilings.
    void check(std::size_t bytes, std::size_t entries) const;
    // Throws ListingStopped with the text of whichever limit has been passed, if any.
    void check() const { check(0, 0); }

    // The texts of the limits.
    std::string deadline_text() const;
    std::string bytes_text() const;
    std::string entries_text() const;

  private:
    ListingLimits limits_;
    std::shared_ptr<const std::atomic<bool>> abandoned_;
    std::chrono::steady_clock::time_point end_;
};

}  // namespace velmora
