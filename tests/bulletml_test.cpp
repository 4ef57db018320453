// BulletML patterns (gameplay/bulletml.cpp, gameplay/pattern_manager.cpp)
// through their script functions: positions worked out by hand from the
// BulletML reference for small files, $rand drawn from the scripts' stream,
// loading errors that name the file, runners from points and sprites, and
// hostile files that must neither crash nor hang the game.
//
// The hero stands at (192, 100) and every emitter at (192, 300), so the aim
// is straight down (BulletML 180). A runner started between passes plays
// its first frame in the next pass, and what it fires moves in that pass.
#include "support/world_fixture.h"

#include "base/cpu_ticks.h"
#include "base/random.h"
#include "gameplay/bulletml_runner.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/pattern_manager.h"
#include "script/script.h"
#include "script/time_guard.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

std::string document(const std::string& body, const char* type = "vertical") {
    return std::string("<?xml version=\"1.0\" ?>\n<bulletml type=\"") + type + "\">\n" + body +
           "\n</bulletml>\n";
}

struct SAt {
    int bullet;
    double x, y;
};

struct SHandCase {
    const char* name;
    std::string file;
    int steps;
    std::vector<SAt> expected;
    int live; // bullets in the field after the steps
};

class HandChecked : public ::testing::TestWithParam<SHandCase> {};

TEST_P(HandChecked, BulletsStandWhereTheReferenceSays) {
    const SHandCase& c = GetParam();
    CTestWorld world;
    world.write_data("case.xml", c.file);
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1) "
                        "engine_god_mode(100000) bulletml_set_rank(0.5) "
                        "r = bulletml_run(bulletml_load('case.xml'), p, 192, 300)"),
              "");
    world.step(c.steps);
    for (const SAt& at : c.expected) {
        const std::string id = std::to_string(at.bullet);
        ASSERT_EQ(world.text("select('#', enbullet_get_position(" + id + "))"), "2")
            << "bullet " << id << " is gone";
        EXPECT_NEAR(world.number("select(1, enbullet_get_position(" + id + "))"), at.x, 1e-3)
            << "bullet " << id;
        EXPECT_NEAR(world.number("select(2, enbullet_get_position(" + id + "))"), at.y, 1e-3)
            << "bullet " << id;
    }
    EXPECT_EQ(the::bullets().count(), static_cast<size_t>(c.live));
}

