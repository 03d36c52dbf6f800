// Saved passwords on Windows: DPAPI for the signed-in user, standard Base64 after "dpapi:".
#include <gtest/gtest.h>

#include "common/base64.h"
#include "storage/preferences.h"
#include "storage/secrets.h"
#include "support/data_dir_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Same log helper as on Linux; no stored() here because Windows values are checked as encoded
// strings.
class SecretsWindows : public DataDirTest {
  protected:
    void SetUp() override { VELMORA_REQUIRE_OWN_LOG(); }
    std::string log_text() const { return fs::exists(paths().LOG_FILE) ? read_file(paths().LOG_FILE) : ""; }
};

TEST_F(SecretsWindows, RoundTripKeepsNonAsciiText) {
    for (std::string text :
         {"short secret", "p\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC \xF0\x9F\x94\x91", "quote ' and \\"}) {
        // Each text must come back as "dpapi:" followed by standard Base64. substr(6) skips those
        // six prefix characters before decoding.
        std::string stored = protect_secret(text, "vpn.password");
        // rfind with position 0 can only match at the start, so this is a starts-with check.
        ASSERT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
        auto sealed = base64_decode(stored.substr(6));
        ASSERT_TRUE(sealed) << "standard Base64 expected: " << stored;
        // Each text holds a character outside the Base64 alphabet, so it cannot hide in the stored form.
        EXPECT_EQ(stored.find(text), std::string::npos) << "stored in clear";
        EXPECT_EQ(unprotect_secret(stored), text);
    }
    // An empty secret is stored as empty, with no "dpapi:" block.
    EXPECT_EQ(protect_secret("", "vpn.password"), "");
    // No round trip, nor the empty case, may log a warning.
    EXPECT_EQ(log_text().find("WARNING"), std::string::npos) << log_text();
}

TEST_F(SecretsWindows, DamagedOrForeignValuesReadAsEmpty) {
    // A real block for the same user, cut below into a damaged one that is still valid Base64.
    std::string good = protect_secret("secret", "vpn.psk");
    // A block cut short (still valid Base64): DPAPI refuses it.
    std::string damaged = good.substr(0, good.size() - 8);
    struct Case {
        std::string value;
        bool warns;
    } cases[] = {
        {damaged, true},      {"dpapi:" + base64_encode("not a DPAPI block"), true},
        {"dpapi:%%%", true},  {"keyring:vpn.password", false},  // a Linux reference means nothing here
        {"something", false}, {"b64:" + base64_encode("legacy \xC3\xA9"), false},
    };
    for (const Case& c : cases) {
        std::size_t before = log_text().size();
        // Only the legacy "b64:" case decodes to text; every other value must read as empty.
        std::string expected = c.value.rfind("b64:", 0) == 0 ? "legacy \xC3\xA9" : "";
        EXPECT_EQ(unprotect_secret(c.value), expected) << c.value;
        std::string logged = log_text().substr(before);
        // Only values that carry "dpapi:" warn; a Linux reference, plain text and a legacy value
        // stay silent.
        EXPECT_EQ(logged.find("WARNING Saved password could not be decrypted: ") != std::string::npos,
                  c.warns)
            << c.value << ": " << logged;
    }
}

TEST_F(SecretsWindows, LegacyValuesStayAsTheyAreAndSectionsKeepTheirOrder) {
    std::string legacy = "b64:" + base64_encode("old");
    save_preferences(Json{{"vpn", {{"server", "10.0.0.1"}, {"user", "u"}, {"password", legacy}}}});
    EXPECT_EQ(saved_credentials("vpn"),
              (CredentialFields{{"server", "10.0.0.1"}, {"user", "u"}, {"password", "old"}}));
    // On Windows reading a legacy value leaves it in the file unchanged, unlike on Linux, where it
    // is moved into the keyring.
    EXPECT_EQ(load_preferences()["vpn"]["password"], legacy);

    remember_credentials("explorer", {{"user", "x"}, {"password", "y"}, {"host", "h"}});
    Json stored = load_preferences()["explorer"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) {
        keys.push_back(key);
    }
    // The expected order is not alphabetical, so it shows the saved object keeps the order in
    // which the fields were given.
    EXPECT_EQ(keys, (std::vector<std::string>{"user", "password", "host"}));
    EXPECT_EQ(saved_credentials("explorer"),
              (CredentialFields{{"user", "x"}, {"password", "y"}, {"host", "h"}}));
    remember_credentials("explorer", {});
    // Clearing one section leaves the other sections in place.
    EXPECT_FALSE(load_preferences().contains("explorer"));
    EXPECT_TRUE(load_preferences().contains("vpn"));
}

}  // namespace
}  // namespace velmora::test
