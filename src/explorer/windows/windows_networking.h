#pragma once
// The Windows networking calls of the SMB listing, behind an interface: the rules around them
// (names, result codes, which shares are listed) are tested with a recording stand-in, and the
// real calls wherever Wine has them.

#include <windows.h>
// After windows.h, which they need.
#include <lm.h>
#include <winnetwk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "explorer/remote_listing.h"

namespace velmora {

class WindowsNetworking {
  public:
    virtual ~WindowsNetworking() = default;
    // WNetAddConnection2W for a disk resource without a drive letter; returns its result.
    virtual DWORD add_connection(const std::wstring& remote_name, const std::optional<std::wstring>& password,
                                 const std::optional<std::wstring>& user, DWORD flags) = 0;
    // NetShareEnum at level 1, all at once: the result, and the names of the records read, in order.
    virtual DWORD enum_shares(const std::wstring& server, std::vector<std::wstring>& names) = 0;
    // The folder's entries through the file system, folders told by following links.
    virtual std::vector<RemoteEntry> list_folder(const std::wstring& unc) = 0;
    // WNetCancelConnection2W without changing the profile and without forcing; the result is ignored.
    virtual void cancel_connection(const std::wstring& name) = 0;
};

// The system's own calls.
WindowsNetworking& system_networking();

// The resource WNetAddConnection2W receives for `remote_name` (which must outlive it).
NETRESOURCEW disk_resource(const std::wstring& remote_name);

// The names of SHARE_INFO_1 records, an absent name as an empty text.
std::vector<std::wstring> share_names(const SHARE_INFO_1* records, DWORD count);

// Frees a buffer of the network management functions when it goes out of scope.
class NetApiBuffer {
  public:
    NetApiBuffer() = default;
    ~NetApiBuffer() {
        if (buffer_) {
            NetApiBufferFree(buffer_);
        }
    }
    NetApiBuffer(const NetApiBuffer&) = delete;
    NetApiBuffer& operator=(const NetApiBuffer&) = delete;
    LPBYTE* receive() { return &buffer_; }
    LPBYTE get() const { return buffer_; }

  private:
    LPBYTE buffer_ = nullptr;
};

// The SMB listing's steps on Windows, through `net`.
std::vector<RemoteEntry> windows_smb_list(WindowsNetworking& net, const ListingRequest& request);
void windows_smb_disconnect(WindowsNetworking& net, const std::string& host);

}  // namespace velmora