const SHandCase HAND_CASES[] = {
    // No direction type is the aim; aim 90 is a quarter clockwise of it.
    {"Aim",
     document("<action label=\"top\">"
              "<fire><direction type=\"aim\">0</direction><speed>2</speed><bullet/></fire>"
              "<fire><direction>90</direction><speed>2</speed><bullet/></fire></action>"),
     10,
     {{1, 192, 280}, {2, 172, 300}},
     2},
    // 90 absolute is right; each sequence adds 90 degrees and 1 to the speed.
    {"Sequence",
     document("<action label=\"top\">"
              "<fire><direction type=\"absolute\">90</direction><speed>1</speed><bullet/></fire>"
              "<repeat><times>2</times><action><fire><direction type=\"sequence\">90</direction>"
              "<speed type=\"sequence\">1</speed><bullet/></fire></action></repeat></action>"),
     10,
     {{1, 202, 300}, {2, 192, 280}, {3, 162, 300}},
     3},
    // The bullet goes down at 2 (298 after its first pass); its actions start
    // in pass 2 and wait 5, so in pass 7, at y 288, it fires 90 degrees to
    // its right (left on the screen) at its speed plus 1, and vanishes.
    {"RelativeAndVanish",
     document("<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
              "<speed>2</speed><bullet><action><wait>5</wait><fire><direction "
              "type=\"relative\">90</direction><speed type=\"relative\">1</speed><bullet/>"
              "</fire><vanish/></action></bullet></fire></action>"),
     10,
     {{2, 180, 288}},
     1},
    // Taken in pass 2, the change moves the speed from 1 to 3 over passes
    // 3 to 6: 1 + 1 + 1.5 + 2 + 2.5 + 3 and four more at 3 make 23.
    {"ChangeSpeedOverATerm",
     document("<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
              "<speed>1</speed><bullet><action><changeSpeed><speed>3</speed><term>4</term>"
              "</changeSpeed></action></bullet></fire></action>"),
     10,
     {{1, 192, 277}},
     1},
    // From 90 to 180 over two passes: 2 right, 2 right, 2 at 135, then down.
    {"ChangeDirectionOverATerm",
     document("<action label=\"top\"><fire><direction type=\"absolute\">90</direction>"
              "<speed>2</speed><bullet><action><changeDirection><direction "
              "type=\"absolute\">180</direction><term>2</term></changeDirection></action>"
              "</bullet></fire></action>"),
     10,
     {{1, 196 + std::sqrt(2.0), 300 - std::sqrt(2.0) - 14}},
     1},
    // A bullet at rest accelerates: 1 right, 2 down (relative: from 0),
    // reached over passes 3 and 4, then kept.
    {"Accel",
     document("<action label=\"top\"><fire><direction type=\"absolute\">0</direction>"
              "<speed>0</speed><bullet><action><accel><horizontal type=\"relative\">1"
              "</horizontal><vertical>2</vertical><term>2</term></accel></action></bullet>"
              "</fire></action>"),
     10,
     {{1, 199.5, 285}},
     1},
    // Turned a quarter: absolute 180 is right, and the vertical acceleration
    // pushes along x.
    {"Horizontal",
     document("<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
              "<speed>1</speed><bullet/></fire><fire><direction type=\"absolute\">0</direction>"
              "<speed>0</speed><bullet><action><accel><vertical>2</vertical><term>2</term>"
              "</accel></action></bullet></fire></action>",
              "horizontal"),
     10,
     {{1, 202, 300}, {2, 207, 300}},
     2},
    // Rank 0.5: $1 = 2 bullets at 90 degrees ($2 * 9) and speed 2, in
    // passes 1 and 4.
    {"NestedRepeatWithParametersAndRank",
     document("<action label=\"top\"><repeat><times>2</times><action>"
              "<actionRef label=\"ring\"><param>$rank*4</param><param>10</param></actionRef>"
              "<wait>3</wait></action></repeat></action>"
              "<action label=\"ring\"><repeat><times>$1</times><action><fire>"
              "<direction type=\"absolute\">$2*9</direction><speed>$1</speed><bullet/></fire>"
              "</action></repeat></action>"),
     10,
     {{1, 212, 300}, {2, 212, 300}, {3, 206, 300}, {4, 206, 300}},
     4},
    // A repeat of no times fires nothing; bulletRef parameters reach the
    // bullet's speed.
    {"EmptyRepeatAndBulletParameters",
     document("<action label=\"top\"><repeat><times>$rank-0.5</times><action><fire>"
              "<bullet/></fire></action></repeat><fire><direction type=\"absolute\">270"
              "</direction><bulletRef label=\"b\"><param>3</param></bulletRef></fire></action>"
              "<bullet label=\"b\"><speed>$1</speed></bullet>"),
     10,
     {{1, 162, 300}},
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandChecked, ::testing::ValuesIn(HAND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class Patterns : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1) "
                            "deaths = 0 function hero_die() deaths = deaths + 1 end"),
                  "");
    }
    CTestWorld world;
};

TEST_F(Patterns, RandDrawsFromTheScriptsStream) {
    world.write_data("rand.xml",
                     document("<action label=\"top\"><repeat><times>3</times><action><fire>"
                              "<direction type=\"absolute\">$rand*360</direction><bullet/>"
                              "</fire></action></repeat></action>"));
    CRandom expected = the::script().get_random();
    const auto drawn = the::script().get_random().draws();
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('rand.xml'), p, 192, 300)"), "");
    world.step();
    EXPECT_EQ(the::script().get_random().draws(), drawn + 3);
    const double radians = expected.uniform() * 360 * 3.14159265358979323846 / 180;
    EXPECT_NEAR(world.number("select(1, enbullet_get_position(1))"), 192 + std::sin(radians), 1e-4);
    EXPECT_NEAR(world.number("select(2, enbullet_get_position(1))"), 300 + std::cos(radians), 1e-4);
}

