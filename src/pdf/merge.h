#pragma once
// Merging PDFs into one new file, pages in list order.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

struct MergeResult {
    bool ok = false;
    std::string error;  // the failure text
    int merged = 0;     // number of files merged
};

// Reads every input in full, then writes a document with the pages of each input, file after file
// in the given order, to `destination`, which may be one of the inputs. The destination is
// replaced only when the whole file was written; an unreadable, damaged or password-protected input
// leaves it untouched. Safe to call from any thread.
MergeResult merge_pdf_files(const std::vector<std::filesystem::path>& inputs,
                            const std::filesystem::path& destination);

}  // namespace velmora
