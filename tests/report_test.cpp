// The run report (workbench/report.cpp) in the headless world: what a run did,
// and the digest of the world's state that tells two runs apart.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/report_field.h"
#include "support/strict_json.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
}

// Without the option the trail is kept every 600 steps, so that two runs
// that part mid-way and end alike (a sprite that one of them shows from
// step 700 to 1300) are told apart; --hash-every 0 keeps none.
TEST(Workbench, TheReportTrailsTheDigestByDefaultSoRunsThatPartMidWayDiffer) {
    std::string trails[2], finals[2];
    for (int k = 0; k < 2; ++k) {
        CTestWorld world;
        world.play_level(std::string("while true do local f = engine_get_frame()\n") +
                             (k == 0
                                  ? "if f == 700 then shown = sprite_create('bullet.png', 2) end\n"
                                    "if f == 1300 then sprite_destroy(shown) end\n"
                                  : "") +
                             "wait_time(1) end",
                         1800);
        const std::string json = the::engine().report();
        trails[k] = report_array(json, "hash_trail");
        finals[k] = report_field(json, "state_hash");
    }
    EXPECT_EQ(finals[0], finals[1]);
    EXPECT_NE(trails[0], trails[1]);
    for (const std::string& trail : trails) {
        EXPECT_TRUE(std::regex_match(
            trail, std::regex("\\[\\[600, \"[0-9a-f]{16}\"\\], \\[1200, "
                              "\"[0-9a-f]{16}\"\\], \\[1800, \"[0-9a-f]{16}\"\\]\\]")))
            << trail;
    }
    EXPECT_EQ(trails[0].substr(0, 28), trails[1].substr(0, 28)); // the same at 600
    EXPECT_NE(trails[0].find("[1800, " + finals[0] + "]]"), std::string::npos) << trails[0];
    SOptions none;
    none.hash_every = 0;
    CTestWorld world(true, {}, none);
    world.step(700);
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

// Names from scripts may hold any bytes. The report stays JSON that decodes
// as UTF-8: valid UTF-8 as it was, each other byte as the code point of its
// value (\u00XX), a control byte escaped.
const char* const ODD_NAMES_LEVEL = R"(
for _, name in ipairs({"\255\254", "a\237\160\128z", "\192\175", "\240\130\130\172",
                       "caf\195\169 \230\151\165", "\27[2J\127"}) do
    enbullet_create_proto(name, 0, 0, 1)
end
)";

bool has_string(const std::vector<std::string>& strings, const std::string& part) {
    return std::any_of(strings.begin(), strings.end(), [&](const std::string& text) {
        return text.find(part) != std::string::npos;
    });
}

TEST(Workbench, TheReportIsUtf8JsonWhateverTheNamesHold) {
    CTestWorld world;
    world.play_level(ODD_NAMES_LEVEL, 2);
    const std::string json = the::engine().report();
    const testing_support::SStrictJson read = testing_support::read_strict_json(json);
    ASSERT_TRUE(read.ok) << read.error << "\n" << json;
    const char* const decoded[] = {
        "the sheet \"\xC3\xBF\xC3\xBE\" is",                 // ÿþ: the bytes 255 and 254
        "the sheet \"a\xC3\xAD\xC2\xA0\xC2\x80z\" is",       // a surrogate's three bytes
        "the sheet \"\xC3\x80\xC2\xAF\" is",                 // an overlong "/"
        "the sheet \"\xC3\xB0\xC2\x82\xC2\x82\xC2\xAC\" is", // an overlong euro sign
        "the sheet \"caf\xC3\xA9 \xE6\x97\xA5\" is",         // valid UTF-8, kept as it was
        "the sheet \"\x1B[2J\x7F\" is",                      // controls, escaped in the text
    };
    for (const char* line : decoded)
        EXPECT_TRUE(has_string(read.strings, line)) << line << "\n" << json;
    EXPECT_NE(json.find("caf\xC3\xA9 \xE6\x97\xA5"), std::string::npos);
    EXPECT_NE(json.find("\\u001b[2J\\u007f"), std::string::npos) << json;
}

// A fatal error names what a script gave it; the report written on the way
// out decodes too.
TEST(Workbench, AFatalReportIsUtf8JsonWhateverTheNameHolds) {
    testing_support::CTempDir dir;
    SOptions options;
    options.report = dir.file("fatal.json");
    options.frames = 10;
    CTestWorld world(true, {{"level1", "sprite_create('\\255\\254\\n.png', LAYER_ENEMY)"}},
                     options);
    testing::internal::CaptureStderr();
    EXPECT_EQ(the::world().run(), 1);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("could not find \\xFF\\xFE\\x0A.png!"), std::string::npos) << written;
    const std::string json = testing_support::read_text(dir.file("fatal.json"));
    const testing_support::SStrictJson read = testing_support::read_strict_json(json);
    ASSERT_TRUE(read.ok) << read.error << "\n" << json;
    EXPECT_TRUE(has_string(read.strings, "could not find \\xFF\\xFE\\x0A.png!")) << json;
}

} // namespace
