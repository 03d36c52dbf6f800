#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/process.h"
#include "scan/sha256.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

std::string openssl_digest(const fs::path& file) {
    ProcessOptions options;
    options.argv = {"sha256sum", file.string()};
    return run_process(options).out.substr(0, 64);
}

TEST(Sha256, KnownDigestsAndFilesOfSeveralBlocks) {
    test::TempDir dir;
    EXPECT_EQ(sha256(dir.write("empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256(dir.write("abc", "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (std::size_t size :
         {HASH_BLOCK_SIZE - 1, HASH_BLOCK_SIZE, HASH_BLOCK_SIZE + 1, 3 * HASH_BLOCK_SIZE + 17}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>((i * 131) ^ (i >> 9));
        }
        fs::path file = dir.write("f" + std::to_string(size), content);
        EXPECT_EQ(sha256(file), openssl_digest(file)) << size;
    }
}

TEST(Sha256, TheStopIsAskedBeforeEachBlockAndNeverForAnEmptyFile) {
    test::TempDir dir;
    int asked = 0;
    auto count = [&] {
        ++asked;
        return false;
    };
    sha256(dir.write("empty", ""), count);
    EXPECT_EQ(asked, 0);
    sha256(dir.write("three", std::string(2 * HASH_BLOCK_SIZE + 1, 'x')), count);
    EXPECT_EQ(asked, 3);
}

TEST(Sha256, AStopOnAHugeFileEndsWithinOneBlock) {
    test::TempDir dir;
    fs::path file = dir / "sparse.img";
    test::write_file(file, "");
    fs::resize_file(file, 2ULL << 30);  // 2 GiB, no disk used
    int blocks = 0;
    auto digest = sha256(file, [&] { return ++blocks > 3; });
    EXPECT_EQ(digest, std::nullopt);
    EXPECT_EQ(blocks, 4);
}

TEST(Sha256, OpenErrorsReachTheCaller) {
    test::TempDir dir;
    try {
        sha256(dir / "missing");
        FAIL();
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(Sha256Incremental, OneContextAcrossPiecesEqualsTheWhole) {
    Sha256 h;
    h.update("ab", 2);
    h.update("c", 1);
    EXPECT_EQ(h.hex_digest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Incremental, ACopyCarriesOnFromTheSharedPrefixAlone) {
    Sha256 prefix;
    prefix.update("a", 1);
    Sha256 copy(prefix);
    prefix.update("bc", 2);
    copy.update("bd", 2);
    EXPECT_EQ(prefix.hex_digest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 abd;
    abd.update("abd", 3);
    EXPECT_EQ(copy.hex_digest(), abd.hex_digest());
}

TEST(FileReaderSeek, ReadingGoesOnAtTheOffset) {
    test::TempDir dir;
    FileReader reader(dir.write("digits", "0123456789"));
    char buffer[4];
    reader.seek(6);
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    reader.seek(20);
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 0u) << "beyond the end there is nothing to read";
}

}  // namespace
}  // namespace velmora
