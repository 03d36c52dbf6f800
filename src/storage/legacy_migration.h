#pragma once
// Data left by the product's two earlier names is merged into the current data folder on every start.

#include <filesystem>

namespace velmora {

// Merges DATA_ROOT/"corvix" (Windows: "Corvix") and DATA_ROOT/"zolmi_secure" into DATA_DIR and
// adopts their logs. Every file-system error is swallowed; what stays behind moves on a later start.
void migrate_legacy_data();

// Moves `source` to `target`, merging folders entry by entry and keeping the newer of two files.
// Throws std::filesystem::filesystem_error; what was moved before the failure stays moved.
void _merge_into(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace velmora
