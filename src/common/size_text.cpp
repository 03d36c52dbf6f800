/*
 * Divides by 1024 until under 1024 or at GB, then prints one decimal: 2^40 bytes stays "1024.0
 * GB".
 */
#include "common/size_text.h"

#include <cstdio>

namespace velmora {

std::string format_size(std::uint64_t size) {
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(size);
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace velmora
