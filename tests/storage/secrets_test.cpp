// Saved passwords on Linux, against a real gnome-keyring on a private session bus: the items each
// save leaves, the move of "b64:" secrets into the keyring, forgetting one section, and a keyring
// that is absent, locked or hung.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>

#include "common/base64.h"
#include "storage/preferences.h"
#include "storage/secrets.h"
#include "support/data_dir_fixture.h"
#include "support/keyring_items.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// A five-field login kept in this order; position 3 is the password, which the first test
// overwrites by index. Both the password and the psk hold non-ASCII bytes, quotes or backslashes,
// so every round trip must keep the exact bytes.
const CredentialFields VPN_LOGIN = {{"server", "127.0.0.9"},
                                    {"type", "Layer 2 Tunneling Protocol (L2TP/IPsec)"},
                                    {"user", "ana"},
                                    {"password", "s\xC3\xA9same, ouvre-toi"},
                                    {"psk", "k=\\'1"}};

class SecretsTest : public DataDirTest {
  protected:
    void SetUp() override { VELMORA_REQUIRE_OWN_LOG(); }
    // An absent log reads as empty, so a test can take the log's size before the first record is
    // written and search it without a special case.
    std::string log_text() const { return fs::exists(paths().LOG_FILE) ? read_file(paths().LOG_FILE) : ""; }
    // A missing section comes back as a null Json rather than an error, so comparing it with the
    // expected object simply fails.
    Json stored(const std::string& section) const { return load_preferences().value(section, Json()); }
};

class SecretsWithKeyring : public SecretsTest {
  protected:
    // Built after the base fixture and destroyed before it, under the test's own root, so each
    // test starts with an unlocked keyring holding no items of the program.
    SessionBus bus_{root_ / "bus", SessionBus::Keyring::unlocked};
};

TEST_F(SecretsWithKeyring, EachSaveReplacesTheOneItemOfEveryReference) {
    CredentialFields first = VPN_LOGIN;
    // Changing only the password makes the second save differ from the first, so the single item
    // checked below must be the replaced one, not a second one.
    first[3].second = "first password";
    remember_credentials("vpn", first);
    remember_credentials("vpn", VPN_LOGIN);

    EXPECT_EQ(stored("vpn"), (Json{{"server", "127.0.0.9"},
                                   {"type", "Layer 2 Tunneling Protocol (L2TP/IPsec)"},
                                   {"user", "ana"},
                                   {"password", "keyring:vpn.password"},
                                   {"psk", "keyring:vpn.psk"}}));
    // Exactly one item per reference after two saves shows that a save replaces an existing item
    // instead of adding a new one.
    std::vector<KeyringItem> passwords = items_for("vpn.password");
    ASSERT_EQ(passwords.size(), 1u);
    EXPECT_EQ(passwords[0].label, "Velmora Secure (vpn.password)");
    EXPECT_EQ(passwords[0].attributes,
              (std::map<std::string, std::string>{{"application", "velmora"}, {"ref", "vpn.password"}}));
    EXPECT_EQ(passwords[0].secret, "s\xC3\xA9same, ouvre-toi");
    EXPECT_EQ(passwords[0].content_type, "text/plain");
    ASSERT_EQ(items_for("vpn.psk").size(), 1u);
    EXPECT_EQ(items_for("vpn.psk")[0].secret, "k=\\'1");

    // Reading back resolves both keyring references to the original values and keeps the fields in
    // their saved order.
    EXPECT_EQ(saved_credentials("vpn"), VPN_LOGIN);
    // No WARNING anywhere in the log: a save that replaces an item is not treated as a failure.
    EXPECT_EQ(log_text().find("WARNING"), std::string::npos) << log_text();
}

TEST_F(SecretsWithKeyring, AnEmptySecretIsStoredAsEmptyAndCreatesNoItem) {
    remember_credentials("vpn", {{"server", "10.0.0.1"}, {"user", "u"}, {"password", ""}, {"psk", ""}});
    EXPECT_EQ(stored("vpn")["password"], "");
    EXPECT_EQ(stored("vpn")["psk"], "");
    EXPECT_TRUE(velmora_items().empty());
    // protect_secret on its own follows the same rule: an empty secret gives an empty stored value
    // rather than a reference.
    EXPECT_EQ(protect_secret("", "selftest.password"), "");
}

