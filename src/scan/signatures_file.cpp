/*
 * Reads the signatures file from storage and collects the text items of its "hashes" array into a
 * set. A missing file, a non-object, or a missing or non-array "hashes" gives an empty set.
 */
#include "scan/signatures_file.h"

#include "storage/json_file.h"
#include "storage/storage_paths.h"

namespace velmora {

std::unordered_set<std::string> load_signature_hashes() {
    std::unordered_set<std::string> hashes;
    auto value = read_json_file(storage_paths().SIGNATURES);
    if (!value || !value->is_object()) {
        return hashes;
    }
    auto list = value->find("hashes");
    if (list == value->end() || !list->is_array()) {
        return hashes;
    }
    for (const auto& item : *list) {
        if (item.is_string()) {
            // Duplicates collapse into one entry; digests are kept as written, without case
            // change.
            hashes.insert(item.get<std::string>());
        }
    }
    return hashes;
}

}  // namespace velmora
