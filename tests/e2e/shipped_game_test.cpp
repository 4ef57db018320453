// The shipped data set on the real binary: a minute of play with scripted
// input stays quiet and draws a lit, busy playfield with sound, and the
// packed archive plays exactly like the same files in a directory.
//
// With VEXAL_SCREENSHOT_DIR set, the minute-long run also copies its
// screenshots there (that is how the README's pictures are made).
#include "input/recording.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <SDL/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const std::string BUILD_DIR = VEXAL_BUILD_DIR;

// Missing data fails: a skip would let these tests vanish from a green run.
#define REQUIRE_SHIPPED_DATA()                                                                     \
    do {                                                                                           \
        ASSERT_TRUE(VEXAL_DATA_BUILT) << "the data set is not built (VEXAL_DATA is OFF)";          \
        ASSERT_TRUE(fs::exists(BUILD_DIR + "/vexal.dat")) << "build the data set first";           \
    } while (0)

std::vector<std::string> screenshots(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().extension() == ".bmp")
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

struct SPlayfieldStats {
    size_t distinct_colours = 0;
    double lit_fraction = 0; // pixels brighter than a dark ground
    bool panel_drawn = false;
};

// Reads a screenshot and measures the playfield (x 32..415, rows 16..463
// from the top) and one pixel of the status panel.
bool measure(const std::string& path, SPlayfieldStats& stats) {
    SPicture image = picture_of(SDL_LoadBMP(path.c_str()));
    if (image.width != 640 || image.height != 480)
        return false;
    auto pixel = [&](int x, int y) { return image.at(x, y); };
    std::set<uint32_t> colours;
    size_t lit = 0, total = 0;
    for (int y = 16; y < 464; ++y)
        for (int x = 32; x < 416; ++x) {
            uint32_t c = pixel(x, y);
            colours.insert(c);
            int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            lit += (r * 3 + g * 6 + b) / 10 > 40;
            ++total;
        }
    stats.distinct_colours = colours.size();
    stats.lit_fraction = double(lit) / total;
    stats.panel_drawn = pixel(530, 70) != 0; // the title's glow on the panel
    return true;
}