TEST_F(SecretsWithKeyring, LegacyBase64SecretsAreReadAndMovedIntoTheKeyring) {
    Json preferences = {{"language", "English"},
                        {"vpn",
                         {{"server", "10.1.2.3"},
                          {"type", ""},
                          {"user", "budi"},
                          {"password", "b64:" + base64_encode("p\xC3\xA4ss")},
                          {"psk", ""}}}};
    // Written straight into preferences, so no keyring item exists yet and the section still holds
    // the encoded value.
    save_preferences(preferences);

    // This first read decodes the "b64:" value and, as the checks below show, also moves it into
    // the keyring and rewrites the preferences file.
    CredentialFields fields = saved_credentials("vpn");
    EXPECT_EQ(fields, (CredentialFields{{"server", "10.1.2.3"},
                                        {"type", ""},
                                        {"user", "budi"},
                                        {"password", "p\xC3\xA4ss"},
                                        {"psk", ""}}));
    // The rewrite touches only the moved secret: other sections keep their values, and the empty
    // psk stays empty rather than becoming a reference.
    Json after = load_preferences();
    EXPECT_EQ(after["language"], "English");
    EXPECT_EQ(after["vpn"]["password"], "keyring:vpn.password");
    EXPECT_EQ(after["vpn"]["psk"], "");
    ASSERT_EQ(items_for("vpn.password").size(), 1u);
    EXPECT_EQ(items_for("vpn.password")[0].secret, "p\xC3\xA4ss");
    // The second read now goes through the keyring reference and must give the same fields.
    EXPECT_EQ(saved_credentials("vpn"), fields);
}

TEST_F(SecretsWithKeyring, ClearingOneSectionForgetsOnlyItsOwnItems) {
    remember_credentials("vpn", VPN_LOGIN);
    remember_credentials("explorer", {{"protocol", "SFTP"}, {"user", "ana"}, {"password", "remote"}});
    // A reference that merely begins with the section's name is another section's.
    EXPECT_EQ(protect_secret("other", "explorers.password"), "keyring:explorers.password");

    // Saving an empty field list removes the whole section from preferences and deletes only that
    // section's items; the vpn items and the explorers.password item must survive.
    remember_credentials("explorer", {});
    EXPECT_FALSE(load_preferences().contains("explorer"));
    EXPECT_TRUE(items_for("explorer.password").empty());
    EXPECT_EQ(items_for("explorers.password").size(), 1u);
    EXPECT_EQ(items_for("vpn.password").size(), 1u);
    EXPECT_EQ(items_for("vpn.psk").size(), 1u);
    // A section that no longer exists reads as an empty field list.
    EXPECT_EQ(saved_credentials("explorer"), CredentialFields{});
    EXPECT_EQ(saved_credentials("vpn"), VPN_LOGIN);
}

TEST_F(SecretsWithKeyring, ValuesThatCannotBeReadBackAreEmpty) {
    // Storing a value first shows the keyring works, so "keyring:vpn.gone" below fails only
    // because that item does not exist.
    EXPECT_EQ(protect_secret("kept", "vpn.password"), "keyring:vpn.password");
    EXPECT_EQ(unprotect_secret("keyring:vpn.password"), "kept");
    struct Case {
        const char* value;
        const char* warning;  // expected in the log, or nullptr for none
    } cases[] = {
        {"plain text", nullptr},
        {"dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+s=", nullptr},  // a Windows secret: not readable here
        {"keyring:vpn.gone", nullptr},                    // item deleted outside the program
        {"b64:***", "Saved password could not be decrypted: "},
        {"b64:/w==", "Saved password could not be decrypted: "},  // not UTF-8
    };
    for (const Case& c : cases) {
        // Taking the log's size before each call and its tail after it checks only what this call
        // wrote.
        std::size_t before = log_text().size();
        EXPECT_EQ(unprotect_secret(c.value), "") << c.value;
        std::string logged = log_text().substr(before);
        // A case with no expected warning must leave the log untouched, so an unreadable reference
        // or a foreign prefix is dropped without any record.
        if (c.warning) {
            EXPECT_NE(logged.find(std::string("WARNING ") + c.warning), std::string::npos)
                << c.value << logged;
        } else {
            EXPECT_EQ(logged, "") << c.value;
        }
    }
}

