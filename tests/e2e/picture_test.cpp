// What the real binary puts on the screen: full screen fills a screen of
// any shape at its own size with the 640 x 480 picture as large as fits,
// its aspect kept and black borders on the long side (each case on an X
// server of its own, of that shape), and the frame rate's label is drawn
// or not as the settings say.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace testing_support;

namespace {

// An X server of the test's own, width x height, while it lives: DISPLAY
// names it meanwhile (for the game, xdotool and the checks alike), then
// the one the test runs under again.
class CPrivateScreen {
  public:
    CPrivateScreen(int width, int height) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        server = fork();
        if (server == 0) {
            close(ready[0]);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            const std::string fd = std::to_string(ready[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-noreset", "-ardelay", "100000", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display's number once it takes clients.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty())
            return;
        if (const char* display = std::getenv("DISPLAY"))
            previous = display;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        display_name = ":" + number;
    }
    ~CPrivateScreen() {
        if (!display_name.empty())
            setenv("DISPLAY", previous.c_str(), 1);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    CPrivateScreen(const CPrivateScreen&) = delete;
    CPrivateScreen& operator=(const CPrivateScreen&) = delete;

    const std::string& display() const { return display_name; }

  private:
    pid_t server = -1;
    std::string previous;
    std::string display_name;
};

// The size of the screen DISPLAY names.
std::pair<int, int> screen_size() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {0, 0};
    const std::pair<int, int> size{DisplayWidth(display, 0), DisplayHeight(display, 0)};
    XCloseDisplay(display);
    return size;
}

// The panel: 16 x 16 blocks, each of its own colour.
uint32_t block_colour(int column, int row) {
    const uint32_t r = uint32_t(column * 6 + 10), g = uint32_t(row * 8 + 10),
                   b = uint32_t((column * 5 + row * 3) % 200 + 40);
    return r | g << 8 | b << 16;
}

bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = int(a >> shift & 0xFF), y = int(b >> shift & 0xFF);
        if (std::abs(x - y) > 3)
            return false;
    }
    return true;
}

// The whole screen as it shows now.
SPicture captured(const CTempDir& dir) {
    const std::string file = dir.file("screen.bmp");
    std::filesystem::remove(file);
    run_command("import -window root " + file + " 2>/dev/null");
    return picture_of(SDL_LoadBMP(file.c_str()));
}

} // namespace

// Full screen on a wide and a tall screen: the screen keeps its size, the
// game's window covers it, and shows the 640 x 480 picture scaled by the
// largest factor that fits, centred: each of the panel's blocks where the
// factor puts it, black on the long side. Return goes back to the window.
TEST(Picture, FullScreenFillsTheScreenWithThePictureScaledItsAspectKept) {
    struct SCase {
        const char* what;
        int width, height;
    };
    const SCase cases[] = {{"wide", 1280, 720}, {"tall", 800, 1000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPrivateScreen screen(c.width, c.height);
        ASSERT_FALSE(screen.display().empty()) << "no X server of our own";
        CTempDir dir;
        CDataSet data;
        assets::SImage panel(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t colour = block_colour(x / 16, y / 16);
                panel.set(x, y, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
            }
        data.set_png("ui.png", panel);
        data.set_script("level1", "background_set_speed(0, 0)");
        data.write_directory(dir.path());
        std::filesystem::create_directories(dir.file("config/vexal"));
        std::ofstream(dir.file("config/vexal/settings")) << "full_screen = 1\n";

        CGameProcess game(dir.path());
        ASSERT_TRUE(game.find_window()) << game.error_output();
        ASSERT_TRUE(wait_until(screen_covered)) << game.error_output();
        const double factor = std::min(c.width / 640.0, c.height / 480.0);
        const int w = int(std::lround(640 * factor)), h = int(std::lround(480 * factor));
        const int left = (c.width - w) / 2, top = (c.height - h) / 2;
        // Where the factor puts the middle of a block of the panel.
        auto shown = [&](const SPicture& picture, int column, int row) {
            return picture.at(left + int((column * 16 + 8) * factor),
                              top + int((row * 16 + 8) * factor));
        };
        SPicture picture;
        ASSERT_TRUE(wait_until([&] {
            picture = captured(dir);
            return picture.width == c.width && shown(picture, 39, 0) == block_colour(39, 0);
        })) << game.error_output();
        EXPECT_EQ(screen_size(), std::make_pair(c.width, c.height));
        // The panel's blocks above the field, below it, and beside it above
        // the panel's text.
        int wrong = 0, checked = 0;
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 40; ++column) {
                const bool strip = row == 0 || row == 29, beside = column >= 27 && row < 9;
                if (!strip && !beside)
                    continue;
                ++checked;
                if (!near(shown(picture, column, row), block_colour(column, row)))
                    ADD_FAILURE() << "block " << column << ", " << row << ": " << std::hex
                                  << shown(picture, column, row) << " for "
                                  << block_colour(column, row) << " (" << ++wrong << ")";
            }
        EXPECT_EQ(checked, 40 + 40 + 13 * 8);
        // Black beyond the picture, on its long side only.
        int lit = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= left && x < left + w && y >= top && y < top + h;
                if (!inside && picture.at(x, y) != 0)
                    ++lit;
            }
        EXPECT_EQ(lit, 0);
        EXPECT_TRUE(left > 0 || top > 0);
        EXPECT_TRUE(left == 0 || top == 0);

        game.key("Return");
        EXPECT_TRUE(wait_until([] { return !screen_covered(); }));
        EXPECT_NE(
            run_command("xdotool getwindowgeometry " + game.window()).find("Geometry: 640x480"),
            std::string::npos);
        game.key("Escape");
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.error_output(), "");
    }
}

// The "fps:" label and the rate beside it at the foot of the field (white
// glyphs in this data set, on a brown ground) are drawn unless the
// settings hide them.
TEST(Picture, TheFrameRateLabelIsDrawnUnlessTheSettingsHideIt) {
    for (const char* shown : {"1", "0"}) {
        SCOPED_TRACE(std::string("show_frame_rate = ") + shown);
        CTempDir dir;
        CDataSet data;
        data.set_script("level1", "background_set_speed(0, 0)");
        data.write_directory(dir.path());
        std::filesystem::create_directories(dir.file("config/vexal"));
        std::ofstream(dir.file("config/vexal/settings")) << "show_frame_rate = " << shown << "\n";
        CGameProcess game(dir.path());
        ASSERT_TRUE(game.find_window());
        // A second of play: the rate has been measured and shown.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        game.key("Print");
        std::string shot;
        ASSERT_TRUE(wait_until([&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                if (entry.path().extension() == ".bmp" && complete_bmp(entry.path().string()))
                    shot = entry.path().string();
            return !shot.empty();
        }));
        game.key("Escape");
        EXPECT_EQ(game.wait_exit(), 0);
        const SPicture picture = picture_of(SDL_LoadBMP(shot.c_str()));
        ASSERT_EQ(picture.width, 640);
        // The labels stand at (9, 18) and (45, 18) of the field, whose
        // lower-left corner is at (32, 464) counted from the window's top.
        int white = 0;
        for (int y = 464 - 18 - 12; y < 464 - 18 + 4; ++y)
            for (int x = 32 + 5; x < 32 + 160; ++x)
                if (near(picture.at(x, y), 0xFFFFFF))
                    ++white;
        if (std::string(shown) == "1")
            EXPECT_GT(white, 4 * 6 * 7); // "fps:" at least
        else
            EXPECT_EQ(white, 0);
    }
}
