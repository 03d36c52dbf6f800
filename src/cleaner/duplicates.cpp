#include "cleaner/duplicates.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cleaner/cleaner.h"
#include "common/path_text.h"
#include "platform/file_ops.h"
#include "platform/folder_walk.h"
#include "scan/sha256.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Files of one size usually differ early: the start of each is read alone first, and a file whose
// start no other file of its size shares is set aside without reading more of it. The starts of
// one group are kept side by side, within FIRST_BLOCKS_MEMORY (shorter starts for huge groups).
constexpr std::size_t FIRST_BLOCK = 4096;
constexpr std::size_t MIN_FIRST_BLOCK = 64;
constexpr std::size_t FIRST_BLOCKS_MEMORY = 64u << 20;
constexpr std::size_t BLOCK = HASH_BLOCK_SIZE;
// A cluster of more files than this opens each file anew for every block it reads.
constexpr std::size_t MAX_OPEN_FILES = 64;
// Different blocks one round of a cluster tells apart side by side; files whose block matches
// none of them are hashed on to their end alone.
constexpr std::size_t MAX_VARIANTS = 8;
// Hashing runs at about the speed the disk delivers with two readers; more only add seeks.
constexpr unsigned DEFAULT_THREADS = 2;

struct SizeGroup {
    std::vector<fs::path> files;
};

// One file of a size group, read from start to end across rounds.
struct Member {
    const fs::path* path = nullptr;
    std::unique_ptr<FileReader> reader;
    std::uint64_t offset = 0;

    // The next bytes of the file; a closed file is opened again where it was left.
    std::size_t read(char* buffer, std::size_t size) {
        if (!reader) {
            reader = std::make_unique<FileReader>(*path);
            if (offset > 0) {
                reader->seek(offset);
            }
        }
        std::size_t n = reader->read(buffer, size);
        offset += n;
        return n;
    }
    void close() { reader.reset(); }
};

// The files in the order that decides which copy stays; equal keys keep walk order.
std::vector<fs::path> sorted_for_keeping(std::vector<fs::path> files) {
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
#ifdef _WIN32
    std::vector<fs::path::string_type> keys;
    keys.reserve(files.size());
    for (const fs::path& file : files) {
        keys.push_back(duplicate_sort_key(file));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
#else
    // The key is the path itself.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].native() < files[b].native(); });
#endif
    std::vector<fs::path> sorted;
    sorted.reserve(files.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(files[i]));
    }
    return sorted;
}

// The set a file belongs to: the digest of a file hashed alone, or the key of a set of files
// compared to their end.
struct SetKey {
    std::size_t member;
    std::string key;
};

class GroupHasher {
  public:
    GroupHasher() : scratch_(new char[BLOCK]) {}

    // The sets of identical files among `files`, which all have the same size.
    std::vector<std::vector<fs::path>> sets(std::vector<fs::path> files) {
        files = sorted_for_keeping(std::move(files));
        members_.clear();
        members_.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            members_[i].path = &files[i];
        }
        keys_.clear();
        split_by_start();

