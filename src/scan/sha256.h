#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

inline constexpr std::size_t HASH_BLOCK_SIZE = 1048576;

// Streams the file in blocks of 1 MiB and returns its lowercase hexadecimal SHA-256. Before each
// block is added, `should_stop` (when given) is asked; true ends the work and gives no digest. An
// empty file gives the digest of empty input. Throws std::filesystem::filesystem_error when the
// file cannot be opened or read.
std::optional<std::string> sha256(const std::filesystem::path& path,
                                  const std::function<bool()>& should_stop = {});

// Incremental SHA-256 over any bytes; the duplicate finder continues one context across reads.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    // A copy carries on from the same state: inputs that share a prefix hash it once.
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    std::string hex_digest();  // ends the context

  private:
    struct State;
    State* state_;
};

// An open file read from start to end, sharing its content with other readers and writers.
class FileReader {
  public:
    // Throws std::filesystem::filesystem_error when the file cannot be opened.
    explicit FileReader(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    // Fills `buffer` as far as the file allows; throws on a read error.
    std::size_t read(char* buffer, std::size_t size);
    // Continues reading at `offset` bytes from the start; throws when the file cannot seek.
    void seek(std::uint64_t offset);

  private:
    std::filesystem::path path_;
    void* handle_ = nullptr;  // HANDLE on Windows
    int fd_ = -1;
};

}  // namespace velmora
