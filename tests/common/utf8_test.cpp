/*
 * Checks the UTF-8 helpers against one table of well-formed and malformed characters. It decodes
 * one character, validates whole texts, decodes them all-or-nothing, and re-encodes with
 * append_utf8. It also checks how invalid bytes are dropped and how a text is cut by characters.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Utf8, WellFormedCharactersAndWhatIsNot) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;  // of the character at the start; 0 when it is none
        char32_t code_point;
    };
    const Case cases[] = {
        {"ASCII", "a", 1, U'a'},
        {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
        {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"a stray continuation byte", "\x80", 0, 0},
        {"an overlong slash", "\xC0\xAF", 0, 0},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut short", "\xE2\x82", 0, 0},
        {"a lead byte that begins nothing", "\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t code_point = 0;
        // The return value is the length in bytes of the character at offset 0, and 0 for every
        // malformed form, including overlong ones, surrogates and values above U+10FFFF.
        EXPECT_EQ(utf8_character(c.text, 0, code_point), c.length);
        EXPECT_EQ(is_utf8(c.text), c.length == c.text.size());
        // Decoding a text: all of it, or nothing at all.
        std::optional<std::u32string> points = utf8_code_points("<" + c.text + ">");
        EXPECT_EQ(points.has_value(), c.length == c.text.size());
        if (points) {
            EXPECT_EQ(*points, (std::u32string{U'<', c.code_point, U'>'}));
        }
        if (c.length > 0) {
            EXPECT_EQ(code_point, c.code_point);
            std::string encoded;
            // Encoding the decoded code point must give back the exact bytes.
            append_utf8(encoded, c.code_point);
            EXPECT_EQ(encoded, c.text);
        }
    }
}

TEST(Utf8, InvalidBytesLeftOutAndTextsCutByCharacters) {
    // The whole malformed sequence goes, both bytes of the overlong "\xC0\xAF" as well as the lone
    // \xFF.
    EXPECT_EQ(utf8_without_invalid_bytes("Hid\xFF"
                                         "den=tr\xC0\xAFue"),
              "Hidden=true");
    EXPECT_EQ(utf8_without_invalid_bytes("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(first_utf8_characters("2025-01-31 14:05:09.123", 19), "2025-01-31 14:05:09");
    // The limit counts characters, not bytes: two characters here are three bytes.
    EXPECT_EQ(first_utf8_characters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t") << "never half a character";
    EXPECT_EQ(first_utf8_characters("short", 19), "short");
    EXPECT_TRUE(is_utf8(""));
}

}  // namespace
}  // namespace velmora