        std::sort(keys_.begin(), keys_.end(),
                  [](const SetKey& a, const SetKey& b) { return a.member < b.member; });
        std::vector<std::vector<fs::path>> sets;
        std::unordered_map<std::string, std::size_t> set_of;
        for (const SetKey& d : keys_) {
            auto [it, added] = set_of.try_emplace(d.key, sets.size());
            if (added) {
                sets.emplace_back();
            }
            sets[it->second].push_back(files[d.member]);
        }
        std::erase_if(sets, [](const auto& set) { return set.size() < 2; });
        members_.clear();
        return sets;
    }

  private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    // Reads the start of every file and gathers the files whose starts are equal.
    void split_by_start() {
        const std::size_t k = members_.size();
        const std::size_t first = std::clamp(FIRST_BLOCKS_MEMORY / k, MIN_FIRST_BLOCK, FIRST_BLOCK);
        const bool keep_open = k <= MAX_OPEN_FILES;
        starts_.resize(k * first);
        lengths_.assign(k, NONE);
        for (std::size_t i = 0; i < k; ++i) {
            try {
                lengths_[i] = members_[i].read(&starts_[i * first], first);
                if (lengths_[i] < first || !keep_open) {
                    members_[i].close();
                }
            } catch (const std::exception&) {
                members_[i].close();  // unreadable: left out
            }
        }
        // Sorted by their starts, equal starts lie side by side; mostly the first bytes already
        // tell two starts apart.
        order_.clear();
        for (std::size_t i = 0; i < k; ++i) {
            if (lengths_[i] != NONE) {
                order_.push_back(i);
            }
        }
        auto compare = [&](std::size_t a, std::size_t b) {
            if (lengths_[a] != lengths_[b]) {
                return lengths_[a] < lengths_[b] ? -1 : 1;
            }
            return std::memcmp(&starts_[a * first], &starts_[b * first], lengths_[a]);
        };
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            int c = compare(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        // Runs of equal starts with two or more files, each in member order, the runs in the order
        // of their first member.
        std::vector<std::vector<std::size_t>> clusters;
        for (std::size_t begin = 0; begin < order_.size();) {
            std::size_t end = begin + 1;
            while (end < order_.size() && compare(order_[begin], order_[end]) == 0) {
                ++end;
            }
            if (end - begin < 2) {
                members_[order_[begin]].close();  // no other file starts like this one
            } else {
                clusters.emplace_back(order_.begin() + static_cast<std::ptrdiff_t>(begin),
                                      order_.begin() + static_cast<std::ptrdiff_t>(end));
            }
            begin = end;
        }
        std::sort(clusters.begin(), clusters.end(),
                  [](const auto& a, const auto& b) { return a.front() < b.front(); });
        for (auto& cluster : clusters) {
            std::size_t rep = cluster.front();
            if (lengths_[rep] < first) {  // the whole file
                add_equal_set(cluster);
                continue;
            }
            std::unique_ptr<Sha256> shared;
            if (may_hash_alone(cluster)) {
                shared = std::make_unique<Sha256>();
                shared->update(&starts_[rep * first], lengths_[rep]);
            }
            follow(std::move(cluster), std::move(shared));
        }
    }

    // Reads the files of a cluster, equal so far, block by block side by side. Each round the
    // files split by the content of their block; a file alone with its block has no copy and is
    // read no further, and files that reach their end together are equal byte for byte. Only a
    // cluster of more files than MAX_VARIANTS can meet a block unlike every variant of its round,
    // whose file is then hashed on alone: such clusters carry the hash of what their files share
    // (each variant's block hashed once for all its files), the others hash nothing. No byte is
    // read twice.
    void follow(std::vector<std::size_t> cluster, std::unique_ptr<Sha256> shared) {
        struct Pending {
            std::vector<std::size_t> members;
            std::unique_ptr<Sha256> hash;
        };
        std::vector<Pending> pending;
        pending.push_back({std::move(cluster), std::move(shared)});
        while (!pending.empty()) {
            Pending current = std::move(pending.back());
            pending.pop_back();
            const bool keep_open = current.members.size() <= MAX_OPEN_FILES;
            std::size_t variants = 0;
            for (std::size_t i : current.members) {
                Member& m = members_[i];
                try {
                    if (variants_.size() <= variants) {
                        variants_.emplace_back();
                        variants_.back().block.reset(new char[BLOCK]);
                    }
                    Variant& fresh = variants_[variants];
                    fresh.size = m.read(fresh.block.get(), BLOCK);
                    if (!keep_open || fresh.size < BLOCK) {
                        m.close();
                    }
                    Variant* same = nullptr;
                    for (std::size_t v = 0; v < variants && !same; ++v) {
                        Variant& seen = variants_[v];
                        if (seen.size == fresh.size &&
                            std::memcmp(seen.block.get(), fresh.block.get(), fresh.size) == 0) {
                            same = &seen;
                        }
                    }
                    if (same) {
                        same->members.push_back(i);
                    } else if (variants < MAX_VARIANTS) {
                        fresh.members.assign(1, i);
                        ++variants;
                    } else {
                        hash_alone(m, i, *current.hash, fresh);
                    }
                } catch (const std::exception&) {
                    m.close();  // unreadable: left out
                }
            }
            for (std::size_t v = 0; v < variants; ++v) {
                Variant& variant = variants_[v];
                if (variant.members.size() < 2) {
                    members_[variant.members.front()].close();
                    continue;
                }
                if (variant.size < BLOCK) {  // the end of these files
                    add_equal_set(variant.members);
                    continue;
                }
                std::unique_ptr<Sha256> hash;
                if (current.hash && may_hash_alone(variant.members)) {
                    hash = std::make_unique<Sha256>(*current.hash);
                    hash->update(variant.block.get(), variant.size);
                }
                pending.push_back({std::move(variant.members), std::move(hash)});
            }
        }
    }

    struct Variant {
        std::unique_ptr<char[]> block;
        std::size_t size = 0;
        std::vector<std::size_t> members;
    };

    // A file unlike every variant of its round: its own digest, from the shared part on.
    void hash_alone(Member& m, std::size_t i, const Sha256& shared, const Variant& block) {
        Sha256 own(shared);
        own.update(block.block.get(), block.size);
        for (std::size_t n = block.size; n == BLOCK;) {
            n = m.read(scratch_.get(), BLOCK);
            own.update(scratch_.get(), n);
        }
        m.close();
        keys_.push_back({i, own.hex_digest()});
    }

    static bool may_hash_alone(const std::vector<std::size_t>& members) {
        return members.size() > MAX_VARIANTS;
    }

    // Files found equal to their end form a set of their own: its key is no digest (a digest is
    // hexadecimal), so it never meets the key of another set.
    void add_equal_set(const std::vector<std::size_t>& members) {
        std::string key = "=" + std::to_string(equal_sets_++);
        for (std::size_t i : members) {
            keys_.push_back({i, key});
        }
    }

    std::unique_ptr<char[]> scratch_;
    std::vector<Member> members_;
    std::vector<SetKey> keys_;
    std::size_t equal_sets_ = 0;
    // Kept from group to group, so their memory is allocated once per thread.
    std::vector<char> starts_;
    std::vector<std::size_t> lengths_, order_;
    std::vector<Variant> variants_;
};

