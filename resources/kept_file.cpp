// The player's kept files: folders, atomic writes, locked updates
// (kept_file.h).
#include "resources/kept_file.h"

#include "base/log.h"
#include "base/plain_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kept {

namespace {

WriteFunction write_function = nullptr;

std::string xdg_dir(const char* variable, const char* fallback) {
    const char* base = std::getenv(variable);
    if (base && base[0] == '/')
        return std::string(base) + "/vexal";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + fallback + "/vexal";
    return "";
}

std::string reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t written = write_function ? write_function(fd, data, left) : ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string config_dir() {
    return xdg_dir("XDG_CONFIG_HOME", ".config");
}

std::string data_dir() {
    return xdg_dir("XDG_DATA_HOME", ".local/share");
}

bool make_dirs(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder for the game's files (neither HOME nor the XDG folders are set)";
        return false;
    }
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = reason("Could not create", part);
            return false;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

bool write_atomically(const std::string& path, const std::string& contents, std::string& error) {
    // Beside the file, so that the rename stays on one file system; the
    // process number keeps two running games from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = reason("Could not create", temporary);
        return false;
    }
    bool written = write_all(fd, contents);
    if (!written)
        error = reason("Could not write", temporary);
    else if (::fsync(fd) != 0)
        error = reason("Could not flush", temporary), written = false;
    if (::close(fd) != 0 && written)
        error = reason("Could not close", temporary), written = false;
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = reason("Could not replace", path), written = false;
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is on the disk once the folder is.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

EReadResult read_file(const std::string& path, std::string& contents, std::string& error,
                      std::size_t limit) {
    switch (read_plain_file(path, limit, contents, error)) {
    case PLAIN_READ:
        return READ_OK;
    case PLAIN_MISSING:
        return READ_MISSING;
    case PLAIN_FAILED:
        break;
    }
    return READ_FAILED;
}

namespace {

// Holds an exclusive advisory lock on a file while it lives.
class CLock {
  public:
    explicit CLock(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            return;
        // Another game holds it for the milliseconds of a write; one that
        // holds it for seconds is stuck, and this change is then refused.
        for (int tries = 0; tries < 500; ++tries) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep(10000);
        }
    }
    ~CLock() {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    bool held() const { return locked; }

  private:
    int fd = -1;
    bool locked = false;
};

} // namespace

bool load(const std::string& path, std::size_t limit,
          const std::function<bool(const std::string& text, std::string& error)>& parse,
          const std::string& instead) {
    std::string text, error;
    switch (read_file(path, text, error, limit)) {
    case READ_MISSING:
        return false;
    case READ_OK:
        if (parse(text, error))
            return true;
        break;
    case READ_FAILED:
        // Not damaged, only out of reach now: left where it is, for the
        // next start (and no change is written over it meanwhile).
        game::log_line("Warning: " + error + "; " + instead);
        return false;
    }
    // Moved aside under the lock that changes take, read once more: another
    // game may have put a whole file in its place since.
    CLock lock(path + ".lock");
    std::string again, why;
    if (lock.held() && read_file(path, again, why, limit) == READ_OK && again == text) {
        const std::string aside = move_aside(path);
        game::log_line("Warning: " + path + " is damaged: " + error + "; " + instead +
                       (aside.empty() ? "" : " and the file is kept as " + aside));
    } else {
        game::log_line("Warning: " + path + " is damaged: " + error + "; " + instead);
    }
    return false;
}

std::string move_aside(const std::string& path) {
    // link() refuses a name that exists, so another game moving its damaged
    // file aside at the same moment cannot take the same name.
    for (long n = 1; n <= 100000000; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST)
            return "";
    }
    return "";
}

bool update(const std::string& path, std::size_t limit,
            const std::function<bool(const std::string& current, std::string& next)>& change,
            const std::string& instead, std::string& error) {
    CLock lock(path + ".lock");
    if (!lock.held()) {
        error = reason("Could not lock", path + ".lock");
        return false;
    }
    std::string current, next, why;
    const EReadResult read = read_file(path, current, why, limit);
    if (read == READ_FAILED) {
        // Out of reach, not damaged: nothing is written over it.
        error = why;
        return false;
    }
    bool parsed =
        read == READ_MISSING ? change("", next) : read == READ_OK && change(current, next);
    if (!parsed) {
        why = path + " is damaged";
        const std::string aside = move_aside(path);
        if (aside.empty()) {
            error = why + "; it could not be kept aside, so it is not written over";
            return false;
        }
        game::log_line("Warning: " + why + "; " + instead + " and the file is kept as " + aside);
        if (!change("", next)) {
            error = "the new contents of " + path + " do not parse";
            return false;
        }
    }
    return write_atomically(path, next, error);
}

std::string write_new(const std::string& folder, const std::string& stem,
                      const std::string& extension, const std::string& contents,
                      std::string& error) {
    const std::string temporary =
        folder + "/." + stem + extension + ".tmp-" + std::to_string(::getpid());
    if (!write_atomically(temporary, contents, error))
        return "";
    std::string chosen;
    for (int n = 1; n <= 100000 && chosen.empty(); ++n) {
        const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        if (::link(temporary.c_str(), (folder + "/" + name).c_str()) == 0)
            chosen = name;
        else if (errno != EEXIST)
            break;
    }
    if (chosen.empty())
        error = reason("Could not create", folder + "/" + stem + extension);
    ::unlink(temporary.c_str());
    return chosen;
}

void set_write_function(WriteFunction function) {
    write_function = function;
}

} // namespace kept
