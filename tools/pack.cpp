// Packs a data directory (the contents of a vexal/ directory) into a zip
// archive that the game reads as "vexal.dat".
//
// Usage: vexal_pack <directory> <archive>
#include "tools/assets/zip_writer.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <directory> <archive>\n", argv[0]);
        return 2;
    }
    if (!assets::pack_directory(argv[1], argv[2])) {
        std::fprintf(stderr, "%s: cannot pack %s into %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    return 0;
}
