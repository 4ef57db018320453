#include "resources/zzip_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zzip/plugin.h>
#include <zzip/zzip.h>

namespace {

// Archive candidates for "dir/file": "dir.dat", "dir.DAT" and a file named
// exactly "dir".
zzip_strings_t archive_extensions[] = {".dat", ".DAT", "", nullptr};

// The empty extension makes "vexal" itself a candidate archive, and open(2)
// happily opens a directory. Refusing directories here keeps the data
// directory from being mistaken for an archive named like it.
int open_no_directory(zzip_char_t* name, int flags, ...) {
    int fd = ::open(name, flags);
    if (fd < 0)
        return fd;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

zzip_plugin_io_handlers* archive_io() {
    static zzip_plugin_io_handlers io;
    static bool ready = false;
    if (!ready) {
        zzip_init_io(&io, 0);
        io.fd.open = open_no_directory;
        ready = true;
    }
    return &io;
}

ZZIP_FILE* handle(SDL_RWops* context) {
    return static_cast<ZZIP_FILE*>(context->hidden.unknown.data1);
}

int _zzip_seek(SDL_RWops* context, int offset, int whence) {
    return static_cast<int>(zzip_seek(handle(context), offset, whence));
}

int _zzip_read(SDL_RWops* context, void* destination, int size, int count) {
    if (size <= 0 || count <= 0)
        return 0;
    zzip_ssize_t bytes =
        zzip_read(handle(context), destination,
                  static_cast<zzip_size_t>(size) * static_cast<zzip_size_t>(count));
    if (bytes < 0)
        return size == 1 ? -1 : 0;
    return static_cast<int>(bytes / size);
}

int _zzip_write(SDL_RWops*, const void*, int, int) {
    return 0;
}

int _zzip_close(SDL_RWops* context) {
    if (context) {
        zzip_close(handle(context));
        SDL_FreeRW(context);
    }
    return 0;
}

} // namespace

SDL_RWops* SDL_RWFromZZIP(const char* path, const char* mode) {
    if (!std::strchr(mode, 'r'))
        return SDL_RWFromFile(path, mode);
    ZZIP_FILE* file =
        zzip_open_ext_io(path, O_RDONLY, ZZIP_PREFERZIP, archive_extensions, archive_io());
    if (!file && errno == ENOENT) {
        // zziplib gives up when an archive exists but lacks the member; the
        // directory's copy is then the one to read. Without the preference
        // it tries the real file first.
        file = zzip_open_ext_io(path, O_RDONLY, 0, archive_extensions, archive_io());
    }
    if (!file)
        return nullptr;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        zzip_close(file);
        errno = ENOMEM;
        return nullptr;
    }
    stream->hidden.unknown.data1 = file;
    stream->seek = _zzip_seek;
    stream->read = _zzip_read;
    stream->write = _zzip_write;
    stream->close = _zzip_close;
    return stream;
}
