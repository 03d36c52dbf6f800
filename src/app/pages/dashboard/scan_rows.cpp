#include "app/pages/dashboard/scan_rows.h"

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "common/verdict.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr std::size_t DIGEST_BYTES = 32;
constexpr char HEX_DIGITS[] = "0123456789abcdef";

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
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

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
    return {reinterpret_cast<const char*>(native.data()), native.size() * sizeof(fs::path::value_type)};
}

}  // namespace

ScanRows::Row& ScanRows::_start_row(const fs::path& path, RowKind kind) {
    Row& row = rows_.emplace_back();
    row.begin = arena_.size();
    row.kind = kind;
    _append(native_bytes(path), row.path_bytes);
    return row;
}

void ScanRows::_append(std::string_view bytes, std::uint32_t& count) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("scan row text too long");
    }
    arena_.insert(arena_.end(), bytes.begin(), bytes.end());
    count = static_cast<std::uint32_t>(bytes.size());
}

void ScanRows::add_result(const fs::path& path, std::string_view verdict, std::string_view digest) {
    Row& row = _start_row(path, verdict_kind(verdict));
    if (row.kind == RowKind::other_verdict) {
        _append(verdict, row.word_bytes);
    }
    if (auto bytes = packed_digest(digest)) {
        row.packed_digest = true;
        _append({bytes->data(), bytes->size()}, row.tail_bytes);
    } else {
        _append(digest, row.tail_bytes);
    }
}

void ScanRows::add_error(const fs::path& path, std::string_view error) {
    Row& row = _start_row(path, RowKind::error);
    _append(error, row.tail_bytes);
}

void ScanRows::clear() {
    // Swapped out rather than cleared: a million rows' storage goes back at once.
    std::vector<char>().swap(arena_);
    std::vector<Row>().swap(rows_);
}

std::string_view ScanRows::_bytes(std::uint64_t begin, std::uint32_t count) const {
    return {arena_.data() + begin, count};
}

fs::path ScanRows::path(std::size_t index) const {
    const Row& row = rows_[index];
    fs::path::string_type native(row.path_bytes / sizeof(fs::path::value_type), fs::path::value_type{});
    if (row.path_bytes > 0) {
        std::memcpy(native.data(), arena_.data() + row.begin, row.path_bytes);
    }
    return fs::path(std::move(native));
}

std::string_view ScanRows::verdict(std::size_t index) const {
    const Row& row = rows_[index];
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
    return _bytes(row.begin + row.path_bytes, row.word_bytes);
}

std::string ScanRows::digest(std::size_t index) const {
    const Row& row = rows_[index];
    if (row.kind == RowKind::error) {
        return {};
    }
    std::string_view tail = _bytes(row.begin + row.path_bytes + row.word_bytes, row.tail_bytes);
    if (!row.packed_digest) {
        return std::string(tail);
    }
    std::string text;
    text.reserve(2 * tail.size());
    for (char byte : tail) {
        auto value = static_cast<unsigned char>(byte);
        text += HEX_DIGITS[value >> 4];
        text += HEX_DIGITS[value & 0xF];
    }
    return text;
}

std::string_view ScanRows::error(std::size_t index) const {
    const Row& row = rows_[index];
    if (row.kind != RowKind::error) {
        return {};
    }
    return _bytes(row.begin + row.path_bytes, row.tail_bytes);
}

}  // namespace velmora
