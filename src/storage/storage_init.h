#pragma once

namespace velmora {

// Creates the data folder and the quarantine folder, seeds signatures.json when it is missing and,
// on the first call in a process, directs the activity log to its file. Throws
// std::filesystem::filesystem_error when the folders cannot be created.
void init_storage();

}  // namespace velmora
