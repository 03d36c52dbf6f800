#pragma once
// The window's workers (a scan, an inspection, a cleaning pass, a duplicate search) end with an
// event of their own, the only way the window learns that they are over. A worker whose thread
// cannot start would leave the window waiting for that event forever, so its caller is told.

#include <functional>
#include <string>

namespace velmora {

// Runs `work` on a detached thread. Returns an empty text, or why no thread could be started.
std::string start_worker(std::function<void()> work);

}  // namespace velmora
