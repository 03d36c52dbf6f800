#include "cleaner/duplicates.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cleaner/cleaner.h"
#include "scan/file_walk.h"
#include "scan/sha256.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Files of one size usually differ early: their first bytes are read alone, and a file whose
// start no other file of its size shares is set aside without reading more of it.
constexpr std::size_t FIRST_BLOCK = 4096;
constexpr std::size_t BLOCK = HASH_BLOCK_SIZE;
// A group of more files than this opens each file anew for every block it reads.
constexpr std::size_t MAX_OPEN_FILES = 64;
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
    std::vector<fs::path::string_type> keys;
    keys.reserve(files.size());
    for (const fs::path& file : files) {
        keys.push_back(duplicate_sort_key(file));
    }
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<fs::path> sorted;
    sorted.reserve(files.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(files[i]));
    }
    return sorted;
}

struct Digest {
    std::size_t member;
    std::string digest;
};

class GroupHasher {
  public:
    GroupHasher() : reference_(new char[BLOCK]), scratch_(new char[BLOCK]) {}

    // The sets of identical files among `files`, which all have the same size.
    std::vector<std::vector<fs::path>> sets(std::vector<fs::path> files) {
        files = sorted_for_keeping(std::move(files));
        members_.clear();
        members_.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            members_[i].path = &files[i];
        }
        digests_.clear();
        keep_open_ = files.size() <= MAX_OPEN_FILES;
        split_by_first_block();

        std::sort(digests_.begin(), digests_.end(),
                  [](const Digest& a, const Digest& b) { return a.member < b.member; });
        std::vector<std::vector<fs::path>> sets;
        std::unordered_map<std::string, std::size_t> set_of;
        for (const Digest& d : digests_) {
            auto [it, added] = set_of.try_emplace(d.digest, sets.size());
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
    struct Bucket {
        std::vector<std::size_t> members;
        std::unique_ptr<Sha256> hash;  // of the shared first block
        bool complete = false;         // the first block was the whole file
    };

    void split_by_first_block() {
        std::vector<Bucket> buckets;
        std::unordered_map<std::string, std::size_t> bucket_of;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            Member& m = members_[i];
            try {
                std::size_t n = m.read(scratch_.get(), FIRST_BLOCK);
                auto hash = std::make_unique<Sha256>();
                hash->update(scratch_.get(), n);
                bool complete = n < FIRST_BLOCK;
                if (complete || !keep_open_) {
                    m.close();
                }
                // The digest of the start itself keys the buckets: equal starts, equal keys.
                std::string key = Sha256(*hash).hex_digest();
                auto [it, added] = bucket_of.try_emplace(std::move(key), buckets.size());
                if (added) {
                    buckets.push_back({{i}, std::move(hash), complete});
                } else {
                    buckets[it->second].members.push_back(i);
                }
            } catch (const std::exception&) {
                m.close();  // unreadable: left out
            }
        }
        for (Bucket& bucket : buckets) {
            if (bucket.members.size() < 2) {
                members_[bucket.members.front()].close();
            } else if (bucket.complete) {
                add_digests(bucket.members, bucket.hash->hex_digest());
            } else {
                follow(std::move(bucket.members), std::move(bucket.hash));
            }
        }
    }

