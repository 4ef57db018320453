// The worked example of the level author's guide (docs/scripting.md, the
// Lua block of "A worked example"), run as the shipped game's level in the
// headless world, frame by frame: what the guide says happens in which
// frame is what happens. The code is read from the guide itself, so the two
// cannot drift apart.
#include "engine/world.h"
#include "gameplay/laser_manager.h"
#include "session/options.h"
#include "support/temp_dir.h"

extern "C" {
#include <lua.h>
}

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace testing_support;

namespace {

std::string guide_example() {
    std::string guide = read_text(std::string(VEXAL_SOURCE_DIR) + "/docs/scripting.md");
    size_t section = guide.find("## 7. A worked example");
    size_t start = guide.find("```lua\n", section);
    size_t end = guide.find("```\n", start + 7);
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos)
        return "";
    return guide.substr(start + 7, end - start - 7);
}

// The first live sprite drawn from the sheet, showing the frame when one is
// given; 0 for none.
unsigned find_sprite(CLevel& level, const char* sheet, int frame = -1) {
    CSpriteSheet* wanted = level.sheets.sheet(sheet).get();
    for (unsigned id = 1; id < level.sprites.id_end(); ++id) {
        CSprite* sprite = level.sprites.get_sprite(id);
        if (sprite && sprite->get_sheet() == wanted &&
            (frame < 0 || (!sprite->is_animating() && sprite->get_frame() == frame)))
            return id;
    }
    return 0;
}

TEST(GuideExample, HappensFrameByFrameAsTheGuideTells) {
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    ASSERT_TRUE(std::filesystem::exists(shipped + "/hero.luc"))
        << "the shipped data set is not built: " << shipped;
    std::string example = guide_example();
    ASSERT_FALSE(example.empty()) << "no Lua block in the guide's worked example";

    CTempDir dir;
    std::filesystem::copy(shipped, dir.file("vexal"), std::filesystem::copy_options::recursive);
    // The ship is never hit, so that no game over ends the stage before the
    // example has played (a lost game stands the world still).
    std::ofstream(dir.file("vexal/level1.luc")) << "engine_god_mode(-1) " << example;
    CWorkingDirectory working(dir.path());
    SOptions options;
    options.headless = true;
    options.seeded = true;
    CWorld world(options);
    world.engine.new_game();
    CLevel& level = *world.level;

    int stopped = 0, first_ring = 0, first_fan = 0, rising = 0, removed = 0, done = 0, caption = 0;
    int laser_made = 0, laser_hurts = 0, laser_gone = 0;
    float last_y = 470, stop_y = 0;
    size_t bullets = 0;
    for (int frame = 1; frame <= 700; ++frame) {
        world.engine.run_pass();
        ASSERT_EQ(world.play.frame, frame);
        unsigned turret = find_sprite(level, "enemies.png");
        if (turret) {
            float y = level.sprites.get_sprite(turret)->get_ypos();
            if (!stopped && y == last_y) {
                stopped = frame;
                stop_y = y;
            }
            if (stopped && !rising && y > last_y)
                rising = frame;
            last_y = y;
        } else if (frame > 1 && !removed) {
            removed = frame;
        }
        size_t now = level.bullets.count();
        if (now >= bullets + 16 && !first_ring)
            first_ring = frame;
        else if (now >= bullets + 5 && now < bullets + 16 && !first_fan)
            first_fan = frame;
        bullets = now;
        if (!done) {
            lua_State* calls = level.script.get_call_state();
            lua_getglobal(calls, "turret_done");
            if (lua_toboolean(calls, -1))
                done = frame;
            lua_pop(calls, 1);
        }
        if (!caption && find_sprite(level, "banner.png", 3))
            caption = frame;
        // The laser after the frame. With no warning left after a frame,
        // it hurts from the next frame on.
        if (const CLaser* laser = level.lasers.get_laser(1)) {
            if (!laser_made)
                laser_made = frame;
            if (!laser_hurts && laser->warning == 0)
                laser_hurts = frame + 1;
        } else if (laser_made && !laser_gone) {
            laser_gone = frame;
        }
    }
    // "stops in frame 60, 352 pixels up"
    EXPECT_EQ(stopped, 60);
    EXPECT_EQ(stop_y, 352);
    // "a ring of stars in frame 45, the first aimed fan in frame 90"
    EXPECT_EQ(first_ring, 45);
    EXPECT_EQ(first_fan, 90);
    // "frames 200 to 239 show its warning line ... from frame 240 it hurts,
    // for 90 frames, until it goes at the end of frame 329"
    EXPECT_EQ(laser_made, 200);
    EXPECT_EQ(laser_hurts, 240);
    EXPECT_EQ(laser_gone, 329);
    // "in frame 400 it starts to rise; in frame 506 ... removes it"
    EXPECT_EQ(rising, 400);
    EXPECT_EQ(removed, 506);
    // "in frame 507 ... sets turret_done ... the body's condition holds in
    // that same frame"; "the caption appears in frame 567"
    EXPECT_EQ(done, 507);
    EXPECT_EQ(caption, 567);
}

} // namespace
