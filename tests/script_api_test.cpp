// The script API of the world, the hero, enemy bullets and sprites, each
// function called from Lua through its real binding, and what happens to a
// call made while "init" and "hero" load, before the world is complete.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"
#include "tools/assets/png_writer.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using testing_support::CTestWorld;

// The tests run short Lua snippets in a headless world and then look at the C++ objects behind
// them, so a binding that mixes up its arguments shows as a wrong speed, angle or count. Lua
// globals such as s or p0 outlive the snippet that set them and are used by later ones. An empty
// result from world.run means that the snippet raised no error; otherwise it is the error text.
// Time passes only through world.step, so whatever is checked without a step in between must take
// effect at once. The last test watches the same functions while the world is still being built.
CSprite* sprite(unsigned id) {
    return game::smanager->get_sprite(id);
}
// Scripts know a sprite by its plain number, while C++ objects can hold an SHandle; this overload
// lets the tests follow either to the sprite.
CSprite* sprite(SHandle handle) {
    return game::smanager->get_sprite(handle);
}

TEST(ScriptApi, EngineAndHero) {
    CTestWorld world;
    world.step(3);
    EXPECT_EQ(world.number("engine_get_frame(1, 2, 3)"), 3); // arguments ignored
    EXPECT_EQ(world.run("engine_god_mode(5)"), "");
    // God mode keeps the number it was given, whereas the lockdown below turns any nonzero number,
    // here 7, into true.
    EXPECT_EQ(game::engine->god_mode, 5);
    EXPECT_EQ(world.run("engine_god_mode(0)"), "");
    EXPECT_EQ(game::engine->god_mode, 0);
    EXPECT_EQ(world.run("engine_weapon_lockdown(7)"), "");
    EXPECT_TRUE(game::engine->weapon_lockdown);
    EXPECT_EQ(world.run("engine_weapon_lockdown(0)"), "");
    EXPECT_FALSE(game::engine->weapon_lockdown);
    // This function checks its argument count, unlike engine_get_frame above, which accepts extra
    // ones. The message carries no script position.
    EXPECT_EQ(world.run("engine_god_mode()"), "Wrong arguments number!");

    // Both fractions are exact in binary, so the only difference the checks can see is the one the
    // bindings make: hero_x keeps its half and hero_y loses its 0.75.
    game::hero->set_position(197.5f, 105.75f);
    EXPECT_EQ(world.number("hero_x()"), 197.5);
    EXPECT_EQ(world.number("hero_y()"), 105); // the fraction is dropped
    EXPECT_EQ(world.number("hero_sprite()"), game::hero->sprite.id);
}

TEST(ScriptApi, WeaponLockdownSilencesOnlyTheFireCallbacks) {
    CTestWorld world;
    world.run("fired = 0 focused = 0 function hero_fire() fired = fired + 1 end "
              "function hero_focus() focused = focused + 1 end engine_weapon_lockdown(1)");
    world.press(SDLK_z);
    world.press(SDLK_LSHIFT);
    // Both keys stay down for two steps, so the focus count of 2 proves that callbacks do run
    // while the fire count stays at 0.
    world.step(2);
    EXPECT_EQ(world.number("fired"), 0);
    EXPECT_EQ(world.number("focused"), 2);
    world.run("engine_weapon_lockdown(0)");
    // The fire key was not released, so a single step after the lockdown is lifted is enough for
    // one call.
    world.step();
    EXPECT_EQ(world.number("fired"), 1);
}

TEST(ScriptApi, SpritesheetLoadRegistersTheSheetUnderItsName) {
    CTestWorld world;
    // The image is decoded and its description read; no window is needed
    // for the sheet's grid.
    {
        // The inner scope closes the stream, so the description is complete on disk before the
        // sheet is loaded.
        std::ofstream spr(world.path("vexal/dot.png.spr"), std::ios::binary);
        // The description gives the size of one frame, not of the image: 16x8 pixels at 8x4 make
        // two columns and two rows, and the sprite below is 8 by 4.
        spr << "8x4;\n";
    }
    ASSERT_TRUE(assets::write_png(world.path("vexal/dot.png"), assets::SImage(16, 8)));
    EXPECT_EQ(world.run("spritesheet_load('dot.png') s = sprite_create('dot.png', 2)"), "");
    CSprite* created = sprite(static_cast<unsigned>(world.number("s")));
    ASSERT_NE(created, nullptr);
    // The same sheet object must come back from the manager, not merely one of equal size.
    EXPECT_EQ(created->get_sheet(), game::ssmanager->dispatch("dot.png"));
    EXPECT_FLOAT_EQ(created->get_width(), 8);
    EXPECT_FLOAT_EQ(created->get_height(), 4);
}

