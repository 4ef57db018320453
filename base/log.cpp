// Diagnostic lines on standard error and the fatal exit (log.h).
#include "base/log.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace game {

namespace {

std::string last_line;
FatalHandler fatal_handler = nullptr;
void* fatal_owner = nullptr;

} // namespace

void log_line(const std::string& text) {
    last_line = text;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_line(const char* text) {
    last_line = text;
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_text(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void fatal_exit() {
    if (FatalHandler handler = fatal_handler) {
        fatal_handler = nullptr; // a fatal error while reporting one ends at once
        handler(fatal_owner, last_line);
    }
    SDL_Quit();
    std::exit(1);
}

void set_fatal_handler(FatalHandler handler, void* owner) {
    fatal_handler = handler;
    fatal_owner = owner;
}

} // namespace game
