#pragma once
// Runs listings the way the page does and collects the one event each reports.

#include <gtest/gtest.h>

#include <variant>

#include "explorer/remote_listing.h"
#include "support/event_sink.h"

namespace velmora {
inline void PrintTo(const RemoteEntry& entry, std::ostream* out) {
    *out << (entry.is_folder ? "folder " : "file ") << entry.name;
}
}  // namespace velmora

namespace velmora::test {

// The single event of one listing; fails the test when there is not exactly one.
inline UiEvent list_once(const ListingRequest& request, const ListingControl& control = {}) {
    EventSink sink;
    _explorer_list_remote(request, sink.callback(), control);
    auto events = sink.events();
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? UiEvent{ExplorerErrorEvent{"no event", 0}} : events.front();
}

inline std::vector<RemoteEntry> entries_of(const UiEvent& event) {
    if (auto* error = std::get_if<ExplorerErrorEvent>(&event)) {
        ADD_FAILURE() << "listing failed: " << error->error;
        return {};
    }
    return std::get<ExplorerEntriesEvent>(event).entries;
}

inline std::string error_of(const UiEvent& event) {
    if (auto* error = std::get_if<ExplorerErrorEvent>(&event)) {
        return error->error;
    }
    ADD_FAILURE() << "the listing succeeded";
    return "";
}

}  // namespace velmora::test
