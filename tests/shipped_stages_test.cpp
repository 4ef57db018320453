// The shipped stages play as they always have: both stages at every
// difficulty, from one seed and one recording of input, played headless by
// the real game. A thread put in front of each stage writes every bullet's
// position (enbullet_get_position) every 60 frames while the ship cannot be
// hit, up to the stage's end; without that protection the recording loses
// the game, and the game over comes at its frame. The dumps made before the
// bullets' simulation moved are kept in tests/data/shipped_stages/, so any
// change to how a bullet moves, turns, speeds up, waits, is fired by a
// pattern or leaves the field shows here as the first sample that differs.
//
// After a deliberate change to the shipped stages, make the dumps anew:
//   VEXAL_UPDATE_REFERENCE=1 build/tests/vexal_tests --gtest_filter='ShippedStages.*'
#include "input/recording.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using testing_support::CTempDir;
using testing_support::read_text;
using testing_support::report_field;

const std::string REFERENCE_DIR = std::string(VEXAL_SOURCE_DIR) + "/tests/data/shipped_stages";

// Put in front of a stage: every 60 frames, the frame, the count and each
// bullet's number and position, exactly as floats print.
const char* const DUMP_THREAD = R"(
thread_start(function()
    local out = io.open("bullets.txt", "w")
    while true do
        wait_time(60)
        local n = enbullet_count()
        out:write("frame ", engine_get_frame(), " ", n, "\n")
        local found, id = 0, 1
        while found < n and id < 65536 do
            local x, y = enbullet_get_position(id)
            if x then
                found = found + 1
                out:write(id, " ", string.format("%.9g %.9g", x, y), "\n")
            end
            id = id + 1
        end
        out:flush()
    end
end, "")
)";

// Fire held but for 12 frames every 10 s, a sweep right and left, focus a
// quarter of the time: the input of every run here.
std::vector<unsigned char> sweeping_recording(int stage, int difficulty, int steps) {
    SRecordingInfo info;
    info.seed = 12345;
    info.stage = static_cast<std::uint32_t>(stage);
    info.difficulty = static_cast<std::uint32_t>(difficulty);
    info.practice = true; // the stage alone, as --stage plays it
    std::vector<unsigned char> out = recording_header(info);
    bool fire_before = false, focus_before = false;
    auto edge = [](bool& before, bool now) {
        const EButtonEdge e =
            now ? (before ? EDGE_HELD : EDGE_PRESSED) : (before ? EDGE_RELEASED : EDGE_NONE);
        before = now;
        return e;
    };
    for (int step = 0; step < steps; ++step) {
        SControllerState state{};
        const int sweep = (step / 90) % 4;
        state.speed = sweep == 0 || sweep == 2 ? 1.0f : 0.0f;
        state.angle = sweep == 2 ? static_cast<float>(M_PI) : 0.0f;
        state.focus = edge(focus_before, (step / 900) % 4 == 3);
        state.fire = edge(fire_before, step % 600 >= 12);
        append_step(out, state, false);
    }
    return out;
}

struct SStageRun {
    std::string dump;       // bullets.txt of the protected run
    std::string cleared_at; // frames of the protected run, to its end screen
    std::string lost_at;    // frames of the unprotected run, to its game over
};

// Plays the stage twice headless in a copy of the shipped data set.
SStageRun play(int stage, int difficulty) {
    SStageRun result;
    for (bool protected_ship : {true, false}) {
        CTempDir dir;
        std::filesystem::copy(std::string(VEXAL_BUILD_DIR) + "/data/vexal", dir.file("vexal"),
                              std::filesystem::copy_options::recursive);
        const std::string level = dir.file("vexal/level" + std::to_string(stage) + ".luc");
        const std::string source = read_text(level);
        std::ofstream(level, std::ios::trunc)
            << (protected_ship ? "engine_god_mode(-1)\n" + std::string(DUMP_THREAD) : "") << source;
        const std::vector<unsigned char> recording = sweeping_recording(stage, difficulty, 20000);
        std::ofstream(dir.file("input.rec"), std::ios::binary)
            .write(reinterpret_cast<const char*>(recording.data()),
                   static_cast<std::streamsize>(recording.size()));
        const std::string command = "cd '" + dir.path() + "' && timeout 120 '" + VEXAL_BINARY +
                                    "' --headless --replay input.rec --report run.json 2>err.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << read_text(dir.file("err.txt"));
        const std::string report = read_text(dir.file("run.json"));
        const std::string frames = report_field(report, "frames");
        if (protected_ship) {
            result.dump = read_text(dir.file("bullets.txt"));
            result.cleared_at = frames;
        } else {
            result.lost_at = frames;
        }
    }
    return result;
}

std::string gunzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return "";
    std::string text;
    char buffer[65536];
    int got;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    gzclose(file);
    return text;
}

void gzip(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb9");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    gzclose(file);
}

// The first sample (from its "frame" line) where two dumps part, for the
// message: the whole dumps are too long to print.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string line_a, line_b, frame;
    while (true) {
        const bool more_a = static_cast<bool>(std::getline(a, line_a));
        const bool more_b = static_cast<bool>(std::getline(b, line_b));
        if (!more_a && !more_b)
            return "";
        if (more_a && line_a.rfind("frame ", 0) == 0)
            frame = line_a;
        if (!more_a || !more_b || line_a != line_b)
            return "at " + frame + ": expected \"" + (more_a ? line_a : "(end)") + "\", got \"" +
                   (more_b ? line_b : "(end)") + "\"";
    }
}

class ShippedStages : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ShippedStages, PlayEveryBulletWhereItWasAndEndWhenTheyDid) {
    const int stage = GetParam().first, difficulty = GetParam().second;
    const SStageRun run = play(stage, difficulty);
    ASSERT_FALSE(run.dump.empty());
    // The protected ship reaches the end of the stage, the other loses.
    ASSERT_GT(std::stoi(run.cleared_at), 6000);
    ASSERT_LT(std::stoi(run.lost_at), std::stoi(run.cleared_at));
    const std::string name =
        "stage" + std::to_string(stage) + "_difficulty" + std::to_string(difficulty);
    const std::string played =
        "cleared " + run.cleared_at + "\nlost " + run.lost_at + "\n" + run.dump;
    const char* update = std::getenv("VEXAL_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(REFERENCE_DIR);
        gzip(REFERENCE_DIR + "/" + name + ".txt.gz", played);
        return;
    }
    const std::string kept = gunzip(REFERENCE_DIR + "/" + name + ".txt.gz");
    ASSERT_FALSE(kept.empty()) << "no dump kept for " << name
                               << "; make it with VEXAL_UPDATE_REFERENCE=1";
    EXPECT_EQ(first_difference(kept, played), "") << name;
}

INSTANTIATE_TEST_SUITE_P(BothStagesEveryDifficulty, ShippedStages,
                         testing::Values(std::make_pair(1, 1), std::make_pair(1, 2),
                                         std::make_pair(1, 3), std::make_pair(2, 1),
                                         std::make_pair(2, 2), std::make_pair(2, 3)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return "Stage" + std::to_string(info.param.first) + "Difficulty" +
                                    std::to_string(info.param.second);
                         });

} // namespace
