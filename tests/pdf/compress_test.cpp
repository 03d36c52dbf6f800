// Compressing with the real Ghostscript and, without it, with the qpdf rewrite.

#include "pdf/compress.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf/pdf_probe.h"
#include "pdf/size_figures.h"
#include "platform/find_executable.h"
#include "support/env_guard.h"
#include "support/pdf_files.h"
#include "support/requirement.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::test;

namespace {

// Sets both routes: the gs path is whatever find_executable returns, and the GhostscriptCompress
// fixture checks that lookup before each test, so its tests run with a real gs.
CompressOptions with_ghostscript() {
    CompressOptions options;
    options.ghostscript = find_executable("gs");
    options.library = _pdf_library();
    return options;
}

// Leaves ghostscript unset, so compress_pdf_file can only use the library route; the
// LibraryCompress tests confirm this by expecting by_ghostscript to be false.
CompressOptions library_only() {
    CompressOptions options;
    options.library = _pdf_library();
    return options;
}

// The /Filter of each page's content stream, as the result stores it.
std::vector<std::string> content_filters(const fs::path& pdf) {
    // Warnings are suppressed so that only a structural failure (an exception from processFile or
    // getDict) ends the read.
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processFile(pdf.string().c_str());
    std::vector<std::string> filters;
    for (auto& page : QPDFPageDocumentHelper(qpdf).getAllPages()) {
        // Reads the stream dictionary of a single /Contents stream and keeps the filter name as
        // stored, for example "/FlateDecode"; a page whose /Filter is not a name adds "", so the
        // vector keeps one entry per page in page order.
        QPDFObjectHandle filter = page.getObjectHandle().getKey("/Contents").getDict().getKey("/Filter");
        filters.push_back(filter.isName() ? filter.getName() : "");
    }
    return filters;
}

// Traced cases: 1024 to 896 saves 128 bytes, which is 12.5%, and the tie goes to the even 12; 200
// to 3 saves 98.5%, which goes to 98; 1000 to 333 saves 66.7%, which rounds to 67; 3 to 2 saves
// 33.3%, giving 33; a larger result clamps to 0; a zero source gives 0 whatever the result.
TEST(ReductionPercent, WholePercentHalvesToEvenNeverBelowZero) {
    struct Case {
        std::uint64_t source, result;
        int percent;
    } cases[] = {
        {1024, 896, 12},                                                     // 12.5 goes to the even 12
        {8, 5, 38},                                                          // 37.5 goes to the even 38
        {200, 1, 100},                                                       // 99.5 -> 100
        {200, 3, 98},                                                        // 98.5 -> 98
        {1000, 0, 100},  {1000, 333, 67}, {1000, 1000, 0}, {1000, 1100, 0},  // a result 10% larger
        {0, 0, 0},       {0, 500, 0},                                        // an empty source
        {3, 2, 33},
    };
    // The message shows the byte pair, so a failing case can be found among the rows.
    for (const auto& c : cases) {
        EXPECT_EQ(reduction_percent(c.source, c.result), c.percent) << c.source << " -> " << c.result;
    }
}

// Every spelling of one file must compare equal: the path itself, a "." step, a "sub/.." detour
// and a symlink to it. A path that does not exist yet must still match its own normalised form.
TEST(SameFilePath, AbsoluteNormalisedOrTheSameFile) {
    TempDir dir;
    fs::path source = dir.write("a.pdf", "x");
    dir.write("b.pdf", "y");
    fs::create_directory(dir / "sub");
    fs::create_symlink(source, dir / "link.pdf");
    EXPECT_TRUE(same_file_path(source, source));
    EXPECT_TRUE(same_file_path(source, dir.path() / "." / "a.pdf"));
    EXPECT_TRUE(same_file_path(source, dir.path() / "sub" / ".." / "a.pdf"));
    EXPECT_TRUE(same_file_path(source, dir / "link.pdf"));
    // new.pdf is never created, so the comparison cannot rely on the file existing; it has to
    // normalise the path text.
    EXPECT_TRUE(same_file_path(dir / "new.pdf", dir.path() / "sub" / ".." / "new.pdf"));
    EXPECT_FALSE(same_file_path(source, dir / "b.pdf"));
    // A missing path never equals an existing file, even in the same folder.
    EXPECT_FALSE(same_file_path(source, dir / "new.pdf"));
}

// The argv is compared whole, so the flag order is part of the contract. The relative source
// "-dSAFER.pdf" is made absolute against the working directory, so gs reads it as a file rather
// than an option. Each '%' in the output name is doubled, because gs reads %d in -sOutputFile as a
// page-number pattern.
TEST(GhostscriptCommand, ExactArgumentsWithAbsolutePathsAndEscapedPercent) {
    fs::path cwd = fs::current_path();
    auto argv = ghostscript_command("/usr/bin/gs", "-dSAFER.pdf", "/out/100% %d.pdf");
    std::vector<std::string> expected = {"/usr/bin/gs",
                                         "-sDEVICE=pdfwrite",
                                         "-dCompatibilityLevel=1.4",
                                         "-dPDFSETTINGS=/ebook",
                                         "-dNOPAUSE",
                                         "-dQUIET",
                                         "-dBATCH",
                                         "-sOutputFile=/out/100%% %%d.pdf",
                                         (cwd / "-dSAFER.pdf").string()};
    EXPECT_EQ(argv, expected);
}

class GhostscriptCompress : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test in this fixture needs a real gs; the message says how to get one.
        VELMORA_REQUIRE(find_executable("gs"),
                        "Ghostscript is not installed (scripts/install-deps installs it)");
    }
    // A fresh folder for each test, so folder_names sees only the files that test made.
    TempDir dir;
};

