// The real binary's difficulty report: --autopilot plays the shipped stage
// headless, longer than a ship held still lasts, to the same digest under
// any memory layout; its recording replays to the same digest and figures; the report's figures per
// mark add up to the run's; --report-plot writes the run's picture with its hits where the report
// has them. --autopilot and --replay cannot steer together.
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"
#include "workbench/report_plot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string BUILD_DIR = VEXAL_BUILD_DIR;

// The sum of one figure over the report's per_mark list.
long long per_mark_sum(const std::string& report, const std::string& figure) {
    const std::string list = report_array(report, "per_mark");
    const std::regex pattern("\"" + figure + "\": ([0-9]+)");
    long long sum = 0;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), pattern);
         it != std::sregex_iterator(); ++it)
        sum += std::stoll((*it)[1].str());
    return sum;
}

// The marks of per_mark in their order.
std::vector<std::string> per_mark_names(const std::string& report) {
    const std::string list = report_array(report, "per_mark");
    const std::regex pattern("\"mark\": \"([^\"]*)\"");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), pattern);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str());
    return names;
}

} // namespace

TEST(Autopilot, PlaysTheShippedStageAndItsRecordingReplaysToTheSameFigures) {
    ASSERT_TRUE(VEXAL_DATA_BUILT) << "the data set is not built (VEXAL_DATA is OFF)";
    CTempDir dir;
    fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
    const std::string stage = "--headless --stage 1 --difficulty 2 --seed 1 --frames 20000";
    const SHeadlessRun piloted = run_headless(
        dir.path(), "", stage + " --autopilot --record pilot.rec --report-plot plot.png");
    ASSERT_EQ(piloted.status, 0) << piloted.errors;
    const SHeadlessRun held = run_headless(dir.path(), "", stage);
    ASSERT_EQ(held.status, 0) << held.errors;
    const long long frames = std::stoll(report_field(piloted.report, "frames"));
    EXPECT_GT(frames, 2 * std::stoll(report_field(held.report, "frames")));

    // The marks of the stage in order, each step and hit under one of them.
    const std::vector<std::string> stage_marks{"wave1", "wave2", "wave3", "wave4",
                                               "boss1", "boss2", "boss3"};
    const std::vector<std::string> names = per_mark_names(piloted.report);
    ASSERT_GE(names.size(), 5u) << piloted.report;
    EXPECT_TRUE(std::equal(names.begin(), names.end(), stage_marks.begin())) << piloted.report;
    EXPECT_EQ(per_mark_sum(piloted.report, "steps"), frames);
    for (const char* figure : {"hits", "grazes"})
        EXPECT_EQ(per_mark_sum(piloted.report, figure),
                  std::stoll(report_field(piloted.report, figure)))
            << figure;

    // The pilot steers alike under any memory layout.
    for (const char* layout : LAYOUTS) {
        SCOPED_TRACE(layout);
        const SHeadlessRun again = run_headless(dir.path(), layout, stage + " --autopilot");
        EXPECT_EQ(report_field(again.report, "state_hash"),
                  report_field(piloted.report, "state_hash"));
    }
    const SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay pilot.rec");
    ASSERT_EQ(replay.status, 0) << replay.errors;
    for (const char* key : {"state_hash", "frames", "hits", "grazes", "peak_bullets"})
        EXPECT_EQ(report_field(replay.report, key), report_field(piloted.report, key)) << key;
    EXPECT_EQ(report_array(replay.report, "per_mark"), report_array(piloted.report, "per_mark"));

    // The picture: its hits strip is red somewhere exactly when the ship
    // was hit.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, dir.file("plot.png").c_str()))
        << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(PLOT_WIDTH));
    bool red = false;
    const int row = (HITS_TOP + HITS_BOTTOM) / 2;
    for (int x = PLOT_LEFT; x < PLOT_RIGHT; ++x) {
        const unsigned char* pixel = &rgb[(static_cast<std::size_t>(row) * PLOT_WIDTH + x) * 3];
        red = red || (pixel[0] == PLOT_HIT.r && pixel[1] == PLOT_HIT.g && pixel[2] == PLOT_HIT.b);
    }
    EXPECT_EQ(red, report_field(piloted.report, "hits") != "0");

    const SHeadlessRun both =
        run_headless(dir.path(), "", "--headless --autopilot --replay pilot.rec");
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.errors.find("--autopilot and --replay"), std::string::npos) << both.errors;
}
