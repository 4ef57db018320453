// What the copies of cells that point sprites show can take in the real
// game: a level that turns thousands of different one-texel cells to every
// angle of theirs, plain and mirrored, at every fineness, in a window. The
// copies stop at their limit, so the process stays within a few hundred MiB
// however many cells and angles the sheet offers.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
// inside the field, so it is a point sprite when its copy can be made.
const char* const SPECKS_LEVEL = R"(
spritesheet_load("specks.png")
local count = 3000
local shown = {}
for k = 1, count do shown[k] = sprite_create("specks.png", LAYER_ENEMY) end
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

} // namespace

// Before the copies were counted as the textures they are, the same level
// took more than a GiB within seconds while the copies' count said they
// were within their limit.
TEST(CellCopies, ThousandsOfCellsTurnedAtEveryAngleStayWithinAFewHundredMiB) {
    CTempDir dir;
    CDataSet data;
    assets::SImage specks(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            specks.set(x, y, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 200, 255);
    data.set_sheet("specks.png", specks, "1x1;\n");
    data.set_script("level1", SPECKS_LEVEL);
    data.write_directory(dir.path());
    CGameProcess game(dir.path(), {}, {"--debug", "--stage", "1"});
    ASSERT_TRUE(game.find_window()) << game.error_output();
    // Long enough for every picture of the sheet to be asked for once or
    // twice (131 frames); the copies reach their limit in the first few.
    const long bound_kib = 300 * 1024;
    long peak_kib = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until && peak_kib <= bound_kib) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peak_kib = std::max(peak_kib, status_kib(game.pid(), "VmHWM"));
    }
    EXPECT_LE(peak_kib, bound_kib);
    ASSERT_TRUE(game.running()) << game.error_output();
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0) << game.error_output();
    // The copies did reach their limit: the level asked for more than it
    // holds.
    const std::string errors = game.error_output();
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