TEST(ScriptApi, EnemyBullets) {
    CTestWorld world;
    // After the sheet come the frame or animation, the animated flag and the scale. Only a flag of
    // exactly 1 animates: p1 has flag 2 and shows frame 2, p2 has flag 1 and plays animation 2.
    // Prototypes are numbered from 0, bullets from 1.
    EXPECT_EQ(world.run("p0 = enbullet_create_proto('bullet.png', 1, 0, 1) "
                        "p1 = enbullet_create_proto('bullet.png', 2, 2, 0.5) "
                        "p2 = enbullet_create_proto('bullet.png', 2, 1, 0)"),
              "");
    EXPECT_EQ(world.number("p0"), 0);
    EXPECT_EQ(world.number("p1"), 1);
    EXPECT_EQ(world.number("p2"), 2);

    EXPECT_EQ(world.run("b1 = enbullet_create(1, 100, 200, 2, 90) "
                        "b2 = enbullet_create(2, 100, 200, 2, 0)"),
              "");
    CSprite* framed = sprite(game::ebmanager->get_bullet(1)->sprite);
    EXPECT_FALSE(framed->is_animating()); // animated 2 is not 1: frame 2
    EXPECT_EQ(framed->get_frame(), 2);
    EXPECT_FLOAT_EQ(framed->get_scale(), 0.5f);
    // Angles are in degrees: speed 2 at 90 goes entirely into y. The tolerance covers the rounding
    // of the trigonometry.
    EXPECT_NEAR(framed->get_y_speed(), 2, 1e-6);
    CSprite* animated = sprite(game::ebmanager->get_bullet(2)->sprite);
    EXPECT_TRUE(animated->is_animating());
    EXPECT_EQ(animated->get_animation(), 2u);

    // The arguments after the start are speed, target and an offset in degrees. From (50, 50) to
    // (50, 80) is 90 degrees, and the offset of 10 makes it 100.
    EXPECT_EQ(world.run("b3 = enbullet_create_target(0, 50, 50, 3, 50, 80, 10)"), "");
    EXPECT_EQ(world.number("b3"), 3);
    EXPECT_NEAR(sprite(game::ebmanager->get_bullet(3)->sprite)->get_direction(), 100, 1e-4);
    // The hero is placed level with the bullet's start and to its right, so aiming at him gives
    // direction 0 and the whole speed of 3 in x.
    game::hero->set_position(150, 50);
    EXPECT_EQ(world.run("b4 = enbullet_create_hero(0, 50, 50, 3, 0)"), "");
    EXPECT_NEAR(sprite(game::ebmanager->get_bullet(4)->sprite)->get_x_speed(), 3, 1e-5);

    // "incorrect proto" from each creator, nothing made.
    for (const char* call :
         {"enbullet_create(3, 1, 1, 1, 1)", "enbullet_create_target(3, 1, 1, 1, 2, 2, 0)",
          "enbullet_create_hero(-1, 1, 1, 1, 0)"}) {
        std::string error = world.run(call);
        // Three prototypes exist, so 3 is the first number past the end and -1 lies below the
        // range. The snippet itself serves as the chunk name in the message.
        EXPECT_EQ(error, "[string \"" + std::string(call) + "\"]:1: incorrect proto");
    }
    EXPECT_EQ(game::ebmanager->count(), 4u);
    // Four bullets and the hero account for five sprites, so a refused creator has not left a
    // sprite behind either.
    EXPECT_EQ(game::smanager->count(), 5u);

    // Steering: speed last in the lock-ons.
    EXPECT_EQ(world.run("enbullet_lock_on(3, 50, 20, 0, 5)"), "");
    CSprite* steered = sprite(game::ebmanager->get_bullet(3)->sprite);
    EXPECT_NEAR(steered->get_direction(), -90, 1e-4);
    EXPECT_NEAR(steered->get_speed(), 5, 1e-5);
    // Straying turns the bullet relative to its present course: -90 + 30 = -60.
    EXPECT_EQ(world.run("enbullet_stray(3, 30)"), "");
    EXPECT_NEAR(steered->get_direction(), -60, 1e-4);
    // The hero is at direction 0 from the bullet, so the result of 90 is the offset alone. The old
    // course of -60 plays no part.
    EXPECT_EQ(world.run("enbullet_lock_on_hero(3, 90, 1)"), "");
    EXPECT_NEAR(steered->get_direction(), 90, 1e-4);
    EXPECT_NEAR(steered->get_speed(), 1, 1e-5);
    EXPECT_EQ(world.run("enbullet_stop(3)"), "");
    EXPECT_EQ(steered->get_speed(), 0);
    // An identifier that names no bullet: nothing, and no error.
    EXPECT_EQ(world.run("enbullet_lock_on(9, 0, 0, 0, 1) enbullet_lock_on_hero(9, 0, 1) "
                        "enbullet_stray(9, 1) enbullet_stop(9) enbullet_destroy(9)"),
              "");

    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "false");
    EXPECT_EQ(world.run("enbullet_destroy(3)"), "");
    // The bullet is gone without a step. The steered pointer was taken from its sprite and is not
    // used from here on.
    EXPECT_EQ(game::ebmanager->get_bullet(3), nullptr);
    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "true");
    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "true"); // neither live nor remembered
    EXPECT_EQ(world.text("enbullet_destroyed(-1)"), "true");
    EXPECT_EQ(game::ebmanager->count(), 3u);
}

