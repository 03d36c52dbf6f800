#include <gtest/gtest.h>

#include "common/size_text.h"

namespace velmora {
namespace {

TEST(FormatSize, OneDecimalAndTheLargestUnitUpToGigabytes) {
    struct Case {
        std::uint64_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0 B"},
        {512, "512.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},  // just under 1 MiB rounds up but stays in KB
        {1048576, "1.0 MB"},
        {3221225472ULL, "3.0 GB"},
        {2199023255552ULL, "2048.0 GB"},  // 2 TiB stays in GB
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_size(c.size), c.text) << c.size;
    }
}

}  // namespace
}  // namespace velmora
