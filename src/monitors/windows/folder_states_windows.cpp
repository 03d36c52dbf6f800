/*
 * Builds a Snapshot from Windows directory listings, walking the tree iteratively with an explicit
 * folder stack. The listing supplies each plain file's size and last write time, converted to
 * nanoseconds since 1970. A file symlink is opened instead, so its target's state is recorded
 * under the link's own path. walk_enters_folder decides which subfolders are pushed, and only when
 * the whole tree was asked for.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "monitors/folder_states.h"
#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

// FILETIME counts 100-ns ticks since 1601; the state keeps nanoseconds since 1970.
constexpr std::int64_t TICKS_1601_TO_1970 = 116444736000000000LL;

std::int64_t nanoseconds_of(const FILETIME& time) {
    std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                   time.dwLowDateTime);
    // The 1970 tick count gives 0; earlier times come out negative.
    return (ticks - TICKS_1601_TO_1970) * 100;
}

std::int64_t size_of(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// A file link's state is its target's: open the link (which follows it) and ask the handle.
bool link_target_state(const std::wstring& path, FileState& state) {
    // Backup semantics also open a folder, which the attribute check below then rejects; the
    // sharing flags keep the open from blocking writers or deleters.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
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
        state =
            FileState{size_of(info.nFileSizeHigh, info.nFileSizeLow), nanoseconds_of(info.ftLastWriteTime)};
    }
    return ok;
}

bool is_dot_entry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

bool walk_enters_folder(unsigned long attributes, unsigned long reparse_tag) {
    // A folder that is a reparse point is still entered unless is_link_reparse_tag accepts its
    // tag.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !is_link_reparse_tag(reparse_tag));
}

// The listing itself carries size and time, so a plain file costs nothing beyond its entry;
// folders that are links or junctions are never descended into.
void add_file_states(const fs::path& root, WalkDepth depth, Snapshot& snapshot) {
    const bool recursive = depth == WalkDepth::whole_tree;
    std::wstring top = root.native();
    while (top.size() > 3 && (top.back() == L'\\' || top.back() == L'/')) {
        top.pop_back();
    }
    std::vector<std::wstring> pending{top};
    std::vector<std::wstring> subfolders;
    std::wstring path;
    while (!pending.empty()) {
        std::wstring folder = std::move(pending.back());
        pending.pop_back();
        path = folder;
        if (path.back() != L'\\' && path.back() != L'/') {
            path += L'\\';
        }
        // One buffer is reused for every entry: each name is written after the folder's prefix of
        // `base` characters.
        const std::size_t base = path.size();
        std::wstring pattern = path + L'*';
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
        // A folder that cannot be listed is skipped with no error.
        if (find == INVALID_HANDLE_VALUE) {
            continue;
        }
        subfolders.clear();
        do {
            if (is_dot_entry(data.cFileName)) {
                continue;
            }
            path.resize(base);
            path += data.cFileName;
            DWORD attributes = data.dwFileAttributes;
            bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                // dwReserved0 holds the reparse tag only when the reparse point flag is set.
                if (recursive && walk_enters_folder(attributes, data.dwReserved0)) {
                    subfolders.push_back(path);
                }
            } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
                continue;
            } else if (reparse && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK) {
                // Other reparse points (cloud placeholders, deduplicated files) list their own state.
                FileState state;
                if (link_target_state(path, state)) {
                    snapshot.add(path, state);
                }
            } else {
                snapshot.add(path, FileState{size_of(data.nFileSizeHigh, data.nFileSizeLow),
                                             nanoseconds_of(data.ftLastWriteTime)});
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        // Pushed in reverse so the stack pops them in listing order, giving a depth-first walk in
        // that order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            pending.push_back(std::move(*it));
        }
    }
}

}  // namespace velmora
