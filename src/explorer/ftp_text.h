#pragma once
// The FTP listing's texts: the folder's address and the two listing formats.

#include <string>
#include <string_view>
#include <vector>

#include "common/ui_event.h"

namespace velmora {

// Percent-escapes one path segment for an ftp:// address.
std::string escape_url_segment(std::string_view segment);

// The address of a folder: ftp://host:port/ then the absolute folder ("%2F" first, so the client
// changes to it from the root and not from the login folder) with each segment escaped, ending in
// "/". An IPv6 address is put in brackets.
std::string ftp_folder_url(const std::string& host, int port, const std::string& remote_path);

// One MLSD line ("type=dir;size=0; name"): the entry, or false for a line that names no entry or
// names the listed folder itself or its parent (type cdir or pdir).
bool parse_mlsd_line(std::string_view line, RemoteEntry& entry);
std::vector<RemoteEntry> parse_mlsd_listing(std::string_view listing);

// NLST: one name per line, every one a file.
std::vector<RemoteEntry> parse_nlst_listing(std::string_view listing);

}  // namespace velmora
