// Read streams over vexal/ and vexal.dat (data_stream.h).
#include "resources/data_stream.h"

#include "base/beneath.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "resources/data_root.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zzip/lib.h>
#include <zzip/plugin.h>
#include <zzip/zzip.h>

namespace {

// Archive candidates for "dir/file": "dir.dat", "dir.DAT" and a file named
// exactly "dir".
zzip_strings_t archive_extensions[] = {".dat", ".DAT", "", nullptr};
// Opening a real file through zziplib with this list tries no archive.
zzip_strings_t no_extensions[] = {nullptr};

// The empty extension makes "vexal" itself a candidate archive, and open(2)
// happily opens a directory. Refusing directories here keeps the data
// directory from being mistaken for an archive named like it. Devices and
// FIFOs are refused too (and opened without blocking, which a FIFO without
// a writer would do): reading one would never end.
int open_regular_file(zzip_char_t* name, int flags, ...) {
    int fd = ::open(name, flags | O_NONBLOCK);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        if (!directory)
            game::log_line(shown_name(name) + " is not a regular file; it is not read");
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

zzip_plugin_io_handlers* archive_io() {
    static zzip_plugin_io_handlers io;
    static bool ready = false;
    if (!ready) {
        zzip_init_io(&io, 0);
        io.fd.open = open_regular_file;
        ready = true;
    }
    return &io;
}

// What one candidate archive answered: the member, or no member and whether
// the lookup ends here.
struct SCandidateAnswer {
    ZZIP_FILE* member;
    bool final;
};

// Looks for member in the candidate archive named archive. A candidate that
// cannot be opened (it does not exist, or is a directory) lets the next one
// be tried, and so does an archive that lacks the member; one that opens but
// is no readable zip archive ends the lookup without a stream.
// zziplib opens (and on failure closes) an archive itself; the list makes it
// try the name as given and nothing else.
zzip_strings_t exact_name[] = {"", nullptr};

SCandidateAnswer open_member(ZZIP_DIR* directory, zzip_error_t error, const char* member) {
    if (!directory) {
        if (error == ZZIP_DIR_OPEN)
            return {nullptr, false};
        errno = zzip_errno(error);
        return {nullptr, true};
    }
    ZZIP_FILE* file = zzip_file_open(directory, member, 0);
    // An open member holds its archive: the archive is closed with the
    // member's handle, or right here when the member was not found.
    zzip_dir_close(directory);
    return {file, file != nullptr};
}

SCandidateAnswer open_in_archive(const std::string& archive, const char* member) {
    zzip_error_t error = ZZIP_NO_ERROR;
    ZZIP_DIR* directory = zzip_dir_open_ext_io(archive.c_str(), &error, exact_name, archive_io());
    return open_member(directory, error, member);
}

// For "dir/file": "file" in each candidate archive of "dir" in the order of
// archive_extensions, and only then the real file. Deeper paths try their
// innermost directory first ("a/b/c": "c" in "a/b.dat" ..., then "b/c" in
// "a.dat" ...), down to the folder the first floor bytes name: a name below
// the data root finds no archive beside or above the root.
ZZIP_FILE* open_member_or_file(const char* path, size_t floor) {
    const std::string whole = path;
    for (size_t slash = whole.rfind('/'); slash != std::string::npos && slash > floor;
         slash = whole.rfind('/', slash - 1)) {
        const std::string directory = whole.substr(0, slash);
        for (zzip_strings_t* extension = archive_extensions; *extension; ++extension) {
            SCandidateAnswer answer = open_in_archive(directory + *extension, path + slash + 1);
            if (answer.final)
                return answer.member;
        }
    }
    return zzip_open_ext_io(path, O_RDONLY, 0, no_extensions, archive_io());
}

ZZIP_FILE* handle(SDL_RWops* context) {
    return static_cast<ZZIP_FILE*>(context->hidden.unknown.data1);
}

int stream_seek(SDL_RWops* context, int offset, int whence) {
    ZZIP_FILE* file = handle(context);
    zzip_off_t before = zzip_tell(file);
    zzip_off_t position = zzip_seek(file, offset, whence);
    // SDL 1.2 positions are ints. A member that declares more than that
    // (only a damaged archive does) cannot report such a position: the seek
    // fails and the stream stays where it was.
    if (position > INT_MAX) {
        zzip_seek(file, before, SEEK_SET);
        return -1;
    }
    return static_cast<int>(position);
}

int stream_read(SDL_RWops* context, void* destination, int size, int count) {
    if (size <= 0 || count <= 0)
        return 0;
    zzip_ssize_t bytes =
        zzip_read(handle(context), destination,
                  static_cast<zzip_size_t>(size) * static_cast<zzip_size_t>(count));
    if (bytes < 0)
        return size == 1 ? -1 : 0;
    return static_cast<int>(bytes / size);
}

int stream_write(SDL_RWops*, const void*, int, int) {
    return 0;
}

int stream_close(SDL_RWops* context) {
    if (context) {
        zzip_close(handle(context));
        SDL_FreeRW(context);
    }
    return 0;
}

} // namespace

namespace {

// The path as read: relative paths lie below the data root.
std::string rooted(const std::string& path) {
    if (resources::data_root().empty() || path.empty() || path[0] == '/')
        return path;
    return resources::data_root() + "/" + path;
}

// Where the lookup of archives stops for path: at the data root for a
// relative path, else nowhere.
size_t floor_of(const std::string& path) {
    if (resources::data_root().empty() || path.empty() || path[0] == '/')
        return 0;
    return resources::data_root().size();
}

SDL_RWops* stream_of(ZZIP_FILE* file) {
    if (!file)
        return nullptr;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        zzip_close(file);
        errno = ENOMEM;
        return nullptr;
    }
    stream->hidden.unknown.data1 = file;
    stream->seek = stream_seek;
    stream->read = stream_read;
    stream->write = stream_write;
    stream->close = stream_close;
    return stream;
}

std::string joined(const std::vector<std::string>& parts, size_t from, size_t to) {
    std::string name;
    for (size_t k = from; k < to; ++k)
        name += (k > from ? "/" : "") + parts[k];
    return name;
}

// The member parts[depth...] of an archive candidate beneath the folder
// open at below, named parts[0...depth) and an extension: opened from its
// descriptor, so no link is followed to it.
SCandidateAnswer open_in_archive_beneath(int below, const std::vector<std::string>& parts,
                                         size_t depth, const char* extension) {
    std::vector<std::string> archive(parts.begin(), parts.begin() + depth);
    archive.back() += extension;
    const int fd = below < 0 ? -1 : beneath::open_file(below, archive, O_RDONLY, 0);
    if (fd < 0)
        return {nullptr, false};
    // The archive owns the descriptor from here, and closes it on failure.
    zzip_error_t error = ZZIP_NO_ERROR;
    ZZIP_DIR* directory = zzip_dir_fdopen_ext_io(fd, &error, exact_name, archive_io());
    if (!directory && error == ZZIP_DIR_OPEN)
        error = ZZIP_DIR_READ; // it opened: a file that is no archive ends the lookup
    return open_member(directory, error, joined(parts, depth, parts.size()).c_str());
}

} // namespace

