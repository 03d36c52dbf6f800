/*
 * Lists one folder's entries for the walk on Windows, using a single FindFirstFileExW pass so that
 * size and write time arrive with each entry. walk_step sorts each entry into a folder to enter, a
 * plain file, a file link or one to pass over, and the result goes to the Listing. Folders are
 * reported only for whole-tree walks, and file links only when the options ask for them, as their
 * target's size and time. OpenFolder keeps no open folder here, because list works from the path
 * it is given on each call.
 */
#include <windows.h>

#include "platform/folder_listing.h"
#include "platform/walk_rule.h"

namespace fs = std::filesystem;

namespace velmora::folder_listing {

// walk_step tests the shared windows_attribute values, so they must equal the Windows bits they
// mirror.
static_assert(windows_attribute::folder == FILE_ATTRIBUTE_DIRECTORY &&
              windows_attribute::device == FILE_ATTRIBUTE_DEVICE &&
              windows_attribute::reparse_point == FILE_ATTRIBUTE_REPARSE_POINT);
// Symlinks and mount points must both carry the name-surrogate bit for walk_step's test of that
// bit to cover them.
static_assert((IO_REPARSE_TAG_SYMLINK & windows_attribute::name_surrogate_tag_bit) != 0 &&
              (IO_REPARSE_TAG_MOUNT_POINT & windows_attribute::name_surrogate_tag_bit) != 0);

namespace {

// FILETIME counts 100-ns ticks since 1601; the walk gives nanoseconds since 1970.
constexpr std::int64_t TICKS_1601_TO_1970 = 116444736000000000LL;

std::int64_t nanoseconds_of(const FILETIME& time) {
    std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                   time.dwLowDateTime);
    // Shifts the epoch and scales ticks to nanoseconds: a FILETIME of TICKS_1601_TO_1970 + 10
    // gives 1000 ns, one microsecond after the start of 1970.
    return (ticks - TICKS_1601_TO_1970) * 100;
}

std::uintmax_t size_of(DWORD high, DWORD low) {
    return (static_cast<std::uintmax_t>(high) << 32) | low;
}

bool is_dot_entry(const wchar_t* name) {
    // Matches exactly "." and ".."; a name such as "..x" is kept.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A file link counts as its target when that is a file: open the link (which follows it) and ask
// the handle.
bool add_link_target(const fs::path& link, NativeName name, Listing& out) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed even when the target is a folder, which the
    // attribute check below then turns away.
    HANDLE file = ::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool ok =
        ::GetFileInformationByHandle(file, &info) != 0 && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(file);
    if (ok) {
        out.add_file(name, size_of(info.nFileSizeHigh, info.nFileSizeLow),
                     nanoseconds_of(info.ftLastWriteTime));
    }
    // False, with nothing added, when the target cannot be opened or read or is a folder.
    return ok;
}

}  // namespace

// Ignores the path and opens nothing, since list is handed the folder path on each call.
OpenFolder OpenFolder::open_root(const fs::path&) {
    return OpenFolder(0);
}

OpenFolder OpenFolder::open_sub(NativeName, const fs::path&) const {
    return OpenFolder(0);
}

// Takes the other's handle and leaves it holding -1.
OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    handle_ = other.handle_;
    other.handle_ = -1;
    return *this;
}

OpenFolder::~OpenFolder() = default;

// The listing itself carries size and time, so a plain file costs nothing beyond its entry.
void OpenFolder::list(const fs::path& path, const FolderWalkOptions& options, Listing& out) const {
    std::wstring pattern = (path / L"*").native();
    WIN32_FIND_DATAW data;
    // FindExInfoBasic leaves out the short name, and FIND_FIRST_EX_LARGE_FETCH asks for larger
    // batches per call.
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder that cannot be opened adds nothing to the listing and reports no error.
        return;
    }
    const bool folders = options.depth == WalkDepth::whole_tree;
    do {
        if (is_dot_entry(data.cFileName)) {
            continue;
        }
        NativeName name(data.cFileName);
        DWORD attributes = data.dwFileAttributes;
        // dwReserved0 holds the tag of a reparse point only.
        DWORD tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        switch (walk_step(ListedEntry::windows(attributes, tag))) {
            case WalkStep::enter:
                if (folders) {
                    out.add_folder(name);
                }
                break;
            case WalkStep::file:
                out.add_file(name, size_of(data.nFileSizeHigh, data.nFileSizeLow),
                             nanoseconds_of(data.ftLastWriteTime));
                break;
            case WalkStep::file_link:
                if (options.include_file_links) {
                    // The result is not needed: a link whose target cannot be read or is a folder
                    // is left out of the listing.
                    add_link_target(path / name, name, out);
                }
                break;
            case WalkStep::pass_over:
                break;
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

}  // namespace velmora::folder_listing
