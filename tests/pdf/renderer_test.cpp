// Page images with the real MuPDF and the real pdftoppm and pdfinfo.

#include "pdf/page_renderer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/find_executable.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "support/env_guard.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::test;

namespace {

// Every TEST_P below runs once per renderer. SetUp skips MuPDF when it is not built in, then
// writes a three-page and a one-page PDF.
class Renderer : public ::testing::TestWithParam<RendererChoice> {
  protected:
    void SetUp() override {
        if (GetParam() == RendererChoice::mupdf && !mupdf_available()) {
            GTEST_SKIP() << "built without MuPDF";
        }
        write_text_pdf(three, {"One", "Two", "Three"});
        write_text_pdf(single, {"Alone"});
    }
    TempDir dir;
    // The preview file lands in this test's own temporary folder.
    ScopedEnv tmpdir{"TMPDIR", dir.path().string()};
    fs::path three = dir / "three.pdf", single = dir / "single.pdf";
};

// The A4 page at zoom 1: 1.25 pixels per point with MuPDF, 120 dpi with pdftoppm.
std::pair<int, int> a4_size(RendererChoice choice) {
    // A4 is 595 x 842 points. That is 743.75 x 1052.5 pixels at 1.25 and 991.7 x 1403.3 at 120/72,
    // each rounded up.
    return choice == RendererChoice::mupdf ? std::pair{744, 1053} : std::pair{992, 1404};
}

// True when the image has dark (text) and white (paper) pixels: the page really was drawn.
bool looks_like_text_page(const PageImage& image) {
    // A PNG (poppler) is judged by its size alone, and raw RGB (MuPDF) by counting its pixels.
    if (!image.png.empty()) {
        return image.png.size() > 1000;  // a blank page of this size compresses to far less
    }
    int dark = 0, white = 0;
    // Bytes come in RGB triples. A sum under 200 out of 765 is dark, and exactly 765 is pure
    // white.
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        int sum = image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2];
        dark += sum < 200;
        white += sum == 765;
    }
    // size / 6 is half the pixel count, because each pixel takes 3 bytes, so at least half the
    // page must be white paper.
    return dark > 50 && white > static_cast<int>(image.rgb.size() / 6);
}

TEST_P(Renderer, OpensWithPageCountAndTheFirstPageAtZoomOne) {
    OpenResult opened = open_page_renderer(three, GetParam());
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    EXPECT_EQ(opened.renderer->page_count(), 3);
    auto [w, h] = a4_size(GetParam());
    EXPECT_EQ(opened.first_page.width, w);
    EXPECT_EQ(opened.first_page.height, h);
    EXPECT_TRUE(looks_like_text_page(opened.first_page));
    if (GetParam() == RendererChoice::mupdf) {
        // Exactly 3 bytes per pixel: one more byte per pixel would mean an alpha channel.
        EXPECT_EQ(opened.first_page.rgb.size(), static_cast<std::size_t>(w) * h * 3);  // no alpha
        EXPECT_TRUE(opened.first_page.png.empty());
    } else {
        EXPECT_TRUE(opened.first_page.rgb.empty());
    }
}

TEST_P(Renderer, EveryPageAtEveryZoomScalesWithTheZoom) {
    OpenResult opened = open_page_renderer(three, GetParam());
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    double per_point = GetParam() == RendererChoice::mupdf ? MUPDF_SCALE : POPPLER_DPI / 72.0;
    for (double zoom : ZOOM_STEPS) {
        // Page indices start at 0, so 2 is the third page.
        RenderResult page = opened.renderer->render(2, zoom);
        ASSERT_TRUE(page.ok) << zoom << ": " << page.error;
        // For example, zoom 2 at 1.25 pixels per point gives 595 * 1.25 * 2 = 1487.5 pixels wide.
        EXPECT_NEAR(page.image.width, 595 * per_point * zoom, 1.0) << zoom;
        EXPECT_NEAR(page.image.height, 842 * per_point * zoom, 1.0) << zoom;
    }
}

TEST_P(Renderer, APageOutsideTheDocumentFailsAndTheRendererStaysUsable) {
    OpenResult opened = open_page_renderer(single, GetParam());
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    EXPECT_EQ(opened.renderer->page_count(), 1);
    // Index 1 is one past the only page. The call must fail with a message, and index 0 must still
    // render afterwards.
    RenderResult beyond = opened.renderer->render(1, 1.0);
    EXPECT_FALSE(beyond.ok);
    EXPECT_FALSE(beyond.error.empty());
    EXPECT_TRUE(opened.renderer->render(0, 1.0).ok);
}

TEST_P(Renderer, DamagedAndPasswordProtectedFilesFailWithAText) {
    fs::path damaged = dir.write("damaged.pdf", "nothing here is a PDF");
    fs::path locked = dir / "locked.pdf";
    ProcessOptions encrypt;
    // Makes an encrypted copy with a user password, so opening it without one must fail.
    encrypt.argv = {"qpdf", "--encrypt", "user-secret",  "owner-secret",
                    "256",  "--",        three.string(), locked.string()};
    ASSERT_EQ(run_process(encrypt).exit_code, 0);

    OpenResult bad = open_page_renderer(damaged, GetParam());
    EXPECT_EQ(bad.status, OpenResult::Status::failed);
    EXPECT_FALSE(bad.error.empty());
    EXPECT_FALSE(bad.renderer);

    OpenResult protected_pdf = open_page_renderer(locked, GetParam());
    EXPECT_EQ(protected_pdf.status, OpenResult::Status::failed);
    // The exact text is checked, so both renderers must report a locked file with the same
    // message.
    EXPECT_EQ(protected_pdf.error, "PDF ini dilindungi kata sandi");
    EXPECT_FALSE(protected_pdf.renderer);
}

