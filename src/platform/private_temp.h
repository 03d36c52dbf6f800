#pragma once
// The program's own folder inside the system's temporary folder, for the files it keeps there under
// fixed names (page previews, QR images): nobody else can plant a link or read what lands there.

#include <filesystem>

namespace velmora {

// Created on first use. On Linux "velmora-<uid>" with mode 0700, owned by the user and never a link:
// a folder of that name that another user owns, or a link, fails (a folder of ours with a wider mode
// is narrowed). On Windows "velmora" inside the user's own temporary folder.
// Throws std::filesystem::filesystem_error.
std::filesystem::path private_temp_dir();

}  // namespace velmora
