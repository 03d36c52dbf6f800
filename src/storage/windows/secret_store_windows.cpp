// Saved passwords on Windows: DPAPI for the signed-in user, never with a dialog, stored as
// "dpapi:" followed by standard Base64.

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <dpapi.h>

#include <string>

#include "common/base64.h"
#include "common/utf8.h"
#include "storage/secret_store.h"

namespace velmora {
namespace {

constexpr std::string_view PREFIX = "dpapi:";

// One DPAPI call; the output block is copied and released in every case.
template <class Call>
std::string dpapi(const std::string& input, Call call) {
    DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB out{0, nullptr};
    BOOL ok = call(&in, &out);
    std::string bytes;
    if (ok && out.pbData) {
        bytes.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    }
    if (out.pbData) {
        LocalFree(out.pbData);
    }
    if (!ok) {
        throw SecretDecodeError("DPAPI failed");
    }
    return bytes;
}

class DpapiStore : public SecretStore {
  public:
    std::string protect(const std::string& text, const std::string&) override {
        std::string sealed = dpapi(text, [](DATA_BLOB* in, DATA_BLOB* out) {
            return CryptProtectData(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
        });
        return std::string(PREFIX) + base64_encode(sealed);
    }

    std::string unprotect(const std::string& value) override {
        if (value.rfind(PREFIX, 0) != 0) {
            return {};
        }
        auto sealed = base64_decode(std::string_view(value).substr(PREFIX.size()));
        if (!sealed) {
            throw SecretDecodeError("invalid Base64");
        }
        std::string text = dpapi(*sealed, [](DATA_BLOB* in, DATA_BLOB* out) {
            return CryptUnprotectData(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
        });
        if (!is_utf8(text)) {
            throw SecretDecodeError("not UTF-8 text");
        }
        return text;
    }

    // The secrets live only in the preferences.
    void forget(const std::string&) override {}
    bool takes_legacy_secrets() override { return false; }
};

}  // namespace

std::unique_ptr<SecretStore> open_secret_store() {
    return std::make_unique<DpapiStore>();
}

}  // namespace velmora
