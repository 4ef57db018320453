// Restarting where the author works, in the headless world: under --debug,
// F5 (and engine_restart) plays the stage's own steps so far again up to
// the last mark it reached, or to --skip-to's step, so the world there is
// the one the run had; the steps and marks of the new game count from the
// stage's start; Shift+F5 starts the stage from its start; and a recording
// made meanwhile replays the whole run to its digest.
#include "engine/engine.h"
#include "gameplay/play_state.h"
#include "script/script.h"
#include "support/report_field.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

// Bullets aimed at the hero, shots while fire is held, a mark and, five
// steps after it, an error in a thread.
const char* const MARKED_LEVEL = R"(
enbullet_create_proto('bullet.png', 1, 1, 0.5)
function hero_fire() local s = sprite_create('bullet.png', LAYER_HERO_BULLET)
    sprite_set_position(s, hero_x(), hero_y(), 0) sprite_set_speed(s, 0, 6, 0) end
thread_start(function()
    wait_time(MARK_AT - 1)
    if MARKED then engine_mark('boss') end
    wait_time(5)
    error('late')
end, '')
while true do
    if engine_get_frame() % 7 == 0 then enbullet_create_hero(0, 192, 440, 3, math.random(-20, 20)) end
    wait_time(1)
end
)";

// One pass with the key pressed, or released, as the keyboard sends it.
void key(SDLKey key, bool down, SDLMod mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    the::engine().push_event(event);
}

// Input that moves the hero and fires, so that the bullets depend on it;
// the digest after every step of the game, by the game's step.
void drive(CTestWorld& world, int steps, std::vector<std::string>* digests = nullptr) {
    const SDLKey keys[] = {SDLK_RIGHT, SDLK_z, SDLK_UP, SDLK_LEFT};
    for (int k = 0; k < steps; ++k) {
        const SDLKey pressed = keys[(k / 8) % 4];
        if (k % 8 == 0)
            key(pressed, true);
        if (k % 8 == 5)
            key(pressed, false);
        world.step();
        if (digests) {
            digests->resize(static_cast<size_t>(the::play().frame) + 1);
            (*digests)[static_cast<size_t>(the::play().frame)] = state_hash(the::level());
        }
    }
}

TEST(Restart, F5PlaysTheStageAgainToWhereTheAuthorWorkedAndShiftF5ToItsStart) {
    struct SCase {
        const char* what;
        bool marked;          // the level marks "boss" at step 40
        long long skip_frame; // --skip-to
        int point;            // the step F5 plays the stage again to
    } cases[] = {
        {"the last mark", true, -1, 40},
        {"--skip-to's step, where no mark came", false, 25, 25},
        {"the mark, which came after --skip-to's step", true, 25, 40},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::CTempDir dir;
        std::string recorded;
        std::vector<std::string> first;
        {
            SOptions options;
            options.debug = true;
            options.seeded = true;
            options.seed = 4;
            options.skip_frame = c.skip_frame;
            options.record = "f5.rec";
            CTestWorld world(true, {}, options);
            world.play_level(std::string("MARK_AT = 40 MARKED = ") + (c.marked ? "true" : "false") +
                                 MARKED_LEVEL,
                             0);
            drive(world, 60, &first);
            ASSERT_EQ(the::play().frame, 60);
            key(SDLK_F5, true);
            key(SDLK_F5, false);
            world.step(); // the restart comes at the end of this step
            ASSERT_EQ(the::engine().get_totals().restarts, 1);
            ASSERT_EQ(the::play().frame, 0);
            // F5 again before the stage has played itself back: it plays
            // itself back from its start again, to the same step.
            world.step(10);
            key(SDLK_F5, true);
            key(SDLK_F5, false);
            world.step();
            ASSERT_EQ(the::engine().get_totals().restarts, 2);
            // The steps played again are the run's: the keys pressed meanwhile
            // are not (headless, they take a pass each).
            key(SDLK_LEFT, true);
            world.step(c.point);
            key(SDLK_LEFT, false);
            EXPECT_EQ(the::play().frame, c.point);
            EXPECT_EQ(state_hash(the::level()), first[static_cast<size_t>(c.point)]);
            // From there the devices play, and the steps count from the
            // stage's start: the error five steps after the mark says so.
            drive(world, 50 - c.point);
            if (c.marked) {
                EXPECT_EQ(the::script().get_last_error().rfind("[step 45, mark boss] ", 0), 0u)
                    << the::script().get_last_error();
            }
            // Shift+F5: the stage's start, whatever was reached.
            key(SDLK_F5, true, KMOD_LSHIFT);
            key(SDLK_F5, false, KMOD_LSHIFT);
            world.step();
            world.step(3);
            EXPECT_EQ(the::play().frame, 3);
            EXPECT_EQ(the::engine().get_totals().restarts, 3);
            // F5 before this game made a mark starts it from its start too.
            key(SDLK_F5, true);
            world.step();
            world.step(5);
            EXPECT_EQ(the::play().frame, 5);
            drive(world, 20);
            recorded = state_hash(the::level());
            const std::string report = the::engine().report();
            EXPECT_NE(report.find("\"end\": \"restart\""), std::string::npos) << report;
            if (c.marked) {
                EXPECT_NE(report.find("\"marks\": [[40, \"boss\"]]"), std::string::npos) << report;
            }
            std::rename("f5.rec", dir.file("f5.rec").c_str());
        }
        // The recording holds the restarts and the steps played again:
        // replayed without --debug, it ends where the run did.
        SOptions replaying;
        replaying.replay = dir.file("f5.rec");
        CTestWorld world(true, {}, replaying);
        world.play_level(std::string("MARK_AT = 40 MARKED = ") + (c.marked ? "true" : "false") +
                             MARKED_LEVEL,
                         0);
        world.step(60 + 1 + 10 + 1 + 50 + 1 + 3 + 1 + 5 + 20);
        EXPECT_EQ(the::engine().get_totals().restarts, 4);
        EXPECT_EQ(state_hash(the::level()), recorded);
    }
}

// Without --debug a script's engine_restart, and with it the pause menu's
// RESTART STAGE, start the stage from its start.
TEST(Restart, APlayersRestartStartsTheStageFromItsStart) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "RESTART STAGE under --debug" : "engine_restart without --debug");
        SOptions options;
        options.debug = debug;
        CTestWorld world(true, {}, options);
        world.play_level("MARK_AT = 10 MARKED = true" + std::string(MARKED_LEVEL), 30);
        if (debug) {
            key(SDLK_PAUSE, true);
            world.step();
            key(SDLK_DOWN, true); // RESUME, RESTART STAGE
            world.step();
            key(SDLK_DOWN, false);
            key(SDLK_z, true);
            world.step();
            key(SDLK_z, false);
        } else {
            ASSERT_EQ(world.run("engine_restart()"), "");
        }
        world.step(2);
        EXPECT_EQ(the::engine().get_totals().restarts, 1);
        EXPECT_LE(the::play().frame, 2);
    }
}

} // namespace
