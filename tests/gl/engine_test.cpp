// The real engine in a real window: the world built in its fixed order, the
// main loop's last pass and the complete shut-down that follows it, and what
// a pass draws while playing and when quitting. Each test runs the world in
// a child process, since the world can be built only once per process and
// its shut-down ends SDL.
#include "engine/world.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace testing_support;

namespace {

// A key pressed (and let go) before the next pass, as SDL would send it.
void tap(CEngine& engine, SDLKey key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    engine.push_event(event);
    event.type = SDL_KEYUP;
    engine.push_event(event);
}

// The window iconified or shown again.
void show(CEngine& engine, bool shown) {
    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.state = SDL_APPACTIVE;
    event.active.gain = shown ? 1 : 0;
    engine.push_event(event);
}

bool audio_open() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// The colour of the pixel (x, y), counted from the top-left, of the only
// screenshot in the working directory, as "r,g,b"; the screenshot is removed.
std::string screenshot_pixel(int x, int y) {
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() == ".bmp")
            name = entry.path().string();
    SDL_Surface* shot = name.empty() ? nullptr : SDL_LoadBMP(name.c_str());
    if (!shot)
        return "none";
    Uint32 value = 0;
    const Uint8* at =
        static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * shot->format->BytesPerPixel;
    std::memcpy(&value, at, shot->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, shot->format, &r, &g, &b);
    SDL_FreeSurface(shot);
    std::filesystem::remove(name);
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// Each test's child re-runs the test binary from the start: a forked child
// would share the X connection of any window an earlier test in this process
// opened, and hang on it.
class EngineWindow : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(EngineWindow, QuitInTheFirstPassRunsTheWholeShutDown) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "io.open('level_ran.txt', 'w'):close()\n");
    data.write_directory(dir.path());
    EXPECT_EXIT(
        {
            CWorkingDirectory cwd(dir.path());
            auto world = std::make_unique<CWorld>(SOptions());
            std::fprintf(stderr, "built %d, hero %d, audio %d; ", world->level ? 1 : 0,
                         world->level->hero ? 1 : 0, audio_open() ? 1 : 0);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            int status = world->run();
            world.reset();
            std::fprintf(stderr, "status %d, SDL %s, audio %d, level %d\n", status,
                         SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? "down" : "up",
                         audio_open() ? 1 : 0, std::filesystem::exists("level_ran.txt") ? 1 : 0);
            std::exit(status);
        },
        ::testing::ExitedWithCode(0),
        "^built 1, hero 0, audio 1; status 0, SDL down, audio 0, level 0\n$");
}

TEST_F(EngineWindow, PlayingPassDrawsTheGameAndTheQuitPassOnlyClears) {
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    EXPECT_EXIT(
        {
            CWorkingDirectory cwd(dir.path());
            CWorld world{SOptions()};
            CEngine& engine = world.engine;
            engine.new_game();
            tap(engine, SDLK_PRINT);
            engine.run_pass();
            // The status panel outside the playfield, the hero inside it.
            std::fprintf(stderr, "playing %s; ", screenshot_pixel(2, 2).c_str());
            tap(engine, SDLK_ESCAPE);
            tap(engine, SDLK_PRINT);
            engine.run_pass();
            std::string corner = screenshot_pixel(2, 2);
            tap(engine, SDLK_PRINT);
            engine.run_pass();
            std::fprintf(stderr, "quit %s %s\n", corner.c_str(),
                         screenshot_pixel(320, 240).c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^playing 40,40,120; quit 0,0,0 0,0,0\n$");
}

// A screenshot stays requested until a pass presents a frame: not while the
// window is iconified, then with the first pass after it is shown again;
// a paused game still presents and so writes it at once.
TEST_F(EngineWindow, AScreenshotWaitsForAPresentedFrame) {
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    EXPECT_EXIT(
        {
            CWorkingDirectory cwd(dir.path());
            CWorld world{SOptions()};
            CEngine& engine = world.engine;
            engine.new_game();
            show(engine, false);
            tap(engine, SDLK_PRINT);
            engine.run_pass();
            std::fprintf(stderr, "hidden %s %d; ", screenshot_pixel(2, 2).c_str(),
                         engine.screenshot_pending() ? 1 : 0);
            show(engine, true);
            engine.run_pass();
            std::fprintf(stderr, "shown %s %d; ", screenshot_pixel(2, 2).c_str(),
                         engine.screenshot_pending() ? 1 : 0);
            tap(engine, SDLK_PAUSE);
            tap(engine, SDLK_PRINT);
            engine.run_pass();
            std::fprintf(stderr, "paused %s\n", screenshot_pixel(2, 2).c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^hidden none 1; shown 40,40,120 0; paused 40,40,120\n$");
}
