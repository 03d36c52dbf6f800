// A console program that lists one FTP or SFTP folder through the explorer's engine, as the page
// does, so that the Windows build's clients can be checked under Wine against the Linux test
// servers (tests/explorer/wine_listing_test.cpp). It is not the program.
//
//   velmora_listing_probe [--data-root FOLDER] FTP|SFTP HOST PORT USER PATH
//
// The password is the first line of standard input (an empty line: none). FOLDER stands for
// %LOCALAPPDATA%: the data folder, and with it SFTP's known-hosts file, is "velmora" inside it.
// Each entry is one line "folder<TAB>NAME" or "file<TAB>NAME", in the page's order, with a
// backslash, tab, carriage return or line feed in NAME written as \\, \t, \r or \n; the exit
// status is 0. A failed listing writes the engine's text to standard error and exits with 1, a
// wrong command line with 2.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/path_text.h"
#include "explorer/remote_listing.h"
#include "platform/system_paths.h"
#include "storage/storage_paths.h"

namespace {

std::string escaped_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

int usage() {
    std::fputs("usage: velmora_listing_probe [--data-root FOLDER] FTP|SFTP HOST PORT USER PATH\n", stderr);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(velmora::wide_to_utf8(argv[i]));
    }
    if (args.size() >= 2 && args[0] == "--data-root") {
        const std::string root = args[1];
        velmora::set_storage_paths(velmora::compute_storage_paths(
            [&](const std::string& name) {
                return name == "LOCALAPPDATA" ? std::optional<std::string>(root) : velmora::env_value(name);
            },
            velmora::home_dir(), velmora::resource_dir()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 5 || (args[0] != "FTP" && args[0] != "SFTP")) {
        return usage();
    }
    int port = 0;
    try {
        std::size_t used = 0;
        port = std::stoi(args[2], &used);
        if (used != args[2].size() || port < 1 || port > 65535) {
            return usage();
        }
    } catch (const std::exception&) {
        return usage();
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }

    velmora::ListingRequest request{args[0], args[1], port, args[3], password, args[4], false};
    velmora::UiEvent event;
    velmora::_explorer_list_remote(request, [&](velmora::UiEvent reported) { event = std::move(reported); });
    if (auto* error = std::get_if<velmora::ExplorerErrorEvent>(&event)) {
        std::fprintf(stderr, "%s\n", error->error.c_str());
        return 1;
    }
    auto* listed = std::get_if<velmora::ExplorerEntriesEvent>(&event);
    if (!listed) {
        std::fputs("the listing reported nothing\n", stderr);
        return 1;
    }
    for (const auto& entry : listed->entries) {
        std::printf("%s\t%s\n", entry.is_folder ? "folder" : "file", escaped_name(entry.name).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
