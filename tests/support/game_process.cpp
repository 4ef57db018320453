/*
 * Starts the game as a child process, sends it X events through xdotool and Xlib, and reads back
 * what it leaves behind. The constructor forks and execs, and find_window then stores the window
 * id that the key, close and caption methods use, so it has to succeed before them. running
 * collects the exit status once and records it, and wait_exit and the destructor rely on that
 * record. The free functions convert images to plain pixels, inspect the X screen and do complete
 * headless runs through a shell.
 */
#include "support/game_process.h"

#include "support/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <X11/Xlib.h>

namespace testing_support {

namespace {
const char* const ERROR_FILE = ".vexal-stderr.txt";
}

bool complete_bmp(const std::string& path) {
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    if (!image)
        return false;
    SDL_FreeSurface(image);
    return true;
}

// Takes ownership of loaded: it is freed even when the conversion fails.
SPicture picture_of(SDL_Surface* loaded) {
    SPicture picture;
    if (!loaded)
        return picture;
    // Masks describe a pixel as a native 32-bit number, so on a little-endian machine the bytes
    // lie in memory as red, green, blue and one spare.
    SDL_PixelFormat format = {};
    format.BitsPerPixel = 32;
    format.BytesPerPixel = 4;
    format.Rmask = 0x000000FF, format.Gmask = 0x0000FF00, format.Bmask = 0x00FF0000;
    format.Rshift = 0, format.Gshift = 8, format.Bshift = 16;
    SDL_Surface* image = SDL_ConvertSurface(loaded, &format, SDL_SWSURFACE);
    SDL_FreeSurface(loaded);
    if (!image)
        return picture;
    picture.width = image->w;
    picture.height = image->h;
    for (int y = 0; y < image->h; ++y) {
        // Rows are stepped by pitch, since a surface may pad them beyond width * 4 bytes.
        const uint8_t* row = static_cast<const uint8_t*>(image->pixels) + y * image->pitch;
        for (int x = 0; x < image->w; ++x) {
            const uint8_t* p = row + x * 4;
            // Bytes FF 80 00 become 0x0080FF. The fourth byte is left out, so it cannot upset a
            // comparison of colours.
            picture.pixels.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    }
    SDL_FreeSurface(image);
    return picture;
}

// Blocks until the command closes its output. The exit status is dropped, so a caller that needs
// it has the command print it, as run_headless does.
std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        // One last try after the deadline catches a condition that came true during the sleep. The
        // predicate therefore runs at least once, even with a zero timeout.
        if (std::chrono::steady_clock::now() > deadline)
            return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

CGameProcess::CGameProcess(const std::string& directory,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments, const std::string& binary)
    : directory(directory) {
    const std::string program = binary.empty() ? VEXAL_BINARY : binary;
    // Settings, scores and saved replays go into the test's folder, never
    // into the home of whoever runs the tests.
    std::map<std::string, std::string> variables = {{"SDL_AUDIODRIVER", "dummy"},
                                                    {"XDG_CONFIG_HOME", directory + "/config"},
                                                    {"XDG_DATA_HOME", directory + "/share"}};
    // The sanitizer build's runs preload libraries into the game alone (not
    // into the X server or xdotool): see .ci/run.
    if (const char* preload = std::getenv("VEXAL_TEST_GAME_PRELOAD"))
        variables["LD_PRELOAD"] = preload;
    // The test's entries come last, so they win over the defaults above, the audio driver
    // included.
    for (const auto& entry : environment)
        variables[entry.first] = entry.second;
    std::string error_path = directory + "/" + ERROR_FILE;
    // These pointers borrow from program and arguments, which outlive the execv call below.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The paths built from directory are used after this change of folder, so directory has to
        // be absolute.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        int error_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error_fd >= 0) {
            dup2(error_fd, 2);
            close(error_fd);
        }
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            close(null_fd);
        }
        for (const auto& entry : variables) {
            // An empty value removes an inherited variable instead of setting it to nothing.
            if (entry.second.empty())
                unsetenv(entry.first.c_str());
            else
                setenv(entry.first.c_str(), entry.second.c_str(), 1);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves the test program's copied exit handlers and
        // stdio buffers alone; wait_exit then reports 127.
        _exit(127);
    }
}

