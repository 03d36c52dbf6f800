#include "offline_freshclam.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/find_executable.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {

fs::path real_freshclam() {
    auto found = find_executable("freshclam");
    // ADD_FAILURE records a non-fatal failure, so the fixed path is returned and the calling test
    // goes on to fail where it runs the program.
    if (!found) {
        ADD_FAILURE() << "freshclam is not installed (scripts/install-deps installs clamav-freshclam)";
        return "/usr/bin/freshclam";
    }
    // canonical resolves links, so the result names the real program file.
    return fs::canonical(*found);
}

std::string failing_mirror_settings(int port) {
    // getpwuid can return null; the owner then falls back to "root".
    const passwd* pw = ::getpwuid(::getuid());
    std::string owner = pw && pw->pw_name ? pw->pw_name : "root";
    return "DatabaseMirror http://127.0.0.1:" + std::to_string(port) +
           "\n"
           "MaxAttempts 1\n"
           "ConnectTimeout 3\n"
           "ReceiveTimeout 5\n"
           "ScriptedUpdates no\n"
           "Bytecode no\n"
           "DatabaseOwner " +
           owner + "\n";
}

std::string local_database_settings(int port, const fs::path& hdb) {
    return failing_mirror_settings(port) + "DatabaseCustomURL file://" + hdb.string() +
           "\n"
           "ExcludeDatabase daily\n"
           "ExcludeDatabase main\n"
           "ExcludeDatabase bytecode\n";
}

fs::path write_test_hdb(const fs::path& folder) {
    fs::create_directories(folder);
    fs::path payload = folder / "payload.bin";
    write_file(payload, "velmora test payload\n");
    ProcessOptions options;
    options.argv = {"sigtool", "--md5", payload.string()};
    ProcessResult result = run_process(options);
    // A nonzero exit or empty output throws with sigtool's stderr.
    if (result.exit_code != 0 || result.out.empty()) {
        throw std::runtime_error("sigtool --md5 failed: " + result.err);
    }
    // Keeps the output up to its second colon, so "H:S:payload.bin" becomes "H:S", the hash and
    // size an .hdb line begins with.
    std::string line = result.out.substr(0, result.out.find(':', result.out.find(':') + 1));
    fs::path hdb = folder / "test.hdb";
    // Appends the signature name, giving a "hash:size:name" line.
    write_file(hdb, line + ":Velmora.Test.Payload\n");
    return hdb;
}

}  // namespace velmora::test
