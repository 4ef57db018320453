// The figures of a run per mark and over time (workbench/stage_figures.h)
// and the picture drawn from them (workbench/report_plot.h): each mark
// gets the hits, grazes and peak of the steps played under it, each stage
// of the main game its own marks, a long run's timeline keeps its totals as
// it coarsens, and the picture shows a hit, a graze, the bullets alive and
// the marks where they happened.
#include "support/strict_json.h"
#include "support/temp_dir.h"
#include "workbench/report_plot.h"
#include "workbench/run_totals.h"
#include "workbench/stage_figures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One step as the engine ends it: its mark, what is alive, the run's hits
// and grazes so far, and its stage (the first when left out).
struct SStep {
    const char* mark;
    std::size_t alive;
    long long hits, grazes;
    int stage = 1;
};

void feed(CStageFigures& figures, const std::vector<SStep>& steps) {
    long long step = figures.steps();
    for (const SStep& s : steps)
        figures.step_ended(++step, s.stage, s.mark, s.alive, s.hits, s.grazes);
}

TEST(StageFigures, EachMarkHasTheFiguresOfTheStepsPlayedUnderIt) {
    CStageFigures figures;
    feed(figures, {
                      {"", 3, 0, 0},      // before any mark
                      {"wave1", 5, 0, 1}, // a graze
                      {"wave1", 9, 1, 1}, // a hit
                      {"boss", 40, 1, 4}, // three grazes in one step
                      {"boss", 12, 3, 4}, // two hits
                      // Back under a name seen before (a restart's marks):
                      // its figures go on.
                      {"wave1", 2, 3, 5},
                  });
    const std::vector<SMarkFigures>& marks = figures.marks();
    ASSERT_EQ(marks.size(), 3u);
    struct SWant {
        const char* mark;
        long long from, steps, hits, grazes;
        std::size_t peak;
    };
    const SWant want[] = {{"", 1, 1, 0, 0, 3}, {"wave1", 2, 3, 1, 2, 9}, {"boss", 4, 2, 2, 3, 40}};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(want[k].mark);
        EXPECT_EQ(marks[k].mark, want[k].mark);
        EXPECT_EQ(marks[k].from, want[k].from);
        EXPECT_EQ(marks[k].steps, want[k].steps);
        EXPECT_EQ(marks[k].hits, want[k].hits);
        EXPECT_EQ(marks[k].grazes, want[k].grazes);
        EXPECT_EQ(marks[k].peak_bullets, want[k].peak);
    }
    // Where the steps came under another mark, for the picture's lines.
    const std::vector<std::pair<long long, std::string>> changes{
        {2, "wave1"}, {4, "boss"}, {6, "wave1"}};
    EXPECT_EQ(figures.changes(), changes);
    const std::string json = per_mark_json(figures);
    EXPECT_TRUE(testing_support::read_strict_json(json).ok) << json;
    const std::string first = "[{\"stage\": 1, \"mark\": null, \"from\": 1, \"steps\": 1, "
                              "\"hits\": 0, \"grazes\": 0, \"peak_bullets\": 3}, {\"stage\": 1, "
                              "\"mark\": \"wave1\"";
    EXPECT_EQ(json.rfind(first, 0), 0u) << json;
    EXPECT_EQ(per_mark_json(CStageFigures()), "[]");
}