CGameProcess::~CGameProcess() {
    // Once finished is set the child has been reaped and its pid may belong to another process, so
    // no signal is sent.
    if (!finished && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

bool CGameProcess::find_window(std::chrono::milliseconds timeout) {
    bool found = wait_until(
        [&] {
            // A game that has ended will show no window: true stops the polling early, and the
            // empty window_id makes the result false.
            if (!running())
                return true;
            std::string out =
                run_command("xdotool search --onlyvisible --name '^vexal$' 2>/dev/null");
            if (out.empty())
                return false;
            // xdotool prints one id per line; the first is taken, so "123\n456\n" gives "123".
            window_id = out.substr(0, out.find('\n'));
            return true;
        },
        timeout);
    if (!found || window_id.empty())
        return false;
    xdotool("windowfocus --sync " + window_id);
    return true;
}

void CGameProcess::xdotool(const std::string& arguments) {
    run_command("xdotool " + arguments + " 2>/dev/null");
}

void CGameProcess::key(const std::string& name) {
    xdotool("key --window " + window_id + " " + name);
}

void CGameProcess::key_down(const std::string& name) {
    xdotool("keydown --window " + window_id + " " + name);
}

void CGameProcess::key_up(const std::string& name) {
    xdotool("keyup --window " + window_id + " " + name);
}

void CGameProcess::close_window() {
    // xdotool's windowclose destroys the window outright; a window manager
    // asks politely with WM_DELETE_WINDOW, which SDL turns into SDL_QUIT.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    Window target = static_cast<Window>(std::strtoul(window_id.c_str(), nullptr, 10));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, here the game.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

namespace {

// Reads one text property of window with the given Xlib getter.
std::string window_text(const std::string& window_id, Status (*getter)(Display*, Window, char**)) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "";
    Window target = static_cast<Window>(std::strtoul(window_id.c_str(), nullptr, 10));
    char* text = nullptr;
    std::string result;
    // Xlib allocates the text, so it is copied before XFree releases it.
    if (getter(display, target, &text) && text)
        result = text;
    if (text)
        XFree(text);
    XCloseDisplay(display);
    return result;
}

} // namespace

std::string CGameProcess::window_caption() const {
    return window_text(window_id, XFetchName);
}

std::string CGameProcess::icon_caption() const {
    return window_text(window_id, XGetIconName);
}

bool screen_covered() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool covered = false;
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    // Only direct children of the root are listed, so their positions are screen coordinates. On a
    // 1280 x 1024 screen a viewable window of that size at 0, 0 counts, a 640 x 480 one does not.
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes window;
            if (XGetWindowAttributes(display, children[i], &window) &&
                window.map_state == IsViewable && window.x == 0 && window.y == 0 &&
                window.width == screen.width && window.height == screen.height)
                covered = true;
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return covered;
}

bool CGameProcess::running() {
    if (finished)
        return false;
    int raw = 0;
    // WNOHANG returns 0 at once while the child lives. A child can be reaped only once, hence the
    // finished flag; exit code 3 gives status 3, death by a signal gives -1.
    pid_t result = waitpid(child, &raw, WNOHANG);
    if (result == child) {
        finished = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return false;
    }
    return true;
}

int CGameProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (!wait_until([&] { return !running(); }, timeout)) {
        kill(child, SIGKILL);
        // SIGKILL cannot be ignored, so this wait ends soon and leaves no zombie. Later calls
        // return the stored -1.
        waitpid(child, nullptr, 0);
        finished = true;
        status = -1;
    }
    return status;
}

SHeadlessRun run_headless(const std::string& directory, const std::string& prefix,
                          const std::string& arguments) {
    // The old report is removed first so that a failed run cannot pass it off as its own. Since
    // env comes before prefix, prefix may be variable assignments or a command that runs the
    // binary.
    std::string command = "cd '" + directory + "' && rm -f run.json && env -u DISPLAY " +
                          "SDL_AUDIODRIVER=nosuch " + prefix + " '" + VEXAL_BINARY + "' " +
                          arguments + " --report run.json 2> err.txt; echo $?";
    // echo runs whether or not the game succeeded. The number has to come first in the output, or
    // std::stoi throws; a death by signal 11 shows as the shell's 139, not as -1.
    int status = std::stoi(run_command(command));
    return SHeadlessRun{status, read_text(directory + "/run.json"),
                        read_text(directory + "/err.txt")};
}

// Each entry serves as run_headless's prefix, and its shell expands the $(...) parts. The last one
// makes a variable of 100000 letters, below Linux's usual limit of 131072 bytes for a single
// string.
const char* const LAYOUTS[4] = {
    "",
    "setarch $(uname -m) -R",
    "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4096:glibc.malloc.top_pad=33554432",
    "PADDING=$(head -c 100000 /dev/zero | tr '\\0' x)",
};

std::string CGameProcess::error_output() const {
    return read_text(directory + "/" + ERROR_FILE);
}

} // namespace testing_support
