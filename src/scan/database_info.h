#pragma once
// What the settings page shows about the virus database.

#include <cstdint>
#include <string>

namespace velmora {

struct DatabaseInfo {
    std::string updated = "Not updated yet";  // "YYYY-MM-DD HH:MM:SS" of the last update
    std::int64_t count = 0;                   // local digests plus ClamAV signatures
    std::string clamav = "Not installed";     // or "Installed" when clamscan is found
};

// Read from signatures.json. A file that cannot be read or parsed, or values of the wrong types,
// give the defaults above (also for `clamav`).
DatabaseInfo database_info();

}  // namespace velmora
