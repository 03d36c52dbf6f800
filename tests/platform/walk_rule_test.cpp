// The rule every folder walk applies to a listed entry, for both systems' listings on either system:
// Wine makes no links or junctions, so this is where the Windows rule is checked under Wine.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "platform/walk_rule.h"

namespace velmora {
namespace {

// Attribute bits and reparse tags with the values Windows gives them.
constexpr std::uint32_t READONLY = 0x1, HIDDEN = 0x2, SYSTEM = 0x4, ARCHIVE = 0x20, NORMAL = 0x80,
                        OFFLINE = 0x1000, RECALL_ON_DATA_ACCESS = 0x400000;
// Taken from the library instead of written as literals, so the cases use whatever values the rule
// itself checks.
constexpr std::uint32_t FOLDER = windows_attribute::folder, DEVICE = windows_attribute::device,
                        REPARSE = windows_attribute::reparse_point;
constexpr std::uint32_t TAG_SYMLINK = 0xA000000C, TAG_MOUNT_POINT = 0xA0000003, TAG_LX_SYMLINK = 0xA000001D,
                        TAG_CLOUD = 0x9000001A, TAG_CLOUD_3 = 0x9000301A, TAG_ONEDRIVE = 0x80000021,
                        TAG_DEDUP = 0x80000013, TAG_APPEXECLINK = 0x8000001B;

#ifdef _WIN32
// On Windows builds, compiling fails if a literal here differs from the SDK value. Elsewhere the
// literals stand alone.
static_assert(READONLY == FILE_ATTRIBUTE_READONLY && HIDDEN == FILE_ATTRIBUTE_HIDDEN &&
              SYSTEM == FILE_ATTRIBUTE_SYSTEM && ARCHIVE == FILE_ATTRIBUTE_ARCHIVE &&
              NORMAL == FILE_ATTRIBUTE_NORMAL && OFFLINE == FILE_ATTRIBUTE_OFFLINE);
static_assert(TAG_SYMLINK == IO_REPARSE_TAG_SYMLINK && TAG_MOUNT_POINT == IO_REPARSE_TAG_MOUNT_POINT &&
              TAG_CLOUD == IO_REPARSE_TAG_CLOUD && TAG_CLOUD_3 == IO_REPARSE_TAG_CLOUD_3 &&
              TAG_ONEDRIVE == IO_REPARSE_TAG_ONEDRIVE && TAG_DEDUP == IO_REPARSE_TAG_DEDUP &&
              TAG_APPEXECLINK == IO_REPARSE_TAG_APPEXECLINK);
#endif

// what names the case in the failure output, and step is the expected result of walk_step for
// entry.
struct Case {
    const char* what;
    ListedEntry entry;
    WalkStep step;
};

// The mode bits in 01777 and 0644 must leave the result unchanged, so only the type bits decide.
// Type 0 and the special files are passed over.
TEST(WalkRule, LinuxEntriesByTheirOwnType) {
    using namespace posix_type;
    for (const Case& c : {
             Case{"folder", ListedEntry::posix(folder), WalkStep::enter},
             Case{"folder with its mode bits", ListedEntry::posix(folder | 01777), WalkStep::enter},
             Case{"regular file", ListedEntry::posix(regular), WalkStep::file},
             Case{"regular file with its mode bits", ListedEntry::posix(regular | 0644), WalkStep::file},
             // Whatever it leads to: a link to a folder is never entered, one to a file may count.
             Case{"symbolic link", ListedEntry::posix(symlink | 0777), WalkStep::file_link},
             Case{"named pipe", ListedEntry::posix(fifo), WalkStep::pass_over},
             Case{"socket", ListedEntry::posix(socket), WalkStep::pass_over},
             Case{"character device", ListedEntry::posix(character_device), WalkStep::pass_over},
             Case{"block device", ListedEntry::posix(block_device), WalkStep::pass_over},
             Case{"no type", ListedEntry::posix(0), WalkStep::pass_over},
         }) {
        EXPECT_EQ(walk_step(c.entry), c.step) << c.what;
    }
}

// The table shows the rule's order. A folder without REPARSE is entered whatever tag it carries. A
// folder with REPARSE is passed over for the symlink and mount point tags and entered for the two
// cloud tags. A non-folder with REPARSE is a file_link for the two symlink tags and a plain file
// for the other tags. Without REPARSE a tag is ignored, and DEVICE is passed over.
TEST(WalkRule, WindowsFoldersButLinksAndJunctionsAreEnteredAndLinksToFilesMayCount) {
    for (const Case& c : {
             Case{"plain folder", ListedEntry::windows(FOLDER, 0), WalkStep::enter},
             Case{"hidden system folder", ListedEntry::windows(FOLDER | HIDDEN | SYSTEM, 0), WalkStep::enter},
             Case{"link to a folder", ListedEntry::windows(FOLDER | REPARSE, TAG_SYMLINK),
                  WalkStep::pass_over},
             Case{"junction", ListedEntry::windows(FOLDER | REPARSE, TAG_MOUNT_POINT), WalkStep::pass_over},
             Case{"hidden junction (as in a profile)",
                  ListedEntry::windows(FOLDER | REPARSE | HIDDEN | SYSTEM, TAG_MOUNT_POINT),
                  WalkStep::pass_over},
             Case{"OneDrive folder", ListedEntry::windows(FOLDER | REPARSE, TAG_CLOUD_3), WalkStep::enter},
             Case{"OneDrive root", ListedEntry::windows(FOLDER | REPARSE, TAG_CLOUD), WalkStep::enter},
             Case{"folder listed with a stale tag but no reparse point",
                  ListedEntry::windows(FOLDER, TAG_MOUNT_POINT), WalkStep::enter},
             Case{"plain file", ListedEntry::windows(NORMAL, 0), WalkStep::file},
             Case{"read-only archived file", ListedEntry::windows(READONLY | ARCHIVE, 0), WalkStep::file},
             Case{"file listed with a stale tag but no reparse point",
                  ListedEntry::windows(ARCHIVE, TAG_SYMLINK), WalkStep::file},
             Case{"link to a file", ListedEntry::windows(ARCHIVE | REPARSE, TAG_SYMLINK),
                  WalkStep::file_link},
             Case{"WSL link", ListedEntry::windows(ARCHIVE | REPARSE, TAG_LX_SYMLINK), WalkStep::file_link},
             Case{"online-only OneDrive file",
                  ListedEntry::windows(ARCHIVE | REPARSE | OFFLINE | RECALL_ON_DATA_ACCESS, TAG_CLOUD_3),
                  WalkStep::file},
             Case{"OneDrive file", ListedEntry::windows(ARCHIVE | REPARSE, TAG_ONEDRIVE), WalkStep::file},
             Case{"deduplicated file", ListedEntry::windows(ARCHIVE | REPARSE, TAG_DEDUP), WalkStep::file},
             Case{"app execution alias", ListedEntry::windows(ARCHIVE | REPARSE, TAG_APPEXECLINK),
                  WalkStep::file},
             Case{"device", ListedEntry::windows(DEVICE, 0), WalkStep::pass_over},
         }) {
        // The failure output names the case through c.what.
        EXPECT_EQ(walk_step(c.entry), c.step) << c.what;
    }
}

}  // namespace
}  // namespace velmora
