// The removable drives on Windows, from GetLogicalDrives and GetDriveTypeW. Under Wine C: and Z:
// are fixed disks; the test adds drive letters of every type through Wine's mount manager (what
// winecfg does: a link in the prefix's dosdevices and the drive's type in its registry), so a
// stick can be plugged in and pulled out while the USB monitor runs.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/path_text.h"
#include "monitor_fixture.h"
#include "monitors/usb_monitor.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The request of Wine's mount manager that defines (or, with DRIVE_NO_ROOT_DIR, removes) a drive
// letter served from a Unix folder; its layout is Wine's.
struct MountmgrUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};
constexpr DWORD IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE =
    CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool define_wine_drive(wchar_t letter, unsigned type, const std::string& unix_folder) {
    std::vector<char> request(sizeof(MountmgrUnixDrive) + unix_folder.size() + 1, '\0');
    auto* drive = reinterpret_cast<MountmgrUnixDrive*>(request.data());
    drive->size = static_cast<ULONG>(request.size());
    drive->type = type;
    drive->letter = letter;
    if (type != DRIVE_NO_ROOT_DIR) {
        drive->mount_point_offset = sizeof(MountmgrUnixDrive);
        std::memcpy(request.data() + sizeof(MountmgrUnixDrive), unix_folder.c_str(), unix_folder.size());
    }
    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD returned = 0;
    BOOL done = DeviceIoControl(manager, IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, request.data(),
                                static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(manager);
    return done != 0;
}

// A drive letter of the given type served from `folder` (which need not exist: a slot without
// media) for the life of the object.
class WineDrive {
  public:
    WineDrive(wchar_t letter, unsigned type, const fs::path& folder)
        : letter_(letter), defined_(define_wine_drive(letter, type, wine_unix_path(folder))) {}
    ~WineDrive() { pull(); }
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    bool defined() const { return defined_; }
    std::string root() const { return std::string{static_cast<char>(letter_), ':', '\\'}; }
    void pull() {
        if (defined_) {
            define_wine_drive(letter_, DRIVE_NO_ROOT_DIR, "");
            defined_ = false;
        }
    }

  private:
    wchar_t letter_;
    bool defined_;
};

// Letters that no drive uses now, from Y downwards.
std::vector<wchar_t> free_letters(std::size_t count) {
    DWORD used = GetLogicalDrives();
    std::vector<wchar_t> letters;
    for (int bit = 'Y' - 'A'; bit >= 3 && letters.size() < count; --bit) {
        if (!(used & (1u << bit))) {
            letters.push_back(static_cast<wchar_t>(L'A' + bit));
        }
    }
    return letters;
}

unsigned type_of(const std::string& root) {
    return GetDriveTypeW(utf8_to_wide(root).c_str());
}

class DrivesWindows : public MonitorTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_WINE_SCRATCH();
        letters_ = free_letters(6);
        ASSERT_EQ(letters_.size(), 6u);
    }

    // A drive whose folder holds a file (a stick with media), or none (an empty slot).
    std::unique_ptr<WineDrive> drive(std::size_t index, unsigned type, bool with_media = true) {
        fs::path folder = root_ / ("media-" + std::to_string(index));
        if (with_media) {
            root_.write(folder.filename() / "photo.jpg", "jpeg");
        }
        auto made = std::make_unique<WineDrive>(letters_[index], type, folder);
        EXPECT_TRUE(made->defined()) << "Wine's mount manager refused " << made->root();
        return made;
    }

    std::vector<std::string> reported() const {
        std::vector<std::string> drives;
        for (const auto& event : sink.of<UsbInsertedEvent>()) {
            drives.push_back(path_to_text(event.drive));
        }
        return drives;
    }

    std::vector<wchar_t> letters_;
};

TEST_F(DrivesWindows, OnlyRemovableLettersAreDrivesAndOnlyThoseWithMediaAreReady) {
    const DriveSet before = UsbMonitor::drives();
    EXPECT_EQ(before.count("C:\\"), 0u) << "Wine's C: is a fixed disk";
    EXPECT_EQ(before.count("Z:\\"), 0u) << "and so is Z:";
    auto stick = drive(0, DRIVE_REMOVABLE);
    auto empty_slot = drive(1, DRIVE_REMOVABLE, false);
    auto fixed = drive(2, DRIVE_FIXED);
    auto optical = drive(3, DRIVE_CDROM);
    auto network = drive(4, DRIVE_REMOTE);
    auto ram = drive(5, DRIVE_RAMDISK);
    ASSERT_EQ(type_of(stick->root()), static_cast<unsigned>(DRIVE_REMOVABLE));
    ASSERT_EQ(type_of(fixed->root()), static_cast<unsigned>(DRIVE_FIXED));
    ASSERT_EQ(type_of(optical->root()), static_cast<unsigned>(DRIVE_CDROM));
    ASSERT_EQ(type_of(network->root()), static_cast<unsigned>(DRIVE_REMOTE));

    DriveSet expected = before;
    expected.insert({stick->root(), empty_slot->root()});
    EXPECT_EQ(UsbMonitor::drives(), expected);
    EXPECT_TRUE(drive_ready(stick->root()));
    EXPECT_FALSE(drive_ready(empty_slot->root()));

    stick->pull();
    empty_slot->pull();
    EXPECT_EQ(UsbMonitor::drives(), before);
}

TEST_F(DrivesWindows, TheUsbMonitorReportsAStickPluggedInWhileItRunsOncePerInsertion) {
    auto present = drive(0, DRIVE_REMOVABLE);
    auto options = paced_by<UsbMonitorOptions>(stepper.wait());
    auto monitor = started(UsbMonitor::create(sink.callback(), options));
    ASSERT_TRUE(stepper.ready(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(reported().empty()) << "a stick present at the start is never reported";

    auto stick = drive(1, DRIVE_REMOVABLE);
    auto empty_slot = drive(2, DRIVE_REMOVABLE, false);
    auto fixed = drive(3, DRIVE_FIXED);
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), std::vector<std::string>{stick->root()});

    stick->pull();
    ASSERT_TRUE(stepper.step(*monitor));
    stick = drive(1, DRIVE_REMOVABLE);
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(reported(), (std::vector<std::string>{stick->root(), stick->root()}));
    EXPECT_EQ(sink.of<UsbInsertedEvent>().back().monitor, monitor);
}

}  // namespace
}  // namespace velmora::test
