// Merging with qpdf, checked with poppler's own reading of the result.

#include "pdf/merge.h"

#include <gtest/gtest.h>

#include "pdf/pdf_probe.h"
#include "platform/process.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::test;

namespace {

// Three inputs with 2, 1 and 3 pages, whose texts name the file and page, so the merged order can
// be read back directly.
class Merge : public ::testing::Test {
  protected:
    void SetUp() override {
        write_text_pdf(a, {"A1", "A2"});
        write_text_pdf(b, {"B1"});
        write_text_pdf(c, {"C1", "C2", "C3"});
    }
    TempDir dir;
    fs::path a = dir / "a.pdf", b = dir / "b.pdf", c = dir / "c.pdf";
};

TEST_F(Merge, PagesOfEachFileInListOrder) {
    fs::path out = dir / "merged.pdf";
    MergeResult result = merge_pdf_files({a, b, c}, out);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.merged, 3);
    EXPECT_EQ(probe_page_texts(out), (std::vector<std::string>{"A1", "A2", "B1", "C1", "C2", "C3"}));

    // The same output is merged again in a new order; the second merge replaces the first, and the
    // list order alone sets the page order.
    result = merge_pdf_files({c, a, b}, out);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(probe_page_texts(out), (std::vector<std::string>{"C1", "C2", "C3", "A1", "A2", "B1"}));
}

TEST_F(Merge, TheDestinationMayBeOneOfTheInputs) {
    // Each pass writes over one of the inputs, so a and c are rewritten at the start of each pass
    // to undo the previous pass's six-page result.
    for (const fs::path& destination : {a, c}) {
        write_text_pdf(a, {"A1", "A2"});
        write_text_pdf(c, {"C1", "C2", "C3"});
        MergeResult result = merge_pdf_files({a, b, c}, destination);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(probe_page_texts(destination),
                  (std::vector<std::string>{"A1", "A2", "B1", "C1", "C2", "C3"}));
        // No temporary file remains after an input is replaced by the merge.
        EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
    }
}

TEST_F(Merge, ABadInputFailsAndLeavesTheDestinationUntouched) {
    fs::path locked = dir / "locked.pdf";
    ProcessOptions encrypt;
    // The qpdf command line encrypts b with a user password and an owner password using a 256-bit
    // key, so opening it needs a password.
    encrypt.argv = {"qpdf", "--encrypt", "user-secret", "owner-secret",
                    "256",  "--",        b.string(),    locked.string()};
    ASSERT_EQ(run_process(encrypt).exit_code, 0);
    fs::path damaged = dir.write("damaged.pdf", "not a PDF, only some words");
    fs::path destination = dir.write("keep.pdf", "the user's old file");
    struct Case {
        const char* name;
        fs::path bad;
        std::string error_part;
    } cases[] = {
        {"password", locked, "kata sandi"},
        {"damaged", damaged, "damaged.pdf"},
        {"missing", dir / "gone.pdf", "gone.pdf"},
    };
    // The bad file sits between two good inputs, so the failure comes after a valid file has
    // already been read; error_part is the fragment the error must contain.
    for (const auto& k : cases) {
        MergeResult result = merge_pdf_files({a, k.bad, c}, destination);
        EXPECT_FALSE(result.ok) << k.name;
        EXPECT_NE(result.error.find(k.error_part), std::string::npos) << k.name << ": " << result.error;
        EXPECT_EQ(read_file(destination), "the user's old file") << k.name;
        EXPECT_EQ(
            folder_names(dir.path()),
            (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "damaged.pdf", "keep.pdf", "locked.pdf"}))
            << k.name;
    }
}

TEST_F(Merge, AnUnwritableDestinationFails) {
    // The parent folder does not exist, and the error must name it.
    MergeResult result = merge_pdf_files({a, b}, dir / "no-such-folder" / "out.pdf");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("no-such-folder"), std::string::npos) << result.error;
}

// Replacing a PDF the user chose: the file keeps its mode, a link is followed to the file it names
// (replaced in its own folder, the link left as it was), and a read-only file is refused untouched.
TEST(MergeDestination, AReplacedFileKeepsItsModeALinkStaysAndAReadOnlyFileIsRefused) {
    TempDir dir;
    fs::path a = dir / "a.pdf", b = dir / "b.pdf";
    write_text_pdf(a, {"A"});
    write_text_pdf(b, {"B"});
    fs::create_directory(dir / "shared");
    fs::path target = dir.write("shared/merged.pdf", "old");
    // The mode is replaced outright with 0600, so the later check shows that the replacement kept
    // exactly this mode.
    fs::permissions(target, static_cast<fs::perms>(0600), fs::perm_options::replace);
    fs::create_symlink(target, dir / "link.pdf");

    // The merge is written through the link, not to the target path directly.
    MergeResult result = merge_pdf_files({a, b}, dir / "link.pdf");

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    EXPECT_EQ(probe_page_texts(target), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0600));
    // The shared folder holds only the target, so nothing was left beside it.
    EXPECT_EQ(folder_names(dir / "shared"), std::vector<std::string>{"merged.pdf"});

    fs::path locked = dir.write("locked.pdf", "keep me");
    // 0444 makes the file read-only; the merge must fail with the system's "Permission denied"
    // text and leave the bytes unchanged.
    fs::permissions(locked, static_cast<fs::perms>(0444), fs::perm_options::replace);
    result = merge_pdf_files({a, b}, locked);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Permission denied"), std::string::npos) << result.error;
    EXPECT_EQ(read_file(locked), "keep me");
    EXPECT_EQ(folder_names(dir.path()),
              (std::vector<std::string>{"a.pdf", "b.pdf", "link.pdf", "locked.pdf", "shared"}));
}

}  // namespace
