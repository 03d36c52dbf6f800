#pragma once
// Folders of a test process's own, made when the process starts and removed at its end: HOME,
// XDG_RUNTIME_DIR and TMPDIR point into them, the other XDG folders are left to their defaults
// inside that HOME, and the session bus address names a bus that is not there, so that no test and
// no child of one reaches the developer's home, desktop bus or keyring. A test that wants a bus
// starts one (support/session_bus.h). Nothing is done on Windows, where the Wine scratch folder
// plays this part.

#include <filesystem>

namespace velmora::test {

class PrivateHome {
  public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // False when the folders could not be made; the caller then ends the process.
    bool made() const;

  private:
    std::filesystem::path root_;
};

}  // namespace velmora::test
