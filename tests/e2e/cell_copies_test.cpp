// What the copies of cells that point sprites show can take in the real
// game: a level that turns thousands of different one-texel cells to every
// angle of theirs, plain and mirrored, at every fineness, in a window. The
// copies stop at their limit, so the game stays within a few hundred MiB of
// the same level drawn from no copy, however many cells and angles the
// sheet offers (compared so, the figure holds in the sanitizer build too,
// whose allocator takes several times the memory).
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace testing_support;

namespace {

// 3,000 sprites on a 64 x 64 sheet of 1 x 1 cells: every frame each shows
// the next of the 393,216 pictures of that sheet (4,096 cells, plain and
// mirrored, at scales 1 to 3, at each of the 16 angles of a three-texel
// square), all of them within about two seconds. Each sprite lies wholly
// inside the field, so it is a point sprite when its copy can be made;
// with as_quads set, each has a halo and is drawn as quads, from no copy.
const char* const SPECKS_LEVEL = R"(
spritesheet_load("specks.png")
local count = 3000
local shown = {}
for k = 1, count do
    shown[k] = sprite_create("specks.png", LAYER_ENEMY)
    if as_quads then sprite_set_blur(shown[k], 1) end
end
local n = 0
while true do
    for k = 1, count do
        n = n + 1
        local picture = n % 393216
        local cell = picture % 4096
        local rest = math.floor(picture / 4096)
        if rest % 2 == 1 then cell = -1 - cell end
        local s = shown[k]
        sprite_set_frame(s, cell)
        sprite_set_scale(s, 1 + math.floor(rest / 2) % 3)
        sprite_set_position(s, 20 + (k % 50) * 7, 20 + math.floor(k / 50) * 7,
                            math.floor(rest / 6) * 22.5)
    end
    wait_time(1)
end
)";

// A field of /proc/PID/status in KiB (-1 once the process is gone).
long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The highest resident size of the game playing the level for four
// seconds in a window (less once it is past stop_kib), and what it wrote
// to its error stream.
struct SPlayed {
    long peak_kib = 0;
    std::string errors;
};

SPlayed play(const std::string& prefix, long stop_kib) {
    CTempDir dir;
    CDataSet data;
    assets::SImage specks(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            specks.set(x, y, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 200, 255);
    data.set_sheet("specks.png", specks, "1x1;\n");
    data.set_script("level1", prefix + SPECKS_LEVEL);
    data.write_directory(dir.path());
    CGameProcess game(dir.path(), {}, {"--debug", "--stage", "1"});
    SPlayed played;
    if (!game.find_window()) {
        ADD_FAILURE() << "no window: " << game.error_output();
        return played;
    }
    // Long enough for every picture of the sheet to be asked for once or
    // twice (131 frames); the copies reach their limit in the first few.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until && played.peak_kib <= stop_kib) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        played.peak_kib = std::max(played.peak_kib, status_kib(game.pid(), "VmHWM"));
    }
    EXPECT_TRUE(game.running()) << game.error_output();
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0) << game.error_output();
    played.errors = game.error_output();
    return played;
}

} // namespace

// Against the same level drawn as quads (no copy made), the game grows by
// less than 256 MiB, with the copies at their limit. Before the copies were
// counted as the textures they are, it grew by more than a GiB within
// seconds while the copies' count said they were within their limit.
TEST(CellCopies, ThousandsOfCellsTurnedAtEveryAngleStayWithinAFewHundredMiB) {
    const long bound_kib = 256 * 1024;
    const SPlayed quads = play("as_quads = true\n", LONG_MAX);
    EXPECT_EQ(quads.errors.find("cell copies: "), std::string::npos) << quads.errors;
    const SPlayed points = play("", quads.peak_kib + bound_kib);
    EXPECT_LE(points.peak_kib - quads.peak_kib, bound_kib)
        << points.peak_kib << " KiB against " << quads.peak_kib << " KiB drawn as quads";
    // The copies did reach their limit: the level asked for more than it
    // holds.
    const std::string& errors = points.errors;
    const size_t at = errors.find("cell copies: ");
    ASSERT_NE(at, std::string::npos) << errors;
    long held = 0, textures = 0, limit = 0;
    ASSERT_EQ(std::sscanf(errors.c_str() + at,
                          "cell copies: %ld KiB in %ld textures, of at most %ld KiB", &held,
                          &textures, &limit),
              3)
        << errors;
    EXPECT_GE(held, limit * 9 / 10) << errors.substr(at);
}
