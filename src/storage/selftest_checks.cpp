/*
 * Implements the file, folder and password checks. Each returns a result or throws for the report
 * to record. The password check holds a ForgetSampleOnExit guard, so the sample's stored copy is
 * forgotten whether the check returns or throws.
 */
#include "storage/selftest_checks.h"

#include <system_error>

#include "platform/file_ops.h"
#include "platform/system_paths.h"
#include "storage/secrets.h"
#include "storage/storage_init.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr const char* SAMPLE_PASSWORD = "Selftest@42";
constexpr const char* SAMPLE_SECTION = "selftest";

// Forgets the sample's stored copy however the check ends.
class ForgetSampleOnExit {
  public:
    ForgetSampleOnExit() = default;
    ~ForgetSampleOnExit() {
        try {
            // Errors are swallowed here because a destructor that throws while an exception
            // unwinds ends the program.
            forget_secrets(SAMPLE_SECTION);
        } catch (...) {
            // Nothing is left to forget when the keyring cannot be reached.
        }
    }
    ForgetSampleOnExit(const ForgetSampleOnExit&) = delete;
    ForgetSampleOnExit& operator=(const ForgetSampleOnExit&) = delete;
};

}  // namespace

bool asset_present(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(resource_dir() / name, ec);
}

bool data_folder_writable() {
    init_storage();
    fs::path probe = storage_paths().DATA_DIR / ".selftest";
    write_file_atomic(probe, "ok");
    fs::remove(probe);
    // Reaching this line means the write and the removal did not throw; a failure arrives as an
    // exception, never as false.
    return true;
}

bool password_encryption_works() {
    ForgetSampleOnExit forget;
    std::string stored = protect_secret(SAMPLE_PASSWORD, std::string(SAMPLE_SECTION) + ".password");
#ifndef _WIN32
    // On Linux a stored form other than "keyring:" fails even if it would read back.
    if (stored.rfind("keyring:", 0) != 0) {
        return false;
    }
#endif
    return !stored.empty() && unprotect_secret(stored) == SAMPLE_PASSWORD;
}

}  // namespace velmora
