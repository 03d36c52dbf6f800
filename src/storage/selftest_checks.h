#pragma once
// The self-checks of the program's own files, its data folder and its saved-password protection,
// and of the platform's storage library (the CSV writer on Linux, the registry on Windows). Each
// returns whether it passed; an error inside one is thrown for the report to record.

#include <string>

namespace velmora {

// The program's images, in the order they are checked.
inline constexpr const char* SELFTEST_ASSETS[] = {"velmora-tech-logo.png", "icon-wa.png", "icon-chrome.png",
                                                  "icon-edge.png", "icon-firefox.png"};

// The file `name` is in the resource folder.
bool asset_present(const std::string& name);

// The data folder is set up, and ".selftest" can be written in it and deleted again.
bool data_folder_writable();

// A sample password survives protect_secret and unprotect_secret (on Linux through the keyring);
// its stored copy is forgotten afterwards in every case.
bool password_encryption_works();

// The name after "module " of the platform's storage library check, and the check itself: one CSV
// row written and read back (Linux), the current user's registry opened (Windows).
const char* platform_module_name();
bool platform_module_works();

}  // namespace velmora
