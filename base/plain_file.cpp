// Reading only regular files, opened without blocking (plain_file.h).
#include "base/plain_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

EPlainRead read_plain_file(const std::string& path, std::size_t limit, std::string& bytes,
                           std::string& error) {
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return PLAIN_MISSING;
        error = reason("Could not open", path);
        return PLAIN_FAILED;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return PLAIN_FAILED;
    }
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
