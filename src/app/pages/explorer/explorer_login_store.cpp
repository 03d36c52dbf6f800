/*
 * Builds the program's login store from two lambdas. remember hands the fields to
 * remember_credentials under the section "explorer". saved copies saved_credentials("explorer")
 * into a map, so a key that appears twice keeps its last value.
 */
#include "app/pages/explorer/explorer_login_store.h"

#include "storage/secrets.h"

namespace velmora {

ExplorerLoginStore program_login_store() {
    return {[](const std::vector<std::pair<std::string, std::string>>& values) {
                remember_credentials("explorer", values);
            },
            [] {
                std::map<std::string, std::string> fields;
                for (const auto& [key, value] : saved_credentials("explorer")) {
                    fields[key] = value;
                }
                return fields;
            }};
}

}  // namespace velmora
