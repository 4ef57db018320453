// The hero: construction, motion at 8 pixels per frame (4 in focus mode, also
// on the release step), the clamp that keeps its whole picture on the
// playfield, the reset of its sprite's
// rotation, and how it carries on when a script has removed its sprite.
#include "engine/engine.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "support/world_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using testing_support::CTestWorld;

CSprite* hero_sprite() {
    return the::sprites().get_sprite(the::hero().sprite);
}

TEST(Hero, StartsInTheMiddleWithItsSpriteUnrotatedAtOneSixteenth) {
    CTestWorld world;
    EXPECT_EQ(the::hero().x, 192);
    EXPECT_EQ(the::hero().y, 100);
    EXPECT_EQ(the::hero().velocity_x, 0);
    EXPECT_EQ(the::hero().velocity_y, 0);
    CSprite* sprite = hero_sprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->get_layer(), LAYER_HERO);
    EXPECT_EQ(sprite->get_xpos(), 192);
    EXPECT_EQ(sprite->get_ypos(), 100);
    EXPECT_EQ(sprite->get_angle(), 0);
    EXPECT_FLOAT_EQ(sprite->get_scale(), 0.0625f);
    // A 64-pixel frame at one sixteenth: the width, reported as the height.
    EXPECT_FLOAT_EQ(the::hero().get_width(), 4);
    the::hero().think(); // magnitude 0: stays
    EXPECT_EQ(the::hero().x, 192);
    EXPECT_EQ(the::hero().y, 100);
}

// Each row presses keys through the engine's controller and makes world
// steps; x and y are where the hero stands after each step. The test data
// set's ship is 4 pixels wide, so its centre stops 2 pixels inside an edge.
struct SMoveCase {
    const char* name;
    float start_x, start_y;
    std::vector<std::vector<std::pair<SDLKey, bool>>> keys_per_step;
    std::vector<std::pair<float, float>> positions;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SMoveCase& c, std::ostream* out) {
    *out << c.name;
}

class HeroMoves : public ::testing::TestWithParam<SMoveCase> {};

TEST_P(HeroMoves, StepByStep) {
    const SMoveCase& c = GetParam();
    CTestWorld world;
    the::hero().set_position(c.start_x, c.start_y);
    for (size_t k = 0; k < c.positions.size(); ++k) {
        if (k < c.keys_per_step.size())
            for (auto [key, pressed] : c.keys_per_step[k])
                pressed ? world.press(key) : world.release(key);
        world.step();
        EXPECT_NEAR(the::hero().x, c.positions[k].first, 1e-3) << "step " << k + 1;
        EXPECT_NEAR(the::hero().y, c.positions[k].second, 1e-3) << "step " << k + 1;
        EXPECT_EQ(hero_sprite()->get_xpos(), the::hero().x);
        EXPECT_EQ(hero_sprite()->get_ypos(), the::hero().y);
    }
}

const float D = 8 * std::cos(3.14159265358979 / 4); // 5.657

INSTANTIATE_TEST_SUITE_P(
    Hero, HeroMoves,
    ::testing::Values(
        SMoveCase{"Right8PerFrame", 192, 100, {{{SDLK_RIGHT, true}}}, {{200, 100}, {208, 100}}},
        SMoveCase{"Down8PerFrame", 192, 100, {{{SDLK_DOWN, true}}}, {{192, 92}, {192, 84}}},
        SMoveCase{"FocusHalvesAlsoOnTheReleaseStep",
                  192,
                  100,
                  {{{SDLK_LSHIFT, true}, {SDLK_LEFT, true}}, {}, {{SDLK_LSHIFT, false}}, {}},
                  {{188, 100}, {184, 100}, {180, 100}, {172, 100}}},
        SMoveCase{"DiagonalIsNotEightOnEachAxis",
                  192,
                  100,
                  {{{SDLK_RIGHT, true}, {SDLK_UP, true}}},
                  {{192 + D, 100 + D}}},
        SMoveCase{
            "ClampsAtTheRightEdge", 378, 100, {{{SDLK_RIGHT, true}}}, {{382, 100}, {382, 100}}},
        SMoveCase{"ClampsAtTheBottomEdge",
                  10,
                  3,
                  {{{SDLK_DOWN, true}, {SDLK_LEFT, true}}},
                  {{10 - D, 2}, {2, 2}, {2, 2}}},
        SMoveCase{"ClampsAtTheTop", 100, 444, {{{SDLK_UP, true}}}, {{100, 446}}}),
    [](const auto& info) { return info.param.name; });

TEST(Hero, ClampingKeepsTheVelocity) {
    CTestWorld world;
    the::hero().set_position(378, 100);
    the::hero().set_speed_angle(1, 0);
    the::hero().think();
    EXPECT_EQ(the::hero().x, 382);
    EXPECT_FLOAT_EQ(the::hero().velocity_x, 8);
    // Turning back starts from the edge, not from where the step would have
    // ended outside.
    the::hero().set_speed_angle(1, static_cast<float>(3.14159265358979));
    the::hero().think();
    EXPECT_NEAR(the::hero().x, 374, 1e-4);
}

