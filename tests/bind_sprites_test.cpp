// The sprite_ script functions (bind_sprites.cpp), called from Lua through
// their real bindings.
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

namespace {

using testing_support::CTestWorld;

// Gives a null pointer when the number names no sprite. The pointer is borrowed and goes stale
// once the sprite is destroyed, so tests look the number up again wherever it may be gone.
CSprite* sprite(unsigned id) {
    return the::sprites().get_sprite(id);
}

TEST(ScriptApi, SpritesCreateMoveAndReport) {
    CTestWorld world;
    EXPECT_EQ(world.run("s = sprite_create('wide.png', LAYER_ENEMY) "
                        "far = sprite_create('wide.png', 9)"),
              ""); // layers are not checked
    // Script numbers arrive as floating point, hence the cast before they serve as identifiers.
    unsigned s = static_cast<unsigned>(world.number("s"));
    ASSERT_NE(sprite(s), nullptr);
    EXPECT_EQ(sprite(s)->get_layer(), LAYER_ENEMY);
    EXPECT_EQ(sprite(static_cast<unsigned>(world.number("far")))->get_layer(), 9);

    EXPECT_EQ(world.run("sprite_set_position(s, 100, 200, 30)"), "");
    // The getter returns two separate values. The braces collect them in a table so that one
    // joined string can check both their order and their number.
    EXPECT_EQ(world.text("table.concat({sprite_get_position(s)}, ',')"), "100,200");
    EXPECT_EQ(sprite(s)->get_angle(), 30);

    EXPECT_EQ(world.run("sprite_set_speed(s, 0, -2, 4)"), "");
    // The vector (0, -2) points along negative y, so it reads back as direction -90 degrees and
    // speed 2. The third argument above is the spin and takes no part in this.
    EXPECT_EQ(world.text("table.concat({sprite_get_angle(s)}, ',')"), "-90,2");
    EXPECT_EQ(world.text("table.concat({sprite_get_vector(s)}, ',')"), "0,-2");
    EXPECT_EQ(sprite(s)->get_spin(), 4);
    EXPECT_EQ(world.run("sprite_get_vector()"), "Wrong arguments number!");

    // The order here is speed, then direction: 3 x cos(180) = -3 along x. The call also clears the
    // spin of 4 set earlier and replaces the drawn angle of 30 with 90, which is not the direction
    // itself.
    EXPECT_EQ(world.run("sprite_set_angle(s, 3, 180)"), "");
    // The speed comes from a cosine in floating point, so it is compared with a tolerance.
    EXPECT_NEAR(sprite(s)->get_x_speed(), -3, 1e-5);
    EXPECT_EQ(sprite(s)->get_spin(), 0);
    EXPECT_EQ(sprite(s)->get_angle(), 90);

    // Identifiers that name nothing: the getters give no values, setters
    // do nothing.
    EXPECT_EQ(world.number("select('#', sprite_get_position(99))"), 0);
    // select('#', ...) counts the returned values, so 0 means that nothing came back at all, which
    // differs from one nil.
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
    // This pointer is used through most of the test and stays valid only until the decay below
    // removes the sprite.
    CSprite* look = sprite(s);
    EXPECT_EQ(world.run("sprite_set_tint(s, 0.25, 0.5, 0.75) sprite_set_alpha(s, 0.6) "
                        "sprite_set_alpha_speed(s, -0.1) sprite_set_alpha_limit(s, 0.3, 0.9)"),
              "");
    EXPECT_FLOAT_EQ(look->get_red(), 0.25f);
    EXPECT_FLOAT_EQ(look->get_green(), 0.5f);
    EXPECT_FLOAT_EQ(look->get_blue(), 0.75f);
    EXPECT_FLOAT_EQ(look->get_alpha(), 0.6f);
    EXPECT_FLOAT_EQ(look->get_alpha_speed(), -0.1f);
    world.step(5); // 0.6 falls to the limit 0.3 and stops there
    EXPECT_FLOAT_EQ(look->get_alpha(), 0.3f);
    // Reaching the limit also clears the speed. At -0.1 a step the limit is met on the third of
    // the five steps, and the other two show that the value holds.
    EXPECT_EQ(look->get_alpha_speed(), 0);

    EXPECT_EQ(world.run("sprite_set_scale(s, 2) sprite_set_scale_speed(s, 0.5) "
                        "sprite_set_scale_limit(s, 0.5, 3)"),
              "");
    EXPECT_FLOAT_EQ(look->get_scale(), 2);
    EXPECT_FLOAT_EQ(look->get_scale_speed(), 0.5f);
    // The scale goes 2, 2.5, 3, and the third step would make it 3.5 without the limit.
    world.step(3);
    EXPECT_FLOAT_EQ(look->get_scale(), 3); // held at the upper limit
    // A new speed is needed here so that the zero checked after sprite_set_scale(s, 0) is the work
    // of that call.
    world.run("sprite_set_scale_speed(s, -0.25)");
    EXPECT_EQ(world.run("sprite_set_scale(s, 0)"), ""); // keeps the scale, stops the change
    EXPECT_FLOAT_EQ(look->get_scale(), 3);
    EXPECT_EQ(look->get_scale_speed(), 0);

    // Any nonzero number switches the blur on; 7 is read back as plain true.
    EXPECT_EQ(world.run("sprite_set_blur(s, 7)"), "");
    EXPECT_TRUE(look->get_blur());
    EXPECT_EQ(world.run("sprite_set_blur(s, 0)"), "");
    EXPECT_FALSE(look->get_blur());

    EXPECT_EQ(world.run("sprite_start_animation(s, 2, 0)"), "");
    EXPECT_TRUE(look->is_animating());
    EXPECT_EQ(look->get_animation(), 2u);
    EXPECT_EQ(world.run("sprite_start_animation(s, 5, 0)"), ""); // invalid: nothing
    EXPECT_EQ(look->get_animation(), 2u);
    // Choosing a frame by hand ends the running animation, which would otherwise move on from the
    // chosen frame.
    EXPECT_EQ(world.run("sprite_set_frame(s, 3)"), "");
    EXPECT_FALSE(look->is_animating());
    EXPECT_EQ(look->get_frame(), 3);

    world.run("leader = sprite_create('bullet.png', 1) sprite_set_position(leader, 30, 40, 0)");
    EXPECT_EQ(world.run("sprite_set_follow(s, leader)"), "");
    // Following takes effect during a step, so the position is checked only after one has passed.
    world.step();
    EXPECT_EQ(look->get_xpos(), 30);
    EXPECT_EQ(look->get_ypos(), 40);
    // A leader of 0 ends the following, and get_follow() reports the same 0 for a sprite without a
    // leader.
    EXPECT_EQ(world.run("sprite_set_follow(s, 0)"), "");
    EXPECT_EQ(look->get_follow(), 0u);

    EXPECT_EQ(world.run("sprite_set_decay(s, 2)"), "");
    EXPECT_EQ(world.text("sprite_destroyed(s)"), "false");
    world.step();
    // A decay of 2 lasts two steps: the sprite survives the first and is gone after the second.
    // Each check looks the number up afresh because the earlier pointer dangles after the removal.
    EXPECT_NE(sprite(s), nullptr);
    world.step();
    EXPECT_EQ(sprite(s), nullptr);
    EXPECT_EQ(world.text("sprite_destroyed(s)"), "true");

    // The removal of the follower leaves its former leader alone.
    EXPECT_EQ(world.text("sprite_destroyed(leader)"), "false");
    EXPECT_EQ(world.run("sprite_destroy(leader)"), "");
    EXPECT_EQ(world.text("sprite_destroyed(leader)"), "true");
}

} // namespace

