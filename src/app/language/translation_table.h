#pragma once
// The texts the translation pass knows: the 102 pairs of Indonesian and English interface texts,
// the navigation labels and the cleaner's category names. UTF-8.

#include <string>
#include <vector>

namespace velmora {

struct TranslationPair {
    std::string indonesian;
    std::string english;
};

// Every row once; no English text is also the Indonesian text of another row.
const std::vector<TranslationPair>& translation_pairs();

// The texts of the PDF tools, their editor, dialogs and messages, which the rows above leave out,
// so that an English window shows them in English too. Messages that carry a value are written with
// its place (%1, %2, ...). Together with the rows above, still every row once and no English text
// the Indonesian text of another row.
const std::vector<TranslationPair>& pdf_tool_pairs();

// The messages and status texts of the other pages that the rows above leave out, written the same
// way.
const std::vector<TranslationPair>& message_pairs();

struct NavLabel {
    const char* key;  // the English label, which never changes
    const char* english;
    const char* indonesian;
};

const std::vector<NavLabel>& navigation_labels();

// The cleaner's category names, which also appear inside longer texts ("Sampah  (1.5 KB)").
const std::vector<TranslationPair>& category_names();

}  // namespace velmora