// A ship as large as the shipped one (32 pixels) held against each edge
// ends with its picture's edge on the field's edge, never past it; one
// scaled up later keeps to the field at its new size.
TEST(Hero, TheWholePictureStaysInsideTheField) {
    CTestWorld world;
    EXPECT_EQ(world.run("sprite_set_scale(hero_sprite(), 0.5)"), "");
    const struct {
        SDLKey key;
        float x, y;
    } edges[] = {
        {SDLK_RIGHT, 368, 100}, {SDLK_UP, 368, 432}, {SDLK_LEFT, 16, 432}, {SDLK_DOWN, 16, 16}};
    for (const auto& edge : edges) {
        world.press(edge.key);
        world.step(60);
        world.release(edge.key);
        EXPECT_FLOAT_EQ(the::hero().x, edge.x) << edge.key;
        EXPECT_FLOAT_EQ(the::hero().y, edge.y) << edge.key;
        CSprite* sprite = hero_sprite();
        EXPECT_GE(sprite->get_xpos() - sprite->get_width() / 2, 0);
        EXPECT_LE(sprite->get_xpos() + sprite->get_width() / 2, 384);
        EXPECT_GE(sprite->get_ypos() - sprite->get_height() / 2, 0);
        EXPECT_LE(sprite->get_ypos() + sprite->get_height() / 2, 448);
    }
    EXPECT_EQ(world.run("sprite_set_scale(hero_sprite(), 1)"), "");
    world.step();
    EXPECT_FLOAT_EQ(the::hero().x, 32);
    EXPECT_FLOAT_EQ(the::hero().y, 32);
}

TEST(Hero, ARotationAScriptGaveItsSpriteIsGoneAfterTheNextStep) {
    CTestWorld world;
    EXPECT_EQ(world.run("sprite_set_position(hero_sprite(), 50, 60, 45)"), "");
    EXPECT_EQ(hero_sprite()->get_angle(), 45);
    world.step();
    EXPECT_EQ(hero_sprite()->get_angle(), 0);
    // The hero's own position wins over the one the script gave its sprite.
    EXPECT_EQ(hero_sprite()->get_xpos(), 192);
    EXPECT_EQ(hero_sprite()->get_ypos(), 100);
}

TEST(Hero, GetHeightFollowsTheSpritesScale) {
    CTestWorld world;
    EXPECT_EQ(world.run("sprite_set_scale(hero_sprite(), 0.5)"), "");
    EXPECT_FLOAT_EQ(the::hero().get_width(), 32);
}

TEST(Hero, KeepsMovingWhenAScriptRemovedItsSprite) {
    CTestWorld world;
    EXPECT_EQ(world.run("sprite_set_scale(hero_sprite(), 0.5)"), "");
    world.step();
    EXPECT_EQ(world.run("sprite_destroy(hero_sprite())"), "");
    ASSERT_EQ(hero_sprite(), nullptr);
    // The width it had at its last step, so the graze radius does not
    // collapse.
    EXPECT_FLOAT_EQ(the::hero().get_width(), 32);

    // It keeps to the field at that width too.
    world.press(SDLK_LEFT);
    the::hero().set_position(20, 100);
    world.step();
    EXPECT_EQ(the::hero().x, 16);
    world.step();
    EXPECT_EQ(the::hero().x, 16);
    EXPECT_FLOAT_EQ(the::hero().velocity_x, -8);
    EXPECT_EQ(the::sprites().count(), 0u); // no sprite came back
    EXPECT_FLOAT_EQ(the::hero().get_width(), 32);
}

// The number of the removed sprite goes to the next sprite a script makes;
// the hero does not take that one over.
TEST(Hero, LeavesANewSpriteUnderItsOldNumberAlone) {
    CTestWorld world;
    EXPECT_EQ(world.run("old = hero_sprite() sprite_destroy(old) "
                        "emblem = sprite_create('wide.png', LAYER_EMBLEM) "
                        "sprite_set_position(emblem, 20, 30, 45) sprite_set_scale(emblem, 2)"),
              "");
    ASSERT_EQ(world.number("emblem"), world.number("old"));
    world.press(SDLK_RIGHT);
    world.step(2);
    EXPECT_EQ(the::hero().x, 208);
    CSprite* emblem = the::sprites().get_sprite(static_cast<unsigned>(world.number("emblem")));
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->get_xpos(), 20);
    EXPECT_EQ(emblem->get_ypos(), 30);
    EXPECT_EQ(emblem->get_angle(), 45);
    EXPECT_FLOAT_EQ(the::hero().get_width(), 4); // still the old sprite's width
}

} // namespace
