// Enemy bullets in the game: identifiers and prototypes, creation and
// aiming, the hit and graze test against the hero, the per-frame pass with
// its script callbacks, the burst of a destroyed bullet, gone-queries and
// steering by number. The store's own rules are tested alone in
// bullet_store_test.cpp.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using testing_support::CTestWorld;

SBulletBody* body_of(unsigned id) {
    return the::bullets().get_bullet(id);
}

// A still bullet of "bullet.png" (10 pixels wide at scale 1).
unsigned still_bullet(float x, float y) {
    return the::bullets().create_bullet(0, x, y, 0, 0);
}

class EnemyBullets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(the::bullets().create_proto("bullet.png", 3, 0, 1), 0);
        // The hero 32 pixels wide: graze share 16.
        the::sprites().get_sprite(the::hero().sprite)->set_scale(0.5f, 0);
    }
    CTestWorld world;
};

TEST_F(EnemyBullets, IdentifiersAreTheSmallestFreeOnesFromOne) {
    EXPECT_EQ(still_bullet(10, 10), 1u);
    EXPECT_EQ(still_bullet(20, 10), 2u);
    EXPECT_EQ(still_bullet(30, 10), 3u);
    the::bullets().destroy_bullet(1);
    EXPECT_EQ(the::bullets().get_bullet(1), nullptr);
    EXPECT_EQ(still_bullet(40, 10), 1u);
    EXPECT_EQ(still_bullet(50, 10), 4u);
    the::bullets().destroy_bullet(3);
    the::bullets().destroy_bullet(2);
    the::bullets().destroy_bullet(77); // names nothing: ignored
    EXPECT_EQ(the::bullets().count(), 2u);
    EXPECT_EQ(still_bullet(60, 10), 2u);
    EXPECT_EQ(still_bullet(70, 10), 3u);
    EXPECT_EQ(still_bullet(80, 10), 5u);
}

