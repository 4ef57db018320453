// The real binary: its hot keys (quitting, pausing, screenshots, full
// screen), its window and what ends it at start-up.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;

namespace {

// Writes the minimal data set, with level as "level1" when given, into dir
// and returns its path.
std::string prepared(const CTempDir& dir, const char* level) {
    CDataSet data;
    if (level)
        data.set_script("level1", level);
    data.write_directory(dir.path());
    return dir.path();
}

// The game started in a fresh directory.
struct SStartedGame {
    explicit SStartedGame(const char* level = nullptr) : game(prepared(dir, level)) {}
    CTempDir dir;
    CGameProcess game;
};

} // namespace

TEST(HotKeys, EscapeEndsTheGameWithStatusZero) {
    SStartedGame started;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "");
}

TEST(HotKeys, ClosingTheWindowEndsTheGameWithStatusZero) {
    SStartedGame started;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    game.close_window();
    EXPECT_EQ(game.wait_exit(), 0);
}

namespace {

// A level that writes the frame counter to "frame.txt" in every step and
// shows the hero at full size (64 x 64 green at 192, 100).
const char* const FRAME_WRITING_LEVEL = R"(
sprite_set_scale(hero_sprite(), 1)
while true do
    local file = io.open("frame.txt", "w")
    file:write(engine_get_frame())
    file:close()
    wait_time(1)
end
)";

// The last frame number the level wrote, or -1 before the first.
int written_frame(const CTempDir& dir) {
    std::string text = read_text(dir.file("frame.txt"));
    return text.empty() ? -1 : std::stoi(text);
}

std::vector<std::string> bmp_files(const CTempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    return names;
}

struct SColour {
    int r, g, b;
};

// The colour at (x, y) counted from the image's top-left corner.
SColour pixel(SDL_Surface* image, int x, int y) {
    const Uint8* row = static_cast<const Uint8*>(image->pixels) + y * image->pitch;
    Uint32 value = 0;
    std::memcpy(&value, row + x * image->format->BytesPerPixel, image->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, image->format, &r, &g, &b);
    return SColour{r, g, b};
}

} // namespace

TEST(HotKeys, PauseStopsWorldStepsAndASecondPauseResumesThem) {
    SStartedGame started(FRAME_WRITING_LEVEL);
    const CTempDir& dir = started.dir;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] { return written_frame(dir) >= 10; }));

    // Each screenshot is written at the end of a pass after the Pause key
    // was taken, so once one exists no world step is to come; a few more
    // passes, each proven by its own screenshot, must not step either.
    game.key("Pause");
    int paused_at = -1;
    for (int round = 0; round < 4; ++round) {
        for (const std::string& name : bmp_files(dir))
            std::filesystem::remove(dir.file(name));
        game.key("Print");
        ASSERT_TRUE(wait_until([&] {
            std::vector<std::string> names = bmp_files(dir);
            return !names.empty() && complete_bmp(dir.file(names[0]));
        }));
        if (round == 0)
            paused_at = written_frame(dir);
        EXPECT_EQ(written_frame(dir), paused_at) << "round " << round;
    }
    EXPECT_TRUE(game.running());

    game.key("Pause");
    EXPECT_TRUE(wait_until([&] { return written_frame(dir) >= paused_at + 10; }));
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "");
}

// Passes while paused are no steps: a --frames N run paused for a while
// still plays exactly N steps, and its report says N.
TEST(HotKeys, AFramesRunPausedForAWhilePlaysExactlyItsFrames) {
    CTempDir dir;
    // A thread runs once in every step (the level body would count its
    // first frame twice).
    prepared(dir, "steps = 0\n"
                  "thread_start(function() while true do\n"
                  "    steps = steps + 1\n"
                  "    local file = io.open('frame.txt', 'w')\n"
                  "    file:write(engine_get_frame()) file:close()\n"
                  "    file = io.open('steps.txt', 'w') file:write(steps) file:close()\n"
                  "    wait_time(1)\n"
                  "end end, '')\n");
    CGameProcess game(dir.path(), {}, {"--frames", "150", "--report", "report.json"});
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] { return written_frame(dir) >= 20; }));
    game.key("Pause");
    // A second of paused passes, 60 of them at the game's pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(game.running());
    EXPECT_LT(written_frame(dir), 150);
    game.key("Pause");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(written_frame(dir), 150);
    EXPECT_EQ(read_text(dir.file("steps.txt")), "150");
    EXPECT_NE(read_text(dir.file("report.json")).find("\"frames\": 150,"), std::string::npos);
}

