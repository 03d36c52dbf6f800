/*
 * Decides the exit status of the self-check run. SelfTestReport::check runs each check and catches
 * whatever it throws, turning the error into a "{type}: {message}" detail through
 * current_error_detail, which demangles the type name with the C++ ABI. json lays the outcomes out
 * in the order they ran, and finish_selftest writes that object before judging the outcomes, so a
 * failed write gives 1 even when every check passed.
 */
#include "storage/selftest.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <typeinfo>

#include "common/utf8.h"

namespace velmora {
namespace {

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // The raw mangled name is used when demangling fails (status other than 0) or returns null;
    // the unique_ptr hands the demangled buffer back with std::free.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // "std::filesystem::__cxx11::filesystem_error" reads as "std::filesystem::filesystem_error".
    for (const std::string inline_ns : {"__cxx11::", "__1::"}) {
        // Each search starts again from the beginning after an erase, so every occurrence goes:
        // "std::__cxx11::basic_string" becomes "std::basic_string".
        for (auto at = name.find(inline_ns); at != std::string::npos; at = name.find(inline_ns)) {
            name.erase(at, inline_ns.size());
        }
    }
    return name;
}

}  // namespace

std::string current_error_detail() {
    try {
        // Rethrowing the exception being handled lets ordinary catch clauses sort it; with no
        // exception being handled, a bare throw calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        return readable_type_name(typeid(error)) + ": " + error.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? readable_type_name(*type) : std::string("unknown error")) + ": (no message)";
    }
}

void SelfTestReport::check(const std::string& name, const std::function<bool()>& action) {
    CheckOutcome outcome;
    try {
        outcome.ok = action();
    } catch (...) {
        outcome.ok = false;
        // A message may carry a path's raw bytes; the report is UTF-8.
        outcome.detail = utf8_without_invalid_bytes(current_error_detail());
    }
    results_.emplace_back(name, std::move(outcome));
}

bool SelfTestReport::all_passed() const {
    for (const auto& [name, outcome] : results_) {
        if (!outcome.ok) {
            return false;
        }
    }
    return true;
}

Json SelfTestReport::json() const {
    Json report = Json::object();
    for (const auto& [name, outcome] : results_) {
        Json entry = Json::object();
        entry["ok"] = outcome.ok;
        entry["detail"] = outcome.detail;
        report[name] = std::move(entry);
    }
    return report;
}

int finish_selftest(const SelfTestReport& report, const std::filesystem::path& path) {
    try {
        write_json_file(path, report.json());
    } catch (const std::exception& error) {
        std::cerr << "velmora: cannot write the self-test report: " << error.what() << '\n';
        return 1;
    }
    return report.all_passed() ? 0 : 1;
}

std::optional<std::filesystem::path> selftest_report_path(const std::vector<std::string>& arguments) {
    // Only the first argument is tested: {"--selftest", "out.json", "x"} gives "out.json", while
    // {"x", "--selftest", "out.json"} or {"--selftest"} alone gives nullopt.
    if (arguments.size() >= 2 && arguments[0] == "--selftest") {
        return std::filesystem::path(arguments[1]);
    }
    return std::nullopt;
}

}  // namespace velmora
