// The run report (engine/report.cpp) in the headless world: what a run did,
// and the digest of the world's state that tells two runs apart.
#include "engine/engine.h"
#include "engine/report.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/report_field.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::CTestWorld;
using testing_support::report_array;
using testing_support::report_field;

// A level with a graze, a hit, a failing thread and a failing callback,
// that ends after 30 frames and leaves one thread waiting. The ship, scaled
// to 768 pixels, stands in the middle of the field (192, 224).
const char* const EVENTFUL_LEVEL = R"(
enbullet_create_proto('bullet.png', 0, 0, 1)
enbullet_create(0, 192 + 10, 224, 0, 0)
enbullet_create(0, 192, 224, 0, 0)
for k = 1, 5 do enbullet_create(0, 50 * k, 400, 0, 0) end
thread_start(function() wait_time(2) error('thread fails') end, '')
thread_start(function() while true do wait_time(1000) end end, '')
function hero_fire() error('callback fails') end
wait_time(30)
)";

TEST(Workbench, TheReportTellsWhatTheRunDid) {
    CTestWorld world;
    world.run("sprite_set_scale(hero_sprite(), 12)"); // a graze radius of 384
    world.press(SDLK_z);
    world.play_level(EVENTFUL_LEVEL, 3);
    world.release(SDLK_z);
    world.step(40);
    std::string json = the::engine().report();
    EXPECT_EQ(report_field(json, "frames"), "43");
    EXPECT_EQ(report_field(json, "grazes"), "6"); // every bullet but the hitting one
    EXPECT_EQ(report_field(json, "hits"), "1");
    EXPECT_EQ(report_field(json, "peak_bullets"), "6"); // after the step that took the hit
    // The thread, and the callback in frames 2 and 3 (the level body
    // defines it in frame 1, after the callbacks have run).
    EXPECT_EQ(report_field(json, "script_errors"), "3");
    EXPECT_EQ(report_field(json, "level_done"), "true");
    EXPECT_EQ(report_field(json, "threads"), "1");
    EXPECT_GT(std::stod(report_field(json, "lua_kib")), 10);
    EXPECT_EQ(report_field(json, "state_hash"), "\"" + state_hash(the::level()) + "\"");
    EXPECT_GE(std::stod(report_field(json, "ms_per_frame")), 0);
    EXPECT_EQ(report_field(json, "restarts"), "0");
}

// A script that does not compile runs nothing, and the report counts it:
// an author's headless check must not pass a level that never ran.
TEST(Workbench, ScriptsThatDoNotCompileAreCountedAsErrors) {
    CTestWorld world(true, {{"hero", "x = = 1"}});
    world.play_level("y = = 2", 3);
    std::string json = the::engine().report();
    EXPECT_EQ(report_field(json, "script_errors"), "2");
    EXPECT_EQ(report_field(json, "frames"), "3");
}

TEST(Workbench, TheStateDigestTellsWorldsApart) {
    std::string digests[3];
    for (int k = 0; k < 3; ++k) {
        CTestWorld world;
        world.play_level("enbullet_create_proto('bullet.png', 1, 1, 1) "
                         "for i = 1, 20 do enbullet_create(0, 10 * i, 300, 1, i * 10) end "
                         "local s = sprite_create('wide.png', LAYER_ENEMY) "
                         "sprite_set_speed(s, 0, " +
                             std::string(k == 2 ? "-1.5" : "-1") + ", 0)",
                         25);
        digests[k] = state_hash(the::level());
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_NE(digests[0], digests[2]);
    EXPECT_EQ(digests[0].size(), 16u);
}

// --hash-every N: the digest after every Nth step, to find the first step
// at which two runs part.
TEST(Workbench, TheReportCanTrailTheDigestThroughTheRun) {
    SOptions options;
    options.hash_every = 10;
    options.seeded = true;
    options.seed = 4;
    std::string trails[2];
    std::string finals[2];
    for (int k = 0; k < 2; ++k) {
        CTestWorld world(true, {}, options);
        world.play_level(std::string("enbullet_create_proto('bullet.png', 1, 1, 1) "
                                     "while true do wait_time(1) "
                                     "if engine_get_frame() == 23 then ") +
                             (k == 0 ? "x = 1" : "math.random()") +
                             " end enbullet_create(0, 100, 300, 1, math.random(0, 359)) end",
                         30);
        std::string json = the::engine().report();
        trails[k] = report_array(json, "hash_trail");
        finals[k] = report_field(json, "state_hash");
        EXPECT_EQ(report_field(json, "seed"), "4");
        EXPECT_EQ(report_field(json, "interrupted"), "false");
    }
    // Three entries, the same up to frame 20 and parted from frame 30 on.
    const std::string same = trails[0].substr(0, trails[0].find("[30"));
    EXPECT_EQ(trails[0].rfind("[[10, \"", 0), 0u) << trails[0];
    EXPECT_NE(same.find("], [20, \""), std::string::npos) << trails[0];
    EXPECT_EQ(trails[1].substr(0, same.size()), same);
    EXPECT_NE(trails[0], trails[1]);
    EXPECT_NE(trails[0].find("[30, " + finals[0] + "]]"), std::string::npos) << trails[0];
    // Without the option there is no trail.
    CTestWorld plain;
    EXPECT_EQ(report_array(the::engine().report(), "hash_trail"), "(missing)");
}

// The report goes only into a regular file of its name: a link planted at
// its temporary name is not written through, and a final name that is a link
// or a FIFO is refused at once with its name. What the link points to stays.
TEST(Workbench, TheReportIsWrittenNowhereButUnderItsName) {
    testing_support::CTempDir dir;
    const std::string precious = dir.file("precious");
    { std::ofstream(precious) << "the author's own file\n"; }
    const std::string path = dir.file("report.json");
    ASSERT_EQ(::symlink(precious.c_str(), (path + ".tmp-" + std::to_string(::getpid())).c_str()),
              0);
    std::string error;
    ASSERT_TRUE(write_report(path, "{}", error)) << error;
    EXPECT_EQ(testing_support::read_text(path), "{}\n");
    const std::string link = dir.file("linked.json"), fifo = dir.file("piped.json");
    ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(write_report(link, "{}", error));
    EXPECT_EQ(error, link + " is a symbolic link: it is not written over");
    EXPECT_FALSE(write_report(fifo, "{}", error));
    EXPECT_EQ(error, fifo + " is not a regular file: it is not written over");
    EXPECT_EQ(testing_support::read_text(precious), "the author's own file\n");
}

} // namespace
