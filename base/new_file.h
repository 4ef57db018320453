// CNewFile: the one way the game writes a file (settings, scores, saved
// replays, recordings, reports, screenshots, the editor's definitions), so
// that nothing planted where it writes can redirect or block it; and the
// folders it writes into, made when missing.
//
// The contents go into a temporary file beside the final one,
// NAME.tmp-PID, or NAME.tmp-PID-XXXXXXXX with random letters when that is
// taken, created with O_CREAT|O_EXCL|O_NOFOLLOW|O_NONBLOCK: a symbolic link,
// a FIFO or any file already at that name is never opened, let alone written
// through or waited for, and is left as it is. The file opened is checked to
// be a new regular file. Once written it is flushed to the disk and renamed
// over the final name (the folder flushed after), or linked under the first
// free name of a series; a final name that is a symbolic link or anything
// but a regular file is refused with a message naming it, and nothing is
// written there. A full disk, a killed process or a power cut therefore
// leaves the old file or the new one, whole, and a temporary never named is
// removed.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

class CNewFile {
  public:
    CNewFile() = default;
    ~CNewFile(); // closes the file; a temporary never named is removed
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    // Creates the temporary for path with the permissions mode (less the
    // umask); false with error set when path is refused or nothing can be
    // created beside it.
    bool create(const std::string& path, mode_t mode, std::string& error);
    // Appends the bytes; false with error naming the file on failure.
    bool write(const void* data, std::size_t size, std::string& error);
    // Flushes the file to the disk and renames it over path (refused when
    // path has become a link or no regular file meanwhile). The file stays
    // open: what is written after goes into the file under its name.
    bool replace(std::string& error);
    // Flushes the file to the disk and links it under folder/stem +
    // extension, or stem + "-2" + extension, "-3"... when that name is taken
    // (by anything at all, a link or a file another game is writing), then
    // closes it and removes the temporary. The name chosen, or "" with error
    // set.
    std::string link_new(const std::string& folder, const std::string& stem,
                         const std::string& extension, std::string& error);
    // Closes the file; false with error set when the system reports a
    // failure of a write still pending.
    bool close(std::string& error);
    bool is_open() const { return fd >= 0; }

  private:
    bool flush(std::string& error);

    int fd = -1;
    std::string path;
    std::string temporary; // "" once the file has its name
};

// Replaces the file at path by contents through a CNewFile, as one call;
// false with error set (and the old file untouched) when any step fails.
bool replace_file(const std::string& path, const std::string& contents, mode_t mode,
                  std::string& error);

// Makes the folder path and every folder above it that is missing, each
// with the permissions mode (less the umask), as mkdir -p does: what is
// there already is kept as it is. False with error naming the part that
// could not be made, or the path when it is no folder.
bool make_folders(const std::string& path, mode_t mode, std::string& error);

// Whether path may be written over: there is nothing there, or a regular
// file that is no symbolic link. Otherwise false with error naming it.
bool may_write_over(const std::string& path, std::string& error);

// For fault-injection tests: new files are written through this function
// instead of write(2) (nullptr restores write(2)).
using NewFileWrite = ssize_t (*)(int fd, const void* data, std::size_t size);
void set_new_file_write(NewFileWrite function);
