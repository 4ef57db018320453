// How the engine runs a game for a level author, in the headless world:
// seeds, recordings replayed to the same state, how a run ends (--frames,
// a replay's end, the level's end), and restarting in place (by a script,
// by F5 with --debug).
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "input/menu_keys.h"
#include "input/recording.h"
#include "script/script.h"
#include "support/report_field.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;
using testing_support::report_field;

// How often text holds what.
std::size_t the_count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

SOptions with(void (*set)(SOptions&)) {
    SOptions options;
    set(options);
    return options;
}

TEST(Workbench, ASeedMakesTheRandomNumbersRepeat) {
    auto numbers = [](unsigned seed) {
        SOptions options;
        options.seeded = true;
        options.seed = seed;
        CTestWorld world(true, {{"hero", "at_load = math.random(1000000)"}}, options);
        world.play_level("in_level = math.random(1000000)", 2);
        return world.text("at_load") + "," + world.text("in_level");
    };
    EXPECT_EQ(numbers(42), numbers(42));
    EXPECT_NE(numbers(42), numbers(43));
}

// A level that plays differently with every input: shots where the hero
// is when fire is held, and a bullet aimed at it every 7 frames.
const char* const INPUT_LEVEL = R"(
enbullet_create_proto('bullet.png', 1, 1, 0.5)
function hero_fire() local s = sprite_create('bullet.png', LAYER_HERO_BULLET)
    sprite_set_position(s, hero_x(), hero_y(), 0) sprite_set_speed(s, 0, 6, 0) end
while true do
    if engine_get_frame() % 7 == 0 then enbullet_create_hero(0, 192, 440, 3, math.random(-20, 20)) end
    wait_time(1)
end
)";

// Presses and releases keys in a fixed pattern over the frames.
void drive(CTestWorld& world, int frames) {
    const SDLKey keys[] = {SDLK_RIGHT, SDLK_z, SDLK_UP, SDLK_LSHIFT, SDLK_LEFT};
    for (int frame = 0; frame < frames; ++frame) {
        const SDLKey key = keys[(frame / 9) % 5];
        if (frame % 9 == 0)
            world.press(key);
        if (frame % 9 == 6)
            world.release(key);
        world.step();
    }
}

TEST(Workbench, ARecordedRunReplaysToTheSameState) {
    testing_support::CTempDir dir;
    std::string recording = dir.file("run.rec");
    std::string recorded_hash;
    float recorded_x = 0;
    {
        CTestWorld world(true, {}, with([](SOptions& o) { o.record = "run.rec"; }));
        world.play_level(INPUT_LEVEL, 0);
        drive(world, 200);
        recorded_hash = state_hash(the::level());
        recorded_x = the::hero().x;
        std::rename("run.rec", recording.c_str());
    }
    EXPECT_NE(recorded_x, 192); // the input moved the hero
    SOptions replaying;
    replaying.replay = recording;
    CTestWorld world(true, {}, replaying);
    world.play_level(INPUT_LEVEL, 0);
    // Keys while replaying are ignored.
    world.press(SDLK_LEFT);
    world.press(SDLK_z);
    world.step(200);
    EXPECT_EQ(state_hash(the::level()), recorded_hash);
    EXPECT_EQ(the::hero().x, recorded_x);
}

// F5 is input: a replay restarts where the recorded run did, and F5 pressed
// during the replay changes nothing.
TEST(Workbench, ARestartByF5IsRecordedAndReplayed) {
    testing_support::CTempDir dir;
    std::string recording = dir.file("f5.rec");
    std::string recorded_hash;
    {
        CTestWorld world(true, {}, with([](SOptions& o) {
                             o.debug = true;
                             o.record = "f5.rec";
                         }));
        world.play_level(INPUT_LEVEL, 0);
        drive(world, 60);
        world.press(SDLK_F5);
        drive(world, 80);
        ASSERT_EQ(the::engine().get_totals().restarts, 1);
        recorded_hash = state_hash(the::level());
        std::rename("f5.rec", recording.c_str());
    }
    SOptions replaying;
    replaying.debug = true;
    replaying.replay = recording;
    CTestWorld world(true, {}, replaying);
    world.play_level(INPUT_LEVEL, 0);
    world.step(30);
    world.press(SDLK_F5);
    world.step(110);
    EXPECT_EQ(the::engine().get_totals().restarts, 1);
    EXPECT_EQ(state_hash(the::level()), recorded_hash);
}

