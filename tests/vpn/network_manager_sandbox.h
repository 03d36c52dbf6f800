#pragma once
// A real NetworkManager in private namespaces (network_manager_sandbox.sh) for one test, and a
// recording `nmcli` first on the search path: it writes the arguments of every run to a file and
// then runs the real nmcli inside the sandbox, with its standard input passed on.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "storage/json_file.h"
#include "support/stand_in.h"

namespace velmora::test {

class NetworkManagerSandbox {
  public:
    explicit NetworkManagerSandbox(const std::filesystem::path& folder);
    ~NetworkManagerSandbox();

    bool started() const { return started_; }
    const std::string& start_error() const { return start_error_; }

    // Runs the real nmcli inside, unrecorded (the test's own look at the profile).
    ProcessResult nmcli(const std::vector<std::string>& arguments) const;
    // The command line that runs the real nmcli inside with these arguments.
    std::vector<std::string> nmcli_command(const std::vector<std::string>& arguments) const;

    // What the stand-in VPN plugin received, one record per call ("NeedSecrets", "Connect").
    std::vector<Json> plugin_calls(const std::string& type_word) const;

    // The arguments of every nmcli run through the search path, in order.
    std::vector<std::vector<std::string>> recorded_runs() const;

    // Whether a text appears inside any recorded argument.
    bool any_argument_contains(const std::string& text) const;

  private:
    std::filesystem::path folder_;
    bool started_ = false;
    std::string start_error_;
    std::string init_pid_;
    std::unique_ptr<StandInPath> path_;
};

}  // namespace velmora::test
