// Names walked below a folder without following links (beneath.h).
#include "base/beneath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace beneath {

namespace {

// After an open of part in folder failed with errno: ELOOP when the part is
// a symbolic link, whatever open said (O_DIRECTORY with O_NOFOLLOW says
// ENOTDIR for one).
void tell_link(int folder, const std::string& part) {
    // fstatat may overwrite errno, so the open's own error is kept and put back unless the part
    // proves to be a link.
    const int error = errno;
    struct stat status {};
    if (::fstatat(folder, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        errno = ELOOP;
        return;
    }
    errno = error;
}

} // namespace

bool split(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/')
        return false;
    // The bound includes name.size() because at can land on the end after a trailing slash: "a/"
    // gives "a", then an empty part that is skipped. For "a/b", at goes 0, 2, 4 and the loop
    // stops.
    for (size_t at = 0; at <= name.size();) {
        size_t stop = name.find('/', at);
        if (stop == std::string::npos)
            stop = name.size();
        const std::string part = name.substr(at, stop - at);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        at = stop + 1;
    }
    return !parts.empty();
}

int open_folder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int open_parent(int folder, const std::vector<std::string>& parts) {
    // Walks on a duplicate, so the loop can close each descriptor it leaves without closing the
    // caller's folder; with a single part the duplicate itself is returned.
    int at = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    for (size_t k = 0; at >= 0 && k + 1 < parts.size(); ++k) {
        const int next =
            ::openat(at, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            tell_link(at, parts[k]);
        const int error = errno;
        ::close(at);
        errno = error;
        // After a failed open this is -1, which ends the loop and is returned with errno as
        // tell_link left it.
        at = next;
    }
    return at;
}

int open_file(int folder, const std::vector<std::string>& parts, int flags, mode_t mode) {
    if (parts.empty()) {
        errno = ENOENT;
        return -1;
    }
    const int parent = open_parent(folder, parts);
    if (parent < 0)
        return -1;
    const std::string& last = parts.back();
    const int fd = ::openat(parent, last.c_str(),
                            (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        tell_link(parent, last);
    int error = errno;
    ::close(parent);
    if (fd < 0) {
        errno = error;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The O_TRUNC held back from openat is carried out here, and the O_NONBLOCK added there is
    // taken off, so the caller gets an ordinary blocking descriptor.
    if (((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace beneath
