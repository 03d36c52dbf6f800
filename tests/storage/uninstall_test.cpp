// Removing the program: the Debian removal through a pkexec stand-in (pkexec needs a desktop
// authentication agent), and the Windows uninstaller's place.

#include "storage/uninstall.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

#include "support/event_sink.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::read_file;

class Uninstall : public ::testing::Test {
  protected:
    // One removal on this thread; every event it reported.
    std::vector<UninstallDoneEvent> remove(std::chrono::milliseconds limit = UNINSTALL_TIME_LIMIT) {
        test::EventSink sink;
        remove_linux(sink.callback(), limit);
        EXPECT_EQ(sink.events().size(), 1u);
        return sink.of<UninstallDoneEvent>();
    }
    // A pkexec that records its arguments, then runs `body`.
    void pkexec(const std::string& body) {
        bin_.add("pkexec", "printf '%s\\n' \"$@\" > '" + (dir_ / "args").string() + "'\n" + body);
    }

    test::TempDir dir_;
    test::StandInPath bin_{dir_ / "bin"};
};

TEST_F(Uninstall, RemovesThePackageWithoutQuestions) {
    // pkexec runs what it is given; apt-get, like the real one, asks before it removes unless told
    // yes, and gives up when no answer comes (the removal's input reads nothing).
    pkexec("exec \"$@\"");
    fs::path installed = dir_.write("installed", "velmora");
    bin_.add("apt-get",
             "[ \"$1\" = remove ] || { echo \"E: Invalid operation $1\" >&2; exit 100; }\n"
             "shift; yes=; packages=\n"
             "for a; do case \"$a\" in -y|--yes|--assume-yes) yes=1;; -*) ;; *) packages=\"$packages $a\";; "
             "esac; done\n"
             "[ \"$packages\" = ' velmora' ] || { echo \"E: Unable to locate package$packages\" >&2; "
             "exit 100; }\n"
             "if [ -z \"$yes\" ]; then\n"
             "  printf 'Do you want to continue? [Y/n] '\n"
             "  read answer || { echo Abort.; exit 1; }\n"
             "fi\n"
             "echo 'Removing velmora (1.0.0) ...'\n"
             "rm '" +
                 installed.string() + "'\n");

    auto events = remove();

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0) << events[0].output;
    EXPECT_EQ(events[0].output, "Removing velmora (1.0.0) ...\n");
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_EQ(read_file(dir_ / "args"), "apt-get\nremove\n-y\nvelmora\n");
}

TEST_F(Uninstall, SuccessReportsTheOutput) {
    pkexec("echo 'Removing velmora (1.0.0) ...'");

    auto events = remove();

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(events[0].output, "Removing velmora (1.0.0) ...\n");
    EXPECT_EQ(read_file(dir_ / "args"), "apt-get\nremove\n-y\nvelmora\n");
}

TEST_F(Uninstall, FailureReportsTheToolsExitCodeAndText) {
    struct Case {
        std::string body;
        int status;
        std::string output;
    };
    std::string long_error(2000, 'e');
    long_error.replace(long_error.size() - 10, 10, "last words");
    for (const Case& c : {
             // Cancelled authentication: pkexec's own status and message.
             Case{"echo 'Error executing command as another user: Request dismissed' >&2\nexit 126", 126,
                  "Error executing command as another user: Request dismissed\n"},
             // Standard error wins over standard output when both have text.
             Case{"echo 'Reading package lists...'\necho 'E: Unable to locate package velmora' >&2\nexit 100",
                  100, "E: Unable to locate package velmora\n"},
             Case{"echo 'only on stdout'\nexit 1", 1, "only on stdout\n"},
             // The whole text arrives; the window shows its last 800 characters.
             Case{"printf '%s' '" + long_error + "' >&2\nexit 100", 100, long_error},
         }) {
        pkexec(c.body);
        auto events = remove();
        ASSERT_EQ(events.size(), 1u) << c.body;
        EXPECT_EQ(events[0].status, c.status) << c.body;
        EXPECT_EQ(events[0].output, c.output) << c.body;
    }
}

TEST_F(Uninstall, RunPastTheLimitIsTerminatedAndReportedAsExitCodeOne) {
    pkexec("echo $$ > '" + (dir_ / "pid").string() + "'\nexec sleep 60");

    auto start = std::chrono::steady_clock::now();
    // Long enough for the stand-in to have written its pid on a busy machine.
    auto events = remove(std::chrono::milliseconds(2000));

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(events[0].output, "The removal did not finish within 2 seconds and was stopped.");
    pid_t pid = std::stoi(read_file(dir_ / "pid"));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(Uninstall, MissingPkexecIsReportedAsExitCodeOne) {
    fs::create_directories(dir_ / "empty");
    test::ScopedEnv no_tools("PATH", (dir_ / "empty").string());

    auto events = remove();

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_NE(events[0].output.find("pkexec"), std::string::npos) << events[0].output;
}

TEST_F(Uninstall, StartedRemovalReportsOnceFromItsThread) {
    pkexec("echo removed");
    test::EventSink sink;

    start_remove_linux(sink.callback());

    ASSERT_TRUE(test::wait_until([&] { return !sink.events().empty(); }));
    ASSERT_EQ(sink.events().size(), 1u);
    auto event = sink.of<UninstallDoneEvent>().at(0);
    EXPECT_EQ(event.status, 0);
    EXPECT_EQ(event.output, "removed\n");
}

TEST_F(Uninstall, WindowsUninstallerSitsBesideTheProgram) {
    EXPECT_EQ(windows_uninstaller(dir_.path()), std::nullopt);
    fs::path uninstaller = dir_.write("unins000.exe", "MZ");
    EXPECT_EQ(windows_uninstaller(dir_.path()), uninstaller);
    fs::create_directories(dir_ / "other" / "unins000.exe");
    EXPECT_EQ(windows_uninstaller(dir_ / "other"), std::nullopt);
}

}  // namespace
}  // namespace velmora
