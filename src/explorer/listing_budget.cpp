/*
 * Enforces one listing's limits, which are fixed when the budget is made. The deadline is an
 * absolute steady-clock point taken at construction, and the abandon flag is shared with the page.
 * check turns whichever limit has been passed into a ListingStopped whose text is ready to show.
 */
#include "explorer/listing_budget.h"

#include <algorithm>

#include "common/count_text.h"
#include "common/size_text.h"

namespace velmora {

// The deadline starts counting here, so time spent before construction is not charged to the
// listing.
ListingBudget::ListingBudget(ListingLimits limits, std::shared_ptr<const std::atomic<bool>> abandoned)
    : limits_(limits),
      abandoned_(std::move(abandoned)),
      end_(std::chrono::steady_clock::now() + limits.deadline) {}

std::chrono::milliseconds ListingBudget::remaining() const {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

// Giving up is reported before the deadline, and the deadline before the byte and entry ceilings.
// A value equal to a ceiling is still allowed.
void ListingBudget::check(std::size_t bytes, std::size_t entries) const {
    if (abandoned()) {
        throw ListingStopped("The listing was given up");
    }
    if (past_deadline()) {
        throw ListingStopped(deadline_text());
    }
    if (bytes > limits_.max_bytes) {
        throw ListingStopped(bytes_text());
    }
    if (entries > limits_.max_entries) {
        throw ListingStopped(entries_text());
    }
}

std::string ListingBudget::deadline_text() const {
    // Milliseconds are rounded up to whole seconds; for example, 1500 ms is shown as 2 seconds,
    // and 1000 ms as "1 second".
    auto seconds = (limits_.deadline.count() + 999) / 1000;
    return "The server did not finish the folder list within " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds");
}

std::string ListingBudget::bytes_text() const {
    return "The folder list is larger than " + format_size(limits_.max_bytes);
}

std::string ListingBudget::entries_text() const {
    return "The folder has more than " + format_count(static_cast<std::int64_t>(limits_.max_entries)) +
           " entries";
}

}  // namespace velmora
