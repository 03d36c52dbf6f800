// Saved passwords behind a locked keyring that the user unlocks through its prompt, answered by
// gcr's mock prompter (gnome-keyring asks it instead of the desktop's prompter). The user may take
// longer than the deadline of a keyring call; what follows the answer must still work.
#include <gtest/gtest.h>

#define GCR_API_SUBJECT_TO_CHANGE
#include <gcr/gcr-base.h>

#include <chrono>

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

using namespace std::chrono_literals;

// Fields saved and read back in these tests; the password carries non-ASCII bytes, so the secret
// must round-trip byte for byte.
const CredentialFields LOGIN = {{"server", "127.0.0.9"},
                                {"type", "Layer 2 Tunneling Protocol (L2TP/IPsec)"},
                                {"user", "ana"},
                                {"password", "prompt pass \xC3\xA9"},
                                {"psk", "prompt key"}};

// Answers within the old single deadline, and after it.
const std::chrono::milliseconds ANSWER_DELAYS[] = {500ms, KEYRING_DEADLINE + 1s};

// Each test runs gnome-keyring on a private session bus with gcr's mock prompter. bus_ is built
// with no keyring and gets one in SetUp once the prompter's address is known. It can use root_
// because base-class members are built first.
class KeyringPromptTest : public DataDirTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_OWN_LOG();
        const char* prompter = gcr_mock_prompter_start();
        ASSERT_TRUE(prompter);
        bus_.start_keyring(std::string(prompter));
    }
    void TearDown() override { gcr_mock_prompter_stop(); }

    // Locks the keyring; the next unlock prompt is answered with the login password after `delay`.
    void lock_and_answer_after(std::chrono::milliseconds delay) {
        bus_.lock_default_collection();
        // The delay and the expected answer are queued before the call that triggers the prompt,
        // so the mock answers that prompt after the delay.
        gcr_mock_prompter_set_delay_msec(static_cast<guint>(delay.count()));
        gcr_mock_prompter_expect_password_ok(KEYRING_LOGIN_PASSWORD, nullptr);
    }
    void expect_prompt_answered_without_warning(std::size_t log_before) {
        // The queued answer is used up only when a prompt is shown, so a pending expectation means
        // the keyring never asked to be unlocked.
        EXPECT_FALSE(gcr_mock_prompter_is_expecting()) << "the unlock prompt was never shown";
        // Only log text written after log_before counts, so records from earlier passes are
        // ignored.
        std::string logged = log_text().substr(log_before);
        EXPECT_EQ(logged.find("WARNING"), std::string::npos) << logged;
    }
    std::string log_text() const { return fs::exists(paths().LOG_FILE) ? read_file(paths().LOG_FILE) : ""; }

    SessionBus bus_{root_ / "bus", SessionBus::Keyring::none};
};

TEST_F(KeyringPromptTest, SavingAfterTheUnlock) {
    for (auto delay : ANSWER_DELAYS) {
        SCOPED_TRACE(delay.count());
        std::size_t before = log_text().size();
        lock_and_answer_after(delay);
        remember_credentials("vpn", LOGIN);
        expect_prompt_answered_without_warning(before);
        // The preference holds a keyring reference instead of the password, and each secret is
        // stored exactly once, even when the answer arrives after the deadline.
        EXPECT_EQ(load_preferences()["vpn"]["password"], "keyring:vpn.password");
        ASSERT_EQ(items_for("vpn.password").size(), 1u);
        EXPECT_EQ(items_for("vpn.password")[0].secret, "prompt pass \xC3\xA9");
        ASSERT_EQ(items_for("vpn.psk").size(), 1u);
        EXPECT_EQ(items_for("vpn.psk")[0].secret, "prompt key");
    }
}

TEST_F(KeyringPromptTest, ReadingAfterTheUnlock) {
    remember_credentials("vpn", LOGIN);
    for (auto delay : ANSWER_DELAYS) {
        SCOPED_TRACE(delay.count());
        std::size_t before = log_text().size();
        lock_and_answer_after(delay);
        EXPECT_EQ(saved_credentials("vpn"), LOGIN);
        expect_prompt_answered_without_warning(before);
    }
}

TEST_F(KeyringPromptTest, MovingALegacySecretAfterTheUnlockKeepsIt) {
    for (auto delay : ANSWER_DELAYS) {
        SCOPED_TRACE(delay.count());
        // The legacy form keeps the password in the preferences as b64: plus its base64 text. It
        // is restored on each pass because reading moves it into the keyring.
        save_preferences(
            {{"explorer",
              {{"protocol", "SFTP"}, {"user", "budi"}, {"password", "b64:" + base64_encode("only copy")}}}});
        std::size_t before = log_text().size();
        lock_and_answer_after(delay);
        // Reading through the locked keyring moves the secret into the keyring and replaces the
        // preference with a reference.
        CredentialFields fields = saved_credentials("explorer");
        expect_prompt_answered_without_warning(before);
        EXPECT_EQ(credential_field(fields, "password"), "only copy");
        EXPECT_EQ(load_preferences()["explorer"]["password"], "keyring:explorer.password");
        ASSERT_EQ(items_for("explorer.password").size(), 1u);
        EXPECT_EQ(items_for("explorer.password")[0].secret, "only copy");
    }
}

TEST_F(KeyringPromptTest, ForgettingAfterTheUnlock) {
    for (auto delay : ANSWER_DELAYS) {
        SCOPED_TRACE(delay.count());
        remember_credentials("vpn", LOGIN);
        ASSERT_EQ(velmora_items().size(), 2u);
        std::size_t before = log_text().size();
        lock_and_answer_after(delay);
        // Empty fields forget the entry: its preferences go, along with both keyring items.
        remember_credentials("vpn", {});
        expect_prompt_answered_without_warning(before);
        EXPECT_FALSE(load_preferences().contains("vpn"));
        EXPECT_TRUE(velmora_items().empty());
    }
}

TEST_F(KeyringPromptTest, ADismissedPromptLeavesTheLegacySecretAlone) {
    std::string legacy = "b64:" + base64_encode("only copy");
    save_preferences({{"vpn", {{"user", "ana"}, {"password", legacy}}}});
    bus_.lock_default_collection();
    // The prompt is dismissed: the secret stays unchanged in the preferences, is still returned,
    // and a warning names the locked collection.
    gcr_mock_prompter_expect_password_cancel();
    CredentialFields fields = saved_credentials("vpn");
    EXPECT_FALSE(gcr_mock_prompter_is_expecting()) << "the unlock prompt was never shown";
    EXPECT_EQ(credential_field(fields, "password"), "only copy");
    EXPECT_EQ(load_preferences()["vpn"]["password"], legacy) << "the only copy was overwritten";
    EXPECT_NE(log_text().find("WARNING System keyring unavailable: the default collection is locked"),
              std::string::npos)
        << log_text();
}

}  // namespace
}  // namespace velmora::test
