#pragma once
// Windows: a file kept open by "another program" for as long as the object lives, with the sharing
// that program would grant (0: nobody else may open it).

#ifndef _WIN32
#error "Windows only: list a test that uses this under WINDOWS_SOURCES of velmora_add_test"
#endif

#include <windows.h>

#include <filesystem>

namespace velmora::test {

class HeldOpen {
  public:
    HeldOpen(const std::filesystem::path& path, DWORD share, DWORD access = GENERIC_READ)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)),
          error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}
    ~HeldOpen() { close(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Why the open failed.
    DWORD error() const { return error_; }
    void close() {
        if (ok()) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
    DWORD error_;
};

}  // namespace velmora::test
