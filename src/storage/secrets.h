#pragma once
// Saved passwords. A credential section of the preferences ("vpn", "explorer") keeps every field of a
// remembered login as plain text except `password` and `psk`, which hold stored secrets:
//   ""                 no secret
//   "dpapi:<base64>"   Windows: the UTF-8 bytes encrypted with DPAPI for the signed-in user
//   "keyring:<ref>"    Linux: the secret lives in the Secret Service item whose `ref` is <ref>
//   "b64:<base64>"     read only: plain Base64 left by earlier versions, moved into the keyring
// No failure reaches the user: an unreadable secret reads as empty and the reason is logged.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// The fields of a form or a section, in their order.
using CredentialFields = std::vector<std::pair<std::string, std::string>>;

// How long one operation may wait for the Secret Service before it counts as unavailable. Only the
// desktop's own unlock prompt, which the user answers, may take longer (up to KEYRING_PROMPT_LIMIT).
inline constexpr std::chrono::milliseconds KEYRING_DEADLINE{3000};
inline constexpr std::chrono::seconds KEYRING_PROMPT_LIMIT{120};

// The stored form of `text` for the reference `ref` ("{section}.{field}"); an empty text, or a
// secret that cannot be protected here, gives "".
std::string protect_secret(const std::string& text, const std::string& ref);

// The secret behind a stored form, or "" when it cannot be read back.
std::string unprotect_secret(const std::string& value);

// Deletes every keyring item whose reference begins with "{section}." (nothing on Windows).
void forget_secrets(const std::string& section);

// Saves the fields under the preferences key `section`, the secrets protected; with no values the
// section is removed and its secrets forgotten.
void remember_credentials(const std::string& section, const CredentialFields& values);

// The section's fields with the secrets read back; empty when nothing is saved. Secrets still in the
// "b64:" form are moved into the keyring when one is available.
CredentialFields saved_credentials(const std::string& section);

// The value of `field` among `fields`, or "".
std::string credential_field(const CredentialFields& fields, const std::string& field);

}  // namespace velmora
