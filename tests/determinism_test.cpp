// One seed and one input give one run, whatever the memory layout: the
// order of the thread pass, the streams of randomness and everything else
// in a world step depend on nothing but the seed and the input.
#include "engine/engine.h"
#include "gameplay/pattern_manager.h"
#include "graphics/particle_manager.h"
#include "script/script.h"
#include "support/busy_level.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::BUSY_LEVEL;
using testing_support::BUSY_PATTERN;
using testing_support::CTestWorld;

// The digest every 25 frames of 500 frames of the busy level, seed 99,
// with fire and focus held for a while, built after `padding` allocations
// of assorted sizes that stay alive while it runs: every address the world
// gets moves with the padding.
std::vector<std::string> busy_trail(int padding) {
    std::vector<std::unique_ptr<char[]>> pad;
    for (int k = 0; k < padding; ++k)
        pad.emplace_back(new char[16 + static_cast<size_t>(k * 37 % 900)]);
    SOptions options;
    options.seeded = true;
    options.seed = 99;
    CTestWorld world(true, {{"level1", BUSY_LEVEL}}, options);
    world.write_data("busy.xml", BUSY_PATTERN);
    std::vector<std::string> trail;
    size_t acting = 0;
    for (int k = 0; k < 20; ++k) {
        if (k == 4)
            world.press(SDLK_z);
        if (k == 10)
            world.release(SDLK_z);
        world.step(25);
        trail.push_back(state_hash(the::level()));
        acting = std::max(acting, the::patterns().acting_bullet_count());
    }
    // The trail covers patterns too: both runners play (until the level's
    // bullets reach what patterns may fire among).
    EXPECT_EQ(the::patterns().runner_count(), 2u);
    EXPECT_GT(acting, 20u);
    return trail;
}

TEST(Determinism, OneSeedGivesOneRunWhateverTheMemoryLayout) {
    const std::vector<std::string> reference = busy_trail(0);
    for (int padding : {1, 7, 60, 2000})
        EXPECT_EQ(busy_trail(padding), reference) << "with " << padding << " blocks before";
}

TEST(Determinism, EffectsAndScriptsDrawFromStreamsOfTheirOwn) {
    // More particles in one run than in the other leave math.random's
    // numbers as they were.
    auto draws = [](int particles) {
        SOptions options;
        options.seeded = true;
        options.seed = 7;
        CTestWorld world(true, {}, options);
        std::string error = world.run("for k = 1, " + std::to_string(particles) +
                                      " do particle_create_from(100, 100, 10) end "
                                      "numbers = {} for k = 1, 5 do numbers[k] = math.random(1, "
                                      "1000000) end");
        EXPECT_EQ(error, "");
        return world.text("table.concat(numbers, ' ')");
    };
    EXPECT_EQ(draws(0), draws(50));
    // math.randomseed restarts the scripts' stream, as the library's does.
    CTestWorld world;
    ASSERT_EQ(world.run("math.randomseed(3) a = math.random() b = math.random(5) "
                        "c = math.random(-3, 3) math.randomseed(3) same = a == math.random()"),
              "");
    EXPECT_EQ(world.text("same"), "true");
    EXPECT_GE(world.number("a"), 0);
    EXPECT_LT(world.number("a"), 1);
    EXPECT_GE(world.number("b"), 1);
    EXPECT_LE(world.number("b"), 5);
    EXPECT_GE(world.number("c"), -3);
    EXPECT_LE(world.number("c"), 3);
    EXPECT_NE(world.run("math.random(0)").find("interval is empty"), std::string::npos);
    EXPECT_NE(world.run("math.random(1, 2, 3)").find("wrong number of arguments"),
              std::string::npos);
}

TEST(Determinism, TheSeedRepeatsTheScriptsNumbersAfterARestart) {
    SOptions options;
    options.seeded = true;
    options.seed = 11;
    CTestWorld world(false, {{"init", "first = first or math.random(1, 1000000000)"}}, options);
    world.start();
    const std::string first = world.text("first");
    ASSERT_EQ(world.run("engine_restart()"), "");
    world.step();
    EXPECT_EQ(the::engine().get_totals().restarts, 1);
    EXPECT_EQ(world.text("first"), first);
}

} // namespace
