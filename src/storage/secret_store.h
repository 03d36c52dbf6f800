#pragma once
// The system's protection of secrets behind the operations of secrets.h: the Secret Service keyring
// on Linux, DPAPI on Windows. One store serves one operation, so the keyring is opened (and its
// deadline counted) once however many secrets the operation touches.

#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {

// A stored value that is not what it claims to be (bad Base64, not UTF-8, refused by DPAPI).
class SecretDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // The stored form of a non-empty text, or "" when the system cannot keep it.
    virtual std::string protect(const std::string& text, const std::string& ref) = 0;
    // The secret of a "dpapi:" or "keyring:" value ("" when it is not this system's form or is gone).
    // Throws SecretDecodeError for a damaged value, another exception when the store fails.
    virtual std::string unprotect(const std::string& value) = 0;
    virtual void forget(const std::string& section) = 0;
    // Whether secrets read from the "b64:" form should be saved again in protected form.
    virtual bool takes_legacy_secrets() = 0;
};

std::unique_ptr<SecretStore> open_secret_store();

}  // namespace velmora
