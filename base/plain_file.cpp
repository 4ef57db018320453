// Reading only regular files, opened without blocking (plain_file.h).
#include "base/plain_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes its cause from errno, so it has to run before a close() or other call that could overwrite
// it.
std::string reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Opens the regular file at path for reading: its descriptor and size, or
// -1 with what went wrong.
int open_regular(const std::string& path, std::uint64_t& size, EPlainRead& result,
                 std::string& error) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is told apart by the result alone: error is left untouched for it.
        result = errno == ENOENT ? PLAIN_MISSING : PLAIN_FAILED;
        if (result == PLAIN_FAILED)
            error = reason("Could not open", path);
        return -1;
    }
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // will be read even if the path is renamed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result = PLAIN_FAILED;
        error = path + " is not a regular file";
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    result = PLAIN_READ;
    return fd;
}

} // namespace

EPlainRead read_plain_file(const std::string& path, std::size_t limit, std::string& bytes,
                           std::string& error) {
    bytes.clear();
    std::uint64_t size = 0;
    EPlainRead result = PLAIN_READ;
    int fd = open_regular(path, size, result, error);
    if (fd < 0)
        return result;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = reason("Could not read", path);
            ::close(fd);
            return PLAIN_FAILED;
        }
        if (got == 0)
            break;
        // Tested before appending, so bytes never grows past limit. With a limit of 100000, reads
        // of 65536 and 34464 bytes just fit; one byte more makes 100001 and the whole result is
        // dropped.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            error = path + " is larger than " + std::to_string(limit) + " bytes";
            ::close(fd);
            bytes.clear();
            return PLAIN_TOO_LARGE;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return PLAIN_READ;
}

CPlainReader::~CPlainReader() {
    if (fd >= 0)
        ::close(fd);
}

EPlainRead CPlainReader::open(const std::string& file_path, std::string& error) {
    if (fd >= 0)
        ::close(fd);
    // Kept even when opening fails, since read_at names it in its errors; fd is then -1, which
    // makes read_at refuse.
    path = file_path;
    EPlainRead result = PLAIN_READ;
    fd = open_regular(path, file_size, result, error);
    return result;
}

bool CPlainReader::read_at(std::uint64_t offset, std::size_t length, std::string& bytes,
                           std::string& error) {
    if (fd < 0) {
        error = path + " is not open";
        bytes.clear();
        return false;
    }
    bytes.assign(length, '\0');
    std::size_t got = 0;
    // pread may return less than asked, so it is repeated from where the last one ended; it leaves
    // the descriptor's own position alone, so calls may come in any order.
    while (got < length) {
        const ssize_t read =
            ::pread(fd, &bytes[got], length - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            error = reason("Could not read", path);
            bytes.clear();
            return false;
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    // Cuts off the unfilled zeros: 20 bytes asked at offset 90 of a 100-byte file give 10. From
    // the end onwards the result is empty, yet true.
    bytes.resize(got);
    return true;
}
