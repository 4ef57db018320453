// The run's picture (--report-plot FILE): bullets and lasers alive, grazes
// and hits over the run's steps, with the marks, drawn from the run's
// figures (stage_figures.h) into a PNG of PLOT_WIDTH x PLOT_HEIGHT pixels,
// so that an author sees at a glance where a stage crowds the field and
// where it kills. From the top: a legend (the stage, the difficulty, the
// totals); the marks' names beside the lines that cross the strips where
// the run's steps came under each (again after a restart at a mark); the bullets alive (the most in
// each column of steps, the scale's top on the left); the grazes (bars, tallest for the most in one
// column); the hits (a red bar wherever the ship was hit); the time, a
// tick every 10 seconds of play and a label every minute or more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SRunTotals;

struct SPlotColour {
    std::uint8_t r, g, b;
};

// The picture's size and layout, in pixels from its top-left corner.
constexpr int PLOT_WIDTH = 960;
constexpr int PLOT_HEIGHT = 320;
constexpr int PLOT_LEFT = 56;   // the first column of the strips
constexpr int PLOT_RIGHT = 952; // one past their last
constexpr int MARKS_TOP = 26;   // where the marks' lines begin
constexpr int ALIVE_TOP = 52, ALIVE_BOTTOM = 232;
constexpr int GRAZES_TOP = 238, GRAZES_BOTTOM = 274;
constexpr int HITS_TOP = 280, HITS_BOTTOM = 302;

constexpr SPlotColour PLOT_BACKGROUND{16, 16, 24};
constexpr SPlotColour PLOT_STRIP{28, 28, 40};
constexpr SPlotColour PLOT_ALIVE{64, 112, 220};
constexpr SPlotColour PLOT_GRAZE{240, 208, 64};
constexpr SPlotColour PLOT_HIT{240, 64, 64};
constexpr SPlotColour PLOT_MARK{96, 216, 128};

// The picture as rows of RGB bytes, top row first.
struct SPlotImage {
    int width = PLOT_WIDTH, height = PLOT_HEIGHT;
    std::vector<std::uint8_t> rgb =
        std::vector<std::uint8_t>(static_cast<std::size_t>(PLOT_WIDTH) * PLOT_HEIGHT * 3);
};

// The column of the strips where the run's step-th step is drawn, of a run
// of steps steps.
int plot_column(long long step, long long steps);

// Draws the run's picture.
SPlotImage draw_report_plot(const SRunTotals& totals);

// Writes the run's picture to path as a PNG, whole (base/new_file.h);
// false with error naming the file when it cannot be written.
bool write_report_plot(const std::string& path, const SRunTotals& totals, std::string& error);
