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
#include "support/wine_drive.h"
#include "support/wine_scratch.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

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
