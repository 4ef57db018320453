// Read streams over the data directory or its zip archive. "vexal/ui.png" is
// read from the member "ui.png" of "vexal.dat" (or "vexal.DAT", or an
// archive named "vexal" itself) when the archive holds it, else from the
// real file; the archive shadows the directory member by member. A name
// below the data root (resources/data_root.h) looks for archives no higher
// than the root. Nothing is written through these streams.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <string>
#include <vector>

// Opens path for reading through the archive lookup, a relative path below
// the data root (resources/data_root.h); a mode without 'r' is refused (the
// game writes its files through CNewFile, base/new_file.h). Returns null
// when nothing can be opened.
// Only regular files are read: a device or a FIFO in the data set (a
// description linked to /dev/zero, say) is refused with a line on the error
// stream, since reading it would never end.
SDL_RWops* open_data_stream(const char* path, const char* mode);

// The file name of the data set read under folder, found as
// open_data_stream(folder + "/" + name) finds it, but never past folder:
// name is relative without a ".." part (else null with errno EACCES), the
// archives looked in are folder's own ("vexal.dat" for "vexal") and those
// below it, and below folder no symbolic link is followed, to a file or an
// archive (base/beneath.h: errno ELOOP). folder itself and its archive are
// opened as named. Null with errno set when nothing opens.
SDL_RWops* open_data_file_beneath(const std::string& folder, const std::string& name);

// The names of every file of the data set ("level1.luc", "boss.xml"), in
// the archive or the directory, each once, in order.
std::vector<std::string> data_set_files();

// The files of the data directory that an archive beside it hides (the
// archive's copy is read): "vexal.dat hides vexal/level1.luc", in order.
std::vector<std::string> files_hidden_by_archive();

// The path of a file of the data set by its name there: "vexal/" + name,
// or the directory of the data set played (resources/data_root.h) + "/" +
// name.
std::string data_path(const std::string& name);
// The directory that holds the data set's own files (those no archive
// holds), below the data root: what is watched for changes (--watch).
std::string data_set_directory();

enum EDataRead {
    DATA_READ = 0,      // the whole file is in bytes
    DATA_MISSING = 1,   // nothing could be opened
    DATA_TOO_LARGE = 2, // the file holds more than the limit
};

// Reads the whole file at path, opened as open_data_stream opens it, reading
// no more than limit + 1 bytes: a file past the limit is refused, not cut.
EDataRead read_data_file(const char* path, std::size_t limit, std::string& bytes);
