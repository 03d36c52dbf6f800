#pragma once
// A cleaner whose home folder and environment are the test's own, so no category can reach the
// developer's browsers, trash or caches.

#include <map>
#include <optional>
#include <string>

#include "cleaner/cleaner.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"

namespace velmora::test {

// How often `part` occurs in `text` (log lines, for one).
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class CleanerTest : public DataDirTest {
  protected:
    CleanerTest() : cleaner(sink.callback()) {
        cleaner.home = [home = home()] { return home; };
        cleaner.env = [this](const std::string& name) -> std::optional<std::string> {
            auto it = env_.find(name);
            return it == env_.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    }

    // The category of that name from a fresh listing.
    CleanupCategory category(const std::string& name) const {
        for (auto& c : cleaner.locations()) {
            if (c.name == name) {
                return c;
            }
        }
        ADD_FAILURE() << "no category " << name;
        return {};
    }

    std::filesystem::path share() const { return home() / ".local" / "share"; }
    std::filesystem::path config() const { return home() / ".config"; }
    std::filesystem::path cache() const { return home() / ".cache"; }

    std::map<std::string, std::string> env_;
    EventSink sink;
    Cleaner cleaner;
};

}  // namespace velmora::test
