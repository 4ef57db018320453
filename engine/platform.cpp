// SDL's start and end, the signal handlers and the standard streams (platform.h).
#include "engine/platform.h"

#include "base/log.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void on_interrupt(int signal) {
    if (received != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    received = signal;
}

} // namespace

void CPlatform::secure_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() returns the lowest free descriptor: this one.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

CPlatform::CPlatform(bool headless) {
    if (headless) {
        // No parachute: signals keep their default meaning until the
        // handlers below.
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) != 0)
            game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
    } else if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
    }
    // After SDL's start, which puts handlers of its own on these signals
    // in a window (they would end the run without its report).
    received = 0;
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

CPlatform::~CPlatform() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    SDL_Quit();
}

int CPlatform::interrupt_signal() {
    return received;
}
