// The engine's pass and world step, in the headless world the game builds:
// what one pass does by game state, the hot keys and window events (pushed
// as the events SDL would deliver), the world step's order, the hero
// callbacks by button state, weapon lockdown, the focus speed factor and the
// god-mode countdown. Drawing, presenting and screenshots by game state are
// covered by the tests in a real window.
#include "engine/engine.h"

#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/play_rules.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

const char* const RECORDING_CALLBACKS = R"(
calls = {}
function rec(text) calls[#calls + 1] = text end
function hero_focus_begin() rec("focus_begin") end
function hero_focus() rec("focus") end
function hero_focus_end() rec("focus_end") end
function hero_fire_begin() rec("fire_begin") end
function hero_fire() rec("fire") end
function hero_fire_end() rec("fire_end") end
)";

class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        engine = &the::engine();
        the::hero().set_position(100, 100);
        lua(RECORDING_CALLBACKS);
    }

    void lua(const std::string& code) { ASSERT_EQ(world.run(code), "") << code; }

    // The recorded calls, comma separated; clears the record.
    std::string take_calls() {
        std::string joined = world.text("table.concat(calls, ',')");
        lua("calls = {}");
        return joined;
    }

    void push_key(SDLKey key, bool down = true) { down ? world.press(key) : world.release(key); }

    void push_active(Uint8 state, bool gain) {
        SDL_Event event{};
        event.type = SDL_ACTIVEEVENT;
        event.active.state = state;
        event.active.gain = gain ? 1 : 0;
        engine->push_event(event);
    }

    void write_level(const std::string& source) {
        world.write_script("level1", source);
        the::level().threads.init_level(1);
    }

    CTestWorld world;
    CEngine* engine = nullptr;
};

TEST_F(EngineTest, OnePassByGameState) {
    struct SCase {
        const char* name;
        bool paused, active, quit;
        bool step;
    };
    const SCase cases[] = {
        {"playing", false, true, false, true},
        {"paused", true, true, false, false},
        {"not active", false, false, false, false},
        {"paused and not active", true, false, false, false},
        {"quit", false, true, true, false},
        {"quit, not active", false, false, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each state is reached as a player reaches it, by events that the
        // pass takes before it decides whether to step.
        if (engine->is_paused() != c.paused)
            push_key(SDLK_PAUSE), push_key(SDLK_PAUSE, false);
        push_active(SDL_APPACTIVE, c.active);
        if (c.quit)
            push_key(SDLK_ESCAPE);
        the::play().god_mode = 5;
        int frame = the::play().frame;
        float scroll = the::background().scroll_y;
        engine->run_pass();
        EXPECT_EQ(the::play().frame, frame + (c.step ? 1 : 0));
        EXPECT_EQ(the::play().god_mode, c.step ? 4 : 5);
        EXPECT_EQ(the::background().scroll_y != scroll, c.step);
    }
}

TEST_F(EngineTest, HotKeysAndWindowEvents) {
    push_key(SDLK_PAUSE);
    engine->run_pass();
    EXPECT_TRUE(engine->is_paused());
    EXPECT_EQ(the::play().frame, 0);
    push_key(SDLK_PAUSE, false); // releases play no part
    push_key(SDLK_PAUSE);
    engine->run_pass();
    EXPECT_FALSE(engine->is_paused());
    EXPECT_EQ(the::play().frame, 1);

    // Only an activation event about exactly SDL_APPACTIVE counts.
    push_active(SDL_APPACTIVE | SDL_APPINPUTFOCUS, false);
    push_active(SDL_APPINPUTFOCUS, false);
    engine->handle_events();
    EXPECT_TRUE(engine->is_shown());
    push_active(SDL_APPACTIVE, false);
    engine->run_pass();
    EXPECT_FALSE(engine->is_shown());
    EXPECT_EQ(the::play().frame, 1);
    push_active(SDL_APPACTIVE, true);
    engine->run_pass();
    EXPECT_TRUE(engine->is_shown());
    EXPECT_EQ(the::play().frame, 2);

    // Print Screen asks for a screenshot of the next presented frame.
    push_key(SDLK_PRINT);
    engine->handle_events();
    EXPECT_TRUE(engine->screenshot_pending());

    // Without a window, full screen cannot be toggled: the refusal is
    // reported and nothing else changes.
    ::testing::internal::CaptureStderr();
    push_key(SDLK_RETURN);
    engine->run_pass();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failure!\n");
    EXPECT_EQ(engine->is_playing(), true);

    // F5 restarts only with --debug.
    push_key(SDLK_F5);
    engine->run_pass();
    EXPECT_EQ(engine->get_totals().restarts, 0);

    // The controller's keys never reach the hot keys, and the hot keys never
    // reach the controller.
    push_key(SDLK_z);
    engine->handle_events();
    EXPECT_TRUE(engine->get_controller().held(BUTTON_FIRE));
    EXPECT_FALSE(engine->is_paused());

    push_key(SDLK_ESCAPE);
    engine->run_pass();
    EXPECT_EQ(engine->is_playing(), false);
    int frame = the::play().frame;
    engine->run_pass();
    EXPECT_EQ(the::play().frame, frame); // no way back
}

TEST_F(EngineTest, ClosingTheWindowQuits) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    engine->push_event(quit);
    engine->run_pass();
    EXPECT_EQ(engine->is_playing(), false);
    EXPECT_EQ(the::play().frame, 0);
}

