// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/hex_text.h"
#include "scan/sha256.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// A failing provider must not yield a digest that silently matches nothing.
void check(NTSTATUS status, const char* step) {
    // BCRYPT_SUCCESS accepts every non-negative NTSTATUS. Any other status becomes a runtime_error
    // that names the step, so a caller never gets a digest from a failed call.
    if (!BCRYPT_SUCCESS(status)) {
        char code[16];
        // "0x" plus eight hex digits plus the terminator needs 11 bytes, which fits in the 16-byte
        // buffer.
        std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
        throw std::runtime_error(std::string("SHA-256 ") + step + " failed with status " + code);
    }
}

BCRYPT_ALG_HANDLE sha256_algorithm() {
    // The function-local static opens the provider once per process, on first use, and every
    // Sha256 shares the handle. If the initializer throws, the static stays uninitialised and the
    // next call tries again.
    static BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        check(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0), "provider");
        return h;
    }();
    return algorithm;
}

// Reads GetLastError, so call it straight after the failing Win32 call, before anything else can
// overwrite the last error.
[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
};

// The State is allocated before the hash object. On failure it is deleted here, because a
// constructor that throws never reaches the destructor.
Sha256::Sha256() : state_(new State) {
    NTSTATUS status = BCryptCreateHash(sha256_algorithm(), &state_->hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) {
        delete state_;
        check(status, "context");
    }
}

// The copy gets its own hash object that carries on from the other's current state, so the two can
// be fed and finished separately.
Sha256::Sha256(const Sha256& other) : state_(new State) {
    BCryptDuplicateHash(other.state_->hash, &state_->hash, nullptr, 0, 0);
}

Sha256::~Sha256() {
    if (state_->hash) {
        BCryptDestroyHash(state_->hash);
    }
    delete state_;
}

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    // BCrypt takes a 32-bit length.
    while (size > 0) {
        // Each chunk is capped at 2^30 bytes so its length fits in a ULONG; for example, a 3 GiB
        // buffer is hashed in three 1 GiB calls.
        ULONG n = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        check(BCryptHashData(state_->hash, bytes, n, 0), "update");
        bytes += n;
        size -= n;
    }
}

// The hash object is created without the reusable flag, so after BCryptFinishHash it takes no more
// data: call this once, after the last update.
std::string Sha256::hex_digest() {
    unsigned char digest[32];
    check(BCryptFinishHash(state_->hash, digest, sizeof digest, 0), "finish");
    return hex_text({reinterpret_cast<const char*>(digest), sizeof digest});
}

FileReader::FileReader(const fs::path& path) : path_(path) {
    // Sharing read, write and delete lets a file be hashed while other programs hold it open or
    // rename it; the sequential-scan flag suits reading front to back.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail("cannot open", path);
    }
    handle_ = h;
}

FileReader::~FileReader() {
    if (handle_) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

// Loops until `size` bytes are read or ReadFile reports zero bytes, so a short result happens only
// at end of file.
std::size_t FileReader::read(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), buffer + done, static_cast<DWORD>(size - done), &got,
                      nullptr)) {
            fail("cannot read", path_);
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// The position is absolute, counted from the file's start; reads from a position past the end
// return 0 bytes.
void FileReader::seek(std::uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(static_cast<HANDLE>(handle_), distance, nullptr, FILE_BEGIN)) {
        fail("cannot seek", path_);
    }
}

}  // namespace velmora
