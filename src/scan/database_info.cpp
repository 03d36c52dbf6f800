/*
 * Reads signatures.json into what the settings page shows. A missing member keeps its default,
 * while an unreadable file, a member of the wrong type or any exception returns the untouched
 * defaults, `clamav` included, since the installation check is made only after the file has been
 * read.
 */
#include "scan/database_info.h"

#include <limits>

#include "common/utf8.h"
#include "scan/clamav.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace velmora {

DatabaseInfo database_info() {
    const DatabaseInfo fallback;
    try {
        init_storage();
        auto data = read_json_file(storage_paths().SIGNATURES);
        if (!data || !data->is_object()) {
            return fallback;
        }
        DatabaseInfo info;
        if (auto updated = data->find("updated"); updated != data->end()) {
            if (!updated->is_string()) {
                return fallback;
            }
            std::string text = updated->get<std::string>();
            // Every 'T' becomes a blank, then at most the first 19 characters are kept, which
            // drops anything after the seconds of an ISO time.
            for (char& c : text) {
                if (c == 'T') {
                    c = ' ';
                }
            }
            if (!text.empty()) {
                info.updated = first_utf8_characters(text, 19);
            }
        }
        std::int64_t hashes = 0, clamav_sigs = 0;
        if (auto list = data->find("hashes"); list != data->end()) {
            if (!list->is_array()) {
                return fallback;
            }
            hashes = static_cast<std::int64_t>(list->size());
        }
        if (auto sigs = data->find("clamav_sigs"); sigs != data->end()) {
            if (!sigs->is_number_integer()) {
                return fallback;
            }
            clamav_sigs = sigs->get<std::int64_t>();
        }
        // The sum is capped at the int64 maximum instead of overflowing when clamav_sigs is near
        // it.
        info.count = clamav_sigs > std::numeric_limits<std::int64_t>::max() - hashes
                         ? std::numeric_limits<std::int64_t>::max()
                         : hashes + clamav_sigs;
        info.clamav = find_clamscan_executable() ? "Installed" : "Not installed";
        return info;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace velmora
