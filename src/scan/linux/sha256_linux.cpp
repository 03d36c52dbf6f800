#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/hex_text.h"
#include "scan/sha256.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

const EVP_MD* sha256_method() {
    // Fetched once: a lookup per file costs more than hashing a small file.
    static EVP_MD* method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method ? method : EVP_sha256();
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

Sha256::Sha256() : state_(new State) {
    EVP_DigestInit_ex(state_->ctx, sha256_method(), nullptr);
}

Sha256::Sha256(const Sha256& other) : state_(new State) {
    EVP_MD_CTX_copy_ex(state_->ctx, other.state_->ctx);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
}

void Sha256::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(state_->ctx, data, size);
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->ctx, digest, &length);
    return hex_text({reinterpret_cast<const char*>(digest), length});
}

FileReader::FileReader(const fs::path& path) : path_(path) {
    // Without waiting: a listed file swapped for a named pipe would otherwise hold the caller until
    // someone writes to it. Only regular files are read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0 && errno == EWOULDBLOCK) {
        // A lease that another program holds on the file is being broken; that wait is bounded.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd_ < 0) {
        throw fs::filesystem_error("cannot open", path, std::error_code(errno, std::generic_category()));
    }
    struct stat st {};
    int stat_rc = ::fstat(fd_, &st);
    if (stat_rc != 0 || !S_ISREG(st.st_mode)) {
        int err = stat_rc != 0 ? errno : EINVAL;
        ::close(fd_);
        fd_ = -1;
        throw fs::filesystem_error("not a regular file", path, std::error_code(err, std::generic_category()));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileReader::~FileReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t FileReader::read(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fs::filesystem_error("cannot read", path_, std::error_code(errno, std::generic_category()));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileReader::seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw fs::filesystem_error("cannot seek", path_, std::error_code(errno, std::generic_category()));
    }
}

}  // namespace velmora
