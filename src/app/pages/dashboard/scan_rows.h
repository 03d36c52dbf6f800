#pragma once
// The rows of one scan, results and unreadable files in the order they came, held compactly: a
// home of a million files keeps a million rows. Every path and text lies in one arena, the verdict
// is a number and a digest of 64 lowercase hexadecimal characters is kept as its 32 bytes. Each row
// gives back exactly the values it was given.

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    RowKind kind(std::size_t row) const { return rows_[row].kind; }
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
        std::uint64_t begin = 0;       // where the row's bytes start in the arena
        std::uint32_t path_bytes = 0;  // the native path comes first
        std::uint32_t word_bytes = 0;  // then a verdict word outside the three
        std::uint32_t tail_bytes = 0;  // then the 32-byte digest, a digest in another form or the error
        RowKind kind = RowKind::safe;
        bool packed_digest = false;  // the tail holds the digest's 32 bytes
    };

    Row& _start_row(const std::filesystem::path& path, RowKind kind);
    void _append(std::string_view bytes, std::uint32_t& count);
    std::string_view _bytes(std::uint64_t begin, std::uint32_t count) const;

    std::vector<char> arena_;
    std::vector<Row> rows_;
};

}  // namespace velmora