// The relative luminance of a screenshot's pixel (0xBBGGRR).
double luminance(uint32_t pixel) {
    auto linear = [](uint32_t byte) {
        const double v = (byte & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel) + 0.7152 * linear(pixel >> 8) + 0.0722 * linear(pixel >> 16);
}

// The tallest run of lettered rows across the playfield where the stages'
// title cards stand (field heights 200 to 300, rows 164 to 263 from the
// top): a row is lettered when at least four of its pixels are brighter
// than the region's median by a contrast of 4.5 or more.
int title_card_height(const std::string& path) {
    SPicture image = picture_of(SDL_LoadBMP(path.c_str()));
    if (image.width != 640 || image.height != 480)
        return 0;
    std::vector<double> levels;
    for (int y = 164; y < 264; ++y)
        for (int x = 32; x < 416; ++x)
            levels.push_back(luminance(image.at(x, y)));
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    int tallest = 0, run = 0;
    for (int row = 0; row < 100; ++row) {
        int lettered = 0;
        for (int x = 0; x < 384; ++x)
            lettered += (levels[size_t(row) * 384 + size_t(x)] + 0.05) / (median + 0.05) >= 4.5;
        run = lettered >= 4 ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    return tallest;
}

// SDL's disk audio driver announces itself on the error stream; that
// notice is SDL's, not the game's.
std::string without_disk_driver_notice(const std::string& errors) {
    std::istringstream lines(errors);
    std::string line, rest;
    while (std::getline(lines, line))
        if (line.rfind("WARNING: You are using the SDL disk writer audio driver!", 0) != 0 &&
            line.rfind(" Writing to file [", 0) != 0)
            rest += line + "\n";
    return rest;
}

// The data set staged by the build, copied to directory/vexal/.
void copy_staged_data(const std::string& directory) {
    fs::create_directories(directory);
    fs::copy(BUILD_DIR + "/data/vexal", directory + "/vexal", fs::copy_options::recursive);
}

// How many stages the shipped data set has (level1.luc, level2.luc ...).
int shipped_stages() {
    int stages = 0;
    while (fs::exists(BUILD_DIR + "/data/vexal/level" + std::to_string(stages + 1) + ".luc"))
        ++stages;
    return stages;
}

// The staged data with the ship never hit in every stage: a lost game
// stands the field still and ends a headless run, and these tests look at
// the stages playing on. Each stage writes "cleared FRAME" to cleared.txt
// when the hero script's stage_clear turns true (its boss is defeated).
void copy_invulnerable_data(const std::string& directory) {
    copy_staged_data(directory);
    for (int stage = 1; stage <= shipped_stages(); ++stage) {
        const std::string path = directory + "/vexal/level" + std::to_string(stage) + ".luc";
        const std::string source = read_text(path);
        std::ofstream(path) << "engine_god_mode(-1) thread_start(function() "
                               "while not stage_clear do wait_time(1) end "
                               "local f = io.open(\"cleared.txt\", \"w\") "
                               "f:write(\"cleared \", engine_get_frame()) f:close() end, \"\") "
                            << source;
    }
}

// A level that exercises the shipped hero script and sheets deterministically
// and records every frame: bullets aimed at the resting hero hit and graze
// it, and the hero script counts lives and grazes. It ends by writing "end".
const char* const PROBE_LEVEL = R"(
local out = io.open("probe.txt", "w")
local orb = enbullet_create_proto("bullets.png", 1, 1, 0.65)
local big = enbullet_create_proto("bullets.png", 0, 0, 1.6)
for i = 1, 5 do
    enbullet_create_target(orb, 150 + i * 14, 420, 5, 192, 100, 0)
end
enbullet_create(big, 40, 60, 0, 0)
for f = 1, 320 do
    local hx, hy = sprite_get_position(hero_sprite())
    out:write(engine_get_frame(), " ", lives, " ", graze, " ", hx, " ", hy, "\n")
    if f == 200 then
        enbullet_create(orb, 210, 440, 6, -90) -- passes 18 pixels from the hero
    elseif f == 230 then
        enbullet_create(orb, 196, 440, 6, -90) -- hits it
    end
    wait_time(1)
end
for _, name in ipairs({"shot.wav", "graze.wav", "hit.wav", "explode.wav"}) do
    out:write(name, " ", tostring(sounds[name]), "\n")
end
out:write("end\n")
out:close()
)";

// The lives and grazes the probe recorded in its last frame.
void last_counts(const std::string& record, int& lives, int& grazes) {
    std::istringstream lines(record);
    std::string line;
    lives = grazes = -1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int frame, l, g;
        if (fields >> frame >> l >> g)
            lives = l, grazes = g;
    }
}

std::string play_probe(const std::string& directory) {
    CGameProcess game(directory, {}, {"--stage", "1"});
    EXPECT_TRUE(game.find_window());
    bool finished = wait_until(
        [&] {
            std::ifstream in(directory + "/probe.txt");
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            return text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0;
        },
        seconds(40));
    EXPECT_TRUE(finished);
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "");
    return read_text(directory + "/probe.txt");
}

} // namespace