namespace {

// A follower holds its leader by handle: when the leader goes and a new
// sprite takes its number in the same frame, the follower stops following.
TEST(ScriptApi, AFollowerIgnoresANewSpriteUnderItsLeadersNumber) {
    CTestWorld world;
    ASSERT_EQ(world.run("leader = sprite_create('bullet.png', 1) "
                        "sprite_set_position(leader, 30, 40, 0) "
                        "f = sprite_create('bullet.png', 1) sprite_set_position(f, 200, 200, 0) "
                        "sprite_set_follow(f, leader)"),
              "");
    // One step puts the follower on its leader at 30, 40, which proves the link works before it is
    // broken.
    world.step();
    ASSERT_EQ(world.text("table.concat({sprite_get_position(f)}, ' ')"), "30 40");
    // Destroying and creating happen in one script run with no step between them, so the follower
    // has no chance to notice the missing leader before its number is taken again.
    ASSERT_EQ(world.run("sprite_destroy(leader) other = sprite_create('bullet.png', 1) "
                        "sprite_set_position(other, 300, 300, 0)"),
              "");
    // The rest of the test depends on the number being reused. With a different number it would
    // pass without touching the case it is meant for.
    ASSERT_EQ(world.number("other"), world.number("leader"));
    world.step();
    // Following by number alone would have moved the sprite to 300, 300.
    EXPECT_EQ(world.text("table.concat({sprite_get_position(f)}, ' ')"), "30 40");
    EXPECT_EQ(the::sprites().get_sprite(static_cast<unsigned>(world.number("f")))->get_follow(),
              0u);
    // A sprite whose position is not a number is off every field.
    ASSERT_EQ(world.run("lost = sprite_create('bullet.png', 1) "
                        "sprite_set_speed(lost, 1, 1, 0) sprite_destroyed(lost)"),
              "");
    the::sprites()
        .get_sprite(static_cast<unsigned>(world.number("lost")))
        ->set_position(std::nanf(""), 10, 0);
    // Every ordered comparison with NaN is false, so a check that asks only whether the position
    // lies beyond an edge would keep this sprite forever. The removal is expected within this one
    // step.
    world.step();
    EXPECT_EQ(world.text("sprite_destroyed(lost)"), "true");
}

} // namespace