// A file that does not load is a warning told without --debug too, with
// the script's line, the file and why, and the stage goes on: its name
// gets a pattern that fires nothing and whose runs finish at once.
TEST_F(Patterns, FilesThatDoNotLoadAreWarningsNamingTheFileAndFireNothing) {
    struct SBad {
        const char* file;
        const char* body; // null: no file at all
        const char* message;
    };
    const SBad bad[] = {
        {"none.xml", nullptr, "bulletml_load: none.xml: could not open the file"},
        {"cut.xml", "<bulletml>\n<action label='top'>",
         "bulletml_load: cut.xml: line 2: not well-formed XML: no element found (column 21): "
         "<action>, opened on line 2, is never closed"},
        // The line of the close tag that is wrong, not of the element it
        // should close, and both names.
        {"mismatch.xml",
         "<?xml version='1.0'?>\n<bulletml>\n<action label='top'>\n<repeat>\n<times>2</times>\n"
         "<action>\n<wait>1</wait>\n</action>\n</actoin>\n</repeat>\n</action>\n</bulletml>\n",
         "bulletml_load: mismatch.xml: line 9: not well-formed XML: </actoin> closes <repeat>, "
         "opened on line 4"},
        {"token.xml", "<bulletml>\n<action label='top'><wait>1 < 2</wait></action></bulletml>",
         "bulletml_load: token.xml: line 2: not well-formed XML: not well-formed (invalid token) "
         "(column 30)"},
        {"fire.xml", "<bulletml><action label='top'><fire/></action></bulletml>",
         "bulletml_load: fire.xml: line 1: <fire> without a <bullet> or <bulletRef>"},
        {"ref.xml", "<bulletml>\n<action label='top'>\n<actionRef label='x'/></action></bulletml>",
         "bulletml_load: ref.xml: line 3: no <action> labelled \"x\""},
        {"top.xml", "<bulletml><action label='a'/></bulletml>",
         "bulletml_load: top.xml: no top action"},
        {"number.xml", "<bulletml><action label='top'><wait>1+</wait></action></bulletml>",
         "bulletml_load: number.xml: line 1: a missing number in <wait>"},
        {"term.xml",
         "<bulletml><action label='top'><changeDirection><direction>1</direction>"
         "</changeDirection></action></bulletml>",
         "bulletml_load: term.xml: line 1: <changeDirection> needs a <direction> and a <term>"},
        {"times.xml",
         "<bulletml><action label='top'><repeat><action/></repeat></action></bulletml>",
         "bulletml_load: times.xml: line 1: <repeat> needs <times>"},
        {"name.xml", "<bulletml><action label='top'><fly/></action></bulletml>",
         "bulletml_load: name.xml: line 1: an unknown element <fly>"},
        {"type.xml",
         "<bulletml><action label='top'><fire><direction type='up'>1</direction><bullet/>"
         "</fire></action></bulletml>",
         "bulletml_load: type.xml: line 1: an unknown type \"up\""},
    };
    int loaded = 0;
    for (const SBad& b : bad) {
        SCOPED_TRACE(b.file);
        if (b.body)
            world.write_data(b.file, b.body);
        testing::internal::CaptureStderr();
        ASSERT_EQ(world.run(std::string("\nid = bulletml_load('") + b.file + "')"), "");
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.rfind("[start-up] warning: [string \"", 0), 0u) << told;
        EXPECT_NE(told.find("\"]:2: " + std::string(b.message)), std::string::npos) << told;
        EXPECT_NE(told.find("; its pattern fires nothing\n"), std::string::npos) << told;
        EXPECT_EQ(world.number("id"), loaded++);
        // Loading it again gives the same pattern and tells nothing more.
        testing::internal::CaptureStderr();
        EXPECT_EQ(world.number(std::string("bulletml_load('") + b.file + "')"), loaded - 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(the::script().get_warning_count(), loaded);
    ASSERT_EQ(world.run("runner = bulletml_run(0, p, 192, 300)"), "");
    world.step(2);
    EXPECT_EQ(world.text("bulletml_finished(runner)"), "true");
    EXPECT_EQ(the::bullets().count(), 0u);
}

TEST_F(Patterns, RunnersStopFinishAndFollowTheirSprite) {
    world.write_data("stream.xml",
                     document("<action label=\"top\"><repeat><times>100</times>"
                              "<action><fire><direction type=\"absolute\">180</direction>"
                              "<bullet/></fire><wait>2</wait>"
                              "</action></repeat></action>"));
    ASSERT_EQ(world.run("s = sprite_create('bullet.png', LAYER_ENEMY) "
                        "sprite_set_position(s, 50, 300, 0) sprite_set_speed(s, 1, 0, 0) "
                        "pattern = bulletml_load('stream.xml') "
                        "a = bulletml_run(pattern, p, 192, 300) "
                        "b = bulletml_run_sprite(pattern, p, s)"),
              "");
    EXPECT_EQ(world.number("bulletml_load('stream.xml')"), world.number("pattern"));
    EXPECT_EQ(world.text("bulletml_finished(a)"), "false");
    world.step(3); // passes 1 and 3 fire from each
    EXPECT_EQ(the::bullets().count(), 4u);
    // The sprite moved 1 a pass: its second bullet left from x 52 in pass 3
    // (the sprite moves after the pattern pass).
    EXPECT_NEAR(world.number("select(1, enbullet_get_position(4))"), 52, 1e-4);
    ASSERT_EQ(world.run("bulletml_stop(a) sprite_destroy(s)"), "");
    EXPECT_EQ(world.text("bulletml_finished(a)"), "true");
    world.step(4);
    EXPECT_EQ(world.text("bulletml_finished(b)"), "true");
    EXPECT_EQ(the::bullets().count(), 4u);
    EXPECT_EQ(the::patterns().runner_count(), 0u);
    EXPECT_EQ(world.text("bulletml_finished(12345)"), "true");
    // A runner finishes in the pass where its last wait is over.
    world.write_data("once.xml", document("<action label=\"top\"><fire><bullet/></fire>"
                                          "<wait>3</wait></action>"));
    ASSERT_EQ(world.run("c = bulletml_run(bulletml_load('once.xml'), p, 192, 300)"), "");
    world.step(3);
    EXPECT_EQ(world.text("bulletml_finished(c)"), "false");
    world.step();
    EXPECT_EQ(world.text("bulletml_finished(c)"), "true");
    EXPECT_NE(world.run("bulletml_run(7, p, 0, 0)").find("incorrect pattern"), std::string::npos);
    EXPECT_NE(world.run("bulletml_run(pattern, 9, 0, 0)").find("incorrect proto"),
              std::string::npos);
}

// The guide's example of mixing: a thread starts a runner, waits until it
// has finished and clears the field.
TEST_F(Patterns, AThreadWaitsForItsRunnerThenClears) {
    world.write_data("seeds.xml", document("<action label=\"top\"><repeat><times>3</times>"
                                           "<action><fire><bullet/></fire><wait>10</wait>"
                                           "</action></repeat></action>"));
    world.play_level("seeds = bulletml_load('seeds.xml') orb = p "
                     "thread_start(function() "
                     "    local r = bulletml_run(seeds, orb, 192, 360) "
                     "    while not bulletml_finished(r) do wait_time(1) end "
                     "    cleared = enbullet_clear(0, 0, -1) "
                     "end, '')",
                     25);
    EXPECT_EQ(the::bullets().count(), 3u);
    EXPECT_EQ(world.text("cleared"), "nil");
    world.step(10);
    EXPECT_EQ(world.number("cleared"), 3);
    EXPECT_EQ(the::bullets().count(), 0u);
}

TEST_F(Patterns, PatternBulletsHitGrazeAndClearLikeOthers) {
    // Aimed at the hero, with an action that would fire again later.
    world.write_data("aimed.xml",
                     document("<action label=\"top\"><fire><speed>4</speed><bullet><action>"
                              "<wait>200</wait><fire><bullet/></fire></action></bullet></fire>"
                              "<fire><direction type=\"absolute\">0</direction><bullet><action>"
                              "<wait>200</wait><fire><bullet/></fire></action></bullet></fire>"
                              "</action>"));
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('aimed.xml'), p, 192, 300)"), "");
    world.step(60);
    EXPECT_EQ(world.number("deaths"), 1); // 200 pixels at 4 a pass
    EXPECT_EQ(the::patterns().acting_bullet_count(), 1u);
    EXPECT_EQ(world.number("enbullet_clear(192, 300, 1000)"), 1);
    world.step();
    EXPECT_EQ(the::patterns().acting_bullet_count(), 0u);
    world.step(200);
    EXPECT_EQ(the::bullets().count(), 0u); // the cleared bullet fired nothing
}