    // Reads the files of `cluster`, equal so far, block by block side by side: the block of the
    // first file is hashed once for all that still match it, and a file that stops matching
    // carries on alone with a copy of the hash of the part they shared. No byte is read twice.
    void follow(std::vector<std::size_t> cluster, std::unique_ptr<Sha256> shared) {
        const bool keep_open = keep_open_ && cluster.size() <= MAX_OPEN_FILES;
        while (cluster.size() >= 2) {
            std::size_t reference_size = 0;
            bool have_reference = false;
            while (!cluster.empty() && !have_reference) {
                Member& first = members_[cluster.front()];
                try {
                    reference_size = first.read(reference_.get(), BLOCK);
                    have_reference = true;
                    if (!keep_open) {
                        first.close();
                    }
                } catch (const std::exception&) {
                    first.close();
                    cluster.erase(cluster.begin());
                }
            }
            if (cluster.size() < 2) {
                break;
            }
            std::vector<std::size_t> same{cluster.front()};
            for (std::size_t j = 1; j < cluster.size(); ++j) {
                Member& m = members_[cluster[j]];
                try {
                    std::size_t n = m.read(scratch_.get(), BLOCK);
                    if (n == reference_size && std::memcmp(scratch_.get(), reference_.get(), n) == 0) {
                        same.push_back(cluster[j]);
                        if (!keep_open) {
                            m.close();
                        }
                        continue;
                    }
                    Sha256 own(*shared);
                    own.update(scratch_.get(), n);
                    if (n == BLOCK) {
                        hash_to_end(m, own);
                    }
                    m.close();
                    digests_.push_back({cluster[j], own.hex_digest()});
                } catch (const std::exception&) {
                    m.close();
                }
            }
            shared->update(reference_.get(), reference_size);
            cluster = std::move(same);
            if (reference_size < BLOCK) {  // the end of every file still in the cluster
                if (cluster.size() >= 2) {
                    add_digests(cluster, shared->hex_digest());
                }
                break;
            }
        }
        for (std::size_t i : cluster) {
            members_[i].close();
        }
    }

    void hash_to_end(Member& m, Sha256& hash) {
        while (true) {
            std::size_t n = m.read(scratch_.get(), BLOCK);
            hash.update(scratch_.get(), n);
            if (n < BLOCK) {
                return;
            }
        }
    }

    void add_digests(const std::vector<std::size_t>& members, const std::string& digest) {
        for (std::size_t i : members) {
            digests_.push_back({i, digest});
        }
    }

    std::unique_ptr<char[]> reference_;
    std::unique_ptr<char[]> scratch_;
    std::vector<Member> members_;
    std::vector<Digest> digests_;
    bool keep_open_ = true;
};

// The candidates grouped by size, groups in the order each size was first met, each group in walk
// order; only sizes that two or more files share.
std::vector<SizeGroup> size_groups(const fs::path& folder) {
    std::vector<SizeGroup> groups;
    std::unordered_map<std::uintmax_t, std::size_t> group_of;
    WalkOptions options;
    options.include_file_links = false;  // a link beside its target is no copy
    walk_files(
        folder,
        [&](const fs::path& file) {
            std::error_code ec;
            std::uintmax_t size = fs::file_size(file, ec);
            if (ec || size == 0) {
                return true;
            }
            auto [it, added] = group_of.try_emplace(size, groups.size());
            if (added) {
                groups.emplace_back();
            }
            groups[it->second].files.push_back(file);
            return true;
        },
        options);
    std::erase_if(groups, [](const SizeGroup& g) { return g.files.size() < 2; });
    return groups;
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

std::vector<std::vector<fs::path>> duplicate_groups(const fs::path& folder, unsigned threads) {
    std::vector<SizeGroup> groups = size_groups(folder);
    std::vector<std::vector<std::vector<fs::path>>> sets(groups.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        try {
            GroupHasher hasher;
            for (std::size_t i = next++; i < groups.size(); i = next++) {
                try {
                    sets[i] = hasher.sets(std::move(groups[i].files));
                } catch (const std::exception&) {
                    sets[i].clear();  // out of memory for one group: the others still count
                }
            }
        } catch (const std::exception&) {
            // No buffers for this thread: the other threads take its groups.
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
    try {
        for (const auto& set : duplicate_groups(folder)) {
            duplicates.insert(duplicates.end(), set.begin() + 1, set.end());
        }
    } catch (const std::exception&) {
        duplicates.clear();  // the search always ends with its one event
    }
    report(DuplicatesDoneEvent{std::move(duplicates)});
}

}  // namespace velmora
