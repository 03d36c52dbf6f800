// Merged and compressed PDFs with the saving process killed at many moments: the destination is
// the old document or the new one, whole, as poppler reads it.

#include <gtest/gtest.h>

#include "pdf/compress.h"
#include "pdf/merge.h"
#include "pdf/pdf_probe.h"
#include "support/kill_while_saving.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::test;

namespace {

std::vector<std::string> page_texts(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back("page " + std::to_string(i + 1));
    }
    return texts;
}

// A destination poppler reads with one of the two page counts.
std::function<bool(const fs::path&)> has_pages(int first, int second) {
    return [=](const fs::path& file) {
        int pages = probe_page_count(file);
        return pages == first || pages == second;
    };
}

TEST(CrashSafePdfSaves, MergedFileIsOldOrNewNeverTorn) {
    TempDir dir;
    const fs::path small = dir / "small.pdf", large = dir / "large.pdf", out = dir / "merged.pdf";
    write_text_pdf(small, page_texts(3));
    write_text_pdf(large, page_texts(400));
    kill_while_saving(
        out,
        [&](int v) {
            merge_pdf_files(v == 0 ? std::vector{small} : std::vector{large, small}, out);
        },
        has_pages(3, 403));
}

// Each save is a Ghostscript run, so the rounds are shared by two tests, each well inside its time
// limit on a busy machine.
void kill_while_compressing(int first_round) {
    TempDir dir;
    const fs::path small = dir / "small.pdf", large = dir / "large.pdf", out = dir / "compressed.pdf";
    write_text_pdf(small, page_texts(2));
    // Few pages: the kill lands near the start of a Ghostscript run whatever its size.
    write_text_pdf(large, page_texts(12));
    kill_while_saving(
        out, [&](int v) { compress_pdf_file(v == 0 ? small : large, out); }, has_pages(2, 12), 4,
        first_round);
}

TEST(CrashSafePdfSaves, CompressedFileIsOldOrNewNeverTorn) {
    kill_while_compressing(0);
}

TEST(CrashSafePdfSaves, CompressedFileIsOldOrNewNeverTornInLaterRounds) {
    kill_while_compressing(4);
}

}  // namespace