TEST_F(EnemyBullets, PrototypesCountFromZeroAndOneOutOfRangeCreatesNothing) {
    EXPECT_EQ(the::bullets().create_proto("bullet.png", 2, 1, 0.5f), 1);
    EXPECT_EQ(the::bullets().create_proto("wide.png", 0, 0, 0), 2);
    size_t sprites = the::sprites().count();
    bool ok = true;
    EXPECT_EQ(the::bullets().create_bullet(3, 10, 10, 1, 0, &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(the::bullets().create_bullet_aimed(3, 10, 10, 1, 20, 20, 0, &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(the::bullets().create_bullet_aimed_hero(99, 10, 10, 1, 0, the::hero(), &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(the::sprites().count(), sprites);
    EXPECT_EQ(the::bullets().count(), 0u);
    EXPECT_EQ(the::bullets().create_bullet(2, 10, 10, 1, 0, &ok), 1u);
    EXPECT_TRUE(ok);
}

TEST_F(EnemyBullets, ABulletIsABodyOfItsPrototypeAndNoSprite) {
    the::bullets().create_proto("bullet.png", 2, 1, 0.5f); // animation 2
    the::bullets().create_proto("wide.png", 0, 0, 0);      // scale 0: keeps 1
    const size_t sprites = the::sprites().count();
    unsigned framed = the::bullets().create_bullet(0, 100, 200, 2, 90);
    unsigned animated = the::bullets().create_bullet(1, 100, 200, 2, 0);
    unsigned unscaled = the::bullets().create_bullet(2, 100, 200, 2, 0);
    EXPECT_EQ(the::sprites().count(), sprites);

    SBulletBody* body = body_of(framed);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->x, 100);
    EXPECT_EQ(body->y, 200);
    EXPECT_NEAR(body->x_speed, 0, 1e-6);
    EXPECT_FLOAT_EQ(body->y_speed, 2);
    EXPECT_EQ(body->angle, 0); // the image faces its travel: 90 - 90
    EXPECT_FALSE(body->animating);
    EXPECT_EQ(body->frame, 3);
    EXPECT_FLOAT_EQ(body->scale, 1);
    EXPECT_EQ(body->sheet, the::sheets().find_sheet("bullet.png"));

    body = body_of(animated);
    EXPECT_TRUE(body->animating);
    EXPECT_EQ(body->animation, 2u);
    EXPECT_FLOAT_EQ(body->scale, 0.5f);
    EXPECT_FLOAT_EQ(body_of(unscaled)->scale, 1);
    EXPECT_EQ(body_of(unscaled)->sheet, the::sheets().find_sheet("wide.png"));
}

TEST_F(EnemyBullets, AimingAtTheStartPointFiresAtZeroWithoutTheOffset) {
    struct {
        float tx, ty, offset, x_speed, y_speed, angle;
    } cases[] = {
        {50, 60, 45, 3, 0, -90}, // the start point itself
        {50, 90, 10, 3 * std::cos(100 * M_PI / 180), 3 * std::sin(100 * M_PI / 180), 10},
        {80, 60, 0, 3, 0, -90},
        {50, 30, 0, 0, -3, -180},
    };
    for (const auto& c : cases) {
        unsigned id = the::bullets().create_bullet_aimed(0, 50, 60, 3, c.tx, c.ty, c.offset);
        const SBulletBody* body = body_of(id);
        EXPECT_NEAR(body->x_speed, c.x_speed, 1e-5) << c.tx << "," << c.ty;
        EXPECT_NEAR(body->y_speed, c.y_speed, 1e-5) << c.tx << "," << c.ty;
        EXPECT_NEAR(body->angle, c.angle, 1e-4) << c.tx << "," << c.ty;
    }
    // At the hero, wherever it stands.
    the::hero().set_position(50, 160);
    unsigned id = the::bullets().create_bullet_aimed_hero(0, 50, 60, 3, 0, the::hero());
    EXPECT_NEAR(body_of(id)->y_speed, 3, 1e-5);
}

TEST_F(EnemyBullets, HitAndGrazeRadiiIncludeTheirBoundaries) {
    // Bullet width 10 gives r = 3, hit radius 6; hero width 32 gives a graze
    // radius of 19.
    struct {
        float distance;
        EBulletContact result;
    } cases[] = {{0, CONTACT_HIT},      {5.9f, CONTACT_HIT},    {6, CONTACT_HIT},
                 {6.1f, CONTACT_GRAZE}, {18.9f, CONTACT_GRAZE}, {19, CONTACT_GRAZE},
                 {19.1f, CONTACT_NONE}, {40, CONTACT_NONE}};
    for (const auto& c : cases) {
        for (int direction = 0; direction < 2; ++direction) {
            // Along x and along y from the hero at (192, 100).
            float x = 192 + (direction == 0 ? c.distance : 0);
            float y = 100 + (direction == 1 ? c.distance : 0);
            unsigned id = still_bullet(x, y);
            EXPECT_EQ(the::bullets().contact(*the::bullets().get_bullet(id), the::hero(), false),
                      c.result)
                << "distance " << c.distance << (direction ? " along y" : " along x");
            the::bullets().destroy_bullet(id);
        }
    }
    // Euclidean, not per axis: (12, 15) is 19.2 away.
    EXPECT_EQ(the::bullets().contact(*the::bullets().get_bullet(still_bullet(204, 115)),
                                     the::hero(), false),
              CONTACT_NONE);
}

TEST_F(EnemyBullets, AGrazeCountsOnceAndThrowsARedSparkAwayFromTheBullet) {
    ASSERT_EQ(world.run("grazes = 0 function hero_graze() grazes = grazes + 1 end"), "");
    the::particles().set_colour(0, 1, 0, 1);
    unsigned id = still_bullet(192 + 12, 100);
    world.step(20);
    EXPECT_EQ(world.number("grazes"), 1);
    EXPECT_TRUE(the::bullets().get_bullet(id)->grazed);
    ASSERT_EQ(the::particles().get_particles().size(), 1u);
    const CParticle& spark = *the::particles().get_particles().front();
    EXPECT_EQ(spark.colour.r, 1);
    EXPECT_EQ(spark.colour.g, 0);
    EXPECT_EQ(spark.colour.b, 0);
    EXPECT_EQ(spark.colour.a, 0.5f);
    EXPECT_LT(spark.x_speed, 0); // from the bullet (to the right) towards the hero
    EXPECT_NEAR(spark.y_speed, 0, 1e-5);
    EXPECT_EQ(the::particles().get_colour().g, 0); // the colour stays for later particles
}

TEST_F(EnemyBullets, AHitRunsHeroDieWhileTheBulletLivesThenItBursts) {
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 "
                        "live_in_die = not enbullet_destroyed(1) end"),
              "");
    unsigned id = the::bullets().create_bullet(0, 192 + 4, 100, 1, 0);
    world.step(); // the bullet moves to 197, 5 from the hero: a hit
    EXPECT_EQ(world.number("deaths"), 1);
    EXPECT_EQ(world.text("live_in_die"), "true");
    EXPECT_EQ(the::bullets().get_bullet(id), nullptr);
    EXPECT_EQ(world.text("enbullet_destroyed(1)"), "true");
    EXPECT_EQ(the::bullets().bodies().ended(END_HIT), 1u);

    const std::vector<SBulletBody>& bursts = the::bullets().bodies().bursts();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].x_speed, 0);
    EXPECT_EQ(bursts[0].y_speed, 0);
    EXPECT_EQ(bursts[0].spin, 0);
    world.step();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_FLOAT_EQ(bursts[0].scale, 1.2f);
    EXPECT_FLOAT_EQ(bursts[0].alpha, 0.9f);
    EXPECT_FLOAT_EQ(bursts[0].x, 197);
    world.step(8);
    EXPECT_EQ(bursts.size(), 1u); // 9 frames of burst
    world.step();
    EXPECT_EQ(bursts.size(), 0u);         // gone after 10
    EXPECT_EQ(world.number("deaths"), 1); // the burst takes part in nothing
}

TEST_F(EnemyBullets, GodModeLetsBulletsPassUntilTheCounterIsZero) {
    ASSERT_EQ(world.run("deaths = 0 grazes = 0 function hero_die() deaths = deaths + 1 end "
                        "function hero_graze() grazes = grazes + 1 end"),
              "");
    unsigned grazing = still_bullet(192 + 12, 100);
    the::play().god_mode = 2;
    unsigned hitting = still_bullet(192, 100);
    world.step(2); // the counter reads 2, then 1
    EXPECT_EQ(world.number("deaths"), 0);
    EXPECT_EQ(world.number("grazes"), 0);
    EXPECT_FALSE(the::bullets().get_bullet(grazing)->grazed);
    EXPECT_NE(the::bullets().get_bullet(hitting), nullptr);
    EXPECT_EQ(the::play().god_mode, 0);
    world.step(); // tested normally again
    EXPECT_EQ(world.number("deaths"), 1);
    EXPECT_EQ(world.number("grazes"), 1);
    EXPECT_EQ(the::bullets().get_bullet(hitting), nullptr);
}

TEST_F(EnemyBullets, AHeroDieThatStartsGodModeProtectsFromTheRestOfThePass) {
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 "
                        "engine_god_mode(30) end"),
              "");
    still_bullet(192, 100);
    still_bullet(192, 101);
    still_bullet(193, 100);
    world.step();
    EXPECT_EQ(world.number("deaths"), 1);
    EXPECT_EQ(the::bullets().count(), 2u);
    EXPECT_FALSE(the::bullets().get_bullet(2)->grazed);
    EXPECT_EQ(the::play().god_mode, 29);
}

