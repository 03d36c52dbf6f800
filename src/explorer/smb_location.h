#pragma once
// SMB addresses: the Windows server and UNC names, and the location handed to the file manager.

#include <string>

namespace velmora {

// Two backslashes and the host without slashes or backslashes at either end.
std::string windows_smb_server(const std::string& host);

// The server, then, when the path is not empty once stripped of slashes at both ends, a backslash
// and that path with every forward slash turned into a backslash.
std::string windows_smb_unc(const std::string& host, const std::string& remote_path);

// The name a Windows connection is made to: the server's IPC$ share for the share list, else the
// folder's UNC name.
std::string windows_smb_connect_name(const std::string& host, const std::string& remote_path);

// What the file manager is asked to open for a folder, or empty when the host is empty: the UNC
// name on Windows, "smb://host/" and the path with forward slashes on Linux.
std::string smb_file_manager_location(const std::string& host, const std::string& remote_path, bool windows);

}  // namespace velmora
