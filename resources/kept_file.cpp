// The player's kept files: folders, atomic writes, locked updates
// (kept_file.h).
#include "resources/kept_file.h"

#include "base/log.h"
#include "base/new_file.h"
#include "base/plain_file.h"
#include "base/shown_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kept {

namespace {

// Only absolute values count; an unset, empty or relative one falls through to the next choice.
// With just HOME=/home/u, the configuration folder is /home/u/.config/vexal. The empty result is
// turned into an error by make_dirs.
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

// A warning about a kept file quotes what the file holds (a value that
// does not parse): spelt out, it never drives the terminal.
void warn(const std::string& text) {
    game::log_line(shown_line("Warning: " + text));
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
    return make_folders(path, 0700, error);
}

bool write_atomically(const std::string& path, const std::string& contents, std::string& error) {
    return replace_file(path, contents, 0600, error);
}

EReadResult read_file(const std::string& path, std::string& contents, std::string& error,
                      std::size_t limit) {
    switch (read_plain_file(path, limit, contents, error)) {
    case PLAIN_READ:
        return READ_OK;
    case PLAIN_MISSING:
        return READ_MISSING;
    case PLAIN_TOO_LARGE:
        return READ_TOO_LARGE;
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
        // Never through a link planted at the name, nor on a FIFO.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            why = reason("Could not lock", path);
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            why = "Could not lock " + path + ": it is not a regular file";
            return;
        }
        // Another game holds it for the milliseconds of a write; one that
        // holds it for seconds is stuck, and this change is then refused.
        for (int tries = 0; tries < 500; ++tries) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            ::usleep(10000);
        }
        why = reason("Could not lock", path);
    }
    ~CLock() {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    bool held() const { return locked; }
    // Why the lock is not held.
    const std::string& error() const { return why; }

  private:
    int fd = -1;
    bool locked = false;
    std::string why;
};

} // namespace

bool load(const std::string& path, std::size_t limit,
          const std::function<bool(const std::string& text, std::string& error)>& parse,
          const std::string& instead) {
    std::string text, error;
    const EReadResult read = read_file(path, text, error, limit);
    switch (read) {
    case READ_MISSING:
        return false;
    case READ_OK:
        if (parse(text, error))
            return true;
        error = path + " is damaged: " + error;
        break;
    case READ_TOO_LARGE:
        // Larger than the game ever writes: damaged, not out of reach, or
        // every later change would be lost.
        break;
    case READ_FAILED:
        // Not damaged, only out of reach now: left where it is, for the
        // next start (and no change is written over it meanwhile).
        warn(error + "; " + instead);
        return false;
    }
    // Moved aside under the lock that changes take, read once more: another
    // game may have put a whole file in its place since.
    CLock lock(path + ".lock");
    std::string again, why;
    if (lock.held() && read_file(path, again, why, limit) == read && again == text) {
        const std::string aside = move_aside(path);
        warn(error + "; " + instead + (aside.empty() ? "" : " and the file is kept as " + aside));
    } else {
        warn(error + "; " + instead);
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
        error = lock.error();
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
        // A file too large to be one the game wrote is damaged too.
        if (read != READ_TOO_LARGE)
            why = path + " is damaged";
        const std::string aside = move_aside(path);
        if (aside.empty()) {
            error = why + "; it could not be kept aside, so it is not written over";
            return false;
        }
        warn(why + "; " + instead + " and the file is kept as " + aside);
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
    CNewFile file;
    if (!file.create(folder + "/" + stem + extension, 0600, error) ||
        !file.write(contents.data(), contents.size(), error))
        return "";
    return file.link_new(folder, stem, extension, error);
}

void set_write_function(WriteFunction function) {
    set_new_file_write(function);
}

} // namespace kept
