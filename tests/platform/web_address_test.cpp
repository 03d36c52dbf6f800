// What the Windows shell may be handed as a web address: pages only, never a program or a file.
#include <gtest/gtest.h>

#include "platform/web_address.h"

namespace velmora {
namespace {

TEST(WebAddress, WebPagesAsTheyAreEverythingWithoutASchemeAsHttpsNoOtherScheme) {
    struct Case {
        const char* typed;
        std::optional<std::string> handed;
    };
    const Case cases[] = {
        {"https://example.org/a b", "https://example.org/a b"},
        {"HTTP://Example.org", "HTTP://Example.org"},
        {"about:blank", "about:blank"},
        {"example.org/Some Page", "https://example.org/Some Page"},
        {"calc", "https://calc"},
        {"C:\\Windows\\System32\\calc.exe", "https://C:\\Windows\\System32\\calc.exe"},
        {"\\\\server\\share\\x.exe", "https://\\\\server\\share\\x.exe"},
        {"file:///C:/x.exe", std::nullopt},
        {"ftp://example.org/", std::nullopt},
        {"javascript://%0aalert(1)", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web_address(c.typed), c.handed) << c.typed;
    }
}

}  // namespace
}  // namespace velmora
