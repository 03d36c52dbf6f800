// Uninstall from the settings page on Linux, with a pkexec stand-in first on the search path: the
// question, the removal on its worker and the window's reaction to its end.

#include <QCoreApplication>
#include <QPushButton>

#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Every dialog in the uninstall flow uses this title.
const QString TITLE = QStringLiteral("Uninstall Velmora Secure");

class UninstallTest : public WindowTest {
  protected:
    // A pkexec that records its arguments, then runs `body`.
    void pkexec(const std::string& body) {
        // The args file exists only if pkexec actually ran, and it records the command passed to
        // it, one argument per line.
        tools.add("pkexec", "printf '%s\\n' \"$@\" > '" + path_to_text(root_ / "pkexec-args") + "'\n" + body);
    }
    // The settings page is rebuilt first so the uninstall button exists when it is looked up.
    void press_uninstall() {
        window().show_settings();
        window().findChild<QPushButton*>(QStringLiteral("uninstall"))->click();
    }
};

// With no answer queued, the question gets a no; the 300 ms pause gives any stray work time to
// show, yet the status stays the same and pkexec never runs.
TEST_F(UninstallTest, AnsweringNoDoesNothing) {
    pkexec("exit 0");
    VelmoraSecure& w = open_window();
    QString status = w.status;
    press_uninstall();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "question");
    EXPECT_EQ(script->calls[0].title, TITLE);
    EXPECT_EQ(script->calls[0].text, QStringLiteral("Remove Velmora Secure from this device?"));
    qt_process_for(std::chrono::milliseconds(300));
    EXPECT_EQ(w.status, status);
    EXPECT_FALSE(fs::exists(root_ / "pkexec-args"));
    EXPECT_EQ(script->calls.size(), 1u);
}

TEST_F(UninstallTest, SuccessClosesTheWindowAfterTheDialog) {
    pkexec("echo 'Removing velmora (1.3.4) ...'\nexit 0");
    VelmoraSecure& w = open_window();
    script->answers.push_back(true);
    press_uninstall();
    // The status changes as soon as the click is handled, before the worker finishes.
    EXPECT_EQ(w.status, QStringLiteral("Waiting for administrator authentication…"));
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("info").empty(); }));
    auto infos = script->of("info");
    EXPECT_EQ(infos[0].title, TITLE);
    EXPECT_EQ(infos[0].text, QStringLiteral("Velmora Secure was removed from the system."));
    // Running the deferred deletions destroys the window that the success path scheduled for
    // deletion, which leaves window_ empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window_);
    EXPECT_EQ(read_file(root_ / "pkexec-args"), "apt-get\nremove\n-y\nvelmora\n");
}

// pkexec's error output is 1000 "e" characters plus " dismissed\n", 1011 characters in all; the
// dialog keeps only the last 800, that is 789 "e" characters and the suffix.
TEST_F(UninstallTest, FailureShowsTheLast800CharactersAndKeepsTheWindow) {
    // Authentication refused: pkexec's own exit status, its text on the error stream.
    pkexec("head -c 1000 /dev/zero | tr '\\0' 'e' >&2\necho ' dismissed' >&2\nexit 126");
    VelmoraSecure& w = open_window();
    script->answers.push_back(true);
    press_uninstall();
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("error").empty(); }));
    auto errors = script->of("error");
    EXPECT_EQ(errors[0].title, TITLE);
    QString output = QString(1000, QLatin1Char('e')) + QStringLiteral(" dismissed\n");
    EXPECT_EQ(errors[0].text, QStringLiteral("Uninstall failed or was cancelled.\n\n") + output.right(800));
    EXPECT_EQ(w.status, QStringLiteral("Uninstall cancelled or failed"));
    // The same deferred deletion runs here, and the window must survive it after a failure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible());
}

// PATH holds only the tools folder, where no pkexec was added, so a second dialog gives the manual
// command and no removal worker starts.
TEST_F(UninstallTest, WithoutPkexecTheManualCommandIsShown) {
    ScopedEnv only_tools("PATH", path_to_text(root_ / "tools"));
    VelmoraSecure& w = open_window();
    QString status = w.status;
    script->answers.push_back(true);
    press_uninstall();
    ASSERT_EQ(script->calls.size(), 2u);
    EXPECT_EQ(script->calls[1].kind, "info");
    EXPECT_EQ(script->calls[1].title, TITLE);
    EXPECT_EQ(script->calls[1].text, QStringLiteral("Run: sudo apt remove velmora"));
    qt_process_for(std::chrono::milliseconds(300));
    EXPECT_EQ(w.status, status);
    EXPECT_EQ(script->calls.size(), 2u);  // no removal ran, so no reaction follows
}

}  // namespace
}  // namespace velmora::test