TEST_F(EnemyBullets, BulletsMadeInTheCallbacksWaitForTheNextPass) {
    // Bullet 1 is free when bullet 3 hits: the first new bullet takes 1,
    // below the walk, the second 4, above it. Neither is tested in the pass
    // whose callback made them; both hit in the next.
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 "
                        "if deaths == 1 then "
                        "  low = enbullet_create(0, 192, 100, 0, 0) "
                        "  high = enbullet_create(0, 192, 100, 0, 0) end end"),
              "");
    still_bullet(10, 10);
    still_bullet(300, 300);
    still_bullet(192, 100);
    the::bullets().destroy_bullet(1);
    world.step();
    EXPECT_EQ(world.number("low"), 1);
    EXPECT_EQ(world.number("high"), 4);
    EXPECT_EQ(world.number("deaths"), 1);
    EXPECT_NE(the::bullets().get_bullet(1), nullptr);
    EXPECT_EQ(the::bullets().get_bullet(3), nullptr);
    EXPECT_NE(the::bullets().get_bullet(4), nullptr);
    world.step();
    EXPECT_EQ(world.number("deaths"), 3);
    EXPECT_EQ(the::bullets().get_bullet(1), nullptr);
    EXPECT_NE(the::bullets().get_bullet(2), nullptr);
    EXPECT_EQ(the::bullets().get_bullet(4), nullptr);
}

