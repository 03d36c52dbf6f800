#pragma once
// What a folder monitor knows of the files it watches: for every regular file its full path and
// its state (size, modification time), in the order the walk met them.
//
// The shield keeps two of these for trees of 100,000 files and more, so the paths share one
// character buffer and the index is an open-addressing table of entry numbers: about 130 bytes a
// file with paths of 70 characters, 15 MB for 100,000 files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora {

// A regular file's size in bytes and last modification time in nanoseconds since 1970.
struct FileState {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileState&) const = default;
};

class Snapshot {
  public:
    using char_type = std::filesystem::path::value_type;
    using text = std::filesystem::path::string_type;
    using text_view = std::basic_string_view<char_type>;

    struct Entry {
        text_view path;
        FileState state;
    };

    class const_iterator {
      public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        Entry operator*() const { return (*owner_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

      private:
        friend class Snapshot;
        const_iterator(const Snapshot* owner, std::size_t index) : owner_(owner), index_(index) {}
        const Snapshot* owner_ = nullptr;
        std::size_t index_ = 0;
    };

    // Records a file; a path that is already recorded keeps its first state.
    void add(text_view path, FileState state);
    // The state recorded for `path`, or nullptr.
    const FileState* find(text_view path) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entry operator[](std::size_t index) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, entries_.size()}; }

    // Room for `files` entries with `characters` of path text in all, so that a walk that finds
    // about as much as the previous one does not grow the buffers step by step.
    void reserve(std::size_t files, std::size_t characters);
    std::size_t text_size() const { return text_.size(); }
    // The bytes this snapshot holds on the heap.
    std::size_t memory_bytes() const;

  private:
    struct Item {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t hash;
        FileState state;
    };

    static std::uint32_t hash_of(text_view path);
    text_view path_of(const Item& item) const { return {text_.data() + item.offset, item.length}; }
    // The slot that holds `path`, or the empty slot where it belongs.
    std::size_t slot_of(text_view path, std::uint32_t hash) const;
    void grow_index(std::size_t files);

    text text_;
    std::vector<Item> entries_;
    // The path's hash in the high half, the entry number + 1 in the low half; 0 for an empty slot.
    // The size is a power of two, at most half full.
    static std::uint64_t slot_value(std::uint32_t hash, std::size_t index) {
        return (std::uint64_t{hash} << 32) | static_cast<std::uint32_t>(index + 1);
    }
    std::vector<std::uint64_t> slots_;
};

}  // namespace velmora
