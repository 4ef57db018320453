// Lasers (gameplay/laser_manager.cpp) through their script functions: the
// warning and the active phase of a straight laser, turning and following,
// moving lasers that grow and leave, curving lasers' trails, contact with
// the hero by the capsule and the polyline, the graze once per pass, god
// mode, identifiers and gone-queries, and the functions' argument errors.
#include "support/world_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using testing_support::CTestWorld;

// The hero 32 pixels wide at (192, 100): a laser of width 10 hits within
// 0.3 * 10 + 3 = 6 pixels of the hero's centre and grazes within 3 + 16.
class Lasers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(world.run("sprite_set_scale(hero_sprite(), 0.5) "
                            "p = enbullet_create_proto('bullet.png', 1, 0, 1) "
                            "deaths, grazes = 0, 0 "
                            "function hero_die() deaths = deaths + 1 end "
                            "function hero_graze() grazes = grazes + 1 end"),
                  "");
    }
    CLaser& laser(const char* name) {
        CLaser* found = the::lasers().get_laser(static_cast<unsigned>(world.number(name)));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    double deaths() { return world.number("deaths"); }
    double grazes() { return world.number("grazes"); }

    CTestWorld world;
};

TEST_F(Lasers, AStraightLaserWarnsThenHitsThenGoes) {
    // Across the field at the hero's height: a warning of 10 frames, then
    // 20 active frames.
    ASSERT_EQ(world.run("l = enlaser_create(p, 0, 100, 0, 384, 10, 10, 20)"), "");
    EXPECT_EQ(world.number("l"), 1);
    world.step(10);
    EXPECT_EQ(deaths(), 0); // the warning cannot hurt
    EXPECT_EQ(laser("l").warning, 0u);
    world.step();
    EXPECT_EQ(deaths(), 1);
    world.step(3);
    EXPECT_EQ(deaths(), 4); // a laser stays and hits while nothing protects
    ASSERT_EQ(world.run("engine_god_mode(30)"), "");
    world.step(15);
    EXPECT_EQ(deaths(), 4);
    EXPECT_EQ(world.text("enlaser_destroyed(l)"), "false");
    world.step();
    EXPECT_EQ(world.text("enlaser_destroyed(l)"), "true"); // its 20 frames ran out
    EXPECT_EQ(the::lasers().count(), 0u);
    EXPECT_EQ(world.number("enlaser_create(p, 0, 300, 0, 384, 10, 0, 0)"), 1); // number reused
}

// Distances from the hero's centre to a segment: the ends are round (a
// capsule), the sides straight.
TEST_F(Lasers, ContactIsMeasuredToTheSegment) {
    struct {
        float x, y, angle, length;
        const char* outcome; // "hit", "graze" or "none"
    } cases[] = {
        {100, 106, 0, 200, "hit"},      // 6 above the hero, along its side
        {100, 106.1f, 0, 200, "graze"}, // just beyond the hit radius
        {100, 119, 0, 200, "graze"},    // 19: the edge of the graze
        {100, 119.2f, 0, 200, "none"},  {50, 100, 0, 136, "hit"}, // its tip 6 left of the hero
        {50, 100, 0, 130, "graze"},                               // its tip 12 left
        {50, 100, 0, 120, "none"},                                // its tip 22 left
        {192, 150, -90, 45, "hit"},  // pointing down at the hero, tip 5 above
        {192, 150, 90, 100, "none"}, // pointing away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " " + c.outcome);
        CTestWorld fresh;
        ASSERT_EQ(fresh.run("sprite_set_scale(hero_sprite(), 0.5) "
                            "p = enbullet_create_proto('bullet.png', 1, 0, 1) "
                            "deaths, grazes = 0, 0 "
                            "function hero_die() deaths = deaths + 1 end "
                            "function hero_graze() grazes = grazes + 1 end "
                            "enlaser_create(p, " +
                            std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                            std::to_string(c.angle) + ", " + std::to_string(c.length) +
                            ", 10, 0, 0)"),
                  "");
        fresh.step();
        const std::string outcome = fresh.number("deaths") > 0   ? "hit"
                                    : fresh.number("grazes") > 0 ? "graze"
                                                                 : "none";
        EXPECT_EQ(outcome, c.outcome);
    }
}

// A laser grazes once as the hero comes near, not once a frame; after the
// hero has left it, coming near again grazes again.
TEST_F(Lasers, AGrazeCountsOncePerPassOfTheHero) {
    ASSERT_EQ(world.run("l = enlaser_create(p, 0, 115, 0, 384, 10, 0, 0)"), "");
    world.step(30);
    EXPECT_EQ(grazes(), 1);
    the::hero().set_position(192, 40); // away
    world.step(5);
    the::hero().set_position(192, 100); // and back
    world.step(5);
    EXPECT_EQ(grazes(), 2);
    EXPECT_EQ(deaths(), 0);
}

