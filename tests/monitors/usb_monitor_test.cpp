#include "monitors/usb_monitor.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>

#include "common/path_text.h"
#include "monitor_fixture.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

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
// Mounts a small tmpfs on a folder for the life of the object, where the system lets us.
class TmpfsMount {
  public:
    explicit TmpfsMount(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        mounted_ = ::geteuid() == 0 && ::mount("velmora-test", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~TmpfsMount() { unmount(); }
    bool mounted() const { return mounted_; }
    bool mount_again() {
        mounted_ = mounted_ || ::mount("velmora-test", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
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
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    fs::create_directory_symlink(parent / "STICK", parent / "link-to-stick");
    DriveSet drives = mounted_folders_in({root / "missing", parent, parent});
    EXPECT_EQ(drives, DriveSet{path_to_text(parent / "STICK")});
}

#ifndef _WIN32
// The poll runs every 3 s over every folder in the media folders: it must never mount an automount
// point it looks at (statx mounts one unless told not to). The poll runs under strace in a child of
// this test program, which prints every statx call with its flags.
TEST(MountedFoldersIn, LooksAtEveryFolderWithoutTriggeringAnAutomount) {
    if (const char* probe = std::getenv("VELMORA_AUTOMOUNT_PROBE")) {
        mounted_folders_in({probe});  // the traced child
        return;
    }
    auto strace = find_executable("strace");
    if (!strace) {
        GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
    }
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
#endif

// A private folder directly under a system mount parent, removed again with what it holds.
class SystemMediaFolder {
  public:
    explicit SystemMediaFolder(const fs::path& parent) {
        std::random_device seed;
        created_parent_ = !fs::exists(parent);
        parent_ = parent;
        folder_ = parent / ("velmora-test-" + std::to_string(seed()));
        fs::create_directories(folder_);
    }
    ~SystemMediaFolder() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        if (created_parent_) {
            fs::remove(parent_, ec);
        }
    }
    const fs::path& path() const { return folder_; }

  private:
    fs::path parent_;
    fs::path folder_;
    bool created_parent_ = false;
};

TEST(UsbDrives, FindsMountsUnderTheSystemFoldersForTheUserAndWithoutOne) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting needs root";
    }
    SystemMediaFolder media(fs::path("/run/media"));
    std::string user = path_to_text(media.path().filename());
    {
        TmpfsMount stick(media.path() / "STICK");
        if (!stick.mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        ScopedEnv as_user("USER", user);
        EXPECT_EQ(UsbMonitor::drives().count(path_to_text(media.path() / "STICK")), 1u);
    }
    TmpfsMount direct(media.path());
    ASSERT_TRUE(direct.mounted());
    ScopedEnv no_user("USER", std::nullopt);
    EXPECT_EQ(UsbMonitor::drives().count(path_to_text(media.path())), 1u);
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
    if (!stick.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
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
