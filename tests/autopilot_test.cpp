// The pilot of --autopilot (gameplay/autopilot.h) steers the ship away from
// what would hit it: a stream of shots aimed at the ship hits a ship held
// still and misses the piloted one, and a straight laser turning onto it is
// left before it arrives. Its steering is a function of the world and the
// seed alone: two runs with the same seed move the ship alike, step for
// step, and another seed wanders elsewhere while nothing threatens.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::CTestWorld;

struct SFlight {
    long long hits = 0;
    std::vector<std::pair<float, float>> path; // the ship after each step
};

SFlight fly(const std::string& level, int frames, bool piloted, unsigned seed = 7) {
    SOptions options;
    options.autopilot = piloted;
    options.seeded = true;
    options.seed = seed;
    CTestWorld world(true, {}, options);
    world.play_level(level, 1);
    SFlight flight;
    for (int k = 0; k < frames; ++k) {
        world.step();
        flight.path.emplace_back(the::hero().x, the::hero().y);
    }
    flight.hits = the::bullets().get_hits() + the::lasers().get_hits();
    return flight;
}

// Shots aimed at the ship from three places above, one every few frames.
const char* const AIMED = R"(
enbullet_create_proto('bullet.png', 0, 0, 0.5)
for k = 1, 1000 do
    enbullet_create_hero(0, 60 + (k % 3) * 130, 440, 4, 0)
    wait_time(6)
end
)";

// A beam from the top centre turning onto where the ship stands, to stop a
// little past it: the way out is ahead of it, not behind.
const char* const SWEEPING = R"(
enbullet_create_proto('bullet.png', 0, 0, 1)
local laser = enlaser_create(0, 192, 440, 240, 500, 8, 10, 60)
enlaser_set_turn(laser, 0.5)
wait_time(1000)
)";

TEST(Autopilot, StaysClearOfWhatAHeldShipRunsInto) {
    struct SCase {
        const char* what;
        const char* level;
        int frames;
    };
    const SCase cases[] = {{"aimed shots", AIMED, 900}, {"a turning beam", SWEEPING, 300}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(fly(c.level, c.frames, false).hits, 0); // the test hurts a ship held still
        EXPECT_EQ(fly(c.level, c.frames, true).hits, 0);
    }
}

TEST(Autopilot, TheSameWorldAndSeedSteerTheSameWay) {
    const SFlight once = fly(AIMED, 600, true);
    const SFlight again = fly(AIMED, 600, true);
    EXPECT_EQ(once.path, again.path);
    // With nothing to dodge, where it drifts comes from the seed.
    const char* const calm = "wait_time(2000)";
    const SFlight calm_once = fly(calm, 900, true, 1);
    EXPECT_EQ(calm_once.path, fly(calm, 900, true, 1).path);
    EXPECT_NE(calm_once.path, fly(calm, 900, true, 2).path);
    // And it does move: a pilot that stands still would dodge nothing.
    EXPECT_NE(calm_once.path.front(), calm_once.path.back());
}

} // namespace
