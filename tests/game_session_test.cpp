// The runs the game session plays, in a headless world: the main game
// through every stage in one run, with what it carries from stage to stage,
// its one score in its table and its recording replayed through all its
// stages; practice from a mark, played idle and protected up to it, its
// scores kept apart; and the marks a played stage made, kept for practice
// (a watched one's never).
#include "engine/engine.h"
#include "gameplay/play_state.h"
#include "support/report_field.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using testing_support::CTestWorld;
using testing_support::report_field;

// Three stages, each clearing itself after a few frames with a score, lives
// and grazes of its own making, and a bomb used: what each stage was handed
// at its start is in carried<N>. A random number marks each stage's state,
// so that a replay that built a stage from another seed parts.
std::map<std::string, std::string> three_stages() {
    std::map<std::string, std::string> scripts;
    for (int stage = 1; stage <= 3; ++stage) {
        const std::string n = std::to_string(stage);
        scripts["level" + n] = "carried" + n +
                               " = {game_carried()} drawn = math.random(1000) "
                               "engine_mark('wave" +
                               n +
                               "') "
                               "bomb_set_stock(" +
                               std::to_string(4 - stage) +
                               ") "
                               "wait_time(3) "
                               "game_end(1, " +
                               n + "000 + drawn, " + std::to_string(4 - stage) + ", " + n +
                               "0) "
                               "wait_time(100)";
    }
    return scripts;
}

// Steps until the stage is played (at most limit passes), and one step of
// it.
void step_to_stage(CTestWorld& world, int stage, int limit = 20) {
    for (int k = 0; k < limit && world.number("game_stage()") != stage; ++k)
        world.step();
    ASSERT_EQ(world.number("game_stage()"), stage);
    world.step();
}

TEST(MainGame, CarriesScoreLivesGrazeAndBombsFromStageToStageToOneScore) {
    SOptions options;
    options.seeded = true;
    options.seed = 77;
    CTestWorld world(true, three_stages(), options);
    world.step();
    EXPECT_EQ(world.text("game_practice()"), "nil");
    EXPECT_EQ(world.number("#carried1"), 0); // the run's first stage starts afresh
    step_to_stage(world, 2);
    const double drawn1 = world.number("carried2[1]") - 1000;
    EXPECT_GE(drawn1, 1);
    EXPECT_EQ(world.text("table.concat(carried2, ' ', 2)"), "3 10 3");
    step_to_stage(world, 3);
    EXPECT_EQ(world.text("table.concat(carried3, ' ', 2)"), "2 20 2");
    // Headless, no name is asked: the score goes into the table at once.
    world.step(6);
    ASSERT_STREQ(screen_row(the::engine().screen()).name, "ALL CLEAR");
    const CScoreTable& scores = the::world().kept.scores;
    ASSERT_EQ(scores.get({0, 2}).size(), 1u);
    EXPECT_GT(scores.get({0, 2})[0].points, 3000);
    for (int stage = 1; stage <= 3; ++stage)
        EXPECT_TRUE(scores.get({stage, 2}).empty()) << stage;
    EXPECT_EQ(scores.reached(), 3);
    EXPECT_EQ(scores.marks(2), (std::vector<std::string>{"wave2"}));
    const std::vector<SStageRun>& runs = the::engine().get_totals().stage_runs;
    ASSERT_EQ(runs.size(), 2u); // the third is still on the screen
    EXPECT_EQ(runs[0].stage, 1);
    EXPECT_EQ(runs[1].stage, 2);
    // Each ended because it was cleared, though no screen showed it.
    for (const SStageRun& run : runs) {
        EXPECT_EQ(run.end, "cleared");
        EXPECT_EQ(run.screen, "PLAYING");
    }
}

// A restart (the pause menu's, or F5) in a later stage of the main game
// starts the run again from its first stage, built from the same seed and
// carrying nothing; one in practice starts its stage again from its mark.
TEST(MainGame, ARestartStartsTheRunAgainFromWhereItStarted) {
    SOptions options;
    options.seeded = true;
    options.seed = 77;
    CTestWorld world(true, three_stages(), options);
    world.step();
    const double drawn = world.number("drawn");
    step_to_stage(world, 2);
    the::play().restart_requested = true;
    step_to_stage(world, 1, 2);
    EXPECT_EQ(world.number("#carried1"), 0);
    EXPECT_EQ(world.number("drawn"), drawn);
    EXPECT_EQ(world.text("game_practice()"), "nil");

    ASSERT_EQ(world.run("game_start(2, 2, 'wave2')"), "");
    step_to_stage(world, 2);
    the::play().restart_requested = true;
    world.step();
    EXPECT_EQ(world.number("game_stage()"), 2);
    EXPECT_EQ(world.text("game_practice()"), "wave2");
    EXPECT_EQ(the::engine().get_totals().restarts, 2);
}