// Sparks or "revenge bullets" on a graze are common: a graze callback that
// makes a bullet grazing the hero makes one more graze per frame, not an
// endless frame.
TEST_F(EnemyBullets, AGrazeCallbackThatMakesAGrazingBulletRunsFrameAfterFrame) {
    ASSERT_EQ(world.run("grazes = 0 function hero_graze() grazes = grazes + 1 "
                        "enbullet_create(0, hero_x() + 12, hero_y(), 0, 0) end"),
              "");
    still_bullet(204, 100);
    world.step(150);
    EXPECT_EQ(the::engine().get_totals().frames, 150);
    EXPECT_EQ(world.number("grazes"), 150);
    EXPECT_EQ(the::bullets().count(), 151u);
}

TEST_F(EnemyBullets, ABulletDestroyedByACallbackIsNotTestedLater) {
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 end "
                        "function hero_graze() enbullet_destroy(2) end"),
              "");
    still_bullet(192 + 12, 100); // grazes
    still_bullet(192, 100);      // would hit
    world.step();
    EXPECT_EQ(world.number("deaths"), 0);
    EXPECT_EQ(the::bullets().count(), 1u);
}

TEST_F(EnemyBullets, AHeroDieThatReplacesTheHittingBulletKeepsTheNewOne) {
    // The callback clears the hitting bullet and fires a new one, which takes
    // the freed identifier: the pass must not destroy the newcomer.
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 "
                        "enbullet_destroy(1) fresh = enbullet_create(0, 20, 400, 0, 0) end"),
              "");
    still_bullet(192, 100);
    world.step();
    EXPECT_EQ(world.number("deaths"), 1);
    EXPECT_EQ(world.number("fresh"), 1);
    const SBulletBody* fresh = body_of(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->x, 20);
    // One burst, the destroyed bullet's; the pass did not end the newcomer.
    EXPECT_EQ(the::bullets().bodies().bursts().size(), 1u);
    EXPECT_EQ(the::bullets().bodies().ended(END_DESTROYED), 1u);
    EXPECT_EQ(the::bullets().bodies().ended(END_HIT), 0u);
}

// Bullets take no sprite numbers: a script's sprites are numbered as if
// there were no bullets, and the sprite functions never reach a bullet.
TEST_F(EnemyBullets, ScriptSpritesAndBulletsShareNoNumbers) {
    for (int k = 0; k < 5; ++k)
        still_bullet(50 + 10.0f * k, 300);
    ASSERT_EQ(world.run("caption = sprite_create('wide.png', LAYER_EMBLEM) "
                        "for n = 1, 6 do sprite_set_position(n, 0, 0, 0) "
                        "sprite_set_speed(n, 5, 5, 5) end "
                        "sprite_destroy(3) sprite_destroy(4)"),
              "");
    EXPECT_EQ(world.number("caption"), 2); // the hero's sprite is 1
    world.step();
    EXPECT_EQ(the::bullets().count(), 5u);
    for (unsigned id = 1; id <= 5; ++id) {
        const SBulletBody* body = body_of(id);
        ASSERT_NE(body, nullptr) << id;
        EXPECT_EQ(body->x, 50 + 10.0f * (id - 1));
        EXPECT_EQ(body->y, 300);
    }
}

TEST_F(EnemyBullets, GoneQueriesSurviveIdentifierReuseOnce) {
    unsigned id = still_bullet(10, 10);
    EXPECT_FALSE(the::bullets().bullet_destroyed(id)); // now watched
    the::bullets().destroy_bullet(id);
    EXPECT_EQ(still_bullet(20, 20), id);               // reused
    EXPECT_TRUE(the::bullets().bullet_destroyed(id));  // the old one
    EXPECT_FALSE(the::bullets().bullet_destroyed(id)); // the new one, now watched
    the::bullets().destroy_bullet(id);
    EXPECT_TRUE(the::bullets().bullet_destroyed(id));

    // Never handed out, or destroyed unwatched: gone, and nothing is made.
    EXPECT_TRUE(the::bullets().bullet_destroyed(99));
    unsigned unwatched = still_bullet(30, 30);
    the::bullets().destroy_bullet(unwatched);
    EXPECT_TRUE(the::bullets().bullet_destroyed(unwatched));
    EXPECT_EQ(the::bullets().count(), 0u);
    EXPECT_EQ(still_bullet(40, 40), 1u);
}

