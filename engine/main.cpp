// Entry point of the game executable. On this platform SDL 1.2 does not
// wrap main, so main hands over to SDL_main itself; the world already exists.
#include "engine/world.h"

int main(int argc, char* argv[]) {
    return SDL_main(argc, argv);
}
