/*
 * Maps one listed entry to a walk step according to its system: a posix entry by its file type
 * alone, a Windows entry by its folder and device bits and by whether its reparse tag stands for
 * another entry.
 */
#include "platform/walk_rule.h"

namespace velmora {
namespace {

WalkStep posix_step(std::uint32_t type) {
    switch (type) {
        case posix_type::folder:
            return WalkStep::enter;
        case posix_type::regular:
            return WalkStep::file;
        case posix_type::symlink:
            return WalkStep::file_link;
        default:
            // Fifos, sockets, devices and any unknown type are passed over.
            return WalkStep::pass_over;
    }
}

WalkStep windows_step(std::uint32_t attributes, std::uint32_t reparse_tag) {
    const bool link = (attributes & windows_attribute::reparse_point) != 0 &&
                      (reparse_tag & windows_attribute::name_surrogate_tag_bit) != 0;
    if (attributes & windows_attribute::folder) {
        // A link or junction to a folder is never entered; a cloud folder is a folder.
        return link ? WalkStep::pass_over : WalkStep::enter;
    }
    if (attributes & windows_attribute::device) {
        return WalkStep::pass_over;
    }
    // A reparse point without the name-surrogate bit, such as a cloud file, counts as a plain
    // file.
    return link ? WalkStep::file_link : WalkStep::file;
}

}  // namespace

WalkStep walk_step(const ListedEntry& entry) {
    return entry.system == ListedEntry::System::windows ? windows_step(entry.type, entry.reparse_tag)
                                                        : posix_step(entry.type);
}

}  // namespace velmora
