// The files the program reads at start-up: whatever they hold, reading them ends, and the value
// read can be written and read back as the same value.

#include <cstdlib>
#include <fstream>

#include "fuzz_data_dir.h"
#include "fuzz_input.h"
#include "scan/signatures_file.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::private_data_root();
    std::string text(fuzz::as_text(data, size));
    if (auto value = parse_stored_json(text)) {
        // Every value read is one the program can write, and reads back unchanged.
        std::string written = json_text(*value);
        auto again = parse_stored_json(written);
        if (!again || *again != *value) {
            std::abort();
        }
        report_history_from_json(*value);
    }
    const StoragePaths& paths = storage_paths();
    for (const auto& file : {paths.PREFERENCES, paths.QUARANTINE_INDEX, paths.SIGNATURES}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    Json preferences = load_preferences();
    json_bool(preferences, "heuristics", true);
    json_string(preferences, "language");
    load_quarantine_index();
    load_signature_hashes();
    return 0;
}
