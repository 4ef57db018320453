// The checker on a small data set with one planted mistake of each kind:
// each is found with its file and line, and nothing else is (the names a
// script sets, the engine's functions, constants and libraries, the files
// the data set has, and calls it cannot follow stay unsaid). The shipped
// data set's check is an end-to-end test of the real binary.
#include "workbench/checker.h"

#include "resources/data_root.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

SCheckResult check(const CDataSet& data, bool packed = false) {
    CTempDir dir;
    if (packed)
        data.write_archive(dir.path());
    else
        data.write_directory(dir.path());
    CWorkingDirectory working(dir.path());
    resources::set_data_root("");
    return check_data_set();
}

TEST(Checker, FindsEachPlantedMistakeWithItsFileAndLine) {
    CDataSet data;
    data.set_script("init", "spritesheet_load('kel_2.png')\n"
                            "function shared_helper() return 1 end\n");
    data.set_script("level1",
                    "local p = enbullet_create_proto('kel_2.png', 0, 0, 1)\n"
                    "enbulet_create(p, 1, 2, 3, 4)\n"              // 2: a misspelt function
                    "enbullet_create(p, 1, 2)\n"                   // 3: too few arguments
                    "sound_create('missing.wav')\n"                // 4: a sound it lacks
                    "thread_start(function()\n"                    // 5
                    "    sprite_create('nosuch.png', 1)\n"         // 6: a sheet it lacks
                    "    wait_time(1, 2, 3)\n"                     // 7: too many
                    "end, '')\n"                                   // 8
                    "if undefined_flag then shared_helper() end\n" // 9: read, set nowhere
                    "bulletml_load('absent.xml')\n"                // 10
                    "music_play('kel_2.png')\n"                    // a file it has
                    "local f = enbullet_create\n"                  // a call it cannot follow
                    "f(1)\n"
                    "log(string.format('%d', math.floor(GAME_FIELD_WIDTH + graze)))\n"
                    "enbullet_create(p, unpack({1, 2, 3, 4}))\n" // as many as unpack gives
                    "engine_get_frame(1, 2)\n");                 // ignores its arguments
    data.set_script("broken", "x = 1\nif x then\n");
    data.set("bad.xml", "<bulletml>\n<action label='top'>\n<wait>1</wait>\n</actoin>\n"
                        "</bulletml>\n");
    data.set("good.xml", "<bulletml><action label='top'><wait>1</wait></action></bulletml>");
    // Sound files, but longer than the game reads.
    data.set_script("huge", "x = 1\n--" + std::string(1 << 20, '-') + "\n");
    data.set("huge.xml", "<bulletml><action label='top'><wait>1</wait></action></bulletml>" +
                             std::string(1 << 20, ' '));
    const std::vector<std::string> expected = {
        "vexal/bad.xml:4: not well-formed XML: </actoin> closes <action>, opened on line 2",
        "vexal/broken.luc:3: 'end' expected (to close 'if' at line 2) near '<eof>'",
        "vexal/huge.luc: larger than 1 MiB (1048576 bytes): the game does not load it",
        "vexal/huge.xml: larger than 1 MiB (1048576 bytes): the game does not load it",
        "vexal/level1.luc:2: enbulet_create is read, but no script sets it and the engine has "
        "no such function or value",
        "vexal/level1.luc:3: enbullet_create takes 5 arguments (proto, x, y, speed, angle), "
        "given 3",
        "vexal/level1.luc:4: sound_create: vexal/missing.wav is not in the data set",
        "vexal/level1.luc:6: sprite_create: vexal/nosuch.png is not in the data set",
        "vexal/level1.luc:7: wait_time takes 1 argument (frames), given 3",
        "vexal/level1.luc:9: undefined_flag is read, but no script sets it and the engine has "
        "no such function or value",
        "vexal/level1.luc:10: bulletml_load: vexal/absent.xml is not in the data set",
    };
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "vexal.dat" : "vexal/");
        const SCheckResult result = check(data, packed);
        EXPECT_EQ(result.findings, expected);
        EXPECT_EQ(result.patterns, 3);
        EXPECT_EQ(result.scripts, 5); // init, hero, level1, broken and huge
    }
}

// Run where there is no data set (or one without a stage), the check does
// not pass.
TEST(Checker, ADataSetWithoutAStageIsAMistake) {
    CDataSet data;
    data.remove("level1.luc");
    const SCheckResult result = check(data);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0],
              "vexal/level1.luc: not in the data set, so there is no stage to play");
    CTempDir empty;
    CWorkingDirectory working(empty.path());
    resources::set_data_root("");
    EXPECT_EQ(check_data_set().findings.size(), 1u);
}

TEST(Checker, ASheetNeedsItsDescription) {
    CDataSet data;
    data.set("lonely.png", "not really a picture");
    data.set_script("level1", "spritesheet_load('lonely.png')\n");
    const SCheckResult result = check(data);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0], "vexal/level1.luc:1: spritesheet_load: vexal/lonely.png.spr, "
                                  "the sheet's description, is not in the data set");
}

} // namespace
