// The files a sandboxed data set reaches (sandbox_files.h).
#include "script/sandbox_files.h"

#include "base/beneath.h"
#include "resources/data_stream.h"
#include "resources/kept_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace script {

namespace {

// Takes the error number as a value, so a caller that has to close descriptors first can save
// errno before those calls change it.
SSandboxResult failed(int error_number) {
    SSandboxResult result;
    result.error_number = error_number;
    // A link met anywhere along the name is a refusal, not a missing file.
    result.answer = error_number == ELOOP ? SANDBOX_LINK : SANDBOX_FAILED;
    return result;
}

SSandboxResult answered(ESandboxAnswer answer) {
    SSandboxResult result;
    result.answer = answer;
    return result;
}

// The data set's own folder, made first when create is set: a descriptor,
// or -1 with errno set.
int open_own_folder(const char* own_folder, bool create) {
    // Only a missing folder is made. Any other failure, such as one of permission, goes back to
    // the caller with its errno untouched.
    int folder = beneath::open_folder(own_folder);
    if (folder < 0 && errno == ENOENT && create) {
        std::string ignored; // errno says why, from the open after
        kept::make_dirs(own_folder, ignored);
        folder = beneath::open_folder(own_folder);
    }
    return folder;
}

// What an fopen mode asks for: open(2)'s flags and the mode fdopen takes
// for them; false for a mode fopen refuses.
bool parse_mode(const char* mode, int& flags, const char*& plain) {
    // The '+' counts wherever it stands, so "r+b" and "rb+" both give "r+". Other letters after
    // the first are ignored, and an empty mode lands in the default case.
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = update ? O_RDWR : O_RDONLY;
        plain = update ? "r+" : "r";
        return true;
    case 'w':
        // Creating and truncating have to be asked for here, since fdopen does neither on a
        // descriptor that is already open.
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        plain = update ? "w+" : "w";
        return true;
    case 'a':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        plain = update ? "a+" : "a";
        return true;
    default:
        return false;
    }
}

ssize_t read_stream(void* stream, char* bytes, std::size_t size) {
    // The item size of 1 makes the count a number of bytes. A request above INT_MAX is cut to it,
    // because SDL takes an int; a short read is allowed, and 0 means the end.
    const int count = SDL_RWread(static_cast<SDL_RWops*>(stream), bytes, 1,
                                 static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    if (count < 0) {
        errno = EIO;
        return -1;
    }
    return count;
}

// Data streams keep positions as ints (SDL 1.2).
int seek_stream(void* stream, off64_t* offset, int whence) {
    // Checked before the cast: an offset of 2147483648 is one past INT_MAX and would not survive
    // as an int.
    if (*offset > INT_MAX || *offset < INT_MIN) {
        errno = EOVERFLOW;
        return -1;
    }
    const int position =
        SDL_RWseek(static_cast<SDL_RWops*>(stream), static_cast<int>(*offset), whence);
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    *offset = position;
    return 0;
}

// Runs when the FILE is closed, so whoever closes the file also frees the data stream.
int close_stream(void* stream) {
    return SDL_RWclose(static_cast<SDL_RWops*>(stream));
}

} // namespace

SSandboxResult sandbox_open_data(const SSandboxPlaces& places, const char* name) {
    std::vector<std::string> parts;
    // Only the check is wanted here; the parts go unused, as the data stream opens by the whole
    // name.
    if (!beneath::split(name, parts))
        return answered(SANDBOX_OUTSIDE);
    SDL_RWops* stream = open_data_file_beneath(places.data_set, name);
    if (!stream)
        return failed(errno);
    // A stream of the C library over the data stream: an archive's member
    // has no descriptor of its own, and is not copied anywhere.
    const cookie_io_functions_t functions{read_stream, nullptr, seek_stream, close_stream};
    std::FILE* file = ::fopencookie(stream, "r", functions);
    if (!file) {
        // Without a FILE nothing else will close the stream, so it is closed here, after errno is
        // saved.
        const int error = errno;
        SDL_RWclose(stream);
        return failed(error);
    }
    SSandboxResult result = answered(SANDBOX_DONE);
    result.file = file;
    return result;
}