TEST(Workbench, ARunEndsAfterItsFramesItsReplayOrItsLevel) {
    {
        SOptions options;
        options.frames = 25;
        CTestWorld world(false, {{"level1", "while true do wait_time(1) end"}}, options);
        the::engine().loop();
        EXPECT_EQ(the::engine().get_totals().frames, 25);
    }
    {
        // Headless without --frames: when the level has ended and no thread
        // is left.
        CTestWorld world(false, {{"level1", "thread_start(function() wait_time(40) end, '') "
                                            "wait_time(10)"}});
        the::engine().loop();
        EXPECT_EQ(the::engine().get_totals().frames, 41); // the thread's wait
        EXPECT_FALSE(the::engine().is_playing());
    }
    testing_support::CTempDir dir;
    {
        CTestWorld world(false, {{"level1", "while true do wait_time(1) end"}},
                         with([](SOptions& o) {
                             o.frames = 7;
                             o.record = "seven.rec";
                             o.report = "seven.json";
                         }));
        the::engine().loop();
        std::rename("seven.rec", dir.file("seven.rec").c_str());
        std::rename("seven.json", dir.file("seven.json").c_str());
    }
    EXPECT_EQ(report_field(testing_support::read_text(dir.file("seven.json")), "frames"), "7");
    {
        SOptions options;
        options.replay = dir.file("seven.rec");
        CTestWorld world(false, {{"level1", "while true do wait_time(1) end"}}, options);
        the::engine().loop();
        EXPECT_EQ(the::engine().get_totals().frames, 7); // the recording's end
    }
    {
        SOptions options;
        options.replay = dir.file("seven.rec");
        options.frames = 12; // past the recording: standing still
        CTestWorld world(false, {{"level1", "while true do wait_time(1) end"}}, options);
        the::engine().loop();
        EXPECT_EQ(the::engine().get_totals().frames, 12);
    }
}