SDL_RWops* open_data_stream(const char* path, const char* mode) {
    // The game writes its files through CNewFile alone (base/new_file.h).
    if (!std::strchr(mode, 'r'))
        return nullptr;
    // zziplib's own preference for archives stops at the first archive that
    // exists, even when it lacks the member; the candidates are therefore
    // walked here, each asked for the member in turn.
    return stream_of(open_member_or_file(rooted(path).c_str(), floor_of(path)));
}

SDL_RWops* open_data_file_beneath(const std::string& folder, const std::string& name) {
    std::vector<std::string> parts;
    if (!beneath::split(name, parts)) {
        errno = EACCES;
        return nullptr;
    }
    const std::string base = rooted(folder);
    // An archive alone has no folder: only its members are read.
    const int below = beneath::open_folder(base);
    SCandidateAnswer answer{nullptr, false};
    // The innermost folder first, as open_member_or_file walks them; depth
    // 0 is the data set's own archive beside its folder, opened by name.
    for (size_t depth = parts.size() - 1; !answer.final; --depth) {
        for (zzip_strings_t* extension = archive_extensions; *extension && !answer.final;
             ++extension)
            answer = depth > 0 ? open_in_archive_beneath(below, parts, depth, *extension)
                               : open_in_archive(base + *extension,
                                                 joined(parts, 0, parts.size()).c_str());
        if (depth == 0)
            break;
    }
    if (answer.final) {
        if (below >= 0)
            ::close(below);
        return stream_of(answer.member);
    }
    const int fd = below < 0 ? -1 : beneath::open_file(below, parts, O_RDONLY, 0);
    const int error = errno;
    if (below >= 0)
        ::close(below);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        errno = fd < 0 ? (below < 0 ? ENOENT : error) : ENOMEM;
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) {
        std::fclose(file);
        errno = ENOMEM;
    }
    return stream;
}