// An image page plus a text page: the image must shrink, while the caption on page 2 must survive
// the gs rewrite. The image page reads back as "".
TEST_F(GhostscriptCompress, LargeImageShrinksAndTheFiguresAreTheFiles) {
    fs::path source = dir / "photo.pdf";
    write_pdf(source, {image_page(1200), text_page("Caption")});
    fs::path destination = dir / "small.pdf";

    CompressResult result = compress_pdf_file(source, destination, with_ghostscript());

    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_TRUE(result.by_ghostscript);
    EXPECT_EQ(result.source_size, fs::file_size(source));
    EXPECT_EQ(result.result_size, fs::file_size(destination));
    // Multiplying avoids division: the result must be under a quarter of the source, so a
    // 1000-byte source must shrink below 250 bytes.
    EXPECT_LT(result.result_size * 4, result.source_size);
    EXPECT_EQ(result.reduction, reduction_percent(result.source_size, result.result_size));
    EXPECT_GT(result.reduction, 75);
    EXPECT_EQ(probe_page_texts(destination), (std::vector<std::string>{"", "Caption"}));
    // Only the source and destination remain, which shows that no temporary file was left beside
    // them.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"photo.pdf", "small.pdf"}));
}

// A text-only PDF comes out larger from gs. The run still counts as compressed and the larger file
// is written, but the reduction clamps to 0 rather than going negative.
TEST_F(GhostscriptCompress, ATextFileThatGrowsReportsZeroAndStays) {
    fs::path source = dir / "text.pdf";
    write_text_pdf(source, {"Only text"});
    fs::path destination = dir / "bigger.pdf";

    CompressResult result = compress_pdf_file(source, destination, with_ghostscript());

    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_GT(result.result_size, result.source_size);
    EXPECT_EQ(result.result_size, fs::file_size(destination));
    EXPECT_EQ(result.reduction, 0);
    EXPECT_EQ(probe_page_texts(destination), std::vector<std::string>{"Only text"});
}

// '%' appears in the folder, the source and the destination. "%d" and "%%" in the destination must
// not expand to a page number or collapse into one character, so the written name is exactly the
// one chosen.
TEST_F(GhostscriptCompress, PercentInNamesOfFolderSourceAndDestination) {
    fs::create_directory(dir / "50% folder");
    fs::path source = dir / "50% folder" / "report 100%.pdf";
    write_text_pdf(source, {"Percent"});
    fs::path destination = dir / "50% folder" / "hasil 100% %d %%.pdf";

    CompressResult result = compress_pdf_file(source, destination, with_ghostscript());

    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_EQ(folder_names(dir / "50% folder"),
              (std::vector<std::string>{"hasil 100% %d %%.pdf", "report 100%.pdf"}));
    EXPECT_EQ(probe_page_texts(destination), std::vector<std::string>{"Percent"});
}

