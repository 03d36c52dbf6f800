#pragma once
// Operations that the user waits for (compressing, merging, opening a preview): the work runs on a
// worker while the UI thread waits in a local event loop, so the window keeps painting; meanwhile
// every user input of the program is swallowed, the cursor is busy and the drain is paused, so
// nothing else happens until the work is done.

#include <functional>

namespace velmora {

class Shell;

// Returns once `work` has finished. When no thread can be started, `work` runs here, on the UI
// thread, and the window waits without painting.
void wait_for_work(Shell& shell, const std::function<void()>& work);

}  // namespace velmora
