/*
 * Stores credentials as one object per section in the preferences file. The password and psk
 * fields go through the system secret store, and the other fields stay plain text. Each public
 * call opens one store and does all its work through it. "b64:" values are decoded here, and when
 * the store takes legacy secrets the section is saved again in protected form.
 */
#include "storage/secrets.h"

#include "common/base64.h"
#include "common/utf8.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/secret_store.h"

namespace velmora {
namespace {

constexpr std::string_view LEGACY_PREFIX = "b64:";

bool is_secret_field(const std::string& field) {
    return field == "password" || field == "psk";
}

// Any store exception becomes an empty stored value with a warning, so a store error does not stop
// the rest of the credentials from being saved.
std::string protect_with(SecretStore& store, const std::string& text, const std::string& ref) {
    if (text.empty()) {
        return {};
    }
    try {
        return store.protect(text, ref);
    } catch (const std::exception& error) {
        log_warning("Saved password could not be protected: " + std::string(error.what()));
        return {};
    }
}

std::string unprotect_with(SecretStore& store, const std::string& value) {
    try {
        // A legacy value is decoded here without the store: "b64:" followed by Base64 of UTF-8
        // text. Any other value goes to the store.
        if (value.rfind(LEGACY_PREFIX, 0) == 0) {
            auto bytes = base64_decode(std::string_view(value).substr(LEGACY_PREFIX.size()));
            if (!bytes) {
                throw SecretDecodeError("invalid Base64");
            }
            if (!is_utf8(*bytes)) {
                throw SecretDecodeError("not UTF-8 text");
            }
            return *bytes;
        }
        return store.unprotect(value);
    } catch (const SecretDecodeError& error) {
        log_warning("Saved password could not be decrypted: " + std::string(error.what()));
    } catch (const std::exception& error) {
        log_warning("Keyring read failed: " + std::string(error.what()));
    }
    return {};
}

void remember_with(SecretStore& store, const std::string& section, const CredentialFields& values) {
    Json preferences = load_preferences();
    // An empty field list removes the whole section from the preferences and from the store.
    if (values.empty()) {
        preferences.erase(section);
        store.forget(section);
    } else {
        Json stored = Json::object();
        for (const auto& [field, value] : values) {
            // The ref has the form "section.field", so field psk in section net gives "net.psk".
            stored[field] =
                is_secret_field(field) ? protect_with(store, value, section + "." + field) : value;
        }
        preferences[section] = std::move(stored);
    }
    save_preferences(preferences);
}

}  // namespace

std::string protect_secret(const std::string& text, const std::string& ref) {
    if (text.empty()) {
        return {};
    }
    auto store = open_secret_store();
    return protect_with(*store, text, ref);
}

std::string unprotect_secret(const std::string& value) {
    auto store = open_secret_store();
    return unprotect_with(*store, value);
}

void forget_secrets(const std::string& section) {
    open_secret_store()->forget(section);
}

void remember_credentials(const std::string& section, const CredentialFields& values) {
    auto store = open_secret_store();
    remember_with(*store, section, values);
}

CredentialFields saved_credentials(const std::string& section) {
    Json preferences = load_preferences();
    auto it = preferences.find(section);
    if (it == preferences.end() || !it->is_object()) {
        return {};
    }
    auto store = open_secret_store();
    CredentialFields fields;
    bool legacy = false;
    for (const auto& [field, value] : it->items()) {
        // Fields are text; anything else written by hand reads as empty.
        std::string text = value.is_string() ? value.get<std::string>() : std::string();
        if (is_secret_field(field)) {
            // The legacy flag is set before decoding, because unprotect_with returns plain text
            // without the prefix.
            legacy = legacy || text.rfind(LEGACY_PREFIX, 0) == 0;
            text = unprotect_with(*store, text);
        }
        fields.emplace_back(field, std::move(text));
    }
    // remember_with gets the decoded fields and protects the secret ones again; non-secret fields
    // are written back as they were read.
    if (legacy && store->takes_legacy_secrets()) {
        remember_with(*store, section, fields);
    }
    return fields;
}

std::string credential_field(const CredentialFields& fields, const std::string& field) {
    // The first field with a matching name wins, and a missing field gives an empty string.
    for (const auto& [name, value] : fields) {
        if (name == field) {
            return value;
        }
    }
    return {};
}

}  // namespace velmora