TEST(ScriptApi, SpritesCreateMoveAndReport) {
    CTestWorld world;
    EXPECT_EQ(world.run("s = sprite_create('wide.png', LAYER_ENEMY) "
                        "far = sprite_create('wide.png', 9)"),
              ""); // layers are not checked
    unsigned s = static_cast<unsigned>(world.number("s"));
    ASSERT_NE(sprite(s), nullptr);
    EXPECT_EQ(sprite(s)->get_layer(), LAYER_ENEMY);
    EXPECT_EQ(sprite(static_cast<unsigned>(world.number("far")))->get_layer(), 9);

    EXPECT_EQ(world.run("sprite_set_position(s, 100, 200, 30)"), "");
    // The getter returns several values; the table gathers them into one text. Only x and y come
    // back, not the angle.
    EXPECT_EQ(world.text("table.concat({sprite_get_position(s)}, ',')"), "100,200");
    EXPECT_EQ(sprite(s)->get_angle(), 30);

    // The arguments are x speed, y speed and spin. (0, -2) reads back as direction -90 and speed
    // 2.
    EXPECT_EQ(world.run("sprite_set_speed(s, 0, -2, 4)"), "");
    EXPECT_EQ(world.text("table.concat({sprite_get_angle(s)}, ',')"), "-90,2");
    EXPECT_EQ(world.text("table.concat({sprite_get_vector(s)}, ',')"), "0,-2");
    EXPECT_EQ(sprite(s)->get_spin(), 4);
    EXPECT_EQ(world.run("sprite_get_vector()"), "Wrong arguments number!");

    // This setter takes speed first, then direction: 3 at 180 degrees is -3 in x. It also clears
    // the spin of 4 and replaces the drawn angle of 30 with 90.
    EXPECT_EQ(world.run("sprite_set_angle(s, 3, 180)"), "");
    EXPECT_NEAR(sprite(s)->get_x_speed(), -3, 1e-5);
    EXPECT_EQ(sprite(s)->get_spin(), 0);
    EXPECT_EQ(sprite(s)->get_angle(), 90);

    // Identifiers that name nothing: the getters give no values, setters
    // do nothing.
    EXPECT_EQ(world.number("select('#', sprite_get_position(99))"), 0);
    EXPECT_EQ(world.number("select('#', sprite_get_angle(99))"), 0);
    EXPECT_EQ(world.number("select('#', sprite_get_vector(99))"), 0);
    EXPECT_EQ(world.run("sprite_set_alpha(99, 1) sprite_set_position(99, 1, 1, 1) "
                        "sprite_destroy(99) sprite_start_animation(99, 1, 0)"),
              "");
}

