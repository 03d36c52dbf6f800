// The real Windows networking calls behind WindowsNetworking.

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/path_text.h"
#include "explorer/windows/windows_networking.h"

namespace velmora {
namespace {

// Forwards each WindowsNetworking call straight to the Windows API; system_networking() hands out
// its single instance.
class SystemNetworking : public WindowsNetworking {
  public:
    DWORD add_connection(const std::wstring& remote_name, const std::optional<std::wstring>& password,
                         const std::optional<std::wstring>& user, DWORD flags) override {
        NETRESOURCEW resource = disk_resource(remote_name);
        // An absent user or password is passed as a null pointer. The resource built here only has
        // to live for the duration of the call, and the name it points into belongs to the
        // caller's argument.
        return WNetAddConnection2W(&resource, password ? password->c_str() : nullptr,
                                   user ? user->c_str() : nullptr, flags);
    }

    DWORD enum_shares(const std::wstring& server, std::vector<std::wstring>& names) override {
        NetApiBuffer buffer;
        DWORD read = 0, total = 0;
        // Level 1 yields SHARE_INFO_1 records. MAX_PREFERRED_LENGTH asks for every record in one
        // buffer, which is why no resume handle is passed and `read` covers the whole result. The
        // const_cast exists only because the API takes a non-const pointer.
        NET_API_STATUS rc = NetShareEnum(const_cast<LPWSTR>(server.c_str()), 1, buffer.receive(),
                                         MAX_PREFERRED_LENGTH, &read, &total, nullptr);
        // `names` is filled only on success with a buffer; otherwise it keeps its contents and the
        // caller judges by `rc`. The names are copied before `buffer` frees the records on return.
        if (rc == NERR_Success && buffer.get()) {
            names = share_names(reinterpret_cast<const SHARE_INFO_1*>(buffer.get()), read);
        }
        return rc;
    }

    std::vector<RemoteEntry> list_folder(const std::wstring& unc) override {
        std::vector<RemoteEntry> entries;
        std::error_code ec;
        // The error_code overloads turn each failure into a runtime_error that carries the path.
        std::filesystem::directory_iterator it(std::filesystem::path(unc), ec);
        if (ec) {
            throw std::runtime_error(wide_to_utf8(unc) + ": " + ec.message());
        }
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            // A separate code makes a failed type check count the entry as a file instead of
            // aborting the listing. is_directory follows links.
            std::error_code type_ec;
            entries.push_back({wide_to_utf8(it->path().filename().wstring()), it->is_directory(type_ec)});
        }
        if (ec) {
            throw std::runtime_error(wide_to_utf8(unc) + ": " + ec.message());
        }
        return entries;
    }

    void cancel_connection(const std::wstring& name) override {
        // 0 leaves the profile unchanged, and FALSE does not force the close when files are open.
        WNetCancelConnection2W(name.c_str(), 0, FALSE);
    }
};

}  // namespace

WindowsNetworking& system_networking() {
    // Constructed on first use; the language makes that first initialisation thread-safe.
    static SystemNetworking networking;
    return networking;
}

NETRESOURCEW disk_resource(const std::wstring& remote_name) {
    // Starts zeroed. Only the disk type and the remote name are set, and with no local name no
    // drive letter is assigned.
    NETRESOURCEW resource{};
    resource.dwScope = 0;
    resource.dwType = RESOURCETYPE_DISK;
    resource.dwDisplayType = 0;
    resource.dwUsage = 0;
    resource.lpLocalName = nullptr;
    resource.lpRemoteName = const_cast<LPWSTR>(remote_name.c_str());
    resource.lpComment = nullptr;
    resource.lpProvider = nullptr;
    return resource;
}

std::vector<std::wstring> share_names(const SHARE_INFO_1* records, DWORD count) {
    std::vector<std::wstring> names;
    names.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // A null name becomes empty, and windows_smb_list drops empty names.
        names.emplace_back(records[i].shi1_netname ? records[i].shi1_netname : L"");
    }
    return names;
}

}  // namespace velmora