TEST_F(Patterns, HostileFilesNeitherCrashNorHang) {
    const char* files[] = {
        // A billion empty actions a frame: bounded by the commands runners
        // may take in a frame.
        "<action label=\"top\"><repeat><times>1000000000</times><action/></repeat></action>",
        // An action that calls itself without end.
        "<action label=\"top\"><actionRef label=\"top\"/></action>",
        // Bullets that fire two bullets each every frame: bounded by the
        // bullets patterns may make.
        "<action label=\"top\"><fire><bulletRef label=\"b\"/></fire></action>"
        "<bullet label=\"b\"><action><repeat><times>999999</times><action><fire><direction "
        "type=\"sequence\">7</direction><bulletRef label=\"b\"/></fire><fire><bulletRef "
        "label=\"b\"/></fire><wait>1</wait></action></repeat></action></bullet>",
        // Thousands of bullets that each call themselves without end.
        "<action label=\"top\"><repeat><times>5000</times><action><fire><speed>0</speed>"
        "<bullet><action><actionRef label=\"r\"/></action></bullet></fire></action></repeat>"
        "</action><action label=\"r\"><actionRef label=\"r\"/></action>",
    };
    int k = 0;
    for (const char* body : files) {
        const std::string name = "hostile" + std::to_string(k++) + ".xml";
        world.write_data(name, document(body));
        ASSERT_EQ(world.run("bulletml_run(bulletml_load('" + name + "'), p, 192, 300)"), "")
            << body;
    }
    world.step(30);
    EXPECT_LE(the::bullets().count(), CPatternManager::MAX_BULLETS);
    EXPECT_GT(the::bullets().count(), 5000u);
    EXPECT_EQ(world.text("bulletml_finished(2)"), "true");  // the endless call ended
    EXPECT_EQ(world.text("bulletml_finished(1)"), "false"); // the billion goes on, bounded
    // The 5,000 bullets that called themselves ended their actions and
    // stand still; those that fire two each still act.
    EXPECT_EQ(the::patterns().acting_bullet_count() + 5000, the::bullets().count());
}