TEST(ScriptApi, SpriteLooks) {
    CTestWorld world;
    world.run("s = sprite_create('bullet.png', 1)");
    unsigned s = static_cast<unsigned>(world.number("s"));
    CSprite* look = sprite(s);
    EXPECT_EQ(world.run("sprite_set_tint(s, 0.25, 0.5, 0.75) sprite_set_alpha(s, 0.6) "
                        "sprite_set_alpha_speed(s, -0.1) sprite_set_alpha_limit(s, 0.3, 0.9)"),
              "");
    EXPECT_FLOAT_EQ(look->get_red(), 0.25f);
    EXPECT_FLOAT_EQ(look->get_green(), 0.5f);
    EXPECT_FLOAT_EQ(look->get_blue(), 0.75f);
    EXPECT_FLOAT_EQ(look->get_alpha(), 0.6f);
    EXPECT_FLOAT_EQ(look->get_alpha_speed(), -0.1f);
    // At -0.1 a step the limit is reached after three steps; the other two show that the alpha
    // does not pass it.
    world.step(5); // 0.6 falls to the limit 0.3 and stops there
    EXPECT_FLOAT_EQ(look->get_alpha(), 0.3f);
    EXPECT_EQ(look->get_alpha_speed(), 0);

    EXPECT_EQ(world.run("sprite_set_scale(s, 2) sprite_set_scale_speed(s, 0.5) "
                        "sprite_set_scale_limit(s, 0.5, 3)"),
              "");
    EXPECT_FLOAT_EQ(look->get_scale(), 2);
    EXPECT_FLOAT_EQ(look->get_scale_speed(), 0.5f);
    // 2 + 0.5 + 0.5 reaches 3 in two steps, and the third would give 3.5 without the limit.
    world.step(3);
    EXPECT_FLOAT_EQ(look->get_scale(), 3); // held at the upper limit
    // A rate other than zero is set first, so that the zero found below can be credited to
    // sprite_set_scale.
    world.run("sprite_set_scale_speed(s, -0.25)");
    EXPECT_EQ(world.run("sprite_set_scale(s, 0)"), ""); // keeps the scale, stops the change
    EXPECT_FLOAT_EQ(look->get_scale(), 3);
    EXPECT_EQ(look->get_scale_speed(), 0);

    EXPECT_EQ(world.run("sprite_set_blur(s, 7)"), "");
    EXPECT_TRUE(look->get_blur());
    EXPECT_EQ(world.run("sprite_set_blur(s, 0)"), "");
    EXPECT_FALSE(look->get_blur());

    EXPECT_EQ(world.run("sprite_start_animation(s, 2, 0)"), "");
    EXPECT_TRUE(look->is_animating());
    EXPECT_EQ(look->get_animation(), 2u);
    EXPECT_EQ(world.run("sprite_start_animation(s, 5, 0)"), ""); // invalid: nothing
    EXPECT_EQ(look->get_animation(), 2u);
    // Choosing a frame ends the running animation, otherwise the next step could replace the
    // chosen frame.
    EXPECT_EQ(world.run("sprite_set_frame(s, 3)"), "");
    EXPECT_FALSE(look->is_animating());
    EXPECT_EQ(look->get_frame(), 3);

    world.run("leader = sprite_create('bullet.png', 1) sprite_set_position(leader, 30, 40, 0)");
    EXPECT_EQ(world.run("sprite_set_follow(s, leader)"), "");
    // Following takes effect in a step, so the position is checked only after one.
    world.step();
    EXPECT_EQ(look->get_xpos(), 30);
    EXPECT_EQ(look->get_ypos(), 40);
    // Zero stands for no leader.
    EXPECT_EQ(world.run("sprite_set_follow(s, 0)"), "");
    EXPECT_EQ(look->get_follow(), 0u);

    EXPECT_EQ(world.run("sprite_set_decay(s, 2)"), "");
    EXPECT_EQ(world.text("sprite_destroyed(s)"), "false");
    // With a decay of 2 the sprite outlives the first step and goes in the second. It is looked up
    // by its number each time, because the look pointer is of no use once the sprite is gone.
    world.step();
    EXPECT_NE(sprite(s), nullptr);
    world.step();
    EXPECT_EQ(sprite(s), nullptr);
    EXPECT_EQ(world.text("sprite_destroyed(s)"), "true");

    EXPECT_EQ(world.text("sprite_destroyed(leader)"), "false");
    EXPECT_EQ(world.run("sprite_destroy(leader)"), "");
    EXPECT_EQ(world.text("sprite_destroyed(leader)"), "true");
}

