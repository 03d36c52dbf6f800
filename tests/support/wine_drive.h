#pragma once
// Drive letters of every type under Wine, added through Wine's mount manager (what winecfg does:
// a link in the prefix's dosdevices and the drive's type in its registry) and removed again.

#ifndef _WIN32
#error "Windows only: list a test that uses this under WINDOWS_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// Defines (or, with DRIVE_NO_ROOT_DIR, removes) a drive letter served from a Unix folder.
bool define_wine_drive(wchar_t letter, unsigned type, const std::string& unix_folder);

// A drive letter of the given type served from `folder` (which need not exist: a slot without
// media) for the life of the object.
class WineDrive {
  public:
    WineDrive(wchar_t letter, unsigned type, const std::filesystem::path& folder);
    ~WineDrive() { pull(); }
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    bool defined() const { return defined_; }
    std::string root() const { return std::string{static_cast<char>(letter_), ':', '\\'}; }
    void pull();

  private:
    wchar_t letter_;
    bool defined_;
};

// Letters that no drive uses now, from Y downwards.
std::vector<wchar_t> free_letters(std::size_t count);

}  // namespace velmora::test
