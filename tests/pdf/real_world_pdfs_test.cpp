// Merge and compress over real-world PDFs and their variants: every page kept in order, the page
// count kept, or a clear failure that leaves the destination exactly as it was.

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/compress.h"
#include "pdf/merge.h"
#include "pdf/page_renderer.h"
#include "pdf/pdf_probe.h"
#include "pdf/real_pdf_corpus.h"
#include "platform/find_executable.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::test;

namespace {

// Placed at the destination before every run; after a failed run the destination must still hold
// exactly this text.
const std::string OLD_CONTENT = "the user's old file";

// "1.5" from "%PDF-1.5".
std::string header_version(const fs::path& pdf) {
    // "%PDF-1.5" is exactly 8 bytes, so substr(5, 3) gives "1.5". A file without the header
    // returns its first bytes as they are.
    std::string head = read_file(pdf).substr(0, 8);
    return head.rfind("%PDF-", 0) == 0 ? head.substr(5, 3) : head;
}

class RealWorldPdfs : public ::testing::Test {
  protected:
    // The corpus is built once for the whole suite. Its TempDir lives behind a static pointer
    // until TearDownTestSuite, so the variant files outlast each test's own TempDir.
    static void SetUpTestSuite() {
        variants_ = new TempDir;
        corpus_ = real_pdf_corpus(variants_->path());
    }
    static void TearDownTestSuite() {
        delete variants_;
        variants_ = nullptr;
    }

    // A destination that already holds a file of the user's.
    fs::path old_destination() { return out.write("keep.pdf", OLD_CONTENT); }

    // The failure left nothing behind: the old file as it was and no temporary file.
    void expect_untouched(const fs::path& destination, const std::string& name) {
        EXPECT_EQ(read_file(destination), OLD_CONTENT) << name;
        // Only keep.pdf may be in the folder: a temporary file left by the failed write would show
        // up here.
        EXPECT_EQ(folder_names(out.path()), std::vector<std::string>{"keep.pdf"}) << name;
    }

    static inline TempDir* variants_ = nullptr;
    static inline std::vector<RealPdf> corpus_;
    TempDir out;
};

TEST_F(RealWorldPdfs, MergeKeepsEveryPageInOrderOrFailsWithoutTouchingTheDestination) {
    const RealPdf& second = corpus_.at(2);  // the old Ghostscript picture, PDF 1.2
    // Every file in the corpus is merged with this one, so it also serves as the second half of
    // each expected result.
    const std::vector<std::string> second_texts = probe_page_texts(second.path);
    for (const RealPdf& pdf : corpus_) {
        fs::path destination = old_destination();
        MergeResult result = merge_pdf_files({pdf.path, second.path}, destination);
        // A password-protected file must fail, and an intact one must succeed. A damaged one may
        // do either and is judged only by the checks that follow.
        if (pdf.kind == RealPdf::Kind::needs_password) {
            EXPECT_FALSE(result.ok) << pdf.name;
            EXPECT_NE(result.error.find("kata sandi"), std::string::npos) << pdf.name << ": " << result.error;
        }
        if (pdf.kind == RealPdf::Kind::intact) {
            EXPECT_TRUE(result.ok) << pdf.name << ": " << result.error;
        }
        if (!result.ok) {
            EXPECT_FALSE(result.error.empty()) << pdf.name;
            expect_untouched(destination, pdf.name);
            continue;
        }
        std::vector<std::string> expected =
            probe_page_texts(pdf.kind == RealPdf::Kind::damaged ? pdf.original : pdf.path);
        expected.insert(expected.end(), second_texts.begin(), second_texts.end());
        EXPECT_EQ(probe_page_texts(destination), expected) << pdf.name;
        // The result's header carries the higher of the two versions. Comparing strings works for
        // single-digit versions such as "1.2" < "2.0".
        EXPECT_EQ(header_version(destination),
                  std::max(header_version(pdf.path), header_version(second.path)))
            << pdf.name;
        EXPECT_EQ(folder_names(out.path()), std::vector<std::string>{"keep.pdf"}) << pdf.name;
    }
}

TEST_F(RealWorldPdfs, CompressKeepsThePageCountOrFailsWithoutTouchingTheDestination) {
    CompressOptions ghostscript;
    // ASSERT stops the test here if no gs is found on the search path.
    ghostscript.ghostscript = find_executable("gs");
    ASSERT_TRUE(ghostscript.ghostscript) << "scripts/install-deps installs Ghostscript";
    CompressOptions library;
    library.library = _pdf_library();
    for (const RealPdf& pdf : corpus_) {
        // The expected count comes from the intact original, since pdfinfo gives -1 for the
        // password-protected variant itself.
        const int pages = probe_page_count(pdf.original);
        // Each file is compressed twice, once with each tool, into a fresh destination every time.
        for (const auto& [tool, options] : {std::pair{"gs", ghostscript}, std::pair{"qpdf", library}}) {
            const std::string name = pdf.name + " with " + tool;
            fs::path destination = old_destination();
            CompressResult result = compress_pdf_file(pdf.path, destination, options);
            bool compressed = result.status == CompressResult::Status::compressed;
            if (pdf.kind == RealPdf::Kind::needs_password) {
                EXPECT_FALSE(compressed) << name;
                EXPECT_NE(result.error.find("kata sandi"), std::string::npos) << name << ": " << result.error;
            }
            if (pdf.kind == RealPdf::Kind::intact) {
                EXPECT_TRUE(compressed) << name << ": " << result.error;
            }
            if (!compressed) {
                // Anything not compressed must report failed, not another status.
                EXPECT_EQ(result.status, CompressResult::Status::failed) << name;
                EXPECT_FALSE(result.error.empty()) << name;
                expect_untouched(destination, name);
                continue;
            }
            EXPECT_EQ(probe_page_count(destination), pages) << name;
            // The size the result reports must be the size of the file actually on disk.
            EXPECT_EQ(result.result_size, fs::file_size(destination)) << name;
            // Only the library path must keep the input's header version; Ghostscript's output
            // version is not checked.
            if (options.library) {
                EXPECT_EQ(header_version(destination), header_version(pdf.path)) << name;
            }
            EXPECT_EQ(folder_names(out.path()), std::vector<std::string>{"keep.pdf"}) << name;
        }
    }
}

// Both renderers show a page's crop box, which is what the save maps the items onto: a page whose
// crop box (520 x 630 points) is smaller than its media box (A4) renders at the crop box's size.
TEST_F(RealWorldPdfs, BothRenderersShowTheCropBox) {
    auto cropped = std::find_if(corpus_.begin(), corpus_.end(),
                                [](const RealPdf& pdf) { return pdf.name == "crop box"; });
    ASSERT_NE(cropped, corpus_.end());
    struct Case {
        RendererChoice choice;
        double pixels_per_point;
    } cases[] = {{RendererChoice::poppler, POPPLER_DPI / 72}, {RendererChoice::mupdf, MUPDF_SCALE}};
    for (const Case& c : cases) {
        if (c.choice == RendererChoice::mupdf && !mupdf_available()) {
            continue;
        }
        OpenResult opened = open_page_renderer(cropped->path, c.choice);
        ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
        // At 1.25 pixels per point, 520 x 630 points would be 650 x 787.5 pixels. The 1.5-pixel
        // margin allows for rounding.
        EXPECT_NEAR(opened.first_page.width, 520 * c.pixels_per_point, 1.5);
        EXPECT_NEAR(opened.first_page.height, 630 * c.pixels_per_point, 1.5);
    }
}

}  // namespace
