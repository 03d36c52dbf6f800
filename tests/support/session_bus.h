#pragma once
// A private D-Bus session bus for a test, and on it, when asked, a real gnome-keyring whose login
// collection is created and unlocked (the default collection). The bus activates no services, so a
// test without the keyring sees a bus that has no Secret Service. DBUS_SESSION_BUS_ADDRESS,
// XDG_RUNTIME_DIR point into `folder` for the life of the object, and the keyring keeps its files in
// folder/home.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/background_process.h"
#include "support/env_guard.h"

namespace velmora::test {

// The password of the keyring's login collection.
inline constexpr const char* KEYRING_LOGIN_PASSWORD = "test-login-password";

class SessionBus {
  public:
    enum class Keyring { none, unlocked };
    SessionBus(const std::filesystem::path& folder, Keyring keyring);
    ~SessionBus();

    BackgroundProcess* keyring() const { return keyring_.get(); }

    // Starts the keyring on a bus made with Keyring::none. With `test_prompter` (the bus name of
    // gcr's mock prompter) the keyring asks that prompter instead of the desktop's.
    void start_keyring(const std::optional<std::string>& test_prompter = std::nullopt);

    // Locks the default collection, as the desktop does after a while or on screen lock.
    void lock_default_collection() const;

  private:
    std::filesystem::path log_;
    std::unique_ptr<ScopedEnv> address_env_;
    std::unique_ptr<ScopedEnv> runtime_env_;
    std::unique_ptr<BackgroundProcess> bus_;
    std::unique_ptr<BackgroundProcess> keyring_;
};

// A bus address where nothing listens.
std::string absent_bus_address(const std::filesystem::path& folder);

}  // namespace velmora::test
