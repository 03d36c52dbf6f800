#include "monitors/usb_monitor.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "common/path_text.h"
#include "monitor_fixture.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "support/env_guard.h"
#include "support/requirement.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST(RemovableDriveRoots, KeepsRemovableLettersInOrderAndNothingElse) {
    // Types: 2 removable, 3 fixed (also a USB disk that calls itself fixed), 4 network, 5 optical, 6 RAM.
    auto type_of = [](const std::string& root) -> unsigned {
        switch (root[0]) {
            case 'A':
            case 'D':
            case 'F':
            case 'Z':
                return 2;
            case 'C':
            case 'E':
                return 3;
            case 'G':
                return 4;
            case 'H':
                return 5;
            case 'I':
                return 6;
            default:
                return 1;
        }
    };
    std::uint32_t mask = 0;
    for (char letter : std::string("ACDEFGHIZ")) {
        mask |= std::uint32_t{1} << (letter - 'A');
    }
    mask |= std::uint32_t{1} << 26;  // beyond Z: no drive letter
    DriveSet roots = removable_drive_roots(mask, type_of);
    EXPECT_EQ(std::vector<std::string>(roots.begin(), roots.end()),
              (std::vector<std::string>{"A:\\", "D:\\", "F:\\", "Z:\\"}));
    EXPECT_TRUE(removable_drive_roots(0, type_of).empty());
}

TEST(MountParents, UserFoldersFirstThenMediaItself) {
    EXPECT_EQ(mount_parents("alice"), (std::vector<fs::path>{"/media/alice", "/run/media/alice", "/media"}));
    EXPECT_EQ(mount_parents(""), (std::vector<fs::path>{"/media", "/run/media", "/media"}));
}

