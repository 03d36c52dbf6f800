#pragma once
// The headless self-check started with "--selftest PATH": a fixed list of checks, each isolated, whose
// results are written as one JSON object (one key per check, in the order they ran) to the report.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/json_file.h"

namespace velmora {

struct CheckOutcome {
    bool ok = false;
    // Empty when the check returned (passed or not); else "{error type}: {message}".
    std::string detail;
};

class SelfTestReport {
  public:
    // Runs `action` and stores its result under `name`; an error inside it is recorded, never let
    // through.
    void check(const std::string& name, const std::function<bool()>& action);

    bool all_passed() const;
    const std::vector<std::pair<std::string, CheckOutcome>>& results() const { return results_; }
    // {name: {"ok": ..., "detail": ...}, ...} in the order of the checks.
    Json json() const;

  private:
    std::vector<std::pair<std::string, CheckOutcome>> results_;
};

// The type name of the error being handled (demangled, without the library's inline namespaces),
// a colon, a blank and its message. Call inside a catch block.
std::string current_error_detail();

// Writes the report whole to `path` and gives the exit status: 0 when every check passed, 1 when one
// failed or the report cannot be written (the reason then goes to standard error).
int finish_selftest(const SelfTestReport& report, const std::filesystem::path& path);

// The report path when the command line asks for the self-test: at least two arguments after the
// program name, the first exactly "--selftest". Any other command line opens the window.
std::optional<std::filesystem::path> selftest_report_path(const std::vector<std::string>& arguments);

}  // namespace velmora