// The main game plays its stages in one run, each making "wave1" and
// "boss" again: the second stage's steps are its own, not the first's
// marks' (a restart of the second stage goes on with its own).
TEST(StageFigures, EachStageOfTheMainGameHasItsOwnMarks) {
    CStageFigures figures;
    feed(figures, {
                      {"wave1", 5, 0, 1, 1},
                      {"boss", 40, 1, 1, 1},
                      {"", 2, 1, 1, 2}, // the next stage, before its first mark
                      {"wave1", 9, 1, 3, 2},
                      {"boss", 70, 2, 3, 2},
                      {"wave1", 8, 3, 3, 2}, // the second stage restarted
                  });
    struct SWant {
        int stage;
        const char* mark;
        long long from, steps, hits, grazes;
        std::size_t peak;
    };
    const SWant want[] = {{1, "wave1", 1, 1, 0, 1, 5},
                          {1, "boss", 2, 1, 1, 0, 40},
                          {2, "", 3, 1, 0, 0, 2},
                          {2, "wave1", 4, 2, 1, 2, 9},
                          {2, "boss", 5, 1, 1, 0, 70}};
    const std::vector<SMarkFigures>& marks = figures.marks();
    ASSERT_EQ(marks.size(), std::size(want));
    for (std::size_t k = 0; k < std::size(want); ++k) {
        SCOPED_TRACE(std::to_string(want[k].stage) + " " + want[k].mark);
        EXPECT_EQ(marks[k].stage, want[k].stage);
        EXPECT_EQ(marks[k].mark, want[k].mark);
        EXPECT_EQ(marks[k].from, want[k].from);
        EXPECT_EQ(marks[k].steps, want[k].steps);
        EXPECT_EQ(marks[k].hits, want[k].hits);
        EXPECT_EQ(marks[k].grazes, want[k].grazes);
        EXPECT_EQ(marks[k].peak_bullets, want[k].peak);
    }
    // Each stage's marks are lines of the picture.
    const std::vector<std::pair<long long, std::string>> changes{
        {1, "wave1"}, {2, "boss"}, {4, "wave1"}, {5, "boss"}, {6, "wave1"}};
    EXPECT_EQ(figures.changes(), changes);
    const std::string json = per_mark_json(figures);
    EXPECT_TRUE(testing_support::read_strict_json(json).ok) << json;
    EXPECT_NE(json.find("{\"stage\": 2, \"mark\": \"wave1\", \"from\": 4, \"steps\": 2"),
              std::string::npos)
        << json;
}

// An hour's run fits the timeline's limit: buckets merge, and the hits,
// grazes and peak of the run stay where they were, at a coarser step.
TEST(StageFigures, ALongRunsTimelineCoarsensAndKeepsItsTotals) {
    CStageFigures figures;
    long long hits = 0, grazes = 0;
    const long long steps = 216000;
    for (long long step = 1; step <= steps; ++step) {
        if (step % 1000 == 0)
            ++grazes;
        if (step == 150001)
            ++hits;
        figures.step_ended(step, 1, "wave1", step == 200000 ? 700 : 10, hits, grazes);
    }
    const std::vector<STimeBucket>& timeline = figures.timeline();
    EXPECT_LE(timeline.size(), CStageFigures::BUCKET_LIMIT);
    EXPECT_GE(static_cast<long long>(timeline.size()) * figures.bucket_steps(), steps);
    long long bucket_hits = 0, bucket_grazes = 0;
    std::size_t peak = 0, peak_at = 0;
    for (std::size_t k = 0; k < timeline.size(); ++k) {
        bucket_hits += timeline[k].hits;
        bucket_grazes += timeline[k].grazes;
        if (timeline[k].hits > 0) {
            EXPECT_EQ(k, static_cast<std::size_t>(150000 / figures.bucket_steps()));
        }
        if (timeline[k].peak_bullets > peak) {
            peak = timeline[k].peak_bullets;
            peak_at = k;
        }
    }
    EXPECT_EQ(bucket_hits, 1);
    EXPECT_EQ(bucket_grazes, 216);
    EXPECT_EQ(peak, 700u);
    EXPECT_EQ(peak_at, static_cast<std::size_t>(199999 / figures.bucket_steps()));
    EXPECT_EQ(figures.marks().at(0).steps, steps);
}

bool same(const std::uint8_t* pixel, SPlotColour colour) {
    return pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b;
}