// The stages of a main game's recording are built from the run's seed and
// the stage's number: replayed, every stage plays as it did, to the same
// digest (the run recorded went through its title-less start, the replay
// through none).
TEST(MainGame, ARecordingReplaysThroughEveryStageToTheSameDigest) {
    testing_support::CTempDir dir;
    const std::string recording = dir.file("run.vxr");
    std::string recorded, replayed;
    for (bool replay : {false, true}) {
        SOptions options;
        if (replay)
            options.replay = recording;
        else
            options.record = recording;
        CTestWorld world(true, three_stages(), options);
        step_to_stage(world, 3);
        world.step(6);
        ASSERT_STREQ(screen_row(the::engine().screen()).name, "ALL CLEAR");
        const std::string report = the::engine().report();
        (replay ? replayed : recorded) = report;
        if (!replay) {
            ASSERT_TRUE(the::world().input.close());
        }
    }
    EXPECT_EQ(report_field(replayed, "state_hash"), report_field(recorded, "state_hash"));
    EXPECT_EQ(report_field(replayed, "frames"), report_field(recorded, "frames"));
    EXPECT_EQ(report_field(replayed, "stage"), "3");
}

// A main game saved as a replay in its third stage and watched at once: the
// replay plays from the run's first stage through every stage (its stages
// seeded from the run's first seed, whatever the watching session started
// before) and comes where it was saved in the state the run had there.
TEST(MainGame, ASavedReplayIsWatchedThroughEveryStage) {
    std::map<std::string, std::string> scripts = three_stages();
    // Where the stage's sprite stands is drawn from its seed.
    scripts["level3"] = "sprite_set_position(sprite_create('bullet.png', LAYER_ENEMY), "
                        "math.random(300), 200, 0) wait_time(5) "
                        "if not game_watching() then replay_watch(replay_save()) end "
                        "wait_time(100)";
    CTestWorld world(true, scripts);
    SKept& kept = the::world().kept;
    kept.enabled = true;
    kept.config_folder = world.path("config");
    kept.data_folder = world.path("share");
    world.step();
    // A start from the menus first: the run's seed is no longer the
    // program's.
    ASSERT_EQ(world.run("game_new(2)"), "");
    world.step();
    step_to_stage(world, 3);
    world.step(5);
    SStageRun saved;
    for (const SStageRun& run : the::engine().get_totals().stage_runs)
        if (run.how == "saved")
            saved = run;
    ASSERT_EQ(saved.stage, 3);
    EXPECT_TRUE(world.get_world().session.watching());
    // (The engine's loop, not a pass, ends the replay at its last step.)
    for (int k = 0;
         k < 40 && (world.number("game_stage()") != 3 || the::play().frame < saved.frames); ++k)
        world.step();
    EXPECT_EQ(world.number("game_stage()"), 3);
    EXPECT_EQ(the::play().frame, saved.frames);
    EXPECT_EQ(report_field(the::engine().report(), "state_hash"), "\"" + saved.state_hash + "\"");
}

// A stage that drops a bullet on the ship every frame, marks "boss2" at its
// fortieth frame and goes on dropping; the hero script counts its hits and
// shots.
const char* const MARKED_LEVEL = R"(
local p = enbullet_create_proto("bullet.png", 0, 0, 1)
engine_mark("wave1")
for frame = 1, 40 do
    enbullet_create(p, hero_x(), hero_y() + 20, 5, -90)
    wait_time(1)
end
engine_mark("boss2")
while true do
    enbullet_create(p, hero_x(), hero_y() + 20, 5, -90)
    wait_time(1)
end
)";
const char* const COUNTING_HERO = "hits, shots = 0, 0 function hero_die() hits = hits + 1 end "
                                  "function hero_fire() shots = shots + 1 end";

// Up to its mark a practice run plays the ship idle, whatever is held, and
// where no bullet can hit it; from the mark on it is the player's.
TEST(Practice, FromAMarkTheShipIsIdleAndProtectedUntilTheMark) {
    CTestWorld world(true, {{"hero", COUNTING_HERO}, {"level1", MARKED_LEVEL}});
    ASSERT_EQ(world.run("game_start(1, 2, 'boss2')"), "");
    world.step();
    EXPECT_EQ(world.text("game_practice()"), "boss2");
    world.press(SDLK_z);
    world.press(SDLK_RIGHT);
    world.step(30);
    EXPECT_EQ(world.text("select(2, game_practice())"), "true");
    EXPECT_TRUE(the::play().shielded);
    EXPECT_EQ(world.number("hits"), 0);
    EXPECT_EQ(world.number("shots"), 0);
    EXPECT_FLOAT_EQ(the::hero().x, 192.0f);
    world.step(15);
    EXPECT_EQ(world.text("select(2, game_practice())"), "false");
    EXPECT_FALSE(the::play().shielded);
    EXPECT_GT(world.number("shots"), 0);
    EXPECT_GT(the::hero().x, 192.0f);
    world.release(SDLK_RIGHT);
    world.step(10);
    EXPECT_GT(world.number("hits"), 0);
    // The panel said where the run was going; it no longer does.
    for (const std::string& line : the::engine().panel_lines())
        EXPECT_EQ(line.find("SKIPPING TO"), std::string::npos) << line;
}