// A file just under the size limit whose every command works out a formula
// of 250,000 terms: a runner pays for each operation, so twenty of them
// fire a handful of bullets a frame between them, and each frame ends.
TEST_F(Patterns, FormulasPayForTheirOperations) {
    std::string terms = "0";
    for (int k = 0; k < 250000; ++k)
        terms += "+0";
    world.write_data("heavy.xml",
                     document("<action label=\"top\"><repeat><times>1000000000</times><action>"
                              "<fire><direction>" +
                              terms + "</direction><bullet/></fire></action></repeat></action>"));
    ASSERT_EQ(world.run("heavy = bulletml_load('heavy.xml') "
                        "for k = 1, 20 do bulletml_run(heavy, p, 192, 300) end"),
              "");
    size_t fired = 0;
    for (int frame = 0; frame < 5; ++frame) {
        world.step();
        const size_t now = the::bullets().count();
        // A pass takes 1,000,000 steps: four shots of 250,003, and the
        // fifth that the last one's formula paid for.
        EXPECT_GE(now - fired, 1u);
        EXPECT_LE(now - fired, 5u);
        fired = now;
    }
    EXPECT_EQ(the::patterns().runner_count(), 20u);
}

// Runners are bounded in number and in top actions, and the memory of one
// that ended goes with it while its number is never handed out again.
TEST_F(Patterns, RunnersAndTopActionsAreCapped) {
    std::string tops;
    for (size_t k = 0; k <= bulletml::CPattern::MAX_TOP_ACTIONS; ++k)
        tops += "<action label=\"top" + std::to_string(k) + "\"><wait>1</wait></action>";
    world.write_data("tops.xml", document(tops));
    testing::internal::CaptureStderr();
    EXPECT_EQ(world.run("bulletml_load('tops.xml')"), "");
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find(
            "[string \"bulletml_load('tops.xml')\"]:1: bulletml_load: tops.xml: more than 256 "
            "top actions (actions whose label starts with \"top\"); its pattern fires "
            "nothing\n"),
        std::string::npos);
    world.write_data("still.xml", document("<action label=\"top\"><wait>100000</wait></action>"));
    ASSERT_EQ(world.run("still = bulletml_load('still.xml') "
                        "for k = 1, 100000 do bulletml_stop(bulletml_run(still, p, 192, 300)) end "
                        "runners = {} for k = 1, 1000 do runners[k] = bulletml_run(still, p, 0, 0) "
                        "end"),
              "");
    EXPECT_EQ(world.number("runners[1]"), 100001);
    EXPECT_EQ(world.number("runners[1000]"), 101000);
    EXPECT_EQ(world.run("bulletml_run(still, p, 0, 0)"),
              "[string \"bulletml_run(still, p, 0, 0)\"]:1: bulletml_run: 1000 runners play "
              "already; stop one first");
    EXPECT_EQ(the::patterns().runner_count(), CPatternManager::MAX_RUNNERS);
    ASSERT_EQ(world.run("bulletml_stop(runners[5]) again = bulletml_run(still, p, 0, 0)"), "");
    EXPECT_EQ(world.number("again"), 101001);
    EXPECT_EQ(world.text("bulletml_finished(runners[5])"), "true");
    EXPECT_EQ(world.text("bulletml_finished(runners[6])"), "false");
}

