// The files a data set that is not trusted may reach, as plain system
// calls (the Lua side is script/library_limits.cpp): the data set's own
// files, read through the data streams from its folder or archive, and a
// folder of its own, where it may create, read, write, rename and remove
// files. Names are relative; none reaches past either folder, through ".."
// or a symbolic link (base/beneath.h), and only regular files open.
//
// No Lua here and nothing that raises: the callers are Lua functions, which
// turn each answer into a result or a script error once these frames have
// returned.
#pragma once

#include <cstddef>
#include <cstdio>

namespace script {

// Where a sandboxed data set's files are (library_limits.h).
struct SSandboxPlaces {
    const char* data_set;   // as open_data_file_beneath takes it
    const char* own_folder; // "" when it has none
};

enum ESandboxAnswer {
    SANDBOX_DONE,      // done; file holds the file opened, if one was asked for
    SANDBOX_FAILED,    // allowed, but the system refused: error_number says why
    SANDBOX_OUTSIDE,   // the name is empty, absolute or climbs (".."): refused
    SANDBOX_LINK,      // a part of the name is a symbolic link: refused
    SANDBOX_NO_FOLDER, // it would write, but the data set has no folder of its own
};

struct SSandboxResult {
    ESandboxAnswer answer = SANDBOX_FAILED;
    int error_number = 0;
    std::FILE* file = nullptr;
    bool about_second = false; // the refusal is of rename's second name
};

// Opens name as fopen(name, mode) would, in the data set's own folder (made
// when a file is to be created there); a mode that only reads opens the
// data set's own file of that name when its folder has none. An unknown
// mode fails with EINVAL, as fopen does.
SSandboxResult sandbox_open(const SSandboxPlaces& places, const char* name, const char* mode);
// Opens the data set's file name alone, for reading (the loaders').
SSandboxResult sandbox_open_data(const SSandboxPlaces& places, const char* name);
// remove and rename in the data set's own folder; a link itself may be
// removed or renamed, since that changes nothing it points to.
SSandboxResult sandbox_remove(const SSandboxPlaces& places, const char* name);
SSandboxResult sandbox_rename(const SSandboxPlaces& places, const char* from, const char* to);
// Creates a new empty file in the data set's own folder, as os.tmpname
// does in /tmp, and writes its name there into name (of size bytes).
SSandboxResult sandbox_temporary(const SSandboxPlaces& places, char* name, std::size_t size);

} // namespace script
