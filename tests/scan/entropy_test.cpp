#include <gtest/gtest.h>

#include "scan/entropy.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

std::string all_bytes(std::size_t repeats) {
    std::string s;
    for (std::size_t r = 0; r < repeats; ++r) {
        for (int b = 0; b < 256; ++b) {
            s += static_cast<char>(b);
        }
    }
    return s;
}

TEST(Entropy, BitsPerByteOfTheFirstMebibyte) {
    test::TempDir dir;
    EXPECT_DOUBLE_EQ(entropy(dir.write("empty", "")), 0.0);
    EXPECT_DOUBLE_EQ(entropy(dir.write("zeros", std::string(5000, '\0'))), 0.0);
    EXPECT_DOUBLE_EQ(entropy(dir.write("two", "abababab")), 1.0);
    EXPECT_DOUBLE_EQ(entropy(dir.write("uniform", all_bytes(4))), 8.0);
    // Only the first 1 MiB counts: uniform bytes followed by a long run of zeros.
    std::string head = all_bytes(4096);  // exactly 1 MiB
    EXPECT_DOUBLE_EQ(entropy(dir.write("long", head + std::string(3 << 20, '\0'))), 8.0);
}

}  // namespace
}  // namespace velmora
