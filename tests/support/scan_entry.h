#pragma once
// A stored scan for history tests: its threat and review counts follow the flagged list.

#include <string>
#include <vector>

#include "storage/report_history.h"

namespace velmora::test {

inline ScanEntry scan_entry(std::string date, std::string target, std::int64_t files, std::string result,
                            std::vector<FlaggedItem> flagged = {}, std::int64_t duration = 4) {
    ScanEntry s;
    s.date = std::move(date);
    s.target = std::move(target);
    s.files = files;
    for (const auto& item : flagged) {
        (item.status == "THREAT" ? s.threats : s.reviews) += 1;
    }
    s.result = std::move(result);
    s.duration = duration;
    s.flagged = std::move(flagged);
    return s;
}

}  // namespace velmora::test