// A mark the stage never makes leaves the run protected until the stage
// ends; then its end shows, as it would have been.
TEST(Practice, AMarkThatNeverComesWaitsUntilTheStageEnds) {
    CTestWorld world(true, {{"level1", "wait_time(10) game_end(0, 0) wait_time(100)"}});
    ASSERT_EQ(world.run("game_start(1, 1, 'never')"), "");
    world.step(3);
    EXPECT_EQ(world.text("select(2, game_practice())"), "true");
    bool said = false;
    for (const std::string& line : the::engine().panel_lines())
        said = said || line == "SKIPPING TO NEVER";
    EXPECT_TRUE(said);
    world.step(10);
    EXPECT_STREQ(screen_row(the::engine().screen()).name, "GAME OVER");
    EXPECT_FALSE(world.get_world().session.practice_waiting());
}

// A practised stage cleared reaches no stage: practice offers what the main
// game has reached.
TEST(Practice, AClearedPractisedStageReachesNothing) {
    CTestWorld world(true, three_stages());
    ASSERT_EQ(world.run("game_start(1, 2)"), "");
    world.step(6);
    ASSERT_STREQ(screen_row(the::engine().screen()).name, "STAGE CLEAR");
    EXPECT_EQ(the::world().kept.scores.get({1, 2}).size(), 1u);
    EXPECT_EQ(the::world().kept.scores.reached(), 1);
    EXPECT_EQ(world.number("game_reached()"), 1);
}

// A practice score goes into the table of its stage, start and difficulty,
// never into the main game's; the marks the stage made are kept, in their
// order, and offered for practice.
TEST(Practice, ScoresAreKeptApartAndTheMarksSeenAreOffered) {
    CTestWorld world(true, {{"level1", "engine_mark('wave1') wait_time(2) engine_mark('boss2') "
                                       "wait_time(2) game_end(0, 500) wait_time(100)"}});
    EXPECT_EQ(world.number("#game_marks(1)"), 0);
    ASSERT_EQ(world.run("game_start(1, 3, 'boss2')"), "");
    world.step(8);
    ASSERT_STREQ(screen_row(the::engine().screen()).name, "GAME OVER");
    const CScoreTable& scores = the::world().kept.scores;
    ASSERT_EQ(scores.get({1, 3, "boss2"}).size(), 1u);
    EXPECT_EQ(scores.get({1, 3, "boss2"})[0].points, 500);
    EXPECT_TRUE(scores.get({0, 3}).empty());
    EXPECT_TRUE(scores.get({1, 3}).empty());
    EXPECT_EQ(scores.reached(), 1); // practice reaches nothing
    EXPECT_EQ(world.text("table.concat(game_marks(1), ' ')"), "wave1 boss2");
    EXPECT_EQ(world.number("scores_get(1, 3, 'boss2')[1].points"), 500);
    EXPECT_EQ(world.number("#scores_get(0, 3)"), 0);
    EXPECT_NE(world.run("game_start(1, 2, 'boss 2')").find("\"boss 2\" is no mark's name"),
              std::string::npos);
}

// A watched replay adds no marks to those practice offers, also once it is
// left for another stage (or the title): only played runs do. Here the main
// game is saved and watched, the replay starts practice, and practice ends
// its stage.
TEST(Practice, AWatchedReplayAddsNoMarks) {
    CTestWorld world(true, {{"level1", R"(
if game_watching() then
    engine_mark("watched")
    wait_time(1)
    game_start(1, 2)
elseif game_practice() == nil then
    wait_time(2)
    replay_watch(replay_save())
else
    engine_mark("practised")
    wait_time(1)
    game_end(0, 0)
end
wait_time(100)
)"}});
    SKept& kept = the::world().kept;
    kept.enabled = true;
    kept.config_folder = world.path("config");
    kept.data_folder = world.path("share");
    bool watched = false;
    for (int k = 0; k < 20 && !(watched && !world.get_world().session.watching()); ++k) {
        world.step();
        watched = watched || world.get_world().session.watching();
    }
    ASSERT_TRUE(watched);
    world.step(4);
    ASSERT_STREQ(screen_row(the::engine().screen()).name, "GAME OVER");
    EXPECT_EQ(world.text("table.concat(game_marks(1), ' ')"), "practised");
}

} // namespace