TEST_F(EngineTest, HeroCallbacksFollowTheFocusAndFireStates) {
    struct SCase {
        bool focus_before, focus_now, fire_before, fire_now, lockdown;
        const char* calls;
    };
    const SCase cases[] = {
        {false, false, false, false, false, ""},
        {false, true, false, false, false, "focus_begin,focus"},
        {true, true, false, false, false, "focus"},
        {true, false, false, false, false, "focus_end"},
        {false, false, false, true, false, "fire_begin,fire"},
        {false, false, true, true, false, "fire"},
        {false, false, true, false, false, "fire_end"},
        {false, true, true, false, false, "focus_begin,focus,fire_end"},
        {true, false, false, true, false, "focus_end,fire_begin,fire"},
        {true, true, true, true, false, "focus,fire"},
        // The lockdown silences fire in every state, focus not at all.
        {false, false, false, true, true, ""},
        {false, false, true, true, true, ""},
        {false, false, true, false, true, ""},
        {false, true, true, true, true, "focus_begin,focus"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "focus " << c.focus_before << c.focus_now << " fire " << c.fire_before
                     << c.fire_now << " lockdown " << c.lockdown);
        // The keys held at the end of one pass, then at the end of the next.
        push_key(SDLK_LSHIFT, c.focus_before);
        push_key(SDLK_z, c.fire_before);
        engine->handle_events();
        push_key(SDLK_LSHIFT, c.focus_now);
        push_key(SDLK_z, c.fire_now);
        engine->handle_events();
        the::play().weapon_lockdown = c.lockdown;
        // The step takes the controller's state as it is handed.
        engine->think(the::level(), engine->get_controller().get_state());
        EXPECT_EQ(take_calls(), c.calls);
    }
}

TEST_F(EngineTest, LockdownSwallowsTheReleaseAndResumesWithHoldCallback) {
    push_key(SDLK_z);
    engine->run_pass();
    EXPECT_EQ(take_calls(), "fire_begin,fire");
    lua("engine_weapon_lockdown(1)");
    engine->run_pass();
    push_key(SDLK_z, false);
    engine->run_pass(); // no fire_end
    push_key(SDLK_z);
    engine->run_pass(); // no fire_begin
    EXPECT_EQ(take_calls(), "");
    lua("engine_weapon_lockdown(0)");
    engine->run_pass();
    EXPECT_EQ(take_calls(), "fire");
}

