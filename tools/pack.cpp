// Packs a data directory (the contents of a vexal/ directory) into a zip
// archive that the game reads as "vexal.dat".
//
// Usage: vexal_pack [--links-out] <directory> <archive>
//
// Every file below the directory is packed under its path relative to it. A
// link is packed under its own path with the bytes of its target; a link
// whose target lies outside the directory is refused unless --links-out is
// given (a data set is meant to be self-contained, and a stray link could
// pack any file of the machine). Files that cannot be read, devices, FIFOs,
// paths too long to open and more files than the game reads from one
// archive are errors: nothing is written, each problem is named, and the
// exit status is 1.
#include "tools/assets/zip_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    assets::SPackOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--links-out") == 0) {
        options.links_out = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: %s [--links-out] <directory> <archive>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!assets::pack_directory(argv[first], argv[first + 1], error, options)) {
        std::fprintf(stderr, "%s: cannot pack %s into %s:\n%s\n", argv[0], argv[first],
                     argv[first + 1], error.c_str());
        return 1;
    }
    return 0;
}
