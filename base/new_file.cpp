// Files written under a temporary name and then given their own (new_file.h).
#include "base/new_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NewFileWrite write_function = nullptr;

// However many names a neighbour planted, a write gives up after this many
// tries rather than loop; the random names make planting them all hopeless.
constexpr int NAME_TRIES = 100;

std::string reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Eight letters nobody can guess in advance, for a temporary name that the
// plain one (the process number alone) was taken for.
std::string random_letters() {
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        auto ticks = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : bytes) {
            ticks = ticks * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<unsigned char>(ticks >> 56);
        }
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (unsigned char byte : bytes)
        letters += LETTERS[byte % (sizeof LETTERS - 1)];
    return letters;
}

bool write_all(int fd, const char* data, std::size_t left) {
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

// A rename or a link is on the disk once its folder is.
void flush_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

bool may_write_over(const std::string& path, std::string& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return true; // nothing there, or nothing reachable: the rename says which
    if (S_ISLNK(info.st_mode)) {
        error = path + " is a symbolic link: it is not written over";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file: it is not written over";
        return false;
    }
    return true;
}

CNewFile::~CNewFile() {
    std::string ignored;
    close(ignored);
}

bool CNewFile::create(const std::string& final_path, mode_t mode, std::string& error) {
    std::string ignored;
    close(ignored);
    path = final_path;
    // Beside the file, so that the rename stays on one file system; the
    // process number keeps two running games apart.
    const std::string plain = path + ".tmp-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
        const std::string name = attempt == 0 ? plain : plain + "-" + random_letters();
        // O_EXCL refuses any name that exists, a link included; O_NOFOLLOW
        // says so twice; O_NONBLOCK keeps a FIFO that appears anyway from
        // waiting (on the regular file this opens it changes nothing).
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            error = reason("Could not create", name);
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
            info.st_size != 0) {
            error = name + " is not a new regular file";
            ::close(fd);
            fd = -1;
            return false;
        }
        temporary = name;
        return true;
    }
    error = "Could not create a temporary file beside " + path + ": every name tried is taken";
    return false;
}

bool CNewFile::write(const void* data, std::size_t size, std::string& error) {
    if (fd < 0) {
        error = "Could not write " + path + ": it is not open";
        return false;
    }
    if (write_all(fd, static_cast<const char*>(data), size))
        return true;
    error = reason("Could not write", temporary.empty() ? path : temporary);
    return false;
}

bool CNewFile::flush(std::string& error) {
    if (fd < 0 || temporary.empty()) {
        error = "Could not write " + path + ": it is not open";
        return false;
    }
    if (::fsync(fd) == 0)
        return true;
    error = reason("Could not flush", temporary);
    return false;
}

bool CNewFile::replace(std::string& error) {
    // Checked last, just before the rename: a link put there meanwhile is
    // refused too, and one put there after is replaced, never followed.
    bool named = flush(error) && may_write_over(path, error);
    if (named && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = reason("Could not replace", path);
        named = false;
    }
    if (!named) {
        std::string ignored;
        close(ignored);
        return false;
    }
    temporary.clear();
    flush_folder(path);
    return true;
}

std::string CNewFile::link_new(const std::string& folder, const std::string& stem,
                               const std::string& extension, std::string& error) {
    std::string chosen;
    if (flush(error)) {
        // link() refuses a name that exists, so two games saving at the same
        // moment never take the same one.
        for (int n = 1; n <= 100000 && chosen.empty(); ++n) {
            const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
            if (::link(temporary.c_str(), (folder + "/" + name).c_str()) == 0)
                chosen = name;
            else if (errno != EEXIST)
                break;
        }
        if (chosen.empty())
            error = reason("Could not create", folder + "/" + stem + extension);
    }
    std::string ignored;
    close(ignored);
    if (!chosen.empty())
        flush_folder(folder + "/" + chosen);
    return chosen;
}

bool CNewFile::close(std::string& error) {
    bool closed = true;
    if (fd >= 0 && ::close(fd) != 0) {
        error = reason("Could not close", temporary.empty() ? path : temporary);
        closed = false;
    }
    fd = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
    return closed;
}

bool replace_file(const std::string& path, const std::string& contents, mode_t mode,
                  std::string& error) {
    CNewFile file;
    if (!file.create(path, mode, error) || !file.write(contents.data(), contents.size(), error))
        return false;
    return file.replace(error) && file.close(error);
}

bool make_folders(const std::string& path, mode_t mode, std::string& error) {
    if (path.empty()) {
        error = "no folder named";
        return false;
    }
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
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

void set_new_file_write(NewFileWrite function) {
    write_function = function;
}
