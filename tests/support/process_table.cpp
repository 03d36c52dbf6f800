/*
 * Reads files under /proc so that a process vanishing mid-read yields empty text rather than an
 * error. process_stat takes the state, parent and group fields out of that text, and
 * live_group_members runs it over every numeric /proc entry to collect the group's processes that
 * have not ended.
 */
#include "support/process_table.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace velmora::test {

std::string proc_text(pid_t pid, const char* name) {
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return "";
    }
}

std::optional<ProcessStat> process_stat(pid_t pid) {
    std::string text = proc_text(pid, "stat");
    // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
    std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    // Reading starts after the last ')', so the state is the first field whatever the name holds;
    // empty text from a gone process has no ')' and gives nullopt.
    std::istringstream rest(text.substr(name_end + 1));
    ProcessStat stat;
    if (!(rest >> stat.state >> stat.parent >> stat.group)) {
        return std::nullopt;
    }
    return stat;
}

std::vector<pid_t> live_group_members(pid_t group) {
    std::vector<pid_t> members;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        // Entries that are not numbers, such as "self", give 0 and are skipped.
        pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) {
            continue;
        }
        auto stat = process_stat(pid);
        if (stat && stat->group == group && stat->state != 'Z' && stat->state != 'X') {
            members.push_back(pid);
        }
    }
    return members;
}

}  // namespace velmora::test
