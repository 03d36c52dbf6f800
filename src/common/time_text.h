#pragma once
// Local time as the program writes it in records and file names.

#include <chrono>
#include <string>

namespace velmora {

using Clock = std::chrono::system_clock;

// "2025-01-31 14:05:09": history, quarantine and export records.
std::string local_time_text(Clock::time_point when = Clock::now());

// "20250131-140509": stamps inside file names.
std::string compact_stamp(Clock::time_point when = Clock::now());

// "2025-01-31 14:05:09,123": the activity log.
std::string log_time_text(Clock::time_point when = Clock::now());

// "2025-01-31T14:05:09.123456", or without the fraction when it is zero.
std::string iso_local_time(Clock::time_point when = Clock::now());

// A span in seconds for messages: 900000 ms gives "900", 250 ms gives "0.25".
std::string seconds_text(std::chrono::milliseconds span);

// Parses the forms iso_local_time writes (fraction optional, also a blank instead of "T");
// returns false when the text is not such a time.
bool parse_iso_local_time(const std::string& text, Clock::time_point& out);

}  // namespace velmora