// The pattern pass is a slice of the time guard: where a replay's recording
// says the pass was stopped, it stops taking steps, so a replay fires what
// the recorded run fired whatever the speed of the machine.
TEST_F(Patterns, APassStopsWhereTheRecordingSays) {
    world.write_data("ring.xml",
                     document("<action label=\"top\"><repeat><times>100</times><action><fire>"
                              "<direction type=\"sequence\">3</direction><bullet/></fire>"
                              "</action></repeat></action>"));
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('ring.xml'), p, 192, 300)"), "");
    CTimeGuard guard;
    guard.set_replaying(true);
    // The first slice of the interval is the pass. The first shot takes
    // five steps (the repeat, its times, its action, the fire and the
    // direction's one operation), each later one three.
    guard.begin_interval({{1, 5 + 3 * 9, 0}});
    CRandom random(1, RANDOM_SCRIPTS);
    the::patterns().think(192, 100, random, &guard, 3.0);
    EXPECT_EQ(the::bullets().count(), 10u);
    EXPECT_EQ(guard.stop_count(), 1);
    // The next pass goes on where it stopped, with no stop recorded.
    guard.begin_interval();
    the::patterns().think(192, 100, random, &guard, 3.0);
    EXPECT_EQ(the::bullets().count(), 100u);
    EXPECT_FALSE(guard.has_parted());
}

// A recorded stop that the pass never reaches (it ends first) stops
// nothing, and the replay has parted from its recording.
TEST_F(Patterns, ARecordedStopThePassNeverReachesPartsTheReplay) {
    world.write_data("ring.xml",
                     document("<action label=\"top\"><repeat><times>100</times><action><fire>"
                              "<direction type=\"sequence\">3</direction><bullet/></fire>"
                              "</action></repeat></action>"));
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('ring.xml'), p, 192, 300)"), "");
    CTimeGuard guard;
    guard.set_replaying(true);
    guard.begin_interval({{1, 100000, 0}});
    CRandom random(1, RANDOM_SCRIPTS);
    the::patterns().think(192, 100, random, &guard, 3.0);
    EXPECT_EQ(the::bullets().count(), 100u);
    EXPECT_EQ(guard.stop_count(), 0);
    EXPECT_TRUE(guard.has_parted());
    EXPECT_TRUE(guard.take_parting());
    EXPECT_FALSE(guard.take_parting());
}

// A pass stopped for its time is kept with the steps it had taken then, so
// that a replay stops where the run stopped, not at the end of the pass's
// steps (which it would then never reach); and a recorded stop further on
// than the pass gets does not turn its clock off.
TEST(PatternFrame, AStopForTimeKeepsTheStepsTakenThen) {
    bulletml::SFrame run;
    run.steps_at_start = run.steps_left;
    run.steps_left -= 1234;
    run.limit_ticks = 1;
    run.start_ticks = cpu_ticks::now() - 2;
    EXPECT_TRUE(run.time_up());
    EXPECT_EQ(run.steps_left, 0);
    EXPECT_EQ(run.steps_taken(), 1234);
    bulletml::SFrame replay;
    replay.steps_at_start = replay.steps_left;
    replay.stop_at = run.steps_taken();
    replay.steps_left -= 1233;
    EXPECT_FALSE(replay.time_up());
    replay.steps_left -= 1;
    EXPECT_TRUE(replay.time_up());
    EXPECT_EQ(replay.steps_taken(), 1234);
    EXPECT_TRUE(replay.stopped_as_recorded);
    // A recorded stop further on leaves the clock on: the pass stops for
    // its time all the same.
    bulletml::SFrame doctored;
    doctored.steps_at_start = doctored.steps_left;
    doctored.stop_at = 1000000;
    doctored.steps_left -= 10;
    doctored.limit_ticks = 1;
    doctored.start_ticks = cpu_ticks::now() - 2;
    EXPECT_TRUE(doctored.time_up());
    EXPECT_FALSE(doctored.stopped_as_recorded);
    EXPECT_EQ(doctored.steps_taken(), 10);
}

