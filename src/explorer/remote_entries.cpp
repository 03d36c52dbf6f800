/*
 * Puts a folder's entries in display order. It drops "." and "..", pairs each entry with its
 * lower-case key once, and stable-sorts folders first, then by key using bytewise comparison.
 * Entries with equal keys keep the server's order.
 */
#include "explorer/remote_entries.h"

#include <algorithm>

#include "explorer/name_key.h"

namespace velmora {

std::vector<RemoteEntry> sort_remote_entries(std::vector<RemoteEntry> entries) {
    std::erase_if(entries, [](const RemoteEntry& e) { return e.name == "." || e.name == ".."; });
    struct Keyed {
        std::string key;
        RemoteEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (auto& e : entries) {
        // Keys are computed once per entry rather than in every comparison; the entries are moved,
        // so `entries` is left hollow.
        keyed.push_back({lower_case_name(e.name), std::move(e)});
    }
    // This must stay a stable sort: the promise that equal keys keep the server's order depends on
    // it.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.is_folder != b.entry.is_folder) {
            return a.entry.is_folder;
        }
        return a.key < b.key;
    });
    std::vector<RemoteEntry> sorted;
    sorted.reserve(keyed.size());
    for (auto& k : keyed) {
        sorted.push_back(std::move(k.entry));
    }
    return sorted;
}

}  // namespace velmora
