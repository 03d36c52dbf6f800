#pragma once
// The rows of one scan, results and unreadable files in the order they came, held compactly: a
// home of a million files keeps a million rows. Every path and text lies in one arena, the verdict
// is a number and a digest of 64 lowercase hexadecimal characters is kept as its 32 bytes. Each row
// gives back exactly the values it was given.
//
// The arena and the row list grow by large blocks of a fixed size. Growing a single buffer would
// move it to one twice the size, whose unused half often lands on pages that the drained events had
// filled and stays resident; many small pieces would be scattered among the freed events' memory,
// and keep most of its pages from going back to the system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class RowKind : std::uint8_t {
    safe,
    review,
    threat,
    other_verdict,  // a verdict word outside the three, kept as text
    error,          // a file that could not be read
};

class ScanRows {
  public:
    void add_result(const std::filesystem::path& path, std::string_view verdict, std::string_view digest);
    void add_error(const std::filesystem::path& path, std::string_view error);
    // Forgets every row and gives their memory back.
    void clear();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    RowKind kind(std::size_t row) const { return _row(row).kind; }
    bool is_error(std::size_t row) const { return kind(row) == RowKind::error; }
    std::filesystem::path path(std::size_t row) const;
    // The verdict word of a result; ERROR for an unreadable file.
    std::string_view verdict(std::size_t row) const;
    // The digest of a result as it came; empty for an unreadable file.
    std::string digest(std::size_t row) const;
    // Why the file could not be read; empty for a result.
    std::string_view error(std::size_t row) const;

  private:
    struct Row {
        std::uint32_t block = 0;       // the arena block that holds the row's bytes
        std::uint32_t offset = 0;      // where they start in it
        std::uint32_t path_bytes = 0;  // the native path comes first
        std::uint32_t word_bytes = 0;  // then a verdict word outside the three
        std::uint32_t tail_bytes = 0;  // then the 32-byte digest, a digest in another form or the error
        RowKind kind = RowKind::safe;
        bool packed_digest = false;  // the tail holds the digest's 32 bytes
    };

    // Adds a row whose path, verdict word and tail are given, and copies them into the arena.
    void _add(const std::filesystem::path& path, RowKind kind, std::string_view word, std::string_view tail,
              bool packed_digest);
    const Row& _row(std::size_t index) const;
    const char* _start(const Row& row) const;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0;      // bytes taken in the last block
    std::size_t block_capacity_ = 0;  // its size
    std::vector<std::unique_ptr<Row[]>> row_blocks_;
    std::size_t size_ = 0;
};

}  // namespace velmora