#ifndef _WIN32
// The mounts of this test process live in a mount namespace of its own, entered before the first
// one: no desktop sees them, and they end with the process, also when it is killed. Threads started
// afterwards (the monitors') share it.
bool in_private_mount_namespace() {
    static const bool entered = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

// Whether `folder` is a mount point in the namespace of the program that started this test.
bool mounted_outside(const fs::path& folder) {
    std::istringstream table(read_file("/proc/" + std::to_string(::getppid()) + "/mountinfo"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point;
        fields >> id >> parent >> device >> root >> mount_point;
        if (mount_point == folder.string()) {
            return true;
        }
    }
    return false;
}

// Mounts a small tmpfs on a folder for the life of the object, where the system lets us.
class TmpfsMount {
  public:
    explicit TmpfsMount(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        mount_again();
    }
    ~TmpfsMount() { unmount(); }
    bool mounted() const { return mounted_; }
    bool mount_again() {
        mounted_ = mounted_ || (in_private_mount_namespace() &&
                                ::mount("velmora-test", folder_.c_str(), "tmpfs", 0, "size=1m") == 0);
        return mounted_;
    }
    void unmount() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
    }

  private:
    fs::path folder_;
    bool mounted_ = false;
};

TEST(MountedFoldersIn, ReportsMountPointsOnlyAndSkipsMissingParents) {
    TempDir root;
    fs::path parent = root / "media" / "alice";
    fs::create_directories(parent / "plain-folder");
    root.write("media/alice/file", "x");
    TmpfsMount stick(parent / "STICK");
    if (!stick.mounted()) {
        EXPECT_TRUE(mounted_folders_in({root / "missing", parent}).empty());
    }
    VELMORA_REQUIRE(stick.mounted(), "cannot mount a tmpfs here (needs root)");
    EXPECT_FALSE(mounted_outside(parent / "STICK")) << "the mount is visible outside the test";
    fs::create_directory_symlink(parent / "STICK", parent / "link-to-stick");
    DriveSet drives = mounted_folders_in({root / "missing", parent, parent});
    EXPECT_EQ(drives, DriveSet{path_to_text(parent / "STICK")});
}

// The poll runs every 3 s over every folder in the media folders: it must never mount an automount
// point it looks at (statx mounts one unless told not to). The poll runs under strace in a child of
// this test program, which prints every statx call with its flags.
TEST(MountedFoldersIn, LooksAtEveryFolderWithoutTriggeringAnAutomount) {
    if (const char* probe = std::getenv("VELMORA_AUTOMOUNT_PROBE")) {
        mounted_folders_in({probe});  // the traced child
        return;
    }
    auto strace = find_executable("strace");
    VELMORA_REQUIRE(strace, "strace is not installed (scripts/install-deps installs it)");
    TempDir root;
    fs::create_directories(root / "media" / "stick-a");
    fs::create_directories(root / "media" / "stick-b");
    fs::path trace = root / "trace";
    ProcessOptions options;
    options.argv = {path_arg(*strace),
                    "-f",
                    "-e",
                    "trace=statx",
                    "-o",
                    path_arg(trace),
                    path_arg(fs::read_symlink("/proc/self/exe")),
                    "--gtest_filter=MountedFoldersIn.LooksAtEveryFolderWithoutTriggeringAnAutomount"};
    options.env["VELMORA_AUTOMOUNT_PROBE"] = path_arg(root / "media");
    // A sanitizer build's leak check cannot run under a tracer; the traced child checks nothing else.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeout = std::chrono::seconds(60);
    ProcessResult result = run_process(options);
    ASSERT_EQ(result.exit_code, 0) << result.error << result.out << result.err;

    std::istringstream lines(read_file(trace));
    int looked_at = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("statx(") != std::string::npos && line.find("/stick-") != std::string::npos) {
            ++looked_at;
            EXPECT_NE(line.find("AT_NO_AUTOMOUNT"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(looked_at, 2) << read_file(trace);
}

// The system's mount folders are looked at in a child process with a mount namespace of its own and
// an empty tmpfs on /run: the drives it mounts under /run/media exist for it alone, and nothing of
// them is left in the real /run, not even when the test is killed.
enum SystemMediaOutcome { FOUND_BOTH = 0, NO_NAMESPACE, NO_MOUNT, USER_FOLDER_MISSED, MEDIA_FOLDER_MISSED };

int find_drives_under_run_media() {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("velmora-test", "/run", "tmpfs", 0, "size=1m") != 0) {
        return NO_NAMESPACE;
    }
    const fs::path media = "/run/media/velmora-test-user";
    fs::create_directories(media / "STICK");
    if (::mount("velmora-test", (media / "STICK").c_str(), "tmpfs", 0, "size=1m") != 0) {
        return NO_MOUNT;
    }
    set_env("USER", "velmora-test-user");
    if (UsbMonitor::drives().count(path_to_text(media / "STICK")) != 1) {
        return USER_FOLDER_MISSED;
    }
    ::umount2((media / "STICK").c_str(), MNT_DETACH);
    if (::mount("velmora-test", media.c_str(), "tmpfs", 0, "size=1m") != 0) {
        return NO_MOUNT;
    }
    set_env("USER", std::nullopt);
    return UsbMonitor::drives().count(path_to_text(media)) == 1 ? FOUND_BOTH : MEDIA_FOLDER_MISSED;
}

TEST(UsbDrives, FindsMountsUnderTheSystemFoldersForTheUserAndWithoutOne) {
    VELMORA_REQUIRE_ROOT("mounting needs root");
    std::error_code ec;
    bool run_media_before = fs::exists("/run/media", ec);
    int outcome = run_in_child(find_drives_under_run_media, false);
    EXPECT_EQ(outcome, FOUND_BOTH) << "1: no private mount namespace, 2: no tmpfs mount, 3: the drive in "
                                      "the user's folder was missed, 4: the drive in /run/media was missed";
    EXPECT_EQ(fs::exists("/run/media", ec), run_media_before);
    EXPECT_FALSE(fs::exists("/run/media/velmora-test-user", ec));
}

#endif

// Drives the test plugs in and pulls out; a drive is ready when its folder exists.
class FakeDrives {
  public:
    std::function<DriveSet()> lister() {
        return [this] {
            std::lock_guard lock(mutex_);
            return drives_;
        };
    }
    void plug(const std::string& drive) {
        std::lock_guard lock(mutex_);
        drives_.insert(drive);
    }
    void pull(const std::string& drive) {
        std::lock_guard lock(mutex_);
        drives_.erase(drive);
    }

  private:
    std::mutex mutex_;
    DriveSet drives_;
};

class UsbTest : public MonitorTest {
  protected:
    std::shared_ptr<UsbMonitor> start_monitor(std::function<DriveSet()> lister) {
        auto options = paced_by<UsbMonitorOptions>(stepper.wait());
        options.list_drives = std::move(lister);
        auto monitor = started(UsbMonitor::create(sink.callback(), options));
        EXPECT_TRUE(stepper.ready(*monitor));
        return monitor;
    }
    std::string ready_drive(const std::string& name) {
        fs::create_directories(root_ / "drives" / name);
        return path_to_text(root_ / "drives" / name);
    }
    std::vector<std::string> reported() const {
        std::vector<std::string> drives;
        for (const auto& event : sink.of<UsbInsertedEvent>()) {
            drives.push_back(path_to_text(event.drive));
        }
        return drives;
    }

    FakeDrives fake;
};

TEST_F(UsbTest, DrivePresentAtStartIsReportedOnlyAfterReplugging) {
    std::string stick = ready_drive("STICK");
    fake.plug(stick);
    auto monitor = start_monitor(fake.lister());
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(reported().empty());

    fake.pull(stick);
    ASSERT_TRUE(stepper.step(*monitor));
    fake.plug(stick);
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), std::vector<std::string>{stick});
    auto events = sink.of<UsbInsertedEvent>();
    EXPECT_EQ(events[0].monitor, monitor);
}