namespace {

// The folder the data set lies in, with its slash ("" for the working one).
std::string data_folder() {
    return resources::data_root().empty() ? "" : resources::data_root() + "/";
}

// The name of the data set's directory below its folder ("vexal").
const std::string& data_directory() {
    return resources::data_place().directory;
}

// Calls visit with the archive's name ("vexal.dat", ...) and each file
// member's name, for every archive the data set has.
template <typename Visit> void for_each_archive_member(Visit visit) {
    for (zzip_strings_t* extension = archive_extensions; *extension; ++extension) {
        const std::string archive = data_folder() + data_directory() + *extension;
        zzip_error_t error = ZZIP_NO_ERROR;
        ZZIP_DIR* directory =
            zzip_dir_open_ext_io(archive.c_str(), &error, exact_name, archive_io());
        if (!directory)
            continue;
        const std::string shown = data_directory() + *extension;
        while (ZZIP_DIRENT* entry = zzip_readdir(directory)) {
            const std::string name = entry->d_name;
            if (!name.empty() && name.back() != '/')
                visit(shown, name);
        }
        zzip_dir_close(directory);
    }
}

void sort_unique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

} // namespace

std::vector<std::string> data_set_files() {
    std::vector<std::string> names;
    for_each_archive_member(
        [&](const std::string&, const std::string& name) { names.push_back(name); });
    std::error_code error;
    const std::filesystem::path folder = data_folder() + data_directory();
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error))
            names.push_back(entry->path().lexically_relative(folder).generic_string());
    sort_unique(names);
    return names;
}

std::vector<std::string> files_hidden_by_archive() {
    std::vector<std::string> hidden;
    for_each_archive_member([&](const std::string& shown, const std::string& name) {
        struct stat status;
        if (stat((data_folder() + data_path(name)).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            hidden.push_back(shown + " hides " + data_path(name));
    });
    sort_unique(hidden);
    return hidden;
}

std::string data_path(const std::string& name) {
    return data_directory() + "/" + name;
}

std::string data_set_directory() {
    return data_folder() + data_directory();
}

EDataRead read_data_file(const char* path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    SDL_RWops* stream = open_data_stream(path, "r");
    if (!stream)
        return DATA_MISSING;
    char block[65536];
    EDataRead result = DATA_READ;
    for (;;) {
        int count = SDL_RWread(stream, block, 1, static_cast<int>(sizeof block));
        if (count <= 0)
            break;
        bytes.append(block, static_cast<size_t>(count));
        if (bytes.size() > limit) {
            result = DATA_TOO_LARGE;
            bytes.clear();
            break;
        }
    }
    SDL_RWclose(stream);
    return result;
}
