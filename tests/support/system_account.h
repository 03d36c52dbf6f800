#pragma once
// A system account for a server fixture whose server logs in only real users (sshd, smbd). Each one
// is made for one fixture, named "velmora-KIND-PID-N" after the test process, and removed when the
// object goes; an account of such a name whose process is gone (a killed run) is removed first.
// Needs root.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <string>

namespace velmora::test {

class SystemAccount {
  public:
    // `kind` is a short lower-case word ("sftp", "smb").
    explicit SystemAccount(const std::string& kind);
    ~SystemAccount();
    SystemAccount(const SystemAccount&) = delete;
    SystemAccount& operator=(const SystemAccount&) = delete;

    const std::string& name() const { return name_; }
    // Sets the account's system password (for sshd); it must not hold a line break.
    void set_password(const std::string& password) const;

  private:
    std::string name_;
};

// Removes every fixture account whose test process has ended.
void remove_stale_accounts();

// Whether an account of that name exists in the system's user database.
bool account_exists(const std::string& name);

}  // namespace velmora::test
