/*
 * Formats system-clock times as local calendar text and parses them back; each formatter splits a
 * time into its whole second, which goes through localtime, and the microseconds past it, which
 * are printed separately.
 */
#include "common/time_text.h"

#include <cstdio>
#include <ctime>

namespace velmora {
namespace {

std::tm local_tm(Clock::time_point when) {
    std::time_t t = Clock::to_time_t(when);
    std::tm tm{};
#ifdef _WIN32
    // The Windows and POSIX thread-safe variants take their arguments in opposite order.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

// Microseconds past the whole second, correct also for times before the epoch.
long long sub_second_micros(Clock::time_point when) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    // The remainder keeps the sign: -1.5 s gives -500000, corrected to 500000, so the whole second
    // is -2 s, not -1 s.
    long long rem = us % 1000000;
    return rem < 0 ? rem + 1000000 : rem;
}

// to_time_t may round or truncate a fraction, so the callers hand it an exact second.
Clock::time_point whole_second(Clock::time_point when) {
    return when - std::chrono::microseconds(sub_second_micros(when));
}

std::string format_tm(const std::tm& tm, const char* pattern) {
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

}  // namespace

std::string local_time_text(Clock::time_point when) {
    return format_tm(local_tm(whole_second(when)), "%Y-%m-%d %H:%M:%S");
}

std::string compact_stamp(Clock::time_point when) {
    return format_tm(local_tm(whole_second(when)), "%Y%m%d-%H%M%S");
}

std::string log_time_text(Clock::time_point when) {
    char millis[8];
    // Microseconds to milliseconds, zero-padded: 5123 µs gives ",005".
    std::snprintf(millis, sizeof millis, ",%03lld", sub_second_micros(when) / 1000);
    return local_time_text(when) + millis;
}

std::string iso_local_time(Clock::time_point when) {
    std::string text = format_tm(local_tm(whole_second(when)), "%Y-%m-%dT%H:%M:%S");
    long long micros = sub_second_micros(when);
    if (micros != 0) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06lld", micros);
        text += fraction;
    }
    return text;
}

std::string seconds_text(std::chrono::milliseconds span) {
    long long ms = span.count();
    std::string text = std::to_string(ms / 1000);
    // The fraction is printed as three digits with trailing zeros then dropped: 1500 ms gives
    // "1.5".
    if (long long rest = ms % 1000; rest != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03lld", rest < 0 ? -rest : rest);
        std::string digits(fraction);
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text += digits;
    }
    return text;
}

bool parse_iso_local_time(const std::string& text, Clock::time_point& out) {
    std::tm tm{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char sep = 0;
    int consumed = 0;
    // %n records how many characters the seven fields used, so any fraction after them can be
    // checked.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &sep, &hour, &minute,
                    &second, &consumed) != 7 ||
        (sep != 'T' && sep != ' ')) {
        return false;
    }
    long long micros = 0;
    std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2 || rest.size() > 7) {
            return false;
        }
        std::string digits = rest.substr(1);
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        // Padding on the right makes the digits microseconds: ".12" gives 120000.
        digits.append(6 - digits.size(), '0');
        micros = std::stoll(digits);
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61) {
        return false;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide from the local rules whether daylight saving applied at that time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime returns -1 when the local time cannot be represented.
    if (t == static_cast<std::time_t>(-1)) {
        return false;
    }
    out = Clock::from_time_t(t) + std::chrono::microseconds(micros);
    return true;
}

}  // namespace velmora
