// SDL's start and end, the signal handlers and the standard streams (platform.h).
#include "engine/platform.h"

#include "base/log.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

void CPlatform::keep_freed_memory() {
#ifdef __GLIBC__
    // Blocks up to the mmap threshold come from the heap and are reused;
    // the heap's top is given back only past the trim threshold. (Setting
    // either stops glibc from moving the mmap threshold by itself.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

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

namespace {

// Starts SDL's video on an X display that may be resetting. SDL 1.2 opens a
// test connection, closes it and opens its own some microseconds later; an
// X server without -noreset that counts its last client gone in between
// resets and drops the new connection ("Couldn't open X11 display"), which
// happens often on a busy machine. A connection of our own, held while SDL
// starts, keeps the server from resetting; tries with a growing pause
// cover a server that is still busy.
bool start_video() {
    const char* display = std::getenv("DISPLAY");
    // With a display, only X11 will do: a failed try must fail, not fall
    // back to a text-mode driver that has no OpenGL.
    if (display && *display && !std::getenv("SDL_VIDEODRIVER"))
        SDL_putenv(const_cast<char*>("SDL_VIDEODRIVER=x11"));
    const int tries = display && *display ? 6 : 1;
    Display* held = nullptr;
    Uint32 pause = 50;
    bool started = false;
    for (int attempt = 1; attempt <= tries && !started; ++attempt) {
        if (!held && display && *display)
            held = XOpenDisplay(nullptr);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!started && attempt < tries) {
            SDL_Delay(pause);
            pause = std::min<Uint32>(pause * 2, 2000);
        }
    }
    if (held)
        XCloseDisplay(held);
    return started;
}

} // namespace

CPlatform::CPlatform(bool headless) {
    if (headless) {
        // No parachute: signals keep their default meaning until the
        // handlers below.
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) != 0)
            game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
    } else {
        if (SDL_Init(SDL_INIT_TIMER) != 0 || !start_video())
            game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
        // A joystick is optional: without one the game plays on the keys.
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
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
