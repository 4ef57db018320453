// The one unit that builds the game world, during static initialisation,
// before the entry function runs. Only the game executable contains it.
#include "core/world.h"

#include <iostream> // initialises the standard streams before the world speaks

namespace {

struct SWorldCreator {
    SWorldCreator() { game::create_world(); }
};

const SWorldCreator world_creator;

} // namespace
