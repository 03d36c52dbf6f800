#include "network_manager_sandbox.h"

#include <algorithm>
#include <sstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const fs::path SCRIPT = fs::path(VELMORA_VPN_TEST_DIR) / "network_manager_sandbox.sh";

ProcessResult run(std::vector<std::string> argv, std::chrono::seconds limit) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.timeout = limit;
    return run_process(options);
}

}  // namespace

NetworkManagerSandbox::NetworkManagerSandbox(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "runs");
    ProcessResult start =
        run({SCRIPT.string(), "start", (folder_ / "sandbox").string()}, std::chrono::seconds(60));
    // On failure started_ stays false, and the error keeps stderr, stdout and the runner's own
    // error so that the test can print why.
    if (start.exit_code != 0) {
        start_error_ = start.err + start.out + start.error;
        return;
    }
    init_pid_ = read_file(folder_ / "sandbox" / "init.pid");
    started_ = true;
    path_ = std::make_unique<StandInPath>(folder_ / "bin");
    // Each run is named by the count of files already in runs, so the first is 0000 and the next
    // 0001, and zero padding keeps name order equal to run order; nsenter joins the init's pid,
    // net, mount and uts namespaces.
    path_->add("nmcli", "runs='" + (folder_ / "runs").string() +
                            "'\n"
                            "n=$(ls \"$runs\" | wc -l)\n"
                            "printf '%s\\0' \"$@\" > \"$runs/$(printf %04d \"$n\")\"\n"
                            "exec nsenter --target " +
                            init_pid_ + " --pid --net --mount --uts -- /usr/bin/nmcli \"$@\"");
}

NetworkManagerSandbox::~NetworkManagerSandbox() {
    path_.reset();
    if (started_) {
        run({SCRIPT.string(), "stop", (folder_ / "sandbox").string()}, std::chrono::seconds(30));
    }
}

std::vector<std::string> NetworkManagerSandbox::nmcli_command(
    const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {SCRIPT.string(), "exec", (folder_ / "sandbox").string(),
                                     "/usr/bin/nmcli"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

ProcessResult NetworkManagerSandbox::nmcli(const std::vector<std::string>& arguments) const {
    return run(nmcli_command(arguments), std::chrono::seconds(30));
}

std::vector<Json> NetworkManagerSandbox::plugin_calls(const std::string& type_word) const {
    // Reading through /proc/<pid>/root sees the sandbox's own filesystem; a missing file means no
    // call yet and gives an empty list, and each line is parsed as one JSON record.
    fs::path file = fs::path("/proc") / init_pid_ / "root/run/velmora-vpn-plugin" / (type_word + ".json");
    std::vector<Json> calls;
    if (!fs::exists(file)) {
        return calls;
    }
    std::istringstream lines(read_file(file));
    std::string line;
    while (std::getline(lines, line)) {
        calls.push_back(Json::parse(line));
    }
    return calls;
}

std::vector<std::vector<std::string>> NetworkManagerSandbox::recorded_runs() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_ / "runs")) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> runs;
    for (const fs::path& file : files) {
        std::string bytes = read_file(file);
        std::vector<std::string> args;
        std::size_t begin = 0;
        for (std::size_t end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1) {
            args.push_back(bytes.substr(begin, end - begin));
        }
        runs.push_back(args);
    }
    return runs;
}

bool NetworkManagerSandbox::any_argument_contains(const std::string& text) const {
    for (const auto& args : recorded_runs()) {
        for (const std::string& arg : args) {
            if (arg.find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace velmora::test