TEST(HotKeys, PrintScreenWritesTheFrameOnScreen) {
    SStartedGame started(FRAME_WRITING_LEVEL);
    const CTempDir& dir = started.dir;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] { return written_frame(dir) >= 5; }));

    std::time_t before = std::time(nullptr);
    game.key("Print");
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> names = bmp_files(dir);
        return !names.empty() && complete_bmp(dir.file(names[0]));
    }));
    std::time_t after = std::time(nullptr);
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);

    std::vector<std::string> names = bmp_files(dir);
    ASSERT_EQ(names.size(), 1u);
    long long seconds = std::stoll(names[0]);
    EXPECT_EQ(names[0], std::to_string(seconds) + ".bmp");
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    SDL_Surface* shot = SDL_LoadBMP(dir.file(names[0]).c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    struct SProbe {
        const char* where;
        int x, y; // from the top-left corner of the window
        SColour colour;
    };
    // The status panel (40, 40, 120) around the playfield, which spans
    // x 32..415 and y 16..463 counted from the top; the green hero centred
    // at playfield (192, 100), that is window (224, 364) from the top.
    const SProbe probes[] = {
        {"panel, top-left", 2, 2, {40, 40, 120}},         {"panel, right", 600, 240, {40, 40, 120}},
        {"panel, bottom strip", 200, 470, {40, 40, 120}}, {"hero", 224, 364, {0, 255, 0}},
        {"hero's edge", 224 + 28, 364 - 28, {0, 255, 0}},
    };
    for (const SProbe& probe : probes) {
        SCOPED_TRACE(probe.where);
        SColour c = pixel(shot, probe.x, probe.y);
        EXPECT_NEAR(c.r, probe.colour.r, 2);
        EXPECT_NEAR(c.g, probe.colour.g, 2);
        EXPECT_NEAR(c.b, probe.colour.b, 2);
    }
    // Inside the playfield away from the hero the ground shows, not the panel.
    SColour ground = pixel(shot, 224, 100);
    EXPECT_FALSE(ground.r == 40 && ground.g == 40 && ground.b == 120);
    SDL_FreeSurface(shot);
}

// Screenshots are named by the second, so a neighbour can plant the names of
// the next half minute: FIFOs at the temporary names are not waited for (the
// shot takes a fresh name and is written whole), and links at the final
// names are refused with a warning naming the shot; what they point to
// stays as it was.
TEST(HotKeys, APlantedNameNeitherBlocksNorRedirectsAScreenshot) {
    SStartedGame started(FRAME_WRITING_LEVEL);
    const CTempDir& dir = started.dir;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] { return written_frame(dir) >= 5; }));
    const std::time_t now = std::time(nullptr);
    auto each_second = [&](const std::function<void(const std::string& shot)>& plant) {
        for (std::time_t second = now; second < now + 30; ++second)
            plant(dir.file(std::to_string(static_cast<long long>(second)) + ".bmp"));
    };
    each_second([&](const std::string& shot) {
        ASSERT_EQ(mkfifo((shot + ".tmp-" + std::to_string(game.pid())).c_str(), 0600), 0);
    });
    game.key("Print");
    ASSERT_TRUE(wait_until(
        [&] {
            std::vector<std::string> names = bmp_files(dir);
            return !names.empty() && complete_bmp(dir.file(names[0]));
        },
        std::chrono::seconds(10)));
    for (const std::string& name : bmp_files(dir))
        std::filesystem::remove(dir.file(name));

    { std::ofstream(dir.file("precious")) << "the player's own file\n"; }
    each_second([&](const std::string& shot) {
        std::filesystem::create_symlink(dir.file("precious"), shot);
    });
    game.key("Print");
    ASSERT_TRUE(wait_until(
        [&] { return game.error_output().find("is a symbolic link") != std::string::npos; },
        std::chrono::seconds(10)))
        << game.error_output();
    EXPECT_TRUE(game.running());
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(read_text(dir.file("precious")), "the player's own file\n");
    const std::string said = game.error_output();
    const std::string opening = "Warning: the screenshot was not written: ";
    ASSERT_EQ(said.rfind(opening, 0), 0u) << said;
    std::size_t digits = 0;
    const long long second = std::stoll(said.substr(opening.size()), &digits);
    EXPECT_GE(second, static_cast<long long>(now));
    EXPECT_LT(second, static_cast<long long>(now) + 30);
    EXPECT_EQ(said.substr(opening.size() + digits),
              ".bmp is a symbolic link: it is not written over\n");
}

