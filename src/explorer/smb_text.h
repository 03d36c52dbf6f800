#pragma once
// smbclient's arguments and output, as pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui_event.h"

namespace velmora {

// Removes every leading and trailing slash and backslash.
std::string strip_slashes(std::string_view text);

// The non-empty components of an SMB path, split at slashes and backslashes.
std::vector<std::string> smb_path_parts(std::string_view remote_path);

// DOMAIN\user split at the last backslash; without one there is no domain.
struct SmbLogin {
    std::optional<std::string> domain;
    std::string user;
};
SmbLogin split_smb_user(const std::string& username);

// The login on smbclient's command line: the user and the domain; the password itself travels
// through a pipe (PASSWD_FD), and without one "-N" says there is none. Nothing when neither a user
// nor a password is given. Throws std::invalid_argument for a line break (smbclient reads the
// password up to one) and for a '%' in the user name (smbclient reads what follows as a password).
std::vector<std::string> smbclient_login(const std::string& username, const std::string& password);

// Every argument after the tool's path; an empty `login` gives "-N" (no password).
std::vector<std::string> smbclient_arguments(const std::string& host, int port,
                                             const std::string& remote_path,
                                             const std::vector<std::string>& login);

// The first line of the output that holds "NT_STATUS_" and is not an entry (of a folder or of the
// share list), trimmed, or nothing.
std::optional<std::string> nt_status_line(std::string_view output);

// The failure of a run, or nothing when its output is to be read: a status line, or for the share
// list a non-zero exit; its text is that line, else the last line of the output, else the code.
std::optional<std::string> smbclient_failure(std::string_view output, int exit_code, bool share_list);

// "Disk|name|comment" lines of `-g -L`: the disk shares.
std::vector<RemoteEntry> parse_smb_share_list(std::string_view out);

// The entry lines of `ls` ("  name  D  0  Mon Jan  1 10:00:00 2024"), without "." and "..".
bool parse_smb_folder_line(std::string_view line, RemoteEntry& entry);
std::vector<RemoteEntry> parse_smb_folder_listing(std::string_view out);

}  // namespace velmora
