// Writes the seed archives of the archive fuzzer into the directory given
// on the command line: small valid zip archives with stored and deflated
// members, an empty archive and one with a directory entry, holding the
// members the fuzzer looks up.
#include "tools/assets/zip_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Compressible but not uniform: deflate gives back references and literals.
std::vector<uint8_t> patterned(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 7) % 61 + (i / 100));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    const std::vector<assets::SZipMember> members = {
        {"a.txt", bytes_of("the first member, short")},
        {"b.bin", patterned(700)},
        {"sub/c.txt", bytes_of("in a folder inside the archive")},
        {"empty.txt", {}},
    };
    struct SSeed {
        const char* name;
        std::vector<assets::SZipMember> members;
        bool deflate;
    };
    const SSeed seeds[] = {
        {"stored.zip", members, false},
        {"deflated.zip", members, true},
        {"empty.zip", {}, true},
        {"directory_entry.zip", {{"sub/", {}}, members[2]}, true},
        {"one_member.zip", {members[1]}, true},
        {"real_shadowed.zip", {{"real.txt", bytes_of("the archive's copy")}}, false},
    };
    for (const SSeed& seed : seeds)
        if (!assets::write_zip(directory + "/" + seed.name, seed.members, seed.deflate)) {
            std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), seed.name);
            return 1;
        }
    return 0;
}
