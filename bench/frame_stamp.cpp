// Time stamps from inside the running game without touching its code:
// bench/frame_report.sh preloads this library into build/vexal (LD_PRELOAD)
// and it stands in front of two SDL functions. Each writes one line to the
// file named by VEXAL_FRAME_STAMPS, with the time of CLOCK_MONOTONIC in
// nanoseconds (the clock Python's time.monotonic_ns reads in the script):
//
//   window NS   SDL_SetVideoMode has returned (the window is open)
//   swap NS     SDL_GL_SwapBuffers has returned (a frame was presented)
//
// One write(2) per line and no buffering, so a game that is killed still
// leaves every stamp behind; a stamp costs about a microsecond.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stamp_file() {
    static const int fd = [] {
        const char* path = std::getenv("VEXAL_FRAME_STAMPS");
        return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void stamp(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    int length = std::snprintf(line, sizeof line, "%s %lld\n", what,
                               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (stamp_file() >= 0 && length > 0)
        (void)!write(stamp_file(), line, static_cast<size_t>(length));
}

template <typename F> F next_definition(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    static const auto real =
        next_definition<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    SDL_Surface* surface = real(width, height, bpp, flags);
    stamp("window");
    return surface;
}

extern "C" void SDL_GL_SwapBuffers(void) {
    static const auto real = next_definition<void (*)(void)>("SDL_GL_SwapBuffers");
    real();
    stamp("swap");
}
