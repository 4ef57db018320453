// The game's entry point: the options from the command line, the world built
// from them, the game played.
#include "engine/options.h"
#include "engine/platform.h"
#include "engine/world.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    CPlatform::secure_standard_streams();
    SOptions options;
    std::string error;
    switch (parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case OPTIONS_HELP:
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    case OPTIONS_VERSION:
        std::fputs("vexal " VEXAL_VERSION "\n", stdout);
        return 0;
    case OPTIONS_BAD:
        std::fprintf(stderr, "vexal: %s\n%s", error.c_str(), usage_text().c_str());
        return 2;
    case OPTIONS_RUN:
        break;
    }
    CWorld world(options);
    return world.run();
}
