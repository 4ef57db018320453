// Reading files of the player's and the author's (recordings, replays, kept
// files) so that no open can block and nothing but a regular file is read:
// a FIFO or a device named where a file is expected would otherwise hang
// the game in open() or feed it without end. Writing is CNewFile's
// (base/new_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum EPlainRead {
    PLAIN_READ,      // bytes holds the whole file
    PLAIN_MISSING,   // there is no such file
    PLAIN_FAILED,    // it is no regular file or cannot be read
    PLAIN_TOO_LARGE, // it is larger than the limit (bytes is empty)
};

// Reads the whole regular file at path, of at most limit bytes; on
// PLAIN_FAILED and PLAIN_TOO_LARGE error names the file and says why.
EPlainRead read_plain_file(const std::string& path, std::size_t limit, std::string& bytes,
                           std::string& error);

// A regular file opened for reading parts of it (its header, its end)
// without reading it whole, opened as read_plain_file opens one.
class CPlainReader {
  public:
    CPlainReader() = default;
    ~CPlainReader();
    CPlainReader(const CPlainReader&) = delete;
    CPlainReader& operator=(const CPlainReader&) = delete;

    // On PLAIN_FAILED error names the file and says why.
    EPlainRead open(const std::string& path, std::string& error);
    // The file's size when it was opened.
    std::uint64_t size() const { return file_size; }
    // Up to length bytes from offset (fewer at the file's end); false with
    // error set when the file is not open or cannot be read.
    bool read_at(std::uint64_t offset, std::size_t length, std::string& bytes, std::string& error);

  private:
    int fd = -1;
    std::uint64_t file_size = 0;
    std::string path;
};
