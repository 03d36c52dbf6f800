/*
 * Decides from the output of one `rasdial` run whether the named profile is among its listed
 * connections.
 */
#include "vpn/rasdial_status.h"

#include <sstream>

#include "common/text_util.h"

namespace velmora {

bool rasdial_lists_connection(const ProcessResult& result, const std::string& name) {
    if (!result.started || result.timed_out || result.exit_code != 0) {
        return false;
    }
    // Both streams are searched, lowercased. Either phrase anywhere means false, even when a line
    // equals the name.
    std::string all = to_lower_ascii(result.out + "\n" + result.err);
    if (all.find("no connections") != std::string::npos || all.find("not connected") != std::string::npos) {
        return false;
    }
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The whole trimmed line must match, so a line holding the name plus other text does not
        // count.
        if (to_lower_ascii(trim(line)) == to_lower_ascii(name)) {
            return true;
        }
    }
    return false;
}

}  // namespace velmora