// Without a usable keyring the login is kept without its secrets, and nothing waits long.
class SecretsWithoutKeyring : public SecretsTest {
  protected:
    // Runs three keyring-facing steps (save, read, forget), which is why the time bound below
    // allows three deadlines plus slack. The non-secret fields must be kept while password and psk
    // are stored as empty.
    void expect_login_without_secrets(const std::string& reason) {
        auto start = std::chrono::steady_clock::now();
        remember_credentials("vpn", VPN_LOGIN);
        EXPECT_EQ(stored("vpn"), (Json{{"server", "127.0.0.9"},
                                       {"type", "Layer 2 Tunneling Protocol (L2TP/IPsec)"},
                                       {"user", "ana"},
                                       {"password", ""},
                                       {"psk", ""}}));
        EXPECT_EQ(unprotect_secret("keyring:vpn.password"), "");
        forget_secrets("vpn");
        // Below the 25 s of D-Bus's own time-out that a call without our deadline would wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3 * KEYRING_DEADLINE + std::chrono::seconds(12));
        // With an empty reason the search looks only for the common prefix, so any explanation
        // after it is accepted.
        EXPECT_NE(log_text().find("WARNING System keyring unavailable: " + reason), std::string::npos)
            << log_text();
    }
};

TEST_F(SecretsWithoutKeyring, NoSessionBus) {
    // The session bus address is replaced while `address` lives; an empty reason accepts whatever
    // explanation is logged.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", absent_bus_address(root_.path()));
    expect_login_without_secrets("");
}

TEST_F(SecretsWithoutKeyring, BusWithoutSecretService) {
    // A bus that runs with no Secret Service on it must fail the same way as having no bus at all.
    SessionBus bus(root_ / "bus", SessionBus::Keyring::none);
    expect_login_without_secrets("");
}

TEST_F(SecretsWithoutKeyring, LockedCollectionThatStaysLocked) {
    SessionBus bus(root_ / "bus", SessionBus::Keyring::unlocked);
    // Storing before the lock shows the reference worked, so the failure below comes from the lock
    // alone.
    EXPECT_EQ(protect_secret("before", "vpn.password"), "keyring:vpn.password");
    bus.lock_default_collection();
    // No desktop here to show the unlock prompt, so the collection stays locked.
    expect_login_without_secrets("the default collection is locked");
}

TEST_F(SecretsWithoutKeyring, HungServiceIsGivenUpAfterTheDeadline) {
    SessionBus bus(root_ / "bus", SessionBus::Keyring::unlocked);
    // Asserted so that pid() is never called through a missing keyring process.
    ASSERT_TRUE(bus.keyring());
    // SIGSTOP freezes the keyring, so calls to it hang instead of failing, and only the program's
    // own deadline can end them.
    ASSERT_EQ(kill(bus.keyring()->pid(), SIGSTOP), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(protect_secret("secret", "vpn.password"), "");
    // Below the 25 s of D-Bus's own time-out, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, KEYRING_DEADLINE + std::chrono::seconds(15));
    // The expected message ties the logged text to a three-second deadline, printed in whole
    // seconds.
    EXPECT_NE(
        log_text().find("WARNING System keyring unavailable: the Secret Service did not answer within 3 "
                        "seconds"),
        std::string::npos)
        << log_text();
    // The service is still frozen, so each of the helper's three steps must give up after the
    // deadline.
    expect_login_without_secrets("the Secret Service did not answer");
    // Expectation failures above do not return early, so the keyring is resumed before the bus is
    // torn down.
    kill(bus.keyring()->pid(), SIGCONT);
}

}  // namespace
}  // namespace velmora::test