SSandboxResult sandbox_open(const SSandboxPlaces& places, const char* name, const char* mode) {
    std::vector<std::string> parts;
    if (!beneath::split(name, parts))
        return answered(SANDBOX_OUTSIDE);
    int flags = 0;
    const char* plain = nullptr;
    if (!parse_mode(mode, flags, plain))
        return failed(EINVAL);
    // O_RDONLY is 0 on Linux and has no bit to test, so the flags are compared whole. "r+" does
    // not count as only reading: it never falls back to the data set's file.
    const bool only_reads = flags == O_RDONLY;
    if (!*places.own_folder)
        return only_reads ? sandbox_open_data(places, name) : answered(SANDBOX_NO_FOLDER);
    // "r" and "r+" carry no O_CREAT, so opening a file that isn't there leaves no empty folder
    // behind.
    const int folder = open_own_folder(places.own_folder, (flags & O_CREAT) != 0);
    if (folder < 0)
        return only_reads && errno == ENOENT ? sandbox_open_data(places, name) : failed(errno);
    const int fd = beneath::open_file(folder, parts, flags, 0666);
    // Saved before the close, which may set errno itself.
    const int error = errno;
    ::close(folder);
    // Only ENOENT leads on to the data set. Another error on the own folder's file, such as ELOOP
    // or EACCES, is answered as it is and not hidden by a data set file of the same name.
    if (fd < 0)
        return only_reads && error == ENOENT ? sandbox_open_data(places, name) : failed(error);
    // On success the FILE owns the descriptor; on failure it is still ours to close.
    std::FILE* file = ::fdopen(fd, plain);
    if (!file) {
        const int fdopen_error = errno;
        ::close(fd);
        return failed(fdopen_error);
    }
    SSandboxResult result = answered(SANDBOX_DONE);
    result.file = file;
    return result;
}

SSandboxResult sandbox_remove(const SSandboxPlaces& places, const char* name) {
    std::vector<std::string> parts;
    if (!beneath::split(name, parts))
        return answered(SANDBOX_OUTSIDE);
    if (!*places.own_folder)
        return answered(SANDBOX_NO_FOLDER);
    const int folder = open_own_folder(places.own_folder, false);
    // Whichever of the two opens failed last set errno, and it is kept before the folder is
    // closed.
    const int parent = folder < 0 ? -1 : beneath::open_parent(folder, parts);
    int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (parent < 0)
        return failed(error);
    // As remove(3): a file, or else an empty folder.
    int removed = ::unlinkat(parent, parts.back().c_str(), 0);
    // Linux answers EISDIR when unlinkat meets a folder without AT_REMOVEDIR. The second call then
    // fails on a folder that still holds something.
    if (removed != 0 && errno == EISDIR)
        removed = ::unlinkat(parent, parts.back().c_str(), AT_REMOVEDIR);
    error = errno;
    ::close(parent);
    return removed == 0 ? answered(SANDBOX_DONE) : failed(error);
}

SSandboxResult sandbox_rename(const SSandboxPlaces& places, const char* from, const char* to) {
    std::vector<std::string> from_parts;
    std::vector<std::string> to_parts;
    // With both names bad the first is blamed: "../a" to "../b" leaves about_second false.
    const bool from_inside = beneath::split(from, from_parts);
    if (!from_inside || !beneath::split(to, to_parts)) {
        SSandboxResult result = answered(SANDBOX_OUTSIDE);
        result.about_second = from_inside;
        return result;
    }
    if (!*places.own_folder)
        return answered(SANDBOX_NO_FOLDER);
    const int folder = open_own_folder(places.own_folder, false);
    if (folder < 0)
        return failed(errno);
    const int from_parent = beneath::open_parent(folder, from_parts);
    int error = errno;
    int to_parent = -1;
    // The second parent is tried only once the first is open, so error belongs to the first step
    // that failed.
    if (from_parent >= 0) {
        to_parent = beneath::open_parent(folder, to_parts);
        error = errno;
    }
    ::close(folder);
    int renamed = -1;
    if (from_parent >= 0 && to_parent >= 0) {
        renamed =
            ::renameat(from_parent, from_parts.back().c_str(), to_parent, to_parts.back().c_str());
        error = errno;
    }
    if (from_parent >= 0)
        ::close(from_parent);
    if (to_parent >= 0)
        ::close(to_parent);
    if (renamed == 0)
        return answered(SANDBOX_DONE);
    SSandboxResult result = failed(error);
    // True only when the second name's parent would not open. If renameat itself fails, both
    // parents were open and neither name is singled out.
    result.about_second = from_parent >= 0 && to_parent < 0;
    return result;
}

SSandboxResult sandbox_temporary(const SSandboxPlaces& places, char* name, std::size_t size) {
    if (!*places.own_folder)
        return answered(SANDBOX_NO_FOLDER);
    const int folder = open_own_folder(places.own_folder, true);
    if (folder < 0)
        return failed(errno);
    // The process and a count make the name; one taken already (by an
    // earlier run of the same process number) moves the count on.
    static unsigned count = 0;
    // Starts as EEXIST to enter the loop, which goes on only while names are taken; success or
    // another error ends it.
    int error = EEXIST;
    for (int tries = 0; tries < 1000 && error == EEXIST; ++tries) {
        // Process 4321 at count 3 gives "tmp_4321_3". With a 32-bit process number and count, 26
        // bytes hold the longest name and its end.
        std::snprintf(name, size, "tmp_%ld_%u", static_cast<long>(::getpid()), ++count);
        // O_EXCL makes the test for a taken name and the creation one step, so an existing file is
        // never opened or emptied.
        const int fd =
            ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
    }
    ::close(folder);
    // After 1000 taken names in a row the answer is a failure with EEXIST.
    return error == 0 ? answered(SANDBOX_DONE) : failed(error);
}

} // namespace script
