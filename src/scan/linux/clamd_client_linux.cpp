/*
 * Talks to the ClamAV daemon over its Unix stream socket, opening a fresh connection for each
 * exchange, sending one NUL-terminated command and reading one NUL-terminated answer.
 * clamd_command sends a plain command and waits for the answer until a deadline. clamd_check_file
 * first opens the file as a regular file, then either passes its descriptor (FILDES) or streams
 * its bytes as length-prefixed chunks (INSTREAM), and hands the answer to clamd_verdict. Waiting
 * polls in short steps so that a deadline or the caller's stop flag can end it.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/descriptor.h"
#include "scan/clamd_client.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds POLL_INTERVAL{50};
// Chunks of a streamed file; the daemon's default limit for one chunk is far above this.
constexpr std::size_t STREAM_CHUNK = 64 * 1024;

int connect_to(const fs::path& socket_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = socket_path.native();
    // sun_path must hold the path and its closing NUL, so a path as long as the array is refused
    // rather than cut short; an empty path is refused too.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps the connection out of any child process started while it is open.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL: a daemon that closes early must not raise SIGPIPE in the whole program.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool send_command(int fd, std::string_view command) {
    // The leading z selects the daemon's NUL-delimited form of commands and answers; the +1 sends
    // the NUL that c_str() ends with, so "zFILDES" goes out as 8 bytes.
    std::string text = "z" + std::string(command);
    return send_all(fd, text.c_str(), text.size() + 1);
}

bool send_descriptor(int socket_fd, int file_fd) {
    // The descriptor travels as SCM_RIGHTS ancillary data, which needs at least one ordinary byte
    // to ride with on a stream socket; success means exactly that byte went out.
    char byte = 0;
    iovec io{&byte, 1};
    // Aligned so that the control header built inside it may be used as a cmsghdr; CMSG_SPACE
    // leaves room for one int.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &file_fd, sizeof(int));
    ssize_t n = 0;
    do {
        n = ::sendmsg(socket_fd, &message, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

bool send_stream(int socket_fd, int file_fd, const std::atomic<bool>& stop) {
    // Four bytes are kept in front of each chunk for its length, so the length and the data leave
    // in one send_all.
    std::vector<char> buffer(4 + STREAM_CHUNK);
    while (!stop.load()) {
        ssize_t n = ::read(file_fd, buffer.data() + 4, STREAM_CHUNK);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        auto length = static_cast<std::uint32_t>(n);
        // The length goes big-endian, so a 65536-byte chunk is prefixed 00 01 00 00; the last read
        // of 0 bytes sends four zero bytes, which ends the stream.
        unsigned char size_bytes[4] = {
            static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
        std::memcpy(buffer.data(), size_bytes, 4);
        // The daemon may refuse a stream past its size limit and answer at once: read it then.
        if (!send_all(socket_fd, buffer.data(), 4 + static_cast<std::size_t>(n))) {
            return true;
        }
        if (n == 0) {
            return true;
        }
    }
    // Reached only once stop is set; a read error also gives false, and the caller reports either
    // case as failed.
    return false;
}

// Reads up to the closing NUL (or the end). `give_up` is asked every 50 ms.
std::optional<std::string> read_answer(int fd, const std::function<bool()>& give_up) {
    std::string answer;
    char buffer[512];
    while (true) {
        pollfd ready{fd, POLLIN, 0};
        int n = ::poll(&ready, 1, static_cast<int>(POLL_INTERVAL.count()));
        // An interrupted poll falls through to the give_up test, just as a timeout does.
        if (n < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (n > 0) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // The daemon closed, or recv failed, before a NUL arrived: what came so far counts as
            // the answer, and nothing at all counts as no answer.
            if (got <= 0) {
                if (answer.empty()) {
                    return std::nullopt;
                }
                return answer;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
            // Bytes after the first NUL are dropped, since each connection here carries a single
            // command.
            std::size_t end = answer.find('\0');
            if (end != std::string::npos) {
                answer.resize(end);
                return answer;
            }
        } else if (give_up()) {
            return std::nullopt;
        }
    }
}

// The file as we may read it: a regular file, opened without following a last link into a
// device or a pipe that would block.
int open_regular(const fs::path& file) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is cleared below once
    // fstat shows a regular file, so later reads wait for data as usual.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::optional<std::string> clamd_command(const fs::path& socket, std::string_view command,
                                         std::chrono::milliseconds limit) {
    // The deadline starts only after the command is sent, so connecting and sending are not
    // bounded by limit.
    Descriptor connection(connect_to(socket));
    if (connection.get() < 0 || !send_command(connection.get(), command)) {
        return std::nullopt;
    }
    auto deadline = SteadyClock::now() + limit;
    return read_answer(connection.get(), [deadline] { return SteadyClock::now() >= deadline; });
}

ClamdVerdict clamd_check_file(const fs::path& socket, const fs::path& file, ClamdTransfer transfer,
                              const std::atomic<bool>& stop) {
    // The file is opened before the daemon is contacted, so an unreadable or non-regular file
    // fails without any connection.
    Descriptor content(open_regular(file));
    if (content.get() < 0) {
        return ClamdVerdict::failed;
    }
    Descriptor connection(connect_to(socket));
    if (connection.get() < 0) {
        return ClamdVerdict::failed;
    }
    // With FILDES the daemon reads the file itself through the passed descriptor; with INSTREAM
    // the file's bytes travel over the socket.
    bool sent =
        transfer == ClamdTransfer::fd_passing
            ? send_command(connection.get(), "FILDES") && send_descriptor(connection.get(), content.get())
            : send_command(connection.get(), "INSTREAM") &&
                  send_stream(connection.get(), content.get(), stop);
    // A stop that came during sending counts as a failure even when the send itself finished.
    if (!sent || stop.load()) {
        return ClamdVerdict::failed;
    }
    // This wait has no deadline; only the stop flag ends it early.
    auto answer = read_answer(connection.get(), [&stop] { return stop.load(); });
    return answer ? clamd_verdict(*answer) : ClamdVerdict::failed;
}

}  // namespace velmora
