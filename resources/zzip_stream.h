// Read streams over the data directory or its zip archive. "vexal/ui.png" is
// read from the member "ui.png" of "vexal.dat" (or "vexal.DAT") when the
// archive holds it, else from the real file; the archive shadows the
// directory member by member. Writing never goes through archives.
#pragma once

#include <SDL.h>

// Opens path for reading through the archive lookup, a relative path below
// the data root (resources/data_root.h); a mode without 'r' gives a plain
// file stream for path as given. Returns null when nothing can be opened.
SDL_RWops* SDL_RWFromZZIP(const char* path, const char* mode);
