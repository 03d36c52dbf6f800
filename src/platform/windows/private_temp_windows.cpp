/*
 * Gives the program its own folder under the user's temporary folder and creates files there with
 * new random names and the given content. create_private_temp_file first calls private_temp_dir so
 * the folder exists, then tries names until one is new and writes the content in one call.
 */
#include <windows.h>

#include <fstream>
#include <random>

#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace velmora {

// The user's temporary folder on Windows is inside the profile, which other users cannot read.
fs::path private_temp_dir() {
    fs::path dir = fs::temp_directory_path() / L"velmora";
    // Does nothing when the folder exists; throws when it cannot be made.
    fs::create_directories(dir);
    return dir;
}

fs::path create_private_temp_file(std::string_view suffix, std::string_view content) {
    fs::path dir = private_temp_dir();
    thread_local std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is a random 64-bit number in decimal plus the suffix, such as "1234.txt". The
        // suffix is widened byte by byte, so only an ASCII suffix comes out as written.
        fs::path file = dir / (std::to_wstring(random()) + std::wstring(suffix.begin(), suffix.end()));
        // CREATE_NEW fails on an existing name instead of overwriting it, and share mode 0 keeps
        // others from opening the file until it is closed.
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            // Only a name clash is retried, up to 100 tries in all; any other failure throws at
            // once.
            if (err == ERROR_FILE_EXISTS) {
                continue;
            }
            throw fs::filesystem_error("cannot create", file,
                                       std::error_code(static_cast<int>(err), std::system_category()));
        }
        DWORD written = 0;
        BOOL ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(h);
        if (!ok || written != content.size()) {
            // A failed or short write deletes the file, so a half-written file is never returned.
            DeleteFileW(file.c_str());
            throw fs::filesystem_error("cannot write", file, std::error_code(EIO, std::generic_category()));
        }
        return file;
    }
    throw fs::filesystem_error("cannot find a free name", dir,
                               std::error_code(EEXIST, std::generic_category()));
}

}  // namespace velmora