TEST_F(GhostscriptCompress, ASourceNamedLikeAnOptionStaysAFile) {
    fs::path source = dir / "-dSAFER.pdf";
    write_text_pdf(source, {"Option name"});
    // Both names start with '-'. They reach gs as absolute paths, or inside -sOutputFile=, so
    // neither is parsed as a switch.
    CompressResult result = compress_pdf_file(source, dir / "-sOutputFile=x.pdf", with_ghostscript());
    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_EQ(probe_page_texts(dir / "-sOutputFile=x.pdf"), std::vector<std::string>{"Option name"});
}

// A source Ghostscript cannot read and a run past its time limit both fail and leave the file the
// user chose to replace exactly as it was, with no temporary file left behind.
TEST_F(GhostscriptCompress, FailuresLeaveTheDestinationUntouched) {
    fs::path good = dir / "good.pdf";
    write_pdf(good, {image_page(1200)});
    fs::path damaged = dir.write("damaged.pdf", "garbage that is not a PDF at all");
    fs::path destination = dir.write("keep.pdf", "the user's old file");
    // Each case gives the source, the gs time limit and a fragment that result.error must contain.
    // The damaged case expects the file name plus the reader's message; the time-out case gives
    // the good file a 1 ms limit, which it cannot meet; the missing case names a file that is
    // never written.
    struct Case {
        const char* name;
        fs::path source;
        std::chrono::milliseconds timeout;
        std::string error_part;
    } cases[] = {
        {"damaged", damaged, GHOSTSCRIPT_TIMEOUT, "damaged.pdf: unable to find trailer"},
        {"time-out", good, std::chrono::milliseconds(1), "batas waktu"},
        {"missing", dir / "gone.pdf", GHOSTSCRIPT_TIMEOUT, "No such file"},
    };
    // The same destination serves every case, so each case also proves the earlier ones left it
    // unchanged.
    for (const auto& c : cases) {
        CompressOptions options = with_ghostscript();
        options.ghostscript_timeout = c.timeout;
        CompressResult result = compress_pdf_file(c.source, destination, options);
        EXPECT_EQ(result.status, CompressResult::Status::failed) << c.name;
        EXPECT_NE(result.error.find(c.error_part), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(read_file(destination), "the user's old file") << c.name;
        // The expected list holds no output name and no temporary file.
        EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"damaged.pdf", "good.pdf", "keep.pdf"}))
            << c.name;
    }
}

// Ghostscript 10 exits with 0 after writing a blank page for some sources it cannot read; a result
// whose page count is not the source's is a failure, and the destination stays as it was.
TEST(CompressResultCheck, AGhostscriptResultWithOtherPagesFailsAndTheDestinationStays) {
    // A shell script named gs stands in for Ghostscript, so the page-count check can be tested
    // without a real gs producing a blank page.
    TempDir dir;
    fs::path source = dir / "three.pdf";
    write_text_pdf(source, {"One", "Two", "Three"});
    fs::path blank = dir / "blank.pdf";
    write_text_pdf(blank, {""});
    // Writes the one blank page wherever -sOutputFile= says, and reports success.
    fs::path gs =
        dir.write("gs", "#!/bin/sh\nfor a; do case \"$a\" in -sOutputFile=*) cp '" + blank.string() +
                            "' \"${a#-sOutputFile=}\";; esac; done\necho '**** Error: No pages' >&2\n");
    // owner_all, which replaces the whole mode, makes the script executable by its owner, so it
    // can be run as a program.
    fs::permissions(gs, fs::perms::owner_all);
    fs::path destination = dir.write("keep.pdf", "the user's old file");
    CompressOptions options;
    // No library is set, so the fake gs is the only route.
    options.ghostscript = gs;

    CompressResult result = compress_pdf_file(source, destination, options);

    EXPECT_EQ(result.status, CompressResult::Status::failed);
    // The error has to state both page counts, the result's 1 against the source's 3.
    EXPECT_NE(result.error.find("1 halaman, bukan 3"), std::string::npos) << result.error;
    // gs's own stderr text is carried into the error, even though gs exited with 0.
    EXPECT_NE(result.error.find("No pages"), std::string::npos) << result.error;
    EXPECT_EQ(read_file(destination), "the user's old file");
    EXPECT_EQ(folder_names(dir.path()),
              (std::vector<std::string>{"blank.pdf", "gs", "keep.pdf", "three.pdf"}));
}