TEST_P(Renderer, AFileNameThatIsNotUtf8Opens) {
    // The escaped byte makes the file name invalid UTF-8, and the % must reach the tools unchanged
    // as well.
    fs::path odd = dir / "caf\xe9 100%.pdf";
    write_text_pdf(odd, {"Latin-1", "name"});
    OpenResult opened = open_page_renderer(odd, GetParam());
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    EXPECT_EQ(opened.renderer->page_count(), 2);
}

TEST_P(Renderer, UsableFromAnotherThread) {
    OpenResult opened = open_page_renderer(three, GetParam());
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    RenderResult from_worker;
    // The renderer is opened on this thread and used on another; join comes before the result is
    // read.
    std::thread worker([&] { from_worker = opened.renderer->render(1, 2.0); });
    worker.join();
    EXPECT_TRUE(from_worker.ok) << from_worker.error;
    EXPECT_TRUE(looks_like_text_page(from_worker.image));
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, Renderer,
                         ::testing::Values(RendererChoice::mupdf, RendererChoice::poppler),
                         [](const auto& info) {
                             // Gives the instantiated tests readable suffixes instead of parameter
                             // indices.
                             return info.param == RendererChoice::mupdf ? "MuPDF" : "Poppler";
                         });

TEST(PopplerCommand, ExactArgumentsAndTheEightResolutions) {
    std::vector<int> resolutions;
    for (double zoom : ZOOM_STEPS) {
        resolutions.push_back(poppler_resolution(zoom));
    }
    // The command test below pairs zoom 1.5 with -r 180, one of these eight values.
    EXPECT_EQ(resolutions, (std::vector<int>{60, 90, 120, 150, 180, 240, 300, 360}));
    auto argv =
        pdftoppm_command("/usr/bin/pdftoppm", "/docs/-x.pdf", 4, 1.5, "/tmp/velmora-0/velmora_preview");
    EXPECT_EQ(argv, (std::vector<std::string>{"/usr/bin/pdftoppm", "-f", "5", "-l", "5", "-singlefile",
                                              "-png", "-cropbox", "-r", "180", "/docs/-x.pdf",
                                              "/tmp/velmora-0/velmora_preview"}));
}

TEST(PopplerCommand, PdfinfoPageCount) {
    EXPECT_EQ(pdfinfo_page_count("Title: x\nPages:           12\nEncrypted: no\n"), 12);
    EXPECT_EQ(pdfinfo_page_count("Pages: 3"), 3);
    // Only the first Pages line counts. A missing, fractional or empty count throws instead of
    // guessing.
    EXPECT_EQ(pdfinfo_page_count("Pages: 2\nPages: 9\n"), 2);
    EXPECT_THROW(pdfinfo_page_count("Title: no count\n"), std::runtime_error);
    EXPECT_THROW(pdfinfo_page_count("Pages: 2.5\n"), std::runtime_error);
    EXPECT_THROW(pdfinfo_page_count("Pages:\n"), std::runtime_error);
}

// The preview file lies in the program's private folder, not loose in the shared one.
TEST(PopplerPreview, WrittenInsideThePrivateTemporaryFolder) {
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", dir.path().string());
    fs::path pdf = dir / "a.pdf";
    write_text_pdf(pdf, {"Preview"});
    OpenResult opened = open_page_renderer(pdf, RendererChoice::poppler);
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    fs::path preview = private_temp_dir() / "velmora_preview.png";
    // The private folder is one level inside TMPDIR, not TMPDIR itself.
    EXPECT_EQ(preview.parent_path().parent_path(), dir.path());
    EXPECT_TRUE(fs::is_regular_file(preview));
    EXPECT_FALSE(fs::exists(dir / "velmora_preview.png"));
    struct stat st {};
    ASSERT_EQ(::stat(preview.parent_path().c_str(), &st), 0);
    // 0700 means only the owner may list or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// With pdftoppm but without pdfinfo the document counts as one page; without pdftoppm there is no
// renderer.
TEST(PopplerPreview, ToolsMissingFromTheSearchPath) {
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", dir.path().string());
    fs::path pdf = dir / "a.pdf";
    write_text_pdf(pdf, {"1", "2", "3"});
    fs::create_directory(dir / "bin");
    // Only pdftoppm is linked into a private bin folder, so pdfinfo cannot be found and the page
    // count falls back to 1.
    fs::create_symlink(*find_executable("pdftoppm"), dir / "bin" / "pdftoppm");
    {
        ScopedEnv path("PATH", (dir / "bin").string());
        OpenResult opened = open_page_renderer(pdf, RendererChoice::poppler);
        ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
        EXPECT_EQ(opened.renderer->page_count(), 1);
    }
    // This folder is never created, so neither tool can be found and no renderer opens.
    ScopedEnv path("PATH", (dir / "empty").string());
    EXPECT_EQ(open_page_renderer(pdf, RendererChoice::poppler).status, OpenResult::Status::no_renderer);
}

}  // namespace
