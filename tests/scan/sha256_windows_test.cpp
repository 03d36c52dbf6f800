// SHA-256 through BCrypt, and the file reader's sharing on Windows.
#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "scan/sha256.h"
#include "support/held_open.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Deterministic filler bytes: byte i is (i*7+3) % 251, so byte 0 is 3, byte 1 is 10 and byte 36 is
// 4 (255 % 251).
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    }
    return bytes;
}

// One case: a label printed on failure, the bytes to hash and their expected lowercase hex digest.
struct KnownDigest {
    const char* what;
    std::string content;
    const char* digest;
};

// Digests from an independent implementation (Python's hashlib, equal to sha256sum).
const std::vector<KnownDigest>& known_digests() {
    // Built once on the first call, so the large pattern is made only once for every test that
    // walks the cases.
    static const std::vector<KnownDigest> cases{
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"one whole block of zeros", std::string(HASH_BLOCK_SIZE, '\0'),
         "30e14955ebf1352266dc2ff8067e68104607e750abb9d3b36582b8af909fcb58"},
        {"two blocks and a part", pattern(2 * HASH_BLOCK_SIZE + 12345),
         "00c0db37075c06d3712502db6ee5036fdaa5c4b0f67946247828523b152710c8"},
    };
    return cases;
}

TEST(Sha256Windows, FileDigestsEqualKnownValues) {
    TempDir temp;
    for (const auto& c : known_digests()) {
        // Each case is written under the same name with non-ASCII characters, so the
        // wide-character path must reach the file intact.
        fs::path file = temp.write(L"\u65E5\u672C r\u00E9sum\u00E9.bin", c.content);
        EXPECT_EQ(sha256(file), c.digest) << c.what;
    }
}

TEST(Sha256Windows, IncrementalPiecesEqualKnownValues) {
    for (const auto& c : known_digests()) {
        Sha256 hash;
        std::size_t at = 0;
        // Piece sizes grow as 1, 4, 13, 40, 121 and so on, so pieces end at uneven offsets. For
        // abc the pieces are 1 byte, then the 2 left, since n is capped by what remains. Empty
        // content never enters the loop.
        for (std::size_t piece = 1; at < c.content.size(); piece = piece * 3 + 1) {
            std::size_t n = std::min(piece, c.content.size() - at);
            hash.update(c.content.data() + at, n);
            at += n;
        }
        // A zero-length update with a null pointer must leave the digest unchanged, even in the
        // empty case, where it is the only call.
        hash.update(nullptr, 0);
        EXPECT_EQ(hash.hex_digest(), c.digest) << c.what;
    }
}

TEST(Sha256Windows, StopIsAskedBeforeEachBlockButNeverForAnEmptyFile) {
    TempDir temp;
    // Two full blocks and one byte make three blocks, so the stop check can run up to three times.
    fs::path big = temp.write(L"big.bin", pattern(2 * HASH_BLOCK_SIZE + 1));
    int asked = 0;
    // The callback says stop on its second call, so hashing ends early with no digest and no third
    // ask.
    EXPECT_EQ(sha256(big, [&] { return ++asked == 2; }), std::nullopt);
    EXPECT_EQ(asked, 2);

    asked = 0;
    // The callback is never true within three asks, so the file is read to the end, with exactly
    // one ask per block.
    EXPECT_TRUE(sha256(big, [&] { return ++asked > 3; }));
    EXPECT_EQ(asked, 3);

    fs::path empty = temp.write(L"empty.bin", "");
    // A stop that always says yes still gets the same digest as the empty case above, so nothing
    // asked it before returning.
    EXPECT_EQ(sha256(empty, [] { return true; }),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Windows, ReadsFilesThatOthersWriteButNotFilesHeldWithoutSharing) {
    TempDir temp;
    fs::path file = temp.write(L"in use.log", "abc");
    {
        // This writer allows shared reading and writing, so the hash must still be able to open
        // the file alongside it.
        HeldOpen writer(file, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE);
        ASSERT_TRUE(writer.ok());
        EXPECT_EQ(sha256(file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    // Share mode 0 refuses every other opener, so the read throws an access-denied
    // filesystem_error instead of returning a digest.
    HeldOpen exclusive(file, 0);
    ASSERT_TRUE(exclusive.ok());
    try {
        sha256(file);
        ADD_FAILURE() << "a file held without sharing was read";
    } catch (const fs::filesystem_error& error) {
        EXPECT_TRUE(is_access_denied(error.code())) << error.what();
    }
    exclusive.close();

    try {
        sha256(temp / L"missing.bin");
        ADD_FAILURE() << "a missing file gave a digest";
    } catch (const fs::filesystem_error& error) {
        // A missing file is reported with its own error code and is not classed as access denied.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
        EXPECT_FALSE(is_access_denied(error.code()));
    }
}

}  // namespace
}  // namespace velmora::test
