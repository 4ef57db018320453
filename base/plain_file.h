// Reading files of the player's and the author's (recordings, replays, kept
// files) so that no open can block and nothing but a regular file is read:
// a FIFO or a device named where a file is expected would otherwise hang
// the game in open() or feed it without end. Writing is CNewFile's
// (base/new_file.h).
#pragma once

#include <cstddef>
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
