#pragma once
// The sort key of an entry name: the name in lower case.

#include <string>
#include <string_view>

namespace velmora {

// Lower-cases ASCII and the capital letters of the Latin-1, Latin Extended-A, Greek and Cyrillic
// blocks, so "Über" sorts with "über"; every other byte sequence (invalid UTF-8 included) is kept.
std::string lower_case_name(std::string_view name);

}  // namespace velmora