TEST(ShippedGame, PlaysAMinuteQuietlyWithABusyLitPlayfieldAndSound) {
    REQUIRE_SHIPPED_DATA();
    CTempDir dir;
    copy_invulnerable_data(dir.path());
    CGameProcess game(dir.path(),
                      {{"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", dir.file("audio.raw")},
                       {"SDL_DISKAUDIODELAY", "20"}},
                      {"--stage", "1"});
    ASSERT_TRUE(game.find_window());

    // A minute of play: fire held throughout, weaving left and right,
    // focusing every other sweep, screenshots at about 15, 35 and 55 s.
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    const std::vector<seconds> shot_times = {seconds(15), seconds(35), seconds(55)};
    size_t next_shot = 0;
    game.key_down("z");
    for (int sweep = 0; elapsed() < seconds(60); ++sweep) {
        ASSERT_TRUE(game.running()) << "the game ended after " << sweep << " sweeps";
        bool focus = sweep % 2 == 1;
        if (focus)
            game.key_down("Shift_L");
        const char* direction = sweep % 4 < 2 ? "Left" : "Right";
        game.key_down(direction);
        std::this_thread::sleep_for(milliseconds(350));
        game.key_up(direction);
        game.key_down(sweep % 3 ? "Down" : "Up");
        std::this_thread::sleep_for(milliseconds(150));
        game.key_up(sweep % 3 ? "Down" : "Up");
        if (focus)
            game.key_up("Shift_L");
        if (next_shot < shot_times.size() && elapsed() >= shot_times[next_shot]) {
            game.key("Print");
            ++next_shot;
            // A second screenshot within the same second would replace it.
            std::this_thread::sleep_for(milliseconds(1100));
        }
    }
    game.key_up("z");
    EXPECT_TRUE(game.running());
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(without_disk_driver_notice(game.error_output()), "");

    std::vector<std::string> shots = screenshots(dir.path());
    ASSERT_EQ(shots.size(), shot_times.size());
    for (const std::string& shot : shots) {
        SPlayfieldStats stats;
        ASSERT_TRUE(measure(shot, stats)) << shot;
        EXPECT_GE(stats.distinct_colours, 1000u) << shot;
        EXPECT_GE(stats.lit_fraction, 0.3) << shot;
        EXPECT_TRUE(stats.panel_drawn) << shot;
    }
    if (const char* keep = std::getenv("VEXAL_SCREENSHOT_DIR"))
        for (const std::string& shot : shots)
            fs::copy_file(shot, fs::path(keep) / fs::path(shot).filename(),
                          fs::copy_options::overwrite_existing);

    // Music and effects reached the mixer: the mixed output is not silent.
    std::ifstream audio(dir.file("audio.raw"), std::ios::binary);
    std::vector<char> samples((std::istreambuf_iterator<char>(audio)),
                              std::istreambuf_iterator<char>());
    size_t loud = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        int16_t value = int16_t(uint8_t(samples[i]) | uint8_t(samples[i + 1]) << 8);
        loud += std::abs(value) > 1000;
    }
    EXPECT_GT(loud, samples.size() / 2 / 100) << "less than 1 % of the samples are audible";
}

TEST(ShippedGame, PackedArchiveAndDirectoryPlayTheSame) {
    REQUIRE_SHIPPED_DATA();
    CTempDir as_directory, as_archive;
    copy_staged_data(as_directory.path());
    std::ofstream(as_directory.file("vexal/level1.luc")) << PROBE_LEVEL;

    // The archive is packed from the same files by the packer command.
    copy_staged_data(as_archive.file("stage"));
    std::ofstream(as_archive.file("stage/vexal/level1.luc")) << PROBE_LEVEL;
    std::string pack = BUILD_DIR + "/vexal_pack " + as_archive.file("stage/vexal") + " " +
                       as_archive.file("vexal.dat");
    ASSERT_EQ(std::system(pack.c_str()), 0);
    fs::remove_all(as_archive.file("stage"));
    ASSERT_FALSE(fs::exists(as_archive.file("vexal")));

    std::string from_directory = play_probe(as_directory.path());
    std::string from_archive = play_probe(as_archive.path());
    EXPECT_EQ(from_archive, from_directory);

    // The probe saw the shipped hero script at work: the hero at rest where
    // the game puts it, two hits costing two lives, a graze counted, and the
    // sounds loaded.
    EXPECT_EQ(from_directory.rfind("1 3 0 192 100\n", 0), 0u) << from_directory;
    int lives = 0, grazes = 0;
    last_counts(from_directory, lives, grazes);
    EXPECT_EQ(lives, 1);
    EXPECT_GE(grazes, 1);
    EXPECT_EQ(from_directory.find("nil"), std::string::npos);
}

