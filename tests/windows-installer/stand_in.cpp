// A stand-in for velmora.exe that tests the Windows installer quickly, without the cross-built
// program: it answers "--selftest REPORT" with the checks that depend on the installation alone
// (the images in its resource folder, "assets" beside it, ClamAV's scanner in "clamav" beside it,
// and a readable, non-empty "install-id"), writes them as a JSON report and exits with 0 when all
// passed. It is not the program.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace {

bool install_id_readable(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || std::wstring(argv[1]) != L"--selftest") {
        std::puts("Installer test stand-in: only --selftest REPORT is answered.");
        return 0;
    }
    std::vector<std::pair<std::string, bool>> checks;
    for (const char* name :
         {"velmora-tech-logo.png", "icon-wa.png", "icon-chrome.png", "icon-edge.png", "icon-firefox.png"}) {
        std::error_code ec;
        checks.emplace_back(std::string("asset ") + name,
                            fs::is_regular_file(velmora::resource_dir() / name, ec));
    }
    // Where the program looks first for ClamAV's scanner beside itself.
    std::error_code ec;
    checks.emplace_back("clamav engine beside the program",
                        fs::is_regular_file(velmora::executable_dir() / L"clamav" / L"clamscan.exe", ec));
    checks.emplace_back("install-id readable",
                        install_id_readable(velmora::executable_dir() / L"install-id"));

    std::ofstream report(fs::path(argv[2]), std::ios::binary | std::ios::trunc);
    report << "{\n";
    bool all = true;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        all = all && checks[i].second;
        report << "  \"" << checks[i].first << "\": {\n    \"ok\": " << (checks[i].second ? "true" : "false")
               << ",\n    \"detail\": \"\"\n  }" << (i + 1 < checks.size() ? ",\n" : "\n");
    }
    report << "}\n";
    report.close();
    if (!report) {
        return 1;
    }
    return all ? 0 : 1;
}
