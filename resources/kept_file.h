// Files the game keeps between runs (settings, high scores, saved replays):
// where they live and how they are written. The folders follow the XDG base
// directories: settings under $XDG_CONFIG_HOME/vexal (else ~/.config/vexal),
// scores and replays under $XDG_DATA_HOME/vexal (else ~/.local/share/vexal).
//
// A kept file is never rewritten in place: the new contents go into a
// temporary file beside it, which is written whole, flushed to the disk and
// then renamed over the old one, so a full disk, a killed process or a
// power cut leaves either the old file or the new one, whole. The writing is
// CNewFile's (base/new_file.h): nothing planted at the temporary's name is
// written through or waited for, and a kept file that is a symbolic link or
// no regular file is not written over.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace kept {

// "$XDG_CONFIG_HOME/vexal", or "$HOME/.config/vexal"; "" when neither
// variable gives an absolute path (the XDG rules ignore relative ones).
std::string config_dir();
// "$XDG_DATA_HOME/vexal", or "$HOME/.local/share/vexal"; "" likewise.
std::string data_dir();

// Creates the folder and any missing parents (mode 0700); false with error
// set when it cannot.
bool make_dirs(const std::string& path, std::string& error);

// Replaces the file at path by contents as described above (readable by
// the player alone); false with error set (and the old file untouched, no
// temporary file left) when any step fails or path is refused.
bool write_atomically(const std::string& path, const std::string& contents, std::string& error);

enum EReadResult {
    READ_OK,        // contents holds the whole file
    READ_MISSING,   // there is no such file
    READ_FAILED,    // it exists but cannot be read now (error says why)
    READ_TOO_LARGE, // it is larger than the limit, so not one the game wrote
};

// Reads a whole kept file of at most limit bytes.
EReadResult read_file(const std::string& path, std::string& contents, std::string& error,
                      std::size_t limit);

// Reads the kept file at path and hands its text to parse (which says
// whether it holds what it should, and why not in error). A missing file is
// no fault: false, quietly. A file that does not parse or is larger than
// limit gives a warning ending in "; " + instead, is moved aside (under the
// lock update takes, if it is still the same), and false; one that cannot be
// read now gives the warning and false, and stays where it is.
bool load(const std::string& path, std::size_t limit,
          const std::function<bool(const std::string& text, std::string& error)>& parse,
          const std::string& instead);

// Changes the kept file at path as two running games may, losing neither's
// change: under an advisory lock on path + ".lock" (held for the change
// alone), the file is read again, change turns its current text (empty when
// there is none) into the new one, and that is written atomically. change
// returns false when the text does not parse: the damaged file is then
// warned of and moved aside (its warning ending in "; " + instead), and
// change gets "" instead; so is a file larger than limit, without asking
// change. False with error set when the lock, the reading
// (a file that is there but cannot be read is not damaged), the moving
// aside or the write fails; the file is then as it was.
bool update(const std::string& path, std::size_t limit,
            const std::function<bool(const std::string& current, std::string& next)>& change,
            const std::string& instead, std::string& error);

// Writes contents to a new file in folder named stem + extension, or stem +
// "-2" + extension, "-3" ... when the name is taken (also by a file another
// running game is writing): the name is claimed only once the contents are
// whole on the disk. The name chosen, or "" with error set.
std::string write_new(const std::string& folder, const std::string& stem,
                      const std::string& extension, const std::string& contents,
                      std::string& error);

// Moves a damaged file out of the way so that the next write does not
// destroy it: to path + ".damaged", or ".damaged-2", "-3" ... when that is
// taken, however many are; never over an existing file. Returns the new
// name, or "" when it could not be moved.
std::string move_aside(const std::string& path);

// For fault-injection tests: write_atomically and write_new write through
// this function instead of write(2) (nullptr restores write(2)).
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void set_write_function(WriteFunction function);

} // namespace kept
