// A bullet or laser made beyond the field's margin is removed at its first
// move, before anyone sees it: that is a warning at the line that made it,
// told once per line (a loop that does it every frame says so once), with
// every such birth counted in the report (born_off_field); one that moves
// onto the field at once is no mistake. Under --debug the warning reaches
// standard error.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/laser_manager.h"
#include "script/script.h"
#include "support/report_field.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

// The level's lines: 1 the prototype, 2 on the making line.
const std::string PROTO = "enbullet_create_proto('bullet.png', 0, 0, 1)\n";

std::string warnings_joined() {
    std::string all;
    for (const std::string& line : the::script().get_warnings())
        all += line + "\n";
    return all;
}

TEST(OffFieldBirths, WhatIsRemovedAtBirthIsToldAtItsLineAndCounted) {
    // The bullet sheet's cell is 10 pixels: the margin is 10 beyond each
    // edge. The field is 384 wide and 448 high; angle 90 moves up.
    struct SCase {
        const char* what;
        const char* made; // line 2 of the level
        long long counted;
        const char* told; // in the warning, or null for none
    };
    const SCase cases[] = {
        {"below the field, standing", "enbullet_create(0, 100, -50, 0, 0)", 1,
         "level1\"]:2: enbullet_create: a bullet made here beyond the field's margin was removed "
         "at its first move, at (100.0, -50.0)"},
        {"beyond the right edge, aimed at the hero", "enbullet_create_hero(0, 500, 200, 2, 0)", 1,
         "enbullet_create_hero: a bullet made here"},
        {"just beyond the margin, moving on in", "enbullet_create(0, 100, -15, 10, 90)", 0,
         nullptr},
        {"inside the field", "enbullet_create(0, 100, 200, 0, 0)", 0, nullptr},
        {"on the margin's edge", "enbullet_create(0, 100, -10, 0, 0)", 0, nullptr},
        {"every frame from one line", "for k = 1, 30 do enbullet_create(0, -40, k, 0, 0) end", 30,
         "enbullet_create: a bullet made here"},
        {"a laser far above the field", "enlaser_create(0, 100, 900, 90, 50, 4, 0, 0)", 1,
         "enlaser_create: a laser made here beyond the field's margin"},
        {"a laser from beyond the field across it", "enlaser_create(0, -50, 200, 0, 600, 4, 0, 0)",
         0, nullptr},
        {"a moving laser beyond the field", "enlaser_create_moving(0, 100, -400, 1, 270, 40, 4)", 1,
         "enlaser_create_moving: a laser made here"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestWorld world;
        world.play_level(PROTO + c.made + "\nwait_time(100)\n", 4);
        const long long counted =
            the::bullets().off_field().count() + the::lasers().off_field().count();
        EXPECT_EQ(counted, c.counted);
        const std::string told = warnings_joined();
        if (!c.told) {
            EXPECT_EQ(told, "");
            continue;
        }
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        // Told once, however many were made there.
        EXPECT_EQ(the::script().get_warning_count(), 1) << told;
        EXPECT_EQ(testing_support::report_field(the::engine().report(), "born_off_field"),
                  std::to_string(c.counted));
    }
}

// Two lines that do it are two warnings; --debug tells them on standard
// error with their lines.
TEST(OffFieldBirths, EachLineIsToldOnceAndUnderDebugOnStandardError) {
    SOptions options;
    options.debug = true;
    testing::internal::CaptureStderr();
    std::string told;
    {
        CTestWorld world(true, {}, options);
        world.play_level(PROTO +
                             "for k = 1, 5 do enbullet_create(0, 100, 600, 0, 0) wait_time(1) end\n"
                             "enbullet_create(0, 100, 600, 0, 0)\n"
                             "wait_time(100)\n",
                         12);
        EXPECT_EQ(the::bullets().off_field().count(), 6);
        EXPECT_EQ(the::script().get_warning_count(), 2);
        told = warnings_joined();
    }
    const std::string out = testing::internal::GetCapturedStderr();
    for (const char* line : {"level1\"]:2: enbullet_create: a bullet made here",
                             "level1\"]:3: enbullet_create: a bullet made here"}) {
        EXPECT_NE(told.find(line), std::string::npos) << told;
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
}

// A BulletML pattern's bullets are told at the pattern's file, once for it.
TEST(OffFieldBirths, APatternsBulletsAreToldAtItsFile) {
    CTestWorld world;
    world.write_data("off.xml", "<?xml version=\"1.0\" ?>\n<bulletml type=\"vertical\">\n"
                                "<action label=\"top\"><repeat><times>3</times><action>"
                                "<fire><bullet/></fire><wait>1</wait></action></repeat></action>\n"
                                "</bulletml>\n");
    world.play_level(
        PROTO + "bulletml_run(bulletml_load('off.xml'), 0, 192, 900)\nwait_time(100)\n", 8);
    EXPECT_EQ(the::bullets().off_field().count(), 3);
    ASSERT_EQ(the::script().get_warning_count(), 1);
    EXPECT_EQ(warnings_joined().rfind("off.xml: a bullet the pattern fired beyond the field's "
                                      "margin was removed at its first move, at (192.0, 899.",
                                      0),
              0u)
        << warnings_joined();
}

} // namespace
