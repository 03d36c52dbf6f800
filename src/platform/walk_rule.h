#pragma once
// What a folder walk does with one listed entry, decided from what the listing says of it alone.
// The rule takes plain integers with the systems' own values, so both systems' rules compile, and
// are tested, on either system.

#include <cstdint>

namespace velmora {

// The Linux file types (the S_IFMT bits of st_mode; DTTOIF of a listing's d_type).
namespace posix_type {
inline constexpr std::uint32_t mask = 0170000;
inline constexpr std::uint32_t fifo = 0010000;
inline constexpr std::uint32_t character_device = 0020000;
inline constexpr std::uint32_t folder = 0040000;
inline constexpr std::uint32_t block_device = 0060000;
inline constexpr std::uint32_t regular = 0100000;
inline constexpr std::uint32_t symlink = 0120000;
inline constexpr std::uint32_t socket = 0140000;
}  // namespace posix_type

// The Windows attribute bits (FILE_ATTRIBUTE_*) and reparse tag bits the rule reads.
namespace windows_attribute {
inline constexpr std::uint32_t folder = 0x10;          // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t device = 0x40;          // FILE_ATTRIBUTE_DEVICE
inline constexpr std::uint32_t reparse_point = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
// The name-surrogate bit of a reparse tag: the entry stands for another one (symbolic links,
// junctions). Tags without it hold their own content, such as OneDrive's cloud files and folders.
inline constexpr std::uint32_t name_surrogate_tag_bit = 0x20000000;
}  // namespace windows_attribute

// One listed entry as its system describes it, without following it if it is a link.
struct ListedEntry {
    enum class System : std::uint8_t { posix, windows };
    System system = System::posix;
    // posix: the entry's own file type; windows: its attribute bits.
    std::uint32_t type = 0;
    // windows, for a reparse point: its tag.
    std::uint32_t reparse_tag = 0;

    static constexpr ListedEntry posix(std::uint32_t file_type) {
        return {System::posix, file_type & posix_type::mask, 0};
    }
    static constexpr ListedEntry windows(std::uint32_t attributes, std::uint32_t reparse_tag) {
        return {System::windows, attributes, reparse_tag};
    }
};

enum class WalkStep : std::uint8_t {
    // Neither a file nor a folder to walk: pipes, sockets, devices, links and junctions to folders.
    pass_over,
    // A regular file (on Windows also a reparse point that holds its own content).
    file,
    // A link to something else: a file of the walk only if it leads to a regular file, and then
    // with that file's size and time. Its target is never walked.
    file_link,
    // A folder the walk enters (a one-level walk lists it no further).
    enter,
};

// The one rule every walk follows: links never lead a walk anywhere, every other folder is entered.
WalkStep walk_step(const ListedEntry& entry);

}  // namespace velmora
