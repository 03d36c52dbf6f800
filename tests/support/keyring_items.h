#pragma once
// The Secret Service items of the program (application=velmora) on the session bus, read with
// libsecret's own blocking calls, for tests that check what the keyring holds.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <map>
#include <string>
#include <vector>

namespace velmora::test {

struct KeyringItem {
    std::string label;
    std::map<std::string, std::string> attributes;
    std::string secret;
    std::string content_type;
};

std::vector<KeyringItem> velmora_items();

// The items whose `ref` attribute is `ref`.
std::vector<KeyringItem> items_for(const std::string& ref);

}  // namespace velmora::test