// The set without the paths that name a file already in it (a hard link, the same file seen through
// a bind mount): moving such a "copy" would take the kept file away, or free nothing. A path
// whose identity cannot be read is left out too. Sets left with one file are dropped.
void drop_same_files(std::vector<std::vector<fs::path>>& sets) {
    for (auto& set : sets) {
        std::vector<FileIdentity> seen;
        std::erase_if(set, [&](const fs::path& file) {
            std::optional<FileIdentity> identity = file_identity(file);
            if (!identity || std::find(seen.begin(), seen.end(), *identity) != seen.end()) {
                return true;
            }
            seen.push_back(*identity);
            return false;
        });
    }
    std::erase_if(sets, [](const auto& set) { return set.size() < 2; });
}

// The candidates grouped by size, groups in the order each size was first met, each group in walk
// order; only sizes that two or more files share. Paths are built only for those.
std::vector<SizeGroup> size_groups(const fs::path& root) {
    struct Walked {
        std::uint32_t folder;
        fs::path::string_type name;
        std::uintmax_t size;
    };
    std::vector<fs::path> folders;
    std::vector<Walked> walked;
    FolderWalkOptions options;
    // Links to files are left out: a link beside its target is no copy.
    options.include_file_links = false;
    options.file_states = true;
    walk_folder(root, options, [&](const WalkedFile& file) {
        if (file.size == 0) {
            return true;
        }
        if (folders.empty() || folders.back().native() != file.folder.native()) {
            folders.push_back(file.folder);
        }
        walked.push_back(
            {static_cast<std::uint32_t>(folders.size() - 1), fs::path::string_type(file.name), file.size});
        return true;
    });

    std::vector<std::size_t> order(walked.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return walked[a].size != walked[b].size ? walked[a].size < walked[b].size : a < b;
    });
    std::vector<std::pair<std::size_t, SizeGroup>> groups;  // first walk position, group
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && walked[order[end]].size == walked[order[begin]].size) {
            ++end;
        }
        if (end - begin >= 2) {
            SizeGroup group;
            for (std::size_t k = begin; k < end; ++k) {
                const Walked& w = walked[order[k]];
                group.files.push_back(folders[w.folder] / w.name);
            }
            groups.emplace_back(order[begin], std::move(group));
        }
        begin = end;
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SizeGroup> result;
    result.reserve(groups.size());
    for (auto& [first, group] : groups) {
        result.push_back(std::move(group));
    }
    return result;
}

}  // namespace