// Every stage plays headless at every difficulty without a script error,
// and a harder difficulty puts more bullets on the field at once.
TEST(ShippedGame, EveryStagePlaysAtEveryDifficulty) {
    REQUIRE_SHIPPED_DATA();
    CTempDir dir;
    copy_invulnerable_data(dir.path());
    ASSERT_EQ(shipped_stages(), 3);
    for (int stage = 1; stage <= shipped_stages(); ++stage) {
        long peak[4] = {0, 0, 0, 0};
        for (int difficulty = 1; difficulty <= 3; ++difficulty) {
            const std::string report = dir.file("r.json");
            const std::string errors = run_command(
                "cd '" + dir.path() + "' && '" + VEXAL_BINARY +
                "' --headless --debug --seed 5 --frames 9000 --stage " + std::to_string(stage) +
                " --difficulty " + std::to_string(difficulty) + " --report r.json 2>&1");
            const std::string text = read_text(report);
            EXPECT_EQ(report_field(text, "script_errors"), "0") << errors;
            EXPECT_EQ(report_field(text, "stage"), std::to_string(stage));
            EXPECT_EQ(report_field(text, "difficulty"), std::to_string(difficulty));
            peak[difficulty] = std::stol(report_field(text, "peak_bullets"));
        }
        EXPECT_LT(peak[1], peak[2]) << "stage " << stage;
        EXPECT_LT(peak[2], peak[3]) << "stage " << stage;
    }
}

// Every stage, its ship never hit and no key pressed, plays to its end:
// its boss is defeated or outlasted, the stage is cleared and the headless
// run ends by itself on the end screen, having marked every wave and boss
// phase in order, with no script error and no warning.
TEST(ShippedGame, EveryStagePlaysToItsEndMarkingItsWavesAndPhases) {
    REQUIRE_SHIPPED_DATA();
    const std::vector<std::vector<std::string>> marks = {
        {"wave1", "wave2", "wave3", "wave4", "boss1", "boss2", "boss3"},
        {"wave1", "wave2", "boss1", "boss2"},
        {"wave1", "wave2", "wave3", "midboss", "wave4", "boss1", "boss2", "boss3"},
    };
    ASSERT_EQ(shipped_stages(), int(marks.size()));
    const int cap = 20000;
    for (int stage = 1; stage <= shipped_stages(); ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        CTempDir dir;
        copy_invulnerable_data(dir.path());
        const std::string errors =
            run_command("cd '" + dir.path() + "' && '" + VEXAL_BINARY +
                        "' --headless --debug --seed 5 " + "--frames " + std::to_string(cap) +
                        " --stage " + std::to_string(stage) + " --report r.json 2>&1");
        const std::string report = read_text(dir.file("r.json"));
        EXPECT_EQ(report_field(report, "script_errors"), "0") << errors;
        EXPECT_EQ(report_field(report, "warnings"), "0") << errors;
        EXPECT_EQ(errors.find("warning"), std::string::npos) << errors;
        const std::string cleared = read_text(dir.file("cleared.txt"));
        ASSERT_EQ(cleared.rfind("cleared ", 0), 0u) << "the stage was not cleared";
        const int frames = std::stoi(report_field(report, "frames"));
        EXPECT_LT(std::stoi(cleared.substr(8)), frames);
        EXPECT_LT(frames, cap) << "the run did not reach the end screen";
        std::vector<std::string> named;
        const std::string list = report_array(report, "marks");
        const std::regex mark("\\[[0-9]+, \"([a-z0-9]+)\"\\]");
        for (std::sregex_iterator it(list.begin(), list.end(), mark), end; it != end; ++it)
            named.push_back((*it)[1]);
        EXPECT_EQ(named, marks[size_t(stage - 1)]) << list;
    }
}

