#include <gtest/gtest.h>

#include <random>

#include "common/verdict.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "storage/json_file.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/stand_in.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Bytes drawing evenly on `distinct` byte values: entropy log2(distinct) bits per byte.
std::string spread_over(int distinct, std::size_t size = 1 << 16) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>(i % static_cast<std::size_t>(distinct));
    }
    return s;
}

std::string random_bytes(std::size_t size = 1 << 16) {
    std::mt19937 random(7);
    std::string s(size, '\0');
    for (auto& c : s) {
        c = static_cast<char>(random());
    }
    return s;
}

TEST(FileNames, ExtensionsAndDoubleExtensions) {
    struct Case {
        const char* name;
        const char* extension;
        bool double_extension;
    };
    const Case cases[] = {
        {"setup.EXE", ".exe", false},      {".bat", "", false},
        {"trailing.", "", false},          {"archive.tar.gz", ".gz", false},
        {"invoice.pdf.exe", ".exe", true}, {"INVOICE.PDF.EXE", ".exe", true},
        {"photo.jpg.txt", ".txt", false},  {"a.b.docx.js", ".js", true},
        {"pdf.exe", ".exe", false},        {"report.final.exe", ".exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
        EXPECT_EQ(has_double_extension(c.name), c.double_extension) << c.name;
    }
    EXPECT_EQ(risky_extensions().size(), 28u);
}

// A clamscan stand-in first on the search path: records every file it is asked about, reports
// names containing "infected" with status 1, names containing "found" by text with status 0, and
// names containing "broken" with the error status 2 and a FOUND-less message.
class ScannerRules : public test::DataDirTest {
  protected:
    void SetUp() override {
        Scanner::heuristics = true;
        calls_ = root_ / "clamscan-calls";
        tools_ = std::make_unique<test::StandInPath>(root_ / "bin");
        tools_->add("clamscan",
                    "for last; do :; done\n"
                    "echo \"$last\" >> '" +
                        calls_.string() +
                        "'\n"
                        "case \"$last\" in\n"
                        "  *infected*) exit 1 ;;\n"
                        "  *found*) echo \"$last: Example.Sig FOUND\"; exit 0 ;;\n"
                        "  *broken*) echo 'LibClamAV Error: no database' >&2; exit 2 ;;\n"
                        "esac\nexit 0");
    }
    void TearDown() override { Scanner::heuristics = true; }

    std::string classify(const fs::path& file, bool single = false,
                         std::vector<std::string> signatures = {}) {
        Json sig = Json::object();
        sig["version"] = 1;
        sig["hashes"] = signatures;
        fs::create_directories(paths().DATA_DIR);
        write_json_file(paths().SIGNATURES, sig);
        Scanner scanner(discard_events());
        auto result = scanner.classify(file, single);
        EXPECT_TRUE(result);
        EXPECT_EQ(result->second, *sha256(file));
        return result->first;
    }
    bool sent_to_clamav(const fs::path& file) {
        std::string calls = test::read_file(calls_);
        return calls.find(file.string() + "\n") != std::string::npos;
    }

    fs::path calls_;
    std::unique_ptr<test::StandInPath> tools_;
};

TEST_F(ScannerRules, VerdictsFromHeuristicsAndWhichFilesClamAvSees) {
    struct Case {
        const char* name;
        std::string content;
        bool heuristics;
        bool single;
        const char* verdict;
        bool clamav;
    };
    const std::vector<Case> cases = {
        {"invoice.pdf.exe", "plain text", true, false, REVIEW, true},
        {"INVOICE.PDF.EXE", "plain text", true, false, REVIEW, true},
        {"invoice2.pdf.exe", "plain text", false, false, SAFE, true},
        {"photo.jpg.txt", random_bytes(), true, false, SAFE, false},
        {"setup168.exe", spread_over(168), true, false, SAFE, true},    // 7.39 bits: not above 7.4
        {"setup169.exe", spread_over(169), true, false, REVIEW, true},  // 7.40 bits: above
        {"archive.zip", random_bytes(), true, false, REVIEW, true},
        {"archive2.zip", random_bytes() + "2", false, false, SAFE, true},
        {".bat", random_bytes() + "3", true, false, SAFE, false},  // no extension at all
        {"notes.txt", "hello", true, false, SAFE, false},
        {"single.txt", "hello single", true, true, SAFE, true},  // a single-file target always goes
        {"tool-infected.exe", "x", true, false, THREAT, true},
        {"tool-found.exe", "y", true, false, THREAT, true},
        {"tool-broken.exe", "z", true, false, SAFE, true},    // status 2 is no detection
        {"doc-infected.txt", "w", true, false, SAFE, false},  // never asked, so never flagged
    };
    for (const auto& c : cases) {
        Scanner::heuristics = c.heuristics;
        fs::path file = root_.write(fs::path("files") / c.name, c.content);
        EXPECT_EQ(classify(file, c.single), c.verdict) << c.name;
        EXPECT_EQ(sent_to_clamav(file), c.clamav) << c.name;
    }
}

TEST_F(ScannerRules, AListedDigestIsAThreatWithoutAskingClamAv) {
    fs::path file = root_.write("dropper.exe", "known bad bytes");
    EXPECT_EQ(classify(file, true, {*sha256(file)}), THREAT);
    EXPECT_FALSE(fs::exists(calls_));
}

TEST_F(ScannerRules, SignaturesOfTheWrongTypeAreIgnored) {
    fs::path file = root_.write("a.txt", "abc");
    fs::create_directories(paths().DATA_DIR);
    test::write_file(paths().SIGNATURES,
                     R"({"version": 1, "hashes": [5, null, ")" + *sha256(file) + R"("]})");
    Scanner scanner(discard_events());
    EXPECT_EQ(scanner.signatures.size(), 1u);
    test::write_file(paths().SIGNATURES, R"({"hashes": "not a list"})");
    EXPECT_TRUE(Scanner(discard_events()).signatures.empty());
    test::write_file(paths().SIGNATURES, "[]");
    EXPECT_TRUE(Scanner(discard_events()).signatures.empty());
}

TEST_F(ScannerRules, WithoutClamscanNothingIsSentAnywhere) {
    test::ScopedEnv path("PATH", (root_ / "empty-bin").string());
    Scanner scanner(discard_events());
    EXPECT_EQ(scanner.clamscan, std::nullopt);
    fs::path file = root_.write("tool-infected.exe", "x");
    EXPECT_EQ(scanner.classify(file, true)->first, SAFE);
}

}  // namespace
}  // namespace velmora
