/*
 * Writes by length, so embedded zero bytes pass through, and flushes at once, so messages are out
 * before an abort.
 */
#include "base/log.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace game {

void log_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_text(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void fatal_exit() {
    SDL_Quit();
    std::exit(1);
}

} // namespace game