TEST(HotKeys, ReturnTogglesFullScreenOrReportsFailure) {
    SStartedGame started;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    ASSERT_FALSE(screen_covered());

    game.key("Return");
    // Either the window went full screen or the refusal was reported; never
    // both and never neither.
    ASSERT_TRUE(wait_until([&] { return screen_covered() || !game.error_output().empty(); },
                           std::chrono::seconds(5)));
    bool switched = screen_covered();
    if (switched) {
        EXPECT_EQ(game.error_output(), "");
        game.key("Return");
        EXPECT_TRUE(wait_until([&] { return !screen_covered(); }, std::chrono::seconds(5)));
    } else {
        EXPECT_EQ(game.error_output(), "Failure!\n");
    }
    EXPECT_TRUE(game.running());
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(StartUp, WindowAndIconCaptionsAreTheGamesName) {
    SStartedGame started;
    CGameProcess& game = started.game;
    ASSERT_TRUE(game.find_window());
    EXPECT_EQ(game.window_caption(), "vexal");
    EXPECT_EQ(game.icon_caption(), "vexal");
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(StartUp, ImageThatCannotBeLoadedEndsWithStatusOne) {
    for (const char* image : {"ui.png", "grnd03.jpg"}) {
        SCOPED_TRACE(image);
        CTempDir dir;
        CDataSet data;
        data.remove(image);
        data.write_directory(dir.path());
        CGameProcess game(dir.path());
        EXPECT_EQ(game.wait_exit(), 1);
        std::string errors = game.error_output();
        std::string expected = std::string("SDL could not load vexal/") + image + ": ";
        EXPECT_EQ(errors.substr(0, expected.size()), expected) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.back(), '\n');
    }
}

TEST(StartUp, WindowThatCannotBeOpenedEndsWithStatusOne) {
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    {
        // Only X11 can give SDL an OpenGL window here; with no X server its
        // video start fails, and the game must say so rather than crash.
        CGameProcess game(dir.path(), {{"DISPLAY", ":4321"}, {"SDL_VIDEODRIVER", "x11"}});
        EXPECT_EQ(game.wait_exit(), 1);
        EXPECT_EQ(game.error_output(), "Init error: No available video device!\n"
                                       "Could not open the window: No available video device\n");
    }
    {
        // Left to choose, SDL may find another video driver (a text console
        // one, say) that starts but offers no OpenGL.
        CGameProcess game(dir.path(), {{"DISPLAY", ""}});
        EXPECT_EQ(game.wait_exit(), 1);
        std::string errors = game.error_output();
        size_t line = errors.rfind("Could not open the window: ");
        ASSERT_NE(line, std::string::npos) << errors;
        EXPECT_EQ(errors.find('\n', line), errors.size() - 1) << errors;
    }
}
