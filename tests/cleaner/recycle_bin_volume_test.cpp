#include "cleaner/recycle_bin_volume.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Only a fixed disk has a Recycle Bin; on every other drive the shell would delete for good.
TEST(RecycleBinVolume, OnlyAFixedDiskTakesFilesAndTheOthersSayWhy) {
    struct Case {
        DriveKind kind;
        const char* refusal;
    };
    for (const Case& c : {
             Case{DriveKind::fixed, ""},
             Case{DriveKind::removable, "a removable drive has no Recycle Bin"},
             Case{DriveKind::remote, "a network drive has no Recycle Bin"},
             Case{DriveKind::optical, "a CD or DVD drive has no Recycle Bin"},
             Case{DriveKind::ram_disk, "a RAM disk has no Recycle Bin"},
             Case{DriveKind::unknown, "the drive's kind is unknown, so it may have no Recycle Bin"},
         }) {
        EXPECT_EQ(recycle_bin_refusal(c.kind), c.refusal) << static_cast<int>(c.kind);
    }
}

}  // namespace
}  // namespace velmora