// While paused, the pause menu takes the direction keys (fire would choose
// its entry): their presses and releases reach no callback, and focus
// pressed while paused continues as held.
TEST_F(EngineTest, ButtonEdgesWhilePausedProduceNoCallbacks) {
    push_key(SDLK_PAUSE);
    engine->run_pass();
    push_key(SDLK_LSHIFT);
    engine->run_pass();
    push_key(SDLK_DOWN);
    push_key(SDLK_DOWN, false); // pressed and released within one pass
    engine->run_pass();
    EXPECT_EQ(engine->pause_choice(), 1);
    push_key(SDLK_PAUSE);
    engine->run_pass();
    EXPECT_EQ(take_calls(), "focus");
    push_key(SDLK_LSHIFT, false);
    push_key(SDLK_PAUSE);
    engine->run_pass();
    push_key(SDLK_PAUSE);
    engine->run_pass();
    EXPECT_EQ(take_calls(), "");
}

TEST_F(EngineTest, FocusHalvesTheSpeedAlsoInTheReleaseStep) {
    push_key(SDLK_RIGHT);
    const struct {
        int shift; // 1 press, -1 release, 0 nothing in this pass
        float velocity;
    } passes[] = {{0, 8}, {1, 4}, {0, 4}, {-1, 4}, {0, 8}};
    float x = the::hero().x;
    for (const auto& pass : passes) {
        if (pass.shift)
            push_key(SDLK_LSHIFT, pass.shift > 0);
        engine->run_pass();
        EXPECT_FLOAT_EQ(the::hero().velocity_x, pass.velocity);
        EXPECT_FLOAT_EQ(the::hero().x, x + pass.velocity);
        x = the::hero().x;
    }
}

TEST_F(EngineTest, GodModeCountsDownPerWorldStep) {
    struct SCase {
        int start;
        std::vector<int> after_steps;
    };
    const SCase cases[] = {
        {3, {2, 1, 0, 0}},
        {1, {0, 0}},
        {0, {0, 0}},
        {-1, {-2, -3, -4}}, // moves away from zero: never runs out
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.start);
        lua(("engine_god_mode(" + std::to_string(c.start) + ")").c_str());
        EXPECT_EQ(the::play().god_mode, c.start);
        for (int expected : c.after_steps) {
            engine->run_pass();
            EXPECT_EQ(the::play().god_mode, expected);
        }
    }
    // Paused steps do not count.
    the::play().god_mode = 2;
    push_key(SDLK_PAUSE);
    engine->run_pass();
    EXPECT_EQ(the::play().god_mode, 2);
}

TEST_F(EngineTest, WorldStepRunsItsPartsInOrder) {
    // A sprite moving up by 5 per step, a bullet where the hero will be after
    // its move, and hero callbacks that read the world.
    the::background().init("vexal/grnd03.jpg", 0.01f);
    unsigned sprite = the::sprites().create_sprite("kel_2.png", LAYER_ENEMY);
    the::sprites().get_sprite(sprite)->set_position(50, 200, 0);
    the::sprites().get_sprite(sprite)->set_speed(0, 5, 0);
    int proto = the::bullets().create_proto("kel_2.png", 0, 0, 1.0f);
    the::bullets().create_bullet(static_cast<unsigned>(proto), 108, 100, 0, 0);
    lua(R"(
SPRITE = )" +
        std::to_string(sprite) + R"(
function hero_fire_begin() rec("fire_begin hero=" .. hero_x()) end
function hero_fire() rec("fire hero=" .. hero_x()) end
function hero_die()
    local x, y = sprite_get_position(SPRITE)
    rec("die sprite=" .. y)
    particle_create_angle(10, 10, 20, 90)
    engine_god_mode(2)
end
)");
    write_level(R"(
local x, y = sprite_get_position(SPRITE)
rec("level frame=" .. engine_get_frame() .. " hero=" .. hero_x() .. " sprite=" .. y)
wait_time(100)
)");
    push_key(SDLK_RIGHT);
    push_key(SDLK_z);
    engine->run_pass();
    // Callbacks before the hero's motion, the level body after it and before
    // the sprites, the bullets after the sprites.
    EXPECT_EQ(take_calls(),
              "fire_begin hero=100,fire hero=100,level frame=1 hero=108 sprite=200,die sprite=205");
    // The particle made by the bullet pass has already moved once; the
    // ground scrolled; god mode set by the bullet pass counted down in this step.
    ASSERT_EQ(the::particles().get_particles().size(), 1u);
    EXPECT_GT(the::particles().get_particles().front()->y, 10.0f);
    EXPECT_FLOAT_EQ(the::background().scroll_y, 0.01f);
    EXPECT_EQ(the::play().god_mode, 1);
}