// Every stage opens on a title card that reads on its ground: lettering
// at least 20 rows tall that stands out from what lies round it by a
// contrast of 4.5 or more. (Small letters tinted like their ground, as the
// second stage's once were, do not.)
TEST(ShippedGame, EveryStageOpensOnATitleCardThatReads) {
    REQUIRE_SHIPPED_DATA();
    ASSERT_EQ(shipped_stages(), 3);
    for (int stage = 1; stage <= shipped_stages(); ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        CTempDir dir;
        fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
        CGameProcess game(dir.path(), {},
                          {"--debug", "--stage", std::to_string(stage), "--skip-to", "45"});
        ASSERT_TRUE(game.find_window());
        // Every card stands whole from frame 45 to frame 150 at least.
        ASSERT_TRUE(wait_until([&] {
            return game.error_output().find("skip: shown from step 45") != std::string::npos;
        }));
        game.key("Print");
        std::string shot;
        ASSERT_TRUE(wait_until([&] {
            const std::vector<std::string> taken = screenshots(dir.path());
            if (!taken.empty() && complete_bmp(taken[0]))
                shot = taken[0];
            return !shot.empty();
        }));
        game.key("Escape");
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_GE(title_card_height(shot), 20);
        if (const char* keep = std::getenv("VEXAL_SCREENSHOT_DIR"))
            fs::copy_file(shot, fs::path(keep) / ("title_card" + std::to_string(stage) + ".bmp"),
                          fs::copy_options::overwrite_existing);
    }
}

