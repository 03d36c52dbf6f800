/*
 * Keeps entries in insertion order over one shared path buffer and indexes them in a
 * linear-probing table of slot values. Lookup and insertion both go through slot_of, and
 * grow_index rebuilds the table from the stored hashes without hashing any path again.
 */
#include "monitors/snapshot.h"

#include <functional>
#include <stdexcept>

namespace velmora {

std::uint32_t Snapshot::hash_of(text_view path) {
    std::uint64_t hash = std::hash<text_view>{}(path);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t Snapshot::slot_of(text_view path, std::uint32_t hash) const {
    std::size_t mask = slots_.size() - 1;
    // The loop ends because the table is kept at most half full, so an empty slot always lies
    // ahead.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        std::uint64_t value = slots_[slot];
        if (value == 0) {
            return slot;
        }
        // The hash beside the entry number spares a visit to entries that cannot match.
        if (static_cast<std::uint32_t>(value >> 32) == hash &&
            path_of(entries_[(value & 0xFFFFFFFFu) - 1]) == path) {
            return slot;
        }
    }
}

void Snapshot::grow_index(std::size_t files) {
    std::size_t wanted = 16;
    // The smallest power of two, at least 16, that is at least twice `files`: 9 files give 32
    // slots. The table never shrinks.
    while (wanted < files * 2) {
        wanted *= 2;
    }
    if (wanted <= slots_.size()) {
        return;
    }
    slots_.assign(wanted, 0);
    std::size_t mask = wanted - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint32_t hash = entries_[i].hash;
        std::size_t slot = hash & mask;
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = slot_value(hash, i);
    }
}

void Snapshot::reserve(std::size_t files, std::size_t characters) {
    entries_.reserve(files);
    text_.reserve(characters);
    grow_index(files);
}

void Snapshot::add(text_view path, FileState state) {
    // The low half of a slot value holds the entry number + 1 and 0 marks an empty slot, so entry
    // numbers stop below 0xFFFFFFFE; a path's length is kept in 32 bits.
    if (entries_.size() >= 0xFFFFFFFEu || path.size() > 0xFFFFFFFFu) {
        throw std::length_error("snapshot too large");
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        grow_index(entries_.size() + 1);
    }
    std::uint32_t hash = hash_of(path);
    std::size_t slot = slot_of(path, hash);
    if (slots_[slot] != 0) {
        return;
    }
    entries_.push_back(Item{text_.size(), static_cast<std::uint32_t>(path.size()), hash, state});
    text_.append(path);
    slots_[slot] = slot_value(hash, entries_.size() - 1);
}

const FileState* Snapshot::find(text_view path) const {
    // With no slots the mask in slot_of would wrap around, so an unfilled snapshot answers here.
    if (slots_.empty()) {
        return nullptr;
    }
    std::uint64_t value = slots_[slot_of(path, hash_of(path))];
    return value == 0 ? nullptr : &entries_[(value & 0xFFFFFFFFu) - 1].state;
}

Snapshot::Entry Snapshot::operator[](std::size_t index) const {
    const Item& item = entries_[index];
    return Entry{path_of(item), item.state};
}

std::size_t Snapshot::memory_bytes() const {
    return text_.capacity() * sizeof(char_type) + entries_.capacity() * sizeof(Item) +
           slots_.capacity() * sizeof(std::uint64_t);
}

}  // namespace velmora
