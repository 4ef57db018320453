// What a data set is known by: the name it gives itself, which keeps its
// files apart from other data sets' and which its recordings carry, and the
// digest of what decides how it plays, which tells a replay whether it
// plays here as it was recorded.
//
// The name is the first line of the data set's file "name.txt" ("Jade
// Set"): 1 to 32 of the letters A-Z and a-z, the digits, the space and
// "_ - . ! '", beginning with a letter or a digit and not ending in a
// space. A data set without one is named after the folder or archive it
// was found as, its other characters turned into "_" ("my stage (2).dat"
// is "my_stage__2_"); the game's own data set is "vexal".
#pragma once

#include <cstddef>
#include <string>

namespace resources {

constexpr std::size_t DATA_NAME_LIMIT = 32;
// The digest's size in bytes: two 64-bit halves.
constexpr std::size_t DATA_DIGEST_SIZE = 16;

// Whether text is a name a data set may give itself.
bool valid_data_name(const std::string& text);
// A valid name made of a file's name: "" when nothing of it can be used.
std::string data_name_from(const std::string& file);

// The name the data set at set ("vexal", "/a/sets/jade.dat") gives
// itself: its "name.txt" opened as open_data_file_beneath opens it
// (resources/data_stream.h), never from past its folder or archive; else
// fallback made a name, or "unnamed". A name.txt that holds no valid name
// gives a warning line.
std::string data_set_name_at(const std::string& set, const std::string& fallback);
// The name of the data set played (resources/data_root.h).
std::string data_set_name();

// The digest of the data set played: 128-bit FNV-1a over its scripts
// (".luc", ".lua"), patterns (".xml") and sheet descriptions (".spr"), in
// the order of their names, each as its name, a zero byte, its size (8
// bytes, little-endian) and its bytes. DATA_DIGEST_SIZE bytes; pictures and
// sounds do not change how it plays, and do not count.
std::string data_set_digest();

} // namespace resources