// A scheduler and an observer of the test's own, in place of the
// workbench: what they are told, in order.
class CWatchedSteps : public IStepScheduler, public IStepObserver {
  public:
    int steps = 3;
    int taken_before_stop = 99; // another_step refuses after this many
    std::vector<std::string> told;

    int steps_this_pass(int game_steps) override {
        told.push_back("pass " + std::to_string(game_steps));
        taken = 0;
        return steps;
    }
    bool another_step() override {
        told.push_back("another?");
        return ++taken < taken_before_stop;
    }
    void steps_done(bool world_steps) override {
        told.push_back(world_steps ? "done, stepping" : "done, still");
    }
    bool paced() const override { return false; }
    void skip_to(long long, const std::string&) override {}
    long long take_restart_point() override { return 0; }
    bool wants_reload() override { return false; }
    void phase(EStepPhase phase) override {
        static const char* const NAMES[] = {"begun", "scripted", "patterned",
                                            "moved", "drawing",  "drawn"};
        told.push_back(NAMES[phase]);
    }
    void step_ended(long long step, const std::vector<std::string>& marks) override {
        std::string line = "step " + std::to_string(step);
        for (const std::string& mark : marks)
            line += " " + mark;
        told.push_back(line);
    }
    std::string replay_ended(long long) override { return ""; }
    bool take_event(const SDL_Event& event) override {
        // Escape is this observer's own: the hot keys never see it.
        return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
    }
    void draw_field(const CLevel&, CSpriteSheet*) override {}
    bool draw_panel(const CLevel&, long long, CSpriteSheet*, int, int) override { return false; }
    std::vector<std::string> panel_lines() const override { return {"WATCHED"}; }

  private:
    int taken = 0;
};

// The pass reaches the tools through its scheduler and observer alone: the
// scheduler says how many steps run, the observer sees each step's phases
// in order and its marks, takes its own keys first, and adds to the panel.
TEST_F(EngineTest, APassRunsTheStepsItsSchedulerAllowsAndTellsItsObserver) {
    CWatchedSteps watched;
    engine->set_step_hooks(watched, watched);
    write_level("engine_mark('begun') wait_time(1000)");
    push_key(SDLK_ESCAPE);
    engine->run_pass();
    EXPECT_TRUE(engine->is_playing());
    const std::vector<std::string> step = {"begun", "scripted", "patterned", "moved"};
    std::vector<std::string> expected = {"pass 1"};
    for (int k = 1; k <= 3; ++k) {
        if (k > 1)
            expected.push_back("another?");
        expected.insert(expected.end(), step.begin(), step.end());
        expected.push_back("step " + std::to_string(k) + (k == 1 ? " begun" : ""));
    }
    expected.insert(expected.end(), {"done, stepping", "drawing", "drawn"});
    EXPECT_EQ(watched.told, expected);
    EXPECT_EQ(the::play().frame, 3);
    EXPECT_EQ(engine->panel_lines().back(), "WATCHED");

    // A scheduler that stops the pass early, or allows none.
    watched.told.clear();
    watched.taken_before_stop = 2;
    engine->run_pass();
    EXPECT_EQ(the::play().frame, 5);
    watched.steps = 0;
    watched.told.clear();
    engine->run_pass();
    EXPECT_EQ(the::play().frame, 5);
    EXPECT_EQ(watched.told,
              (std::vector<std::string>{"pass 1", "done, stepping", "drawing", "drawn"}));
    engine->set_step_hooks(world.get_world().workbench, world.get_world().workbench);
}

