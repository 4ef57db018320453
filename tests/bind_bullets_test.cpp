// The enbullet_ script functions (bind_bullets.cpp), called from Lua
// through their real bindings.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"
#include "tools/assets/png_writer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using testing_support::CTestWorld;

SBulletBody& bullet(unsigned id) {
    SBulletBody* body = the::bullets().get_bullet(id);
    if (!body)
        throw std::runtime_error("no bullet " + std::to_string(id));
    return *body;
}

TEST(ScriptApi, EnemyBullets) {
    CTestWorld world;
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
    const SBulletBody& framed = bullet(1);
    EXPECT_FALSE(framed.animating); // animated 2 is not 1: frame 2
    EXPECT_EQ(framed.frame, 2);
    EXPECT_FLOAT_EQ(framed.scale, 0.5f);
    EXPECT_NEAR(framed.y_speed, 2, 1e-6);
    const SBulletBody& animated = bullet(2);
    EXPECT_TRUE(animated.animating);
    EXPECT_EQ(animated.animation, 2u);

    EXPECT_EQ(world.run("b3 = enbullet_create_target(0, 50, 50, 3, 50, 80, 10)"), "");
    EXPECT_EQ(world.number("b3"), 3);
    EXPECT_NEAR(bullet(3).direction(), 100, 1e-4);
    the::hero().set_position(150, 50);
    EXPECT_EQ(world.run("b4 = enbullet_create_hero(0, 50, 50, 3, 0)"), "");
    EXPECT_NEAR(bullet(4).x_speed, 3, 1e-5);

    // "incorrect proto" from each creator, nothing made.
    for (const char* call :
         {"enbullet_create(3, 1, 1, 1, 1)", "enbullet_create_target(3, 1, 1, 1, 2, 2, 0)",
          "enbullet_create_hero(-1, 1, 1, 1, 0)"}) {
        std::string error = world.run(call);
        EXPECT_EQ(error, "[string \"" + std::string(call) + "\"]:1: incorrect proto");
    }
    EXPECT_EQ(the::bullets().count(), 4u);
    EXPECT_EQ(the::sprites().count(), 1u); // bullets are no sprites: the hero's alone

    // Steering: speed last in the lock-ons.
    EXPECT_EQ(world.run("enbullet_lock_on(3, 50, 20, 0, 5)"), "");
    EXPECT_NEAR(bullet(3).direction(), -90, 1e-4);
    EXPECT_NEAR(bullet(3).speed(), 5, 1e-5);
    EXPECT_EQ(world.run("enbullet_stray(3, 30)"), "");
    EXPECT_NEAR(bullet(3).direction(), -60, 1e-4);
    EXPECT_EQ(world.run("enbullet_lock_on_hero(3, 90, 1)"), "");
    EXPECT_NEAR(bullet(3).direction(), 90, 1e-4);
    EXPECT_NEAR(bullet(3).speed(), 1, 1e-5);
    EXPECT_EQ(world.run("enbullet_stop(3)"), "");
    EXPECT_EQ(bullet(3).speed(), 0);
    // An identifier that names no bullet: nothing, and no error.
    EXPECT_EQ(world.run("enbullet_lock_on(9, 0, 0, 0, 1) enbullet_lock_on_hero(9, 0, 1) "
                        "enbullet_stray(9, 1) enbullet_stop(9) enbullet_destroy(9)"),
              "");

    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "false");
    EXPECT_EQ(world.run("enbullet_destroy(3)"), "");
    EXPECT_EQ(the::bullets().get_bullet(3), nullptr);
    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "true");
    EXPECT_EQ(world.text("enbullet_destroyed(3)"), "true"); // neither live nor remembered
    EXPECT_EQ(world.text("enbullet_destroyed(-1)"), "true");
    EXPECT_EQ(the::bullets().count(), 3u);
}