TEST_F(EnemyBullets, AWatchedBulletThatLeftTheFieldIsReportedOnce) {
    unsigned id = the::bullets().create_bullet(0, 380, 200, 20, 0);
    EXPECT_FALSE(the::bullets().bullet_destroyed(id));
    // x 400 lies more than one width beyond the edge: the move finds it
    // leaving and the pass of the same step ends it.
    world.step();
    EXPECT_EQ(the::bullets().get_bullet(id), nullptr);
    unsigned next = still_bullet(50, 50);
    EXPECT_EQ(next, id);
    EXPECT_TRUE(the::bullets().bullet_destroyed(id));
    EXPECT_FALSE(the::bullets().bullet_destroyed(id));
}

TEST_F(EnemyBullets, SteeringTurnsKeepsSpeedAndSkipsWhatCannotChange) {
    unsigned id = the::bullets().create_bullet(0, 100, 100, 3, 0);
    auto body = [id] { return body_of(id); };

    EXPECT_FALSE(the::bullets().lock_on(id, 100, 100, 45, 9)); // its own position: nothing
    EXPECT_FLOAT_EQ(body()->x_speed, 3);
    EXPECT_FLOAT_EQ(body()->y_speed, 0);
    EXPECT_FLOAT_EQ(body()->angle, -90);

    EXPECT_TRUE(the::bullets().stray(id, 30));
    EXPECT_NEAR(body()->direction(), 30, 1e-4);
    EXPECT_NEAR(body()->speed(), 3, 1e-5);
    EXPECT_NEAR(body()->angle, -60, 1e-4);

    EXPECT_TRUE(the::bullets().lock_on(id, 100, 150, 10, 2));
    EXPECT_NEAR(body()->direction(), 100, 1e-4);
    EXPECT_NEAR(body()->speed(), 2, 1e-5);

    the::hero().set_position(0, 100);
    EXPECT_TRUE(the::bullets().lock_on_hero(id, the::hero(), 0, 4));
    EXPECT_NEAR(std::fabs(body()->direction()), 180, 1e-4);
    EXPECT_NEAR(body()->speed(), 4, 1e-5);

    body()->set_speed(1, 1, 5);
    EXPECT_TRUE(the::bullets().stop(id));
    EXPECT_EQ(body()->x_speed, 0);
    EXPECT_EQ(body()->y_speed, 0);
    EXPECT_EQ(body()->spin, 0);
    EXPECT_NEAR(body()->angle, 90, 1e-4); // stop keeps the image rotation
    // A stopped bullet stays stopped; only its image turns.
    EXPECT_TRUE(the::bullets().stray(id, 30));
    EXPECT_EQ(body()->speed(), 0);
    EXPECT_FLOAT_EQ(body()->angle, -60);
    // Also one that was accelerating and turning.
    ASSERT_EQ(world.run("enbullet_set_accel(1, 0.5, 4) enbullet_set_turn(1, 3)"), "");
    world.step();
    ASSERT_GT(body()->speed(), 0);
    EXPECT_TRUE(the::bullets().stop(id));
    const float x = body()->x, y = body()->y;
    world.step(3);
    EXPECT_EQ(body()->speed(), 0);
    EXPECT_EQ(body()->x, x);
    EXPECT_EQ(body()->y, y);

    the::bullets().destroy_bullet(id);
    EXPECT_FALSE(the::bullets().lock_on(id, 0, 0, 0, 1));
    EXPECT_FALSE(the::bullets().lock_on_hero(id, the::hero(), 0, 1));
    EXPECT_FALSE(the::bullets().stop(id));
    EXPECT_FALSE(the::bullets().stray(id, 10));
    EXPECT_EQ(world.run("enbullet_set_accel(1, 1, 9) enbullet_set_turn(1, 3) "
                        "enbullet_set_delay(1, 5)"),
              "");
    EXPECT_EQ(the::bullets().count(), 0u);
}

} // namespace

