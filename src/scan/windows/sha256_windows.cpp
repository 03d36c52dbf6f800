#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include "scan/sha256.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

BCRYPT_ALG_HANDLE sha256_algorithm() {
    static BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        return h;
    }();
    return algorithm;
}

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(new State) {
    BCryptCreateHash(sha256_algorithm(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}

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
    BCryptHashData(state_->hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0);
}

std::string Sha256::hex_digest() {
    unsigned char digest[32];
    BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
    static const char* hex = "0123456789abcdef";
    std::string text(64, '0');
    for (int i = 0; i < 32; ++i) {
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0xF];
    }
    return text;
}

FileReader::FileReader(const fs::path& path) : path_(path) {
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

void FileReader::seek(std::uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(static_cast<HANDLE>(handle_), distance, nullptr, FILE_BEGIN)) {
        fail("cannot seek", path_);
    }
}

}  // namespace velmora
