#pragma once

#include <filesystem>

namespace velmora {

// An installer writes a fresh identifier into "install-id" beside the executable. When it differs
// from the stored `install_id` preference, the report history is emptied and the identifier stored,
// so a new installation starts with an empty history exactly once.
void reset_history_after_install();
void reset_history_after_install(const std::filesystem::path& install_id_file);

}  // namespace velmora