// The stage alone (practice from its start), fire held from the first
// step: sweeping right and left, or standing still where the ship starts.
void write_fire_held_recording(const std::string& path, int stage, int difficulty,
                               std::uint32_t seed, int steps, bool sweeping) {
    SRecordingInfo info;
    info.seed = seed;
    info.stage = static_cast<std::uint32_t>(stage);
    info.difficulty = static_cast<std::uint32_t>(difficulty);
    info.practice = true; // the stage alone: a cleared one ends the run
    std::vector<unsigned char> out = recording_header(info);
    for (int step = 0; step < steps; ++step) {
        SControllerState state{};
        const int sweep = (step / 60) % 4;
        if (sweeping) {
            state.speed = sweep == 0 || sweep == 2 ? 1.0f : 0.0f;
            state.angle = sweep == 2 ? static_cast<float>(M_PI) : 0.0f;
        }
        state.fire = step == 0 ? EDGE_PRESSED : EDGE_HELD;
        append_step(out, state, false);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A fair first minute: a newcomer who never moves and holds fire from the
// first frame (a recording replayed headless) lasts at least 30 seconds on
// normal and 60 on easy on every stage, as the genre's first stages allow
// (easy spends its bombs on the hits), and hard stays hard:
// such a player loses stage 1 on hard within 20 seconds. The stages hardly
// hang on the seed; two are played.
TEST(ShippedGame, APlayerWhoStandsStillWithFireHeldLastsAFairWhile) {
    REQUIRE_SHIPPED_DATA();
    CTempDir dir;
    fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
    const struct {
        int stage, difficulty;
        double at_least, below;
    } cases[] = {{1, 1, 60, 1e9}, {1, 2, 30, 1e9}, {1, 3, 0, 20},  {2, 1, 60, 1e9},
                 {2, 2, 30, 1e9}, {3, 1, 60, 1e9}, {3, 2, 30, 1e9}};
    for (const auto& c : cases)
        for (std::uint32_t seed : {1u, 4u}) {
            SCOPED_TRACE("stage " + std::to_string(c.stage) + " difficulty " +
                         std::to_string(c.difficulty) + " seed " + std::to_string(seed));
            write_fire_held_recording(dir.file("still.rec"), c.stage, c.difficulty, seed, 20000,
                                      false);
            const std::string errors = run_command("cd '" + dir.path() + "' && '" + VEXAL_BINARY +
                                                   "' --headless --replay still.rec "
                                                   "--report r.json 2>&1");
            const std::string text = read_text(dir.file("r.json"));
            EXPECT_EQ(report_field(text, "script_errors"), "0") << errors;
            const double seconds = std::stol(report_field(text, "frames")) / 60.0;
            // The recording outlasts every such run: it ended in a lost game.
            EXPECT_LT(seconds, 20000 / 60.0);
            EXPECT_GE(seconds, c.at_least);
            EXPECT_LT(seconds, c.below);
        }
}

// --god, the shipped data set as it comes: an idle ship that cannot be hit
// plays stage 1 headless to its end screen, grazes counted, where without
// the option it is lost; the report says how, and its recording replays,
// god without the option, to the same digest.
TEST(ShippedGame, AShipThatCannotBeHitClearsStageOneAndReplaysTheSame) {
    REQUIRE_SHIPPED_DATA();
    CTempDir dir;
    fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
    const SHeadlessRun god = run_headless(
        dir.path(), "", "--headless --god --stage 1 --seed 5 --frames 20000 --record god.rec");
    ASSERT_EQ(god.status, 0) << god.errors;
    EXPECT_EQ(report_field(god.report, "god"), "true");
    EXPECT_EQ(report_field(god.report, "hits"), "0");
    EXPECT_GT(std::stoi(report_field(god.report, "grazes")), 0);
    EXPECT_NE(god.report.find("\"end\": \"cleared\", \"screen\": \"STAGE CLEAR\""),
              std::string::npos)
        << god.report;
    EXPECT_LT(std::stoi(report_field(god.report, "frames")), 20000);

    const SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay god.rec");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(report_field(replay.report, "god"), "true");
    EXPECT_EQ(report_field(replay.report, "frames"), report_field(god.report, "frames"));
    EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(god.report, "state_hash"));

    const SHeadlessRun mortal = run_headless(dir.path(), "", "--headless --seed 5 --frames 20000");
    EXPECT_EQ(report_field(mortal.report, "god"), "false");
    EXPECT_NE(mortal.report.find("\"end\": \"game_over\", \"screen\": \"GAME OVER\""),
              std::string::npos)
        << mortal.report;
}

// Every stage's effects find a channel: a replay of fire held, watched in a
// window four times as fast (fire held there too), the first minute of
// play of each stage with the mixer on SDL's dummy driver, whose
// channels free up in real time. The ship is never lost but is hit and
// grazes as it sweeps (its script's hero_die only plays the hit), so every
// effect of the shipped game is asked for, the most at once. Standard error
// stays empty: no "No free channels available" from the mixer, no line of
// the game's about a sound not played.
TEST(ShippedGame, EveryStagePlaysItsEffectsWithoutRunningOutOfChannels) {
    REQUIRE_SHIPPED_DATA();
    ASSERT_EQ(shipped_stages(), 3);
    const int frames = 3600;
    for (int stage = 1; stage <= shipped_stages(); ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        CTempDir dir;
        copy_staged_data(dir.path());
        const std::string path = dir.file("vexal/level" + std::to_string(stage) + ".luc");
        const std::string source = read_text(path);
        std::ofstream(path) << "function hero_die() sfx(\"hit.wav\") end\n" << source;
        write_fire_held_recording(dir.file("input.rec"), stage, 2, 7, frames, true);
        CGameProcess game(dir.path(), {},
                          {"--replay", "input.rec", "--frames", std::to_string(frames)});
        ASSERT_TRUE(game.find_window());
        game.key_down("z");
        EXPECT_EQ(game.wait_exit(seconds(240)), 0);
        EXPECT_EQ(game.error_output(), "");
    }
}

// The checker finds nothing to say of the shipped data set, and says it.
TEST(ShippedGame, TheCheckerPassesTheShippedDataSet) {
    REQUIRE_SHIPPED_DATA();
    CTempDir dir;
    fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
    const std::string out = run_command("cd '" + dir.path() + "' && env -u DISPLAY '" +
                                        VEXAL_BINARY + "' --check; echo \"exit $?\"");
    EXPECT_EQ(out, "0 mistakes in 6 scripts and 3 patterns\nexit 0\n");
}
