#include "app/pages/explorer/explorer_login_store.h"

#include <memory>

namespace velmora {

ExplorerLoginStore program_login_store() {
    auto fields = std::make_shared<std::map<std::string, std::string>>();
    return {[fields](const std::vector<std::pair<std::string, std::string>>& values) {
                fields->clear();
                fields->insert(values.begin(), values.end());
            },
            [fields] { return *fields; }};
}

}  // namespace velmora
