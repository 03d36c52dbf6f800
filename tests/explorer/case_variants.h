#pragma once
// Many names that one sort key holds: spellings of a word that differ in capitals only. More than
// 16 of them, since a sort of that few keeps equal keys in order whether it is stable or not.

#include <string>

namespace velmora::test {

// The `number`th spelling of `word`: bit i of `number` makes its i-th ASCII letter a capital.
// Distinct for every number below 2 to the power of the word's letters.
inline std::string case_variant(std::string word, unsigned number) {
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') {
            if (number & 1u) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            number >>= 1;
        }
    }
    return word;
}

}  // namespace velmora::test
