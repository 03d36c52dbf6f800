/*
 * Keeps a scan's rows in two kinds of fixed-size block. Each row's bytes (the native path, then a
 * verdict word outside the three known ones, then a tail) are copied into an arena block. A Row
 * record of block, offset, lengths and kind goes into a row block of 8192 records. add_result and
 * add_error sort their input into kind, word and tail and hand it to _add. The readers find a Row
 * through _row, find its bytes through _start and rebuild each value from them. A 64-character
 * lowercase hex digest is stored as 32 bytes and expanded back to hex when read. clear drops every
 * block at once.
 */
#include "app/pages/dashboard/scan_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "common/hex_text.h"
#include "common/verdict.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr std::size_t DIGEST_BYTES = 32;
// Large enough that a block holds thousands of rows, small enough that the last one's unused end
// does not matter.
constexpr std::size_t ARENA_BLOCK_BYTES = std::size_t{1} << 20;
constexpr std::size_t ROWS_PER_BLOCK = std::size_t{1} << 13;

// Only lowercase letters count as hex digits. A digest with uppercase letters therefore stays text
// and reads back in uppercase, as it came.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The 32 bytes of a digest written as 64 lowercase hexadecimal characters; nothing for any other
// text, which is kept as it came (writing it back must give the same text).
std::optional<std::array<char, DIGEST_BYTES>> packed_digest(std::string_view digest) {
    // Any other length is kept as text. A 63- or 65-character digest is stored as given, with
    // packed_digest false.
    if (digest.size() != 2 * DIGEST_BYTES) {
        return std::nullopt;
    }
    std::array<char, DIGEST_BYTES> bytes{};
    for (std::size_t i = 0; i < DIGEST_BYTES; ++i) {
        int high = hex_value(digest[2 * i]);
        int low = hex_value(digest[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Two characters make one byte. For example, "a3" gives high 10 and low 3, so the byte is
        // 10 << 4 | 3 = 163.
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// The three known words become a kind alone, with no text stored. Any other word becomes
// other_verdict, and its text is stored after the path.
RowKind verdict_kind(std::string_view verdict) {
    if (verdict == SAFE) {
        return RowKind::safe;
    }
    if (verdict == REVIEW) {
        return RowKind::review;
    }
    if (verdict == THREAT) {
        return RowKind::threat;
    }
    return RowKind::other_verdict;
}

// A path's native form as bytes: UTF-8 or any bytes on Linux, UTF-16 units on Windows.
std::string_view native_bytes(const fs::path& path) {
    const fs::path::string_type& native = path.native();
    // The size is in bytes, not characters. A 10-unit path is 10 bytes where value_type is char
    // and 20 where it is 2-byte wchar_t. path() divides by the same sizeof to rebuild it.
    return {reinterpret_cast<const char*>(native.data()), native.size() * sizeof(fs::path::value_type)};
}

}  // namespace

void ScanRows::_add(const fs::path& path, RowKind kind, std::string_view word, std::string_view tail,
                    bool packed_digest) {
    std::string_view native = native_bytes(path);
    // Each length has to fit the uint32 fields of Row. The check runs before anything is allocated
    // or recorded, so a throw leaves the rows as they were.
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    if (native.size() > limit || word.size() > limit || tail.size() > limit) {
        throw std::length_error("scan row text too long");
    }
    std::size_t bytes = native.size() + word.size() + tail.size();
    // A new block starts when none exists or the last block's free space cannot hold the whole
    // row, and that free space is left unused. For example, with 100 bytes free a 300-byte row
    // opens a fresh 1 MiB block. A 3 MiB row gets a 3 MiB block, and the next row opens another
    // block.
    if (blocks_.empty() || block_capacity_ - block_used_ < bytes) {
        // A row never spans two blocks; a longer one gets a block of its own size.
        block_capacity_ = std::max(ARENA_BLOCK_BYTES, bytes);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_capacity_));
        block_used_ = 0;
    }
    Row row;
    row.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    row.offset = static_cast<std::uint32_t>(block_used_);
    row.path_bytes = static_cast<std::uint32_t>(native.size());
    row.word_bytes = static_cast<std::uint32_t>(word.size());
    row.tail_bytes = static_cast<std::uint32_t>(tail.size());
    row.kind = kind;
    row.packed_digest = packed_digest;
    char* out = blocks_.back().get() + block_used_;
    // Empty parts are skipped, since an empty view may carry a null data pointer, which memcpy
    // must not be given even with a zero size.
    for (std::string_view part : {native, word, tail}) {
        if (!part.empty()) {
            std::memcpy(out, part.data(), part.size());
            out += part.size();
        }
    }
    block_used_ += bytes;
    // A row block is added whenever size_ is a multiple of 8192, including the very first row. Row
    // 8192 then lands in slot 0 of the second block.
    if (size_ % ROWS_PER_BLOCK == 0) {
        row_blocks_.push_back(std::make_unique<Row[]>(ROWS_PER_BLOCK));
    }
    // Rows are only ever appended, so the last row block always holds index size_.
    row_blocks_.back()[size_ % ROWS_PER_BLOCK] = row;
    ++size_;
}

void ScanRows::add_result(const fs::path& path, std::string_view verdict, std::string_view digest) {
    RowKind kind = verdict_kind(verdict);
    // A known verdict stores no word, which keeps word_bytes at 0.
    std::string_view word = kind == RowKind::other_verdict ? verdict : std::string_view();
    if (auto bytes = packed_digest(digest)) {
        // The view points into the local array bytes. _add copies it into the arena before that
        // array goes out of scope.
        _add(path, kind, word, {bytes->data(), bytes->size()}, true);
    } else {
        _add(path, kind, word, digest, false);
    }
}

void ScanRows::add_error(const fs::path& path, std::string_view error) {
    // An error row has no word. Its message is the tail, and packed_digest stays false.
    _add(path, RowKind::error, {}, error, false);
}

void ScanRows::clear() {
    // Swapped out rather than cleared: a million rows' storage goes back at once.
    std::vector<std::unique_ptr<char[]>>().swap(blocks_);
    std::vector<std::unique_ptr<Row[]>>().swap(row_blocks_);
    size_ = 0;
    block_used_ = 0;
    // A zero capacity together with empty blocks_ makes the next _add open a new block.
    block_capacity_ = 0;
}

const ScanRows::Row& ScanRows::_row(std::size_t index) const {
    // There is no range check, so index must be below size(). For example, index 10000 reads block
    // 1, slot 10000 - 8192 = 1808.
    return row_blocks_[index / ROWS_PER_BLOCK][index % ROWS_PER_BLOCK];
}

const char* ScanRows::_start(const Row& row) const {
    return blocks_[row.block].get() + row.offset;
}

fs::path ScanRows::path(std::size_t index) const {
    const Row& row = _row(index);
    // The string is sized in path units, not bytes, so that the memcpy of path_bytes fills it
    // exactly.
    fs::path::string_type native(row.path_bytes / sizeof(fs::path::value_type), fs::path::value_type{});
    std::memcpy(native.data(), _start(row), row.path_bytes);
    return fs::path(std::move(native));
}

std::string_view ScanRows::verdict(std::size_t index) const {
    const Row& row = _row(index);
    switch (row.kind) {
        case RowKind::safe:
            return SAFE;
        case RowKind::review:
            return REVIEW;
        case RowKind::threat:
            return THREAT;
        case RowKind::error:
            return ERROR_WORD;
        case RowKind::other_verdict:
            break;
    }
    // Only other_verdict reaches here. Its word sits right after the path bytes.
    return {_start(row) + row.path_bytes, row.word_bytes};
}

std::string ScanRows::digest(std::size_t index) const {
    const Row& row = _row(index);
    // An error row's tail is its message, not a digest, so the digest comes back empty.
    if (row.kind == RowKind::error) {
        return {};
    }
    // The tail starts after the path and after any verdict word.
    std::string_view tail(_start(row) + row.path_bytes + row.word_bytes, row.tail_bytes);
    if (!row.packed_digest) {
        return std::string(tail);
    }
    // A packed digest is expanded from its 32 stored bytes back into 64 hexadecimal characters.
    return hex_text(tail);
}

std::string_view ScanRows::error(std::size_t index) const {
    const Row& row = _row(index);
    if (row.kind != RowKind::error) {
        return {};
    }
    // Error rows store no word, so the message starts right after the path.
    return {_start(row) + row.path_bytes, row.tail_bytes};
}

}  // namespace velmora