const std::uint8_t* at(const SPlotImage& image, int x, int y) {
    return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

// The columns of a strip, from its top to before its bottom, that hold the
// colour somewhere.
std::vector<int> columns_with(const SPlotImage& image, int top, int bottom, SPlotColour colour) {
    std::vector<int> found;
    for (int x = PLOT_LEFT; x < PLOT_RIGHT; ++x)
        for (int y = top; y < bottom; ++y)
            if (same(at(image, x, y), colour)) {
                found.push_back(x);
                break;
            }
    return found;
}

// A run of two marks, a hit, grazes and a crowd of bullets at known steps.
SRunTotals a_run() {
    SRunTotals totals;
    long long hits = 0, grazes = 0;
    for (long long step = 1; step <= 3600; ++step) {
        const char* mark = step < 1801 ? "wave1" : "boss";
        if (step == 2700)
            ++hits;
        if (step == 900 || step == 901)
            ++grazes;
        // Few bullets, then the boss's crowd from step 1801 on.
        totals.figures.step_ended(step, 1, mark, step < 1801 ? 20 : 80, hits, grazes);
    }
    totals.peak_bullets = 80;
    // The marks' steps of their game, which the picture does not go by
    // (after a restart they are not the run's).
    totals.marks = {{1, "wave1"}, {1000, "boss"}};
    return totals;
}

// Where the run hit, grazed and crowded, and where its marks were made.
TEST(ReportPlot, ShowsHitsGrazesBulletsAliveAndMarksWhereTheyHappened) {
    const SPlotImage image = draw_report_plot(a_run());
    ASSERT_EQ(image.width, PLOT_WIDTH);
    ASSERT_EQ(image.height, PLOT_HEIGHT);

    // The hit: red, at its step's column only (a hit is drawn two wide).
    const int hit = plot_column(2700, 3600);
    EXPECT_EQ(columns_with(image, HITS_TOP, HITS_BOTTOM, PLOT_HIT),
              (std::vector<int>{hit, hit + 1}));
    // The grazes: at their steps' columns, nowhere else.
    EXPECT_EQ(columns_with(image, GRAZES_TOP, GRAZES_BOTTOM, PLOT_GRAZE),
              (std::vector<int>{plot_column(900, 3600), plot_column(901, 3600)}));
    // The marks: a line at each column where the run came under a mark,
    // through the strips.
    const std::vector<int> mark_columns{plot_column(1, 3600), plot_column(1801, 3600)};
    EXPECT_EQ(columns_with(image, HITS_TOP, HITS_BOTTOM, PLOT_MARK), mark_columns);
    for (int x : mark_columns)
        EXPECT_TRUE(same(at(image, x, ALIVE_TOP + 1), PLOT_MARK)) << x;
    // Bullets alive: the boss's 80 fill the strip to the top of its scale
    // (100), a quarter of that before; the strip above stays empty.
    // The bar's height: the bullets' colour upward from the bottom.
    auto height_at = [&](long long step) {
        const int x = plot_column(step, 3600) + 3; // beside any mark's line
        int height = 0;
        while (height < ALIVE_BOTTOM - ALIVE_TOP &&
               same(at(image, x, ALIVE_BOTTOM - 1 - height), PLOT_ALIVE))
            ++height;
        return height;
    };
    const int strip = ALIVE_BOTTOM - ALIVE_TOP;
    EXPECT_NEAR(height_at(300), strip * 20 / 100, 2);
    EXPECT_NEAR(height_at(3000), strip * 80 / 100, 2);
    EXPECT_TRUE(same(at(image, plot_column(3000, 3600), ALIVE_BOTTOM - 1), PLOT_ALIVE));
    EXPECT_TRUE(same(at(image, plot_column(3000, 3600), ALIVE_TOP + 2), PLOT_STRIP));
}

// A run with nothing in it still draws (no division by zero, no hit).
TEST(ReportPlot, AnEmptyRunDrawsEmptyStrips) {
    const SPlotImage image = draw_report_plot(SRunTotals());
    EXPECT_TRUE(columns_with(image, HITS_TOP, HITS_BOTTOM, PLOT_HIT).empty());
    EXPECT_TRUE(columns_with(image, ALIVE_TOP, ALIVE_BOTTOM, PLOT_ALIVE).empty());
    EXPECT_TRUE(same(at(image, PLOT_LEFT + 100, ALIVE_BOTTOM - 1), PLOT_STRIP));
}

// The file is a PNG any reader takes, holding the picture drawn; one that
// cannot be written says which.
TEST(ReportPlot, IsWrittenAsAPngOrSaysWhyNot) {
    testing_support::CTempDir dir;
    const SRunTotals totals = a_run();
    std::string error;
    ASSERT_TRUE(write_report_plot(dir.file("run.png"), totals, error)) << error;
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, dir.file("run.png").c_str())) << read.message;
    read.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr)) << read.message;
    ASSERT_EQ(read.width, static_cast<png_uint_32>(PLOT_WIDTH));
    ASSERT_EQ(read.height, static_cast<png_uint_32>(PLOT_HEIGHT));
    EXPECT_EQ(pixels, draw_report_plot(totals).rgb);

    EXPECT_FALSE(write_report_plot(dir.file("nowhere/run.png"), totals, error));
    EXPECT_NE(error.find("nowhere/run.png"), std::string::npos) << error;
}

} // namespace
