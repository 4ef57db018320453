// The one unit that builds the game world, during static initialisation,
// before the entry function runs. Only the game executable contains it.
#include "engine/options.h"
#include "engine/world.h"

#include <cstdio>
#include <cstdlib>
#include <iostream> // initialises the standard streams before the world speaks

namespace {

// The options are read here, before the world exists, since the engine's
// constructor already opens the window (or none) and runs scripts.
struct SWorldCreator {
    SWorldCreator() {
        SOptions options;
        std::string error;
        switch (parse_options(process_arguments(), options, error)) {
        case OPTIONS_HELP:
            std::fputs(usage_text().c_str(), stdout);
            std::exit(0);
        case OPTIONS_BAD:
            std::fprintf(stderr, "vexal: %s\n%s", error.c_str(), usage_text().c_str());
            std::exit(2);
        case OPTIONS_RUN:
            break;
        }
        game::create_world(options);
    }
};

const SWorldCreator world_creator;

} // namespace