TEST_F(UsbTest, TwoDrivesInOneIntervalAreReportedInAscendingOrder) {
    auto monitor = start_monitor(fake.lister());
    std::string f = ready_drive("F");
    std::string d = ready_drive("D");
    fake.plug(f);
    fake.plug(d);
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), (std::vector<std::string>{d, f}));
}

TEST_F(UsbTest, DriveNotReadyWhenItAppearsIsNeverReportedWhileItStays) {
    auto monitor = start_monitor(fake.lister());
    std::string slot = path_to_text(root_ / "drives" / "CARD-SLOT");
    fake.plug(slot);
    ASSERT_TRUE(stepper.step(*monitor));
    ready_drive("CARD-SLOT");  // a card goes in; the slot was there all along
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(reported().empty());

    fake.pull(slot);
    ASSERT_TRUE(stepper.step(*monitor));
    fake.plug(slot);
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), std::vector<std::string>{slot});
}

#ifndef _WIN32
TEST_F(UsbTest, RealTmpfsMountUnderAWatchedFolderIsReportedOncePerMount) {
    fs::path parent = root_ / "media" / "alice";
    fs::create_directories(parent);
    TmpfsMount stick(parent / "STICK");
    VELMORA_REQUIRE(stick.mounted(), "cannot mount a tmpfs here (needs root)");
    stick.unmount();
    auto monitor = start_monitor([parent] { return mounted_folders_in({parent}); });
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(reported().empty()) << "a plain folder is no drive";

    ASSERT_TRUE(stick.mount_again());
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    std::string drive = path_to_text(parent / "STICK");
    EXPECT_EQ(reported(), std::vector<std::string>{drive});

    stick.unmount();
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stick.mount_again());
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), (std::vector<std::string>{drive, drive}));
}
#endif

TEST_F(UsbTest, RealTimedWaitPacesThePolls) {
    CountedWait counted;
    UsbMonitorOptions options;
    options.list_drives = fake.lister();
    options.interval = std::chrono::milliseconds(20);
    options.wait = counted.wait();
    auto monitor = started(UsbMonitor::create(sink.callback(), options));
    std::string stick = ready_drive("STICK");
    ASSERT_TRUE(wait_until([&] { return counted.waits() > 0; }));
    fake.plug(stick);
    ASSERT_TRUE(wait_until([&] { return !reported().empty(); }));
    EXPECT_EQ(reported(), std::vector<std::string>{stick});
    EXPECT_TRUE(monitor->running());
}

}  // namespace
}  // namespace velmora::test
