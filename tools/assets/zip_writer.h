// Zip archives, the format of the data archive "vexal.dat", written with
// libzip: the packer's archives and the tests' small fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct SZipMember {
    std::string name; // path inside the archive, '/' separated; "dir/" is a folder
    std::vector<uint8_t> data;
};

// Members deflated (or stored), in the order given, with a fixed date so
// that the same members give the same bytes.
std::vector<uint8_t> build_zip(const std::vector<SZipMember>& members, bool deflate = true);
bool write_zip(const std::string& path, const std::vector<SZipMember>& members,
               bool deflate = true);

// The most members an archive may hold for the game: its archive reader
// (zziplib) does not read ZIP64 directories.
constexpr size_t ZIP_MEMBER_LIMIT = 65535;

struct SPackOptions {
    // Pack links whose target lies outside the folder (refused otherwise).
    bool links_out = false;
};

// Packs every file below directory, under its path relative to directory,
// sorted. A link is packed under its own path with its target's bytes; a
// link that leaves the folder, a file that cannot be read, a device or FIFO,
// a path too long to open and more than ZIP_MEMBER_LIMIT files are errors:
// then nothing is written and error holds one line per problem. The archive
// appears whole or not at all (libzip writes a temporary file and renames
// it).
bool pack_directory(const std::string& directory, const std::string& archive, std::string& error,
                    const SPackOptions& options = SPackOptions());

} // namespace assets
