// Names below a folder that cannot reach past it. A name is split into its
// parts and checked before anything is opened (no absolute name, no ".."),
// then each part is opened from the folder's descriptor in turn with
// O_NOFOLLOW: a symbolic link anywhere below the folder, planted before or
// while the name is walked, is never followed. There is no separate check
// that a later open could race past, since the descriptor opened is the
// one used.
//
// errno tells the failures apart: ELOOP where a part is a symbolic link,
// ENOTDIR where a folder part is a file, EISDIR or EINVAL where the file is
// a folder or no regular file (a FIFO, a device), and what open(2) says
// otherwise (ENOENT, EACCES ...).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace beneath {

// The parts of a relative name ("a/./b//c" gives a, b, c); false when the
// name is empty, absolute or has a ".." part, or holds no file part.
bool split(const std::string& name, std::vector<std::string>& parts);

// Opens the folder that holds the last part, walking the others from
// folder (an open directory): a new descriptor, or -1 with errno set.
int open_parent(int folder, const std::vector<std::string>& parts);

// Opens the file the parts name as open(2) does with flags (O_CREAT and
// O_TRUNC among them; mode for a file created), never blocking on a FIFO:
// only a regular file opens, and O_TRUNC empties it only once it is known
// to be one. A new descriptor (close-on-exec), or -1 with errno set.
int open_file(int folder, const std::vector<std::string>& parts, int flags, mode_t mode);

// Opens the folder at path as a starting point (following links in path
// itself, which is the caller's own choice): a descriptor or -1.
int open_folder(const std::string& path);

} // namespace beneath
