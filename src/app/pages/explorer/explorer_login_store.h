#pragma once
// Where the explorer's remembered login goes: the saved credentials of the section "explorer"
// (server, port and user in the preferences, the password as a protected secret). The page reaches
// them through this seam, so tests can watch what is stored and when.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct ExplorerLoginStore {
    // Saves the fields in their order; no fields forget the section and its secret.
    std::function<void(const std::vector<std::pair<std::string, std::string>>& fields)> remember;
    // The saved fields with the password read back; empty when nothing is saved.
    std::function<std::map<std::string, std::string>()> saved;
};

// The program's store: the saved credentials of the section "explorer".
ExplorerLoginStore program_login_store();

}  // namespace velmora