// Extra with a bomb in stock: one bomb less, the bullets within BOMB_RADIUS
// of the ship gone (those beyond stay), hero_bomb told, and the ship covered
// for BOMB_FRAMES steps, in which neither Extra nor bomb_fire sets off
// another or spends one; the first press after the cover does, and an empty
// stock sets off nothing.
TEST_F(EngineTest, ABombSpendsOneOfItsStockAndNoneWhileItsCoverLasts) {
    lua("function hero_bomb() rec('bomb') end bomb_set_stock(2)");
    const unsigned proto =
        static_cast<unsigned>(the::bullets().create_proto("bullet.png", 0, 0, 1.0f));
    auto bullet_at = [&](float x, float y) { the::bullets().create_bullet(proto, x, y, 0, 0); };
    bullet_at(160, 100); // 60 from the ship
    bullet_at(100, 225); // 125
    bullet_at(240, 100); // 140
    bullet_at(100, 350); // 250
    auto pass = [&](bool extra) {
        if (extra)
            push_key(SDLK_LCTRL), push_key(SDLK_LCTRL, false);
        engine->run_pass();
    };
    pass(true);
    EXPECT_EQ(the::play().bombs, 1);
    EXPECT_EQ(take_calls(), "bomb");
    EXPECT_EQ(the::bullets().count(), 2u);
    EXPECT_EQ(the::play().god_mode, BOMB_FRAMES - 1);

    // Within the cover: Extra in its second step, bomb_fire in its last.
    bullet_at(130, 130);
    pass(true);
    for (int step = 3; step < BOMB_FRAMES; ++step)
        pass(false);
    lua("bomb_fire()");
    pass(false);
    EXPECT_EQ(the::play().bombs, 1);
    EXPECT_EQ(take_calls(), "");
    EXPECT_EQ(the::bullets().count(), 3u);

    pass(true);
    EXPECT_EQ(the::play().bombs, 0);
    EXPECT_EQ(take_calls(), "bomb");
    EXPECT_EQ(the::bullets().count(), 2u);
    for (int step = 0; step < BOMB_FRAMES; ++step)
        pass(false);
    pass(true);
    EXPECT_EQ(the::play().bombs, 0);
    EXPECT_EQ(take_calls(), "");
}

} // namespace

// The pause menu: cancel resumes; RESTART GAME (the main game's) starts the
// run again after one more step, as F5 does (so a recording restarts there
// too); without a title screen the last entry quits the game.
TEST_F(EngineTest, ThePauseMenuResumesRestartsAndQuits) {
    auto tap = [&](SDLKey key) {
        push_key(key);
        push_key(key, false);
        engine->run_pass();
    };
    engine->run_pass();
    tap(SDLK_PAUSE);
    ASSERT_TRUE(engine->is_paused());
    EXPECT_EQ(engine->pause_entries(),
              (std::vector<std::string>{"RESUME", "RESTART GAME", "QUIT GAME"}));
    const int frame = the::play().frame;
    tap(SDLK_x); // cancel
    EXPECT_FALSE(engine->is_paused());
    EXPECT_EQ(the::play().frame, frame + 1);
    // The step after it does not get the key the menu took.
    EXPECT_EQ(world.get_world().session.menu_key(), MENU_NONE);

    tap(SDLK_PAUSE);
    tap(SDLK_DOWN);
    tap(SDLK_z);
    EXPECT_FALSE(engine->is_paused());
    EXPECT_EQ(engine->get_totals().restarts, 1);
    EXPECT_EQ(the::play().frame, 0);

    tap(SDLK_PAUSE);
    tap(SDLK_UP); // wraps to the last entry
    EXPECT_EQ(engine->pause_choice(), 2);
    tap(SDLK_z);
    EXPECT_EQ(engine->is_playing(), false);
}