// The library route keeps every page and its text, reports sizes matching the files on disk, and
// leaves each page's content stream with /FlateDecode.
TEST(LibraryCompress, PagesAndTextSurviveAndContentStreamsAreFlateCompressed) {
    TempDir dir;
    fs::path source = dir / "three.pdf";
    write_text_pdf(source, {"First page", "Second page", "Third page"});
    fs::path destination = dir / "out.pdf";

    CompressResult result = compress_pdf_file(source, destination, library_only());

    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_FALSE(result.by_ghostscript);
    EXPECT_EQ(result.result_size, fs::file_size(destination));
    EXPECT_EQ(result.reduction, reduction_percent(result.source_size, result.result_size));
    EXPECT_EQ(probe_page_texts(destination),
              (std::vector<std::string>{"First page", "Second page", "Third page"}));
    EXPECT_EQ(content_filters(destination),
              (std::vector<std::string>{"/FlateDecode", "/FlateDecode", "/FlateDecode"}));
}

// The middle page's stream uses a filter the library cannot decode. Its stream keeps that filter
// while the other pages get Flate, and the whole run still counts as compressed.
TEST(LibraryCompress, APageThatCannotBeDecodedIsLeftAsItIs) {
    TempDir dir;
    fs::path source = dir / "mixed.pdf";
    write_pdf(source, {text_page("Plain"), undecodable_page("Odd"), text_page("Last")});
    fs::path destination = dir / "out.pdf";

    CompressResult result = compress_pdf_file(source, destination, library_only());

    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_EQ(probe_page_count(destination), 3);
    EXPECT_EQ(content_filters(destination),
              (std::vector<std::string>{"/FlateDecode", "/VelmoraUnknownDecode", "/FlateDecode"}));
}

TEST(LibraryCompress, ADamagedSourceFailsAndLeavesTheDestination) {
    TempDir dir;
    // A PDF header followed by nothing usable makes the library fail; the error names the source
    // file.
    fs::path source = dir.write("damaged.pdf", "%PDF-1.4\nnot really\n");
    fs::path destination = dir.write("keep.pdf", "old");
    CompressResult result = compress_pdf_file(source, destination, library_only());
    EXPECT_EQ(result.status, CompressResult::Status::failed);
    EXPECT_NE(result.error.find("damaged.pdf"), std::string::npos) << result.error;
    EXPECT_EQ(read_file(destination), "old");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"damaged.pdf", "keep.pdf"}));
}

// CompressOptions{} sets neither tool, so the result is no_tool and the folder gains no output or
// temporary file.
TEST(LibraryCompress, NeitherToolWritesNothing) {
    TempDir dir;
    fs::path source = dir / "a.pdf";
    write_text_pdf(source, {"A"});
    CompressResult result = compress_pdf_file(source, dir / "out.pdf", CompressOptions{});
    EXPECT_EQ(result.status, CompressResult::Status::no_tool);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"a.pdf"});
}

// With gs hidden from the search path the installed tools are the library alone.
TEST(LibraryCompress, WithoutGhostscriptOnTheSearchPathTheLibraryServes) {
    TempDir dir;
    fs::path source = dir / "a.pdf";
    write_text_pdf(source, {"Fallback"});
    // With the normal PATH, installed() finds the same gs as a direct lookup.
    EXPECT_EQ(CompressOptions::installed().ghostscript, find_executable("gs"));
    CompressResult result;
    {
        // The PATH points at a folder that is never created, so no gs can be found. The block
        // bounds ScopedEnv's lifetime to the lookup and the compression.
        ScopedEnv path("PATH", (dir / "empty").string());
        CompressOptions installed = CompressOptions::installed();
        EXPECT_FALSE(installed.ghostscript);
        result = compress_pdf_file(source, dir / "out.pdf", installed);
    }
    ASSERT_EQ(result.status, CompressResult::Status::compressed) << result.error;
    EXPECT_FALSE(result.by_ghostscript);
    EXPECT_EQ(probe_page_texts(dir / "out.pdf"), std::vector<std::string>{"Fallback"});
}

}  // namespace