// "init" and "hero" run while the engine is being built: the hero, the
// bullet manager and the engine itself do not exist yet.
TEST(ScriptApi, CallsBeforeTheGameStartsAreReportedAndIgnored) {
    // The capture has to start before the world is made, since both scripts run inside its
    // constructor.
    testing::internal::CaptureStderr();
    CTestWorld world(false,
                     {{"init", "s = sprite_create('bullet.png', 1) "
                               "frame_results = select('#', engine_get_frame()) "
                               "engine_god_mode(5) engine_weapon_lockdown(1) "
                               "x_results = select('#', hero_x()) hero_y() hero_sprite() "
                               "proto_results = select('#', enbullet_create_proto('bullet.png', "
                               "0, 0, 1)) init_done = true"},
                      {"hero", "enbullet_create(0, 1, 1, 1, 1) enbullet_create_target(0, 1, 1, 1, "
                               "2, 2, 0) enbullet_create_hero(0, 1, 1, 1, 0) enbullet_destroy(1) "
                               "gone = {enbullet_destroyed(1)} enbullet_lock_on(1, 0, 0, 0, 1) "
                               "enbullet_lock_on_hero(1, 0, 1) enbullet_stray(1, 1) "
                               "enbullet_stop(1) hero_done = true"}});
    std::string report = testing::internal::GetCapturedStderr();
    // The names stand in the order of the calls, those of init before those of hero, because the
    // whole output is compared as one text. A missing, extra or reordered message fails the test.
    const char* ignored[] = {"engine_get_frame",
                             "engine_god_mode",
                             "engine_weapon_lockdown",
                             "hero_x",
                             "hero_y",
                             "hero_sprite",
                             "enbullet_create_proto",
                             "enbullet_create",
                             "enbullet_create_target",
                             "enbullet_create_hero",
                             "enbullet_destroy",
                             "enbullet_destroyed",
                             "enbullet_lock_on",
                             "enbullet_lock_on_hero",
                             "enbullet_stray",
                             "enbullet_stop"};
    std::string expected;
    for (const char* function : ignored)
        expected += std::string(function) + ": the game has not started yet; call ignored\n";
    EXPECT_EQ(report, expected);
    // Each script sets its flag in its last statement, so an ignored call has not raised an error
    // that would end the script.
    EXPECT_EQ(world.text("init_done"), "true");
    EXPECT_EQ(world.text("hero_done"), "true");
    EXPECT_EQ(world.number("frame_results"), 0);
    EXPECT_EQ(world.number("x_results"), 0);
    EXPECT_EQ(world.number("proto_results"), 0);
    // The refused call returned nothing, which leaves the table empty; a returned false would have
    // made its length 1.
    EXPECT_EQ(world.number("#gone"), 0);
    EXPECT_EQ(world.number("s"), 1); // the sprite manager is there
    // The early calls are dropped rather than kept and carried out once the engine exists.
    EXPECT_EQ(game::engine->god_mode, 0);
    EXPECT_FALSE(game::engine->weapon_lockdown);
    // The ignored calls must leave nothing on the host's Lua stack.
    EXPECT_EQ(world.host_stack_height(), 0);
}

} // namespace