// Starting a bullet's actions is a step of the pass too: bullets whose
// actions start with a reference whose parameter is a formula of 300,000
// terms start a few a frame (each one is paid for), not all in the frame
// after they were fired.
TEST_F(Patterns, StartingActionsIsPaidForAndWaitsForTheNextPass) {
    std::string terms = "0";
    for (int k = 0; k < 300000; ++k)
        terms += "+0";
    world.write_data("starts.xml",
                     document("<action label=\"top\"><repeat><times>50</times><action><fire>"
                              "<bullet><actionRef label=\"shoot\"><param>" +
                              terms +
                              "</param></actionRef></bullet></fire></action></repeat></action>"
                              "<action label=\"shoot\"><fire><bullet/></fire></action>"));
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('starts.xml'), p, 192, 300)"), "");
    world.step(3);
    // The 50 fired, and each started a few a pass: well under the 50
    // shots all of them would have fired by now.
    const size_t early = the::bullets().count();
    EXPECT_GT(early, 50u);
    EXPECT_LT(early, 50u + 20);
    world.step(40);
    EXPECT_EQ(the::bullets().count(), 100u);
}

// A bullet held by a delay holds its actions too: when it moves again, its
// waits go on from where they stood, with no burst of what they held back.
TEST_F(Patterns, ADelayedBulletsWaitsStandStill) {
    world.write_data(
        "dropper.xml",
        document("<action label=\"top\"><fire><speed>0</speed><bullet><action>"
                 "<repeat><times>100</times><action><fire><direction "
                 "type=\"absolute\">180</direction><speed>2</speed><bullet/></fire>"
                 "<wait>10</wait></action></repeat></action></bullet></fire></action>"));
    ASSERT_EQ(world.run("bulletml_run(bulletml_load('dropper.xml'), p, 192, 300)"), "");
    world.step(2); // the dropper is made, drops once and waits
    EXPECT_EQ(the::bullets().count(), 2u);
    ASSERT_EQ(world.run("enbullet_set_delay(1, 60)"), "");
    world.step(60);
    EXPECT_EQ(the::bullets().count(), 2u); // held: nothing dropped
    world.step(12);
    EXPECT_EQ(the::bullets().count(), 3u); // the rest of its wait, then one drop
}

// Numbers no float holds: a direction of 1e70 still gives a direction, a
// speed of 0/0 a bullet that leaves at once, $n past every parameter 1, and
// a change toward infinity with a negative term an emitter gone to
// infinity, whose next bullet leaves at once.
TEST_F(Patterns, NumbersNoFloatHoldsLeaveFiniteBulletsOrNone) {
    world.write_data(
        "numbers.xml",
        document("<action label=\"top\"><fire><direction type=\"absolute\">1"
                 "0000000000000000000000000000000000000000000000000000000000000000000000"
                 "</direction><speed>1</speed><bullet/></fire>"
                 "<fire><speed>0/0</speed><bullet/></fire>"
                 "<actionRef label=\"p\"><param>1</param></actionRef>"
                 "<changeSpeed><speed>1/0</speed><term>-99999999999</term></changeSpeed>"
                 "<wait>2</wait><fire><bullet/></fire><wait>99999999999999999999</wait></action>"
                 "<action label=\"p\"><fire><direction>$99999999999999999999999</direction>"
                 "<bullet/></fire></action>"));
    ASSERT_EQ(world.run("r = bulletml_run(bulletml_load('numbers.xml'), p, 192, 300)"), "");
    world.step(5);
    ASSERT_EQ(the::bullets().count(), 2u);
    // The $n bullet: 1 degree right of the aim, at the default speed.
    const double radians = 181 * 3.14159265358979323846 / 180;
    EXPECT_NEAR(world.number("select(1, enbullet_get_position(3))"), 192 + 5 * std::sin(radians),
                1e-3);
    EXPECT_NEAR(world.number("select(2, enbullet_get_position(3))"), 300 + 5 * std::cos(radians),
                1e-3);
    const double x = world.number("select(1, enbullet_get_position(1))");
    const double y = world.number("select(2, enbullet_get_position(1))");
    EXPECT_NEAR(std::hypot(x - 192, y - 300), 5, 1e-3);
    EXPECT_EQ(world.text("bulletml_finished(r)"), "false");
}

} // namespace