// A straight laser turns about its origin, which may follow a sprite.
TEST_F(Lasers, AStraightLaserTurnsAndFollows) {
    ASSERT_EQ(world.run("s = sprite_create('bullet.png', LAYER_ENEMY) "
                        "sprite_set_position(s, 50, 300, 0) sprite_set_speed(s, 2, 0, 0) "
                        "l = enlaser_create(p, 0, 0, -90, 100, 10, 0, 0) "
                        "enlaser_set_follow(l, s) enlaser_set_turn(l, 3)"),
              "");
    world.step(10);
    // The sprite moved 20 in 10 frames, the laser turned 30 degrees.
    EXPECT_EQ(world.text("table.concat({enlaser_get_position(l)}, ' ')"), "70 300 -60");
    ASSERT_EQ(world.run("sprite_destroy(s) other = sprite_create('bullet.png', 2) "
                        "sprite_set_position(other, 300, 300, 0) enlaser_set_angle(l, 0)"),
              "");
    world.step();
    // The leader is gone: the origin stays, however the number is reused.
    EXPECT_EQ(world.text("table.concat({enlaser_get_position(l)}, ' ')"), "70 300 3");
}

// A moving laser flies like a bullet and grows to its length; it leaves
// once it is wholly beyond the field.
TEST_F(Lasers, AMovingLaserGrowsFliesAndLeaves) {
    ASSERT_EQ(world.run("l = enlaser_create_moving(p, 100, 300, 4, 0, 30, 6)"), "");
    world.step(5);
    EXPECT_FLOAT_EQ(laser("l").x, 120);
    EXPECT_FLOAT_EQ(laser("l").grown, 20);
    world.step(5);
    EXPECT_FLOAT_EQ(laser("l").grown, 30);
    ASSERT_EQ(world.run("enlaser_set_accel(l, 1, 10)"), "");
    world.step(40);
    EXPECT_EQ(world.text("enlaser_destroyed(l)"), "true");
}

// A curving laser's head moves like a bullet and turns; the laser is the
// line through its last nodes, and touches the hero anywhere along it.
TEST_F(Lasers, ACurvingLaserTrailsItsHead) {
    ASSERT_EQ(world.run("l = enlaser_create_curving(p, 100, 200, 2, 0, 16, 8) "
                        "enlaser_set_turn(l, 2)"),
              "");
    world.step(30);
    CLaser& curving = laser("l");
    EXPECT_EQ(curving.trail.size(), 32u); // 16 nodes
    // The newest node is the head; each older one a frame back along the
    // curve, 2 pixels away.
    EXPECT_FLOAT_EQ(curving.trail[0], curving.x);
    EXPECT_FLOAT_EQ(curving.trail[1], curving.y);
    for (size_t k = 2; k < curving.trail.size(); k += 2)
        EXPECT_NEAR(std::hypot(curving.trail[k] - curving.trail[k - 2],
                               curving.trail[k + 1] - curving.trail[k - 1]),
                    2, 1e-3);
    EXPECT_NEAR(curving.angle, 60, 1e-3);
    // A trail across the hero: it hits where its middle passes, not its head.
    ASSERT_EQ(world.run("c = enlaser_create_curving(p, 160, 100, 4, 0, 20, 8)"), "");
    world.step(16); // the head at 224, the tail 60 pixels behind
    EXPECT_GE(deaths(), 1);
}

TEST_F(Lasers, FunctionsCheckTheirArgumentsAndWaitForTheGame) {
    EXPECT_NE(world.run("enlaser_create(p, 1, 2, 3)").find("Wrong arguments number!"),
              std::string::npos);
    EXPECT_NE(world.run("enlaser_create(99, 0, 0, 0, 10, 1, 0, 0)").find("incorrect proto"),
              std::string::npos);
    EXPECT_NE(world.run("enlaser_create_curving(p, 0, 0, 1, 0, 'many', 1)").find("bad argument #6"),
              std::string::npos);
    EXPECT_EQ(the::lasers().count(), 0u);
    EXPECT_EQ(world.text("enlaser_get_position(5)"), "nil");
    EXPECT_EQ(world.text("enlaser_destroyed(5)"), "true");
    // Before the game starts (while "init" and "hero" load), as for bullets.
    testing::internal::CaptureStderr();
    CTestWorld unstarted(false, {{"init", "enlaser_create(0, 0, 0, 0, 10, 1, 0, 0)"}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[start-up] enlaser_create: the game has not started yet; call ignored\n");
}

} // namespace