namespace {

// A prototype's own radii replace the width's share; its blend and whether
// its picture faces its travel reach every bullet made of it afterwards.
TEST_F(EnemyBullets, PrototypePropertiesReachItsBullets) {
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 3, 0, 1) "
                        "enbullet_proto_set_radius(p, 1, 4) "
                        "enbullet_proto_set_blend(p, 1) "
                        "enbullet_proto_set_facing(p, 0, 7)"),
              "");
    const unsigned proto = static_cast<unsigned>(world.number("p"));
    // Hit within 1 + 3, graze within 4 + 16 (the hero 32 pixels wide).
    struct {
        float distance;
        EBulletContact result;
    } cases[] = {{4, CONTACT_HIT},
                 {4.1f, CONTACT_GRAZE},
                 {20, CONTACT_GRAZE},
                 {20.1f, CONTACT_NONE},
                 {6, CONTACT_GRAZE}};
    for (const auto& c : cases) {
        unsigned id = the::bullets().create_bullet(proto, 192 + c.distance, 100, 0, 0);
        EXPECT_EQ(the::bullets().contact(*the::bullets().get_bullet(id), the::hero(), false),
                  c.result)
            << c.distance;
        the::bullets().destroy_bullet(id);
    }
    unsigned id = the::bullets().create_bullet(proto, 100, 300, 2, 45);
    EXPECT_EQ(body_of(id)->blend, BLEND_ADDITIVE);
    EXPECT_FALSE(body_of(id)->facing);
    EXPECT_EQ(body_of(id)->angle, 0); // upright, not turned to 45 - 90
    world.step();
    EXPECT_FLOAT_EQ(body_of(id)->angle, 7);
    EXPECT_NEAR(body_of(id)->direction(), 45, 1e-4);
    // A bullet of the unchanged prototype 0 is as bullets always were.
    const SBulletBody* plain = body_of(the::bullets().create_bullet(0, 100, 300, 2, 45));
    EXPECT_EQ(plain->blend, BLEND_NORMAL);
    EXPECT_FLOAT_EQ(plain->angle, -45);
    EXPECT_NE(world.run("enbullet_proto_set_blend(99, 1)").find("incorrect proto"),
              std::string::npos);
}

// While its delay lasts a bullet at the hero neither hits nor grazes; then
// it does.
TEST_F(EnemyBullets, ADelayedBulletTouchesNothingUntilItAppears) {
    ASSERT_EQ(world.run("deaths = 0 function hero_die() deaths = deaths + 1 end "
                        "b = enbullet_create(0, hero_x(), hero_y(), 0, 0) "
                        "enbullet_set_delay(b, 5)"),
              "");
    world.step(5);
    EXPECT_EQ(world.number("deaths"), 0);
    world.step();
    EXPECT_EQ(world.number("deaths"), 1);
}

// A clear destroys the bullets and lasers around a point (all of them for a
// negative radius), each throwing a spark, and says how many went; watched
// ones report it.
TEST_F(EnemyBullets, AClearTakesWhatLiesWithinItsRadius) {
    ASSERT_EQ(world.run("near1 = enbullet_create(0, 100, 300, 0, 0) "
                        "near2 = enbullet_create(0, 130, 300, 0, 0) "
                        "far = enbullet_create(0, 300, 300, 0, 0) "
                        "laser = enlaser_create(0, 20, 200, 0, 60, 8, 0, 0) "
                        "away = enlaser_create(0, 300, 100, 90, 60, 8, 0, 0) "
                        "enbullet_destroyed(near1) enlaser_destroyed(laser)"),
              "");
    const size_t particles = the::particles().get_particles().size();
    EXPECT_EQ(world.number("enbullet_clear(100, 280, 100)"), 3); // near1, near2, the laser
    EXPECT_EQ(the::particles().get_particles().size(), particles + 3);
    EXPECT_EQ(world.text("enbullet_destroyed(near1)"), "true");
    EXPECT_EQ(world.text("enlaser_destroyed(laser)"), "true");
    EXPECT_EQ(world.text("enbullet_destroyed(far)"), "false");
    EXPECT_EQ(world.number("enbullet_clear(0, 0, -1)"), 2);
    EXPECT_EQ(the::bullets().count() + the::lasers().count(), 0u);
    EXPECT_EQ(world.number("enbullet_clear(0, 0, -1)"), 0);
}

} // namespace