fs::path::string_type duplicate_sort_key(const fs::path& path) {
#ifdef _WIN32
    std::wstring key = path.native();
    for (auto& c : key) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    }
    return key;
#else
    return path.native();
#endif
}

std::vector<std::vector<fs::path>> duplicate_groups(const fs::path& folder, unsigned threads,
                                                    std::string* failure) {
    std::vector<SizeGroup> groups = size_groups(folder);
    std::vector<std::vector<std::vector<fs::path>>> sets(groups.size());
    // Each group is marked by the one thread that compared it; a group left unmarked was lost.
    std::vector<char> compared(groups.size(), 0);
    std::mutex reason_mutex;
    std::string reason;
    auto note = [&](const std::exception& error) {
        std::lock_guard lock(reason_mutex);
        if (reason.empty()) {
            reason = error.what();
        }
    };
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        try {
            GroupHasher hasher;
            for (std::size_t i = next++; i < groups.size(); i = next++) {
                try {
                    sets[i] = hasher.sets(std::move(groups[i].files));
                    drop_same_files(sets[i]);
                    compared[i] = 1;
                } catch (const std::exception& error) {
                    sets[i].clear();  // out of memory for one group: the others still count
                    note(error);
                }
            }
        } catch (const std::exception& error) {
            // No buffers for this thread: the other threads take its groups.
            note(error);
        }
    };
    if (threads == 0) {
        threads = std::max(1u, std::min(DEFAULT_THREADS, std::thread::hardware_concurrency()));
    }
    std::size_t helpers = std::min<std::size_t>(threads, groups.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads, same result
        }
    }
    work();
    for (auto& thread : pool) {
        thread.join();
    }
    std::size_t lost = static_cast<std::size_t>(std::count(compared.begin(), compared.end(), 0));
    if (lost > 0 && failure) {
        *failure = std::to_string(lost) + " group(s) of files of equal size could not be compared (" +
                   (reason.empty() ? std::string("no memory") : reason) + ")";
    }
    std::vector<std::vector<fs::path>> result;
    for (auto& group_sets : sets) {
        for (auto& set : group_sets) {
            result.push_back(std::move(set));
        }
    }
    return result;
}

void Cleaner::find_duplicates(const fs::path& folder) {
    std::vector<fs::path> duplicates;
    std::string failure;
    std::string error;
    try {
        for (const auto& set : duplicate_groups(folder, 0, &failure)) {
            duplicates.insert(duplicates.end(), set.begin() + 1, set.end());
        }
        if (!failure.empty()) {
            error = "Duplicate search incomplete: " + failure + ".";
        }
    } catch (const std::exception& e) {
        // The search always ends with its one event, never with a list that looks complete.
        duplicates.clear();
        failure = e.what();
        error = "Duplicate search failed: " + failure;
    }
    if (!failure.empty()) {
        log_warning("Duplicate search in " + path_to_text(folder) + " failed: " + failure);
    }
    report(DuplicatesDoneEvent{std::move(duplicates), std::move(error)});
}

}  // namespace velmora
