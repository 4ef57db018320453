// Writes zip archives (deflated or stored members), the format of the data
// archive "vexal.dat". Used by the packer tool and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct SZipMember {
    std::string name; // path inside the archive, '/' separated
    std::vector<uint8_t> data;
};

std::vector<uint8_t> build_zip(const std::vector<SZipMember>& members, bool deflate = true);
bool write_zip(const std::string& path, const std::vector<SZipMember>& members,
               bool deflate = true);
// Packs every regular file below directory (names relative to it, sorted).
bool pack_directory(const std::string& directory, const std::string& archive);

} // namespace assets