// The report says how each stage run ended and on which screen; headless
// nobody answers the end menus, and no entry is told as chosen.
TEST(Workbench, TheReportSaysWhyEachStageRunEnded) {
    testing_support::CTempDir dir;
    {
        CTestWorld world(false, {{"level1", "while true do wait_time(1) end"}},
                         with([](SOptions& o) {
                             o.frames = 7;
                             o.record = "seven.rec";
                         }));
        the::engine().loop();
        std::rename("seven.rec", dir.file("seven.rec").c_str());
    }
    const std::string seven = dir.file("seven.rec");
    const struct {
        const char* level;
        long long frames;
        const char* replay;
        int status;
        const char* ends; // the stage runs' ends and screens
    } cases[] = {
        {"wait_time(3) game_end(0, 10)", -1, "", 0, "game_over GAME OVER"},
        {"wait_time(3) game_end(1, 10)", -1, "", 0, "cleared ALL CLEAR"},
        {"while true do wait_time(1) end", 5, "", 0, "frames PLAYING"},
        {"wait_time(3) game_quit() wait_time(10)", -1, "", 0, "quit PLAYING"},
        {"wait_time(3)", -1, "", 0, "level_done PLAYING"},
        {"while true do wait_time(1) end", -1, seven.c_str(), 0, "replay_end PLAYING"},
        {"wait_time(2) sprite_create('nosuch.png', LAYER_ENEMY)", -1, "", 1, "fatal PLAYING"},
        {"wait_time(2) game_start(1) wait_time(100)", 3, "", 0, "stage PLAYING, frames PLAYING"},
        {"escape", -1, "", 0, "escape PLAYING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SOptions options;
        options.debug = true;
        options.frames = c.frames;
        options.replay = c.replay;
        testing::internal::CaptureStderr();
        int status = -1;
        std::string json;
        {
            const bool escape = std::string(c.level) == "escape";
            CTestWorld world(false, {{"level1", escape ? "wait_time(100)" : c.level}}, options);
            if (escape) {
                SDL_Event event{};
                event.type = SDL_KEYDOWN;
                event.key.keysym.sym = SDLK_ESCAPE;
                the::engine().push_event(event);
            }
            status = the::engine().loop();
            json = the::engine().report();
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        std::string ends;
        for (std::size_t at = json.find("\"end\": \""); at != std::string::npos;
             at = json.find("\"end\": \"", at + 1)) {
            const std::size_t end = json.find('"', at + 8);
            const std::size_t screen = json.find("\"screen\": \"", end) + 11;
            ends += (ends.empty() ? "" : ", ") + json.substr(at + 8, end - at - 8) + " " +
                    json.substr(screen, json.find('"', screen) - screen);
        }
        EXPECT_EQ(ends, c.ends) << json;
        EXPECT_EQ(told.find("chosen:"), std::string::npos) << told;
    }
}

// A recording that holds no pass of an end screen (one a program wrote)
// answers it with the steps that follow, each a pass with its menu key:
// an hour's soak plays game after game. A key that moves the choice is
// told as chosen, headless too.
TEST(Workbench, AReplayAnswersAnEndScreenWithItsStepsMenuKeys) {
    testing_support::CTempDir dir;
    SRecordingInfo info;
    info.seed = 3;
    std::vector<unsigned char> bytes = recording_header(info);
    for (int k = 0; k < 100; ++k) {
        // A down, then an up and a confirm, every ten steps: PLAY AGAIN.
        SControllerState state{0, 0, EDGE_NONE, EDGE_NONE, false};
        state.menu = static_cast<unsigned char>(k % 10 == 7   ? MENU_DOWN
                                                : k % 10 == 8 ? MENU_UP
                                                : k % 10 == 9 ? MENU_CONFIRM
                                                              : MENU_NONE);
        append_step(bytes, state, false);
    }
    {
        std::FILE* file = std::fopen(dir.file("made.rec").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    SOptions options;
    options.debug = true;
    options.replay = dir.file("made.rec");
    testing::internal::CaptureStderr();
    std::string json;
    {
        CTestWorld world(false, {{"level1", "wait_time(12) game_end(0, 10)"}}, options);
        EXPECT_EQ(the::engine().loop(), 0);
        json = the::engine().report();
    }
    const std::string told = testing::internal::GetCapturedStderr();
    // Games of 12 steps, each answered by the steps up to a confirm.
    EXPECT_GE(the_count(json, "\"end\": \"game_over\""), 4u) << json;
    EXPECT_LT(std::stoll(report_field(json, "frames")), 100);
    EXPECT_NE(told.find("screen: GAME OVER\nchosen: SAVE REPLAY\nchosen: PLAY AGAIN\n"),
              std::string::npos)
        << told;
}

// A skip into a replay that ends before the skip's step or mark says so
// on the error stream and in the report, and the run ends with status 1
// (the window would otherwise close without a word).
TEST(Workbench, ASkipPastTheEndOfItsReplaySaysSoAndEndsWithStatusOne) {
    const char* const level = "engine_mark('wave1') while true do wait_time(1) end";
    testing_support::CTempDir dir;
    {
        CTestWorld world(false, {{"level1", level}}, with([](SOptions& o) {
                             o.frames = 7;
                             o.record = "seven.rec";
                         }));
        the::engine().loop();
        std::rename("seven.rec", dir.file("seven.rec").c_str());
    }
    const struct {
        long long frame;
        const char* mark;
        int status;
        const char* told; // "": nothing
    } cases[] = {
        {50, "", 1, "vexal: --skip-to 50: the replay ended at step 7, before step 50\n"},
        {-1, "boss", 1,
         "vexal: --skip-to boss: the replay ended at step 7 without a step that made the mark "
         "boss\n"},
        {7, "", 0, ""},
        {-1, "wave1", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        SOptions options;
        options.replay = dir.file("seven.rec");
        options.skip_frame = c.frame;
        options.skip_mark = c.mark;
        testing::internal::CaptureStderr();
        int status = -1;
        std::string json;
        {
            CTestWorld world(false, {{"level1", level}}, options);
            status = the::engine().loop();
            json = the::engine().report();
        }
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(report_field(json, "frames"), "7");
        if (*c.told) {
            EXPECT_NE(out.find(c.told), std::string::npos) << out;
            const std::string line = std::string(c.told).substr(7); // without "vexal: "
            EXPECT_NE(json.find(line.substr(0, line.size() - 1)), std::string::npos) << json;
        } else {
            EXPECT_EQ(out.find("--skip-to"), std::string::npos) << out;
            EXPECT_EQ(report_field(json, "warnings"), "0");
        }
    }
}

// The overlay only reads: the run with it shown from the start, or shown
// and hidden with F3 along the way, ends with the state digest of the run
// without it.
TEST(Workbench, TheOverlayLeavesTheWorldAsItWas) {
    auto digest = [](bool shown, bool toggled) {
        SOptions options;
        options.seeded = true;
        options.seed = 9;
        options.debug = true;
        options.overlay = shown;
        CTestWorld world(true, {}, options);
        world.play_level(INPUT_LEVEL, 0);
        for (int part = 0; part < 5; ++part) {
            if (toggled) {
                world.press(SDLK_F3);
                world.release(SDLK_F3);
            }
            drive(world, 45);
        }
        EXPECT_GT(the::bullets().made_count(), 20u);
        return state_hash(the::level());
    };
    const std::string plain = digest(false, false);
    EXPECT_EQ(digest(true, false), plain);
    EXPECT_EQ(digest(false, true), plain);
}

TEST(Workbench, ARestartStartsTheLevelAgainFromItsFiles) {
    CTestWorld world(true, {{"init", "init_runs = (init_runs or 0) + 1"}});
    world.play_level(
        "local s = sprite_create('wide.png', LAYER_ENEMY) "
        "thread_start(function() while true do wait_time(1) end end, '') "
        "enbullet_create_proto('bullet.png', 0, 0, 1) enbullet_create(0, 50, 50, 0, 0) "
        "version = 1 wait_time(4) engine_restart() wait_time(100)",
        3);
    EXPECT_EQ(the::play().frame, 3);
    world.write_script("level1", "version = 2 seen_frame = engine_get_frame()");
    world.step(3); // the restart comes at the end of the 4th step
    EXPECT_EQ(the::engine().get_totals().restarts, 1);
    EXPECT_EQ(the::play().frame, 2);
    EXPECT_EQ(world.number("version"), 2);
    EXPECT_EQ(world.number("seen_frame"), 1);
    EXPECT_EQ(world.text("init_runs"), "1"); // a fresh host state ran init once
    EXPECT_EQ(the::sprites().count(), 1u);   // the new hero's sprite only
    EXPECT_EQ(the::bullets().count(), 0u);
    EXPECT_EQ(the::bullets().proto_count(), 0u);
    EXPECT_TRUE(the::level().threads.get_threads().empty());
    EXPECT_EQ(the::engine().get_totals().frames, 6);
    EXPECT_EQ(world.number("lives"), 3);
}

// A level that restarts every frame, a hundred times over: nothing grows
// (and the sanitizer build finds no leak).
TEST(Workbench, AHundredRestartsLeaveNothingBehind) {
    CTestWorld world(true, {{"hero", "for k = 1, 200 do _G['h' .. k] = {k} end"}});
    world.play_level("for k = 1, 50 do sprite_create('bullet.png', LAYER_ENEMY) end "
                     "thread_start(function() wait_time(1000) end, '') engine_restart()",
                     1);
    double kib_after_one = the::script().memory_kib();
    world.step(99);
    EXPECT_EQ(the::engine().get_totals().restarts, 100);
    EXPECT_LT(the::script().memory_kib(), kib_after_one * 1.5);
    EXPECT_LE(the::sprites().count(), 51u);
}

TEST(Workbench, F5RestartsWithDebugOnly) {
    SOptions debug;
    debug.debug = true;
    CTestWorld world(true, {}, debug);
    world.play_level("wait_time(100)", 5);
    world.press(SDLK_F5);
    world.step();
    EXPECT_EQ(the::engine().get_totals().restarts, 1);
    EXPECT_EQ(the::play().frame, 0); // the restart came at the end of the step
}

} // namespace
