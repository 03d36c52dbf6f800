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

std::vector<pid_t> live_group_members(pid_t group) {
    std::vector<pid_t> members;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) {
            continue;
        }
        std::string stat = proc_text(pid, "stat");
        std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
        std::istringstream rest(stat.substr(name_end + 1));
        char state = 0;
        pid_t parent = 0;
        pid_t process_group = 0;
        if (rest >> state >> parent >> process_group && process_group == group && state != 'Z' &&
            state != 'X') {
            members.push_back(pid);
        }
    }
    return members;
}

}  // namespace velmora::test