TEST(Workbench, BulletQueriesAnswerForBulletsOnly) {
    CTestWorld world;
    ASSERT_EQ(world.run("enbullet_create_proto('bullet.png', 0, 0, 1) "
                        "b = enbullet_create(0, 100, 200, 2, 90) "
                        "x, y = enbullet_get_position(b) vx, vy = enbullet_get_vector(b) "
                        "s = sprite_create('wide.png', LAYER_ENEMY) "
                        "none = select('#', enbullet_get_position(s + 5)) "
                        "none_vector = select('#', enbullet_get_vector(0))"),
              "");
    EXPECT_EQ(world.number("x"), 100);
    EXPECT_EQ(world.number("y"), 200);
    EXPECT_NEAR(world.number("vx"), 0, 1e-6);
    EXPECT_NEAR(world.number("vy"), 2, 1e-6);
    EXPECT_EQ(world.number("none"), 0);
    EXPECT_EQ(world.number("none_vector"), 0);
    // A sprite number is not a bullet number: the hero's sprite is sprite 1,
    // bullet 1 is the bullet.
    world.step();
    EXPECT_EQ(world.number("select(2, enbullet_get_position(1))"), 202);
    EXPECT_EQ(world.run("enbullet_get_position()"), "Wrong arguments number!");
    world.run("enbullet_destroy(b)");
    EXPECT_EQ(world.number("select('#', enbullet_get_position(b))"), 0);
}

} // namespace

namespace {

// NaN never enters the world: a float argument that is not a number counts
// as 0, and a bullet whose position stops being finite (an infinite angle
// turns into NaN speeds) is removed by the pass.
TEST(ScriptApi, BulletsMadeFromNotANumberLeaveTheField) {
    CTestWorld world;
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1)"), "");
    // 50 a frame, aimed from a point at itself by hand (0/0) and with
    // NaN and infinite arguments.
    world.play_level(
        "local nan, inf = 0 / 0, math.huge\n"
        "while true do\n"
        "  for k = 1, 10 do\n"
        "    local dx, dy = 0, 0\n"
        "    local len = math.sqrt(dx * dx + dy * dy)\n"
        "    enbullet_create(p, 100, 300, 3, math.deg(math.atan2(dy / len, dx / len)))\n"
        "    enbullet_create(p, nan, 300, 3, 90)\n"
        "    enbullet_create(p, 100, 300, nan, inf)\n"
        "    enbullet_create_target(p, 100, 300, 3, nan, nan, nan)\n"
        "    enbullet_create(p, 100, 300, 4, inf)\n"
        "  end\n"
        "  wait_time(1)\n"
        "end\n",
        300);
    // Those that fly leave within about 150 frames; those whose speed was
    // NaN (so 0) stand, 10 a frame, as any bullet at speed 0 does.
    EXPECT_LE(the::bullets().count(), 10u * 300 + 40u * 150);
    size_t live = 0;
    for (unsigned id = 1; id < the::bullets().id_end(); ++id)
        if (const SBulletBody* body = the::bullets().get_bullet(id)) {
            ++live;
            EXPECT_TRUE(std::isfinite(body->x) && std::isfinite(body->y));
        }
    EXPECT_EQ(live, the::bullets().count());
    // enbullet_create(p, 100, 300, 4, inf) moves by NaN and goes at once.
    ASSERT_EQ(world.run("b = enbullet_create(p, 100, 300, 4, math.huge) "
                        "enbullet_destroyed(b)"),
              "");
    world.step();
    EXPECT_EQ(world.text("enbullet_destroyed(b)"), "true");
}

} // namespace

// The live count of bullets and lasers: what is in play now, so a bullet
// gone from the field no longer counts.
TEST(ScriptApi, EnbulletCountTellsTheBulletsAndLasersInPlay) {
    CTestWorld world;
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1) "
                        "for k = 1, 3 do enbullet_create(p, 100, 200, 0, 0) end "
                        "enbullet_create(p, 100, 440, 20, 90) "
                        "enlaser_create(p, 50, 50, 0, 100, 8, 10, 0) "
                        "bullets, lasers = enbullet_count()"),
              "");
    EXPECT_EQ(world.number("bullets"), 4);
    EXPECT_EQ(world.number("lasers"), 1);
    world.step(3); // the fast one has left the field
    ASSERT_EQ(world.run("bullets, lasers = enbullet_count()"), "");
    EXPECT_EQ(world.number("bullets"), 3);
    EXPECT_EQ(world.number("lasers"), 1);
}
