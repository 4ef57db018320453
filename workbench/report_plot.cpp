// The run's picture: drawing the figures, and writing them as a PNG with
// libpng (report_plot.h).
#include "workbench/report_plot.h"

#include "base/new_file.h"
#include "workbench/run_totals.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <png.h>

namespace {

constexpr SPlotColour GRID{44, 44, 60};
constexpr SPlotColour ALIVE_EDGE{150, 190, 255};
constexpr SPlotColour TEXT{200, 200, 210};

// Ten seconds and a minute of play.
constexpr long long TICK_STEPS = 600;
// Sixty steps make a second of play. This must stay a multiple of TICK_STEPS, because draw_time
// looks for the minutes among its ticks.
constexpr long long MINUTE_STEPS = 3600;

// A 5 x 7 font for the legend, the marks' names and the time: each row
// five bits, the leftmost highest. Small letters are drawn as capitals;
// what has no glyph leaves a space.
struct SGlyph {
    char c;
    // The first row of A is 0x0E, binary 01110: the three middle columns are lit.
    std::uint8_t rows[7];
};
// Searched by value, so the order is free. Letters must be capitals: text() raises them before it
// looks, and a small letter here would not be found.
constexpr SGlyph GLYPHS[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
};
// A glyph and the space after it.
constexpr int GLYPH_ADVANCE = 6;

// Draws into an image it refers to and does not own, so the image must outlive it. Everything
// drawn ends in set(), the one place that checks the borders.
class CCanvas {
  public:
    explicit CCanvas(SPlotImage& image) : image(image) {}

    // Points outside the picture are dropped, so callers may let text or a bar run over the edge.
    void set(int x, int y, SPlotColour colour) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        // Three bytes a pixel, row after row: in a picture 960 wide, (2, 1) starts at byte (960 +
        // 2) * 3 = 2886.
        std::uint8_t* at = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
        at[0] = colour.r;
        at[1] = colour.g;
        at[2] = colour.b;
    }
    // The rectangle from (x0, y0) to before (x1, y1).
    void fill(int x0, int y0, int x1, int y1, SPlotColour colour) {
        // The far edges are left out, so rectangles that share an edge do not overlap, and one
        // with x1 <= x0 or y1 <= y0 draws nothing.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, colour);
    }
    // Text with its top-left corner at (x, y), each glyph pixel scale
    // pixels wide; where it ends.
    int text(int x, int y, const std::string& words, SPlotColour colour, int scale = 1) {
        for (char c : words) {
            // toupper is undefined for negative values, which a plain char above 0x7F can have;
            // hence the cast to unsigned char first.
            const char shown = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const SGlyph& glyph : GLYPHS) {
                if (glyph.c != shown)
                    continue;
                // 0x10 is the leftmost of the five bits and moves right with the column; a lit bit
                // becomes a square of scale by scale pixels.
                for (int row = 0; row < 7; ++row)
                    for (int column = 0; column < 5; ++column)
                        if (glyph.rows[row] & (0x10 >> column))
                            fill(x + column * scale, y + row * scale, x + (column + 1) * scale,
                                 y + (row + 1) * scale, colour);
            }
            // Moves on whether or not a glyph was found, so the width depends on the number of
            // bytes alone, as text_width assumes.
            x += GLYPH_ADVANCE * scale;
        }
        return x;
    }

  private:
    SPlotImage& image;
};

// Must agree with how far text() moves, as the legend uses it to align to the right: "9000 steps"
// at scale 2 is 10 * 6 * 2 = 120 pixels, the space after the last glyph included.
int text_width(const std::string& words, int scale) {
    return static_cast<int>(words.size()) * GLYPH_ADVANCE * scale;
}

// The top of the bullets' scale: the peak rounded up to 1, 2 or 5 times a
// power of ten.
std::size_t scale_top(std::size_t peak) {
    // Tries 1, 2, 5, 10, 20, 50 and so on until one is not below the peak: 130 gives 200, and 200
    // stays 200.
    std::size_t decade = 1;
    for (;;) {
        for (std::size_t factor : {1, 2, 5})
            if (peak <= factor * decade)
                return factor * decade;
        decade *= 10;
    }
}

// 1 and 3 have names of their own; any other number reads as normal.
const char* difficulty_name(int difficulty) {
    return difficulty == 1 ? "easy" : difficulty == 3 ? "hard" : "normal";
}

// What the strips show in each of their columns.
struct SColumns {
    // Indexed from 0 at PLOT_LEFT, not by the picture's x. alive holds the largest value that
    // falls in a column, hits and grazes hold sums.
    std::vector<std::size_t> alive;
    std::vector<long long> hits, grazes;
};

// Maps the timeline's buckets to columns. A bucket's peak is spread over the columns it covers, so
// the strip has no gaps; its hits and grazes go into the first of them, so they are not counted
// twice.
SColumns columns_of(const CStageFigures& figures) {
    const auto width = static_cast<std::size_t>(PLOT_RIGHT - PLOT_LEFT);
    SColumns columns{std::vector<std::size_t>(width, 0), std::vector<long long>(width, 0),
                     std::vector<long long>(width, 0)};
    const long long steps = figures.steps();
    const long long per = figures.bucket_steps();
    const std::vector<STimeBucket>& buckets = figures.timeline();
    for (std::size_t k = 0; k < buckets.size(); ++k) {
        // Steps count from 1: with 60 steps to a bucket, bucket 2 starts at step 121 and the next
        // one at 181.
        const long long first = static_cast<long long>(k) * per + 1;
        // The last bucket may be only partly filled; it ends with the run, at steps + 1.
        const long long next = std::min(first + per, steps + 1);
        const int from = plot_column(first, steps) - PLOT_LEFT;
        // Ends one column before the next bucket's. In a long run both can start in the same
        // column, and max then keeps that one: over 1792 steps, a bucket of 4 steps covers columns
        // 0 and 1, a bucket of one step just column 0.
        const int to = std::max(from, plot_column(next, steps) - PLOT_LEFT - 1);
        // Several buckets can share a column, so the larger peak stays instead of the later one.
        for (int x = from; x <= to && x < static_cast<int>(width); ++x)
            columns.alive[x] = std::max(columns.alive[x], buckets[k].peak_bullets);
        columns.hits[from] += buckets[k].hits;
        columns.grazes[from] += buckets[k].grazes;
    }
    return columns;
}

void draw_legend(CCanvas& canvas, const SRunTotals& totals, std::size_t top) {
    const CStageFigures& figures = totals.figures;
    int x = PLOT_LEFT;
    // text() returns where it ended, and the next entry starts 24 pixels after that, so the
    // entries shift with the length of the numbers.
    x = canvas.text(x, 6, "alive (peak " + std::to_string(totals.peak_bullets) + ")", PLOT_ALIVE,
                    2);
    x = canvas.text(x + 24, 6, "grazes " + std::to_string(figures.grazes()), PLOT_GRAZE, 2);
    x = canvas.text(x + 24, 6, "hits " + std::to_string(figures.hits()), PLOT_HIT, 2);
    canvas.text(x + 24, 6, "marks", PLOT_MARK, 2);
    std::string run = std::to_string(figures.steps()) + " steps";
    // The last stage run names the stage, as in "stage 2 hard, 5400 steps"; with none, the step
    // count stands alone.
    if (!totals.stage_runs.empty()) {
        const SStageRun& last = totals.stage_runs.back();
        run = "stage " + std::to_string(last.stage) + " " + difficulty_name(last.difficulty) +
              ", " + run;
    }
    canvas.text(PLOT_RIGHT - text_width(run, 2), 6, run, TEXT, 2);
    canvas.text(4, ALIVE_TOP, std::to_string(top), TEXT);
    // Half of a glyph's seven rows above the middle: the strip from 52 to 232 has its middle at
    // 142, and the word covers 139 to 145.
    canvas.text(4, (ALIVE_TOP + ALIVE_BOTTOM) / 2 - 3, "alive", TEXT);
    canvas.text(4, (GRAZES_TOP + GRAZES_BOTTOM) / 2 - 3, "grazes", TEXT);
    canvas.text(4, (HITS_TOP + HITS_BOTTOM) / 2 - 3, "hits", TEXT);
}

void draw_marks(CCanvas& canvas, const SRunTotals& totals) {
    const long long steps = totals.figures.steps();
    // Three rows of names; a name goes in the first row free at its line,
    // or is left out.
    int row_end[3] = {0, 0, 0};
    // row_end holds the column from which each row is free again. The test against x relies on the
    // changes coming in the order of their steps.
    for (const auto& [step, name] : totals.figures.changes()) {
        // plot_column would clamp such a step to an edge and draw a line where nothing happened.
        // In a run without steps this skips every change.
        if (step < 1 || step > steps)
            continue;
        const int x = plot_column(step, steps);
        // The line is drawn even when no row has room for the name.
        canvas.fill(x, MARKS_TOP, x + 1, HITS_BOTTOM, PLOT_MARK);
        for (int row = 0; row < 3; ++row) {
            if (row_end[row] > x)
                continue;
            const std::string shown = name.substr(0, 24);
            // Rows are 8 pixels apart, so the third ends at 50, above the bullets' strip at 52. A
            // name of ten letters at column 100 runs from 103 to 163 and frees its row from 169.
            row_end[row] = canvas.text(x + 3, MARKS_TOP + 1 + row * 8, shown, PLOT_MARK) + 6;
            break;
        }
    }
}

// A run without steps has no time to show, and the divisions below need steps above zero.
void draw_time(CCanvas& canvas, long long steps) {
    if (steps <= 0)
        return;
    const int width = PLOT_RIGHT - PLOT_LEFT;
    // A label at least every 48 columns apart: every minute, or every few.
    long long every = 1;
    // Doubles the minutes between labels until they are 48 columns apart: in 108000 steps a minute
    // takes about 30 of the 896 columns, so every second minute gets a label.
    while (static_cast<double>(every * MINUTE_STEPS) * width / steps < 48)
        every *= 2;
    // Ticks between the minutes are dropped when ten seconds take less than 4 columns, which is so
    // in runs of more than 134400 steps.
    const bool ticks = static_cast<double>(TICK_STEPS) * width / steps >= 4;
    for (long long step = TICK_STEPS; step <= steps; step += TICK_STEPS) {
        const int x = plot_column(step, steps);
        const bool minute = step % MINUTE_STEPS == 0;
        if (!ticks && !minute)
            continue;
        // A minute's tick is 5 pixels tall, the others 2.
        canvas.fill(x, HITS_BOTTOM + 2, x + 1, HITS_BOTTOM + (minute ? 7 : 4), TEXT);
        // Starting 8 columns to the left puts the colon of a one-digit minute right under its
        // tick.
        if (minute && (step / MINUTE_STEPS) % every == 0)
            canvas.text(x - 8, HITS_BOTTOM + 9, std::to_string(step / MINUTE_STEPS) + ":00", TEXT);
    }
}

// libpng writes the picture through the new file; a failed write is
// libpng's error, raised once this frame holds nothing with a destructor.
struct SPngSink {
    // Both point at objects of write_report_plot, which outlive the encoding; libpng hands the
    // sink back through its io pointer.
    CNewFile* file;
    std::string* error;
};

// libpng calls this for each piece of output and takes no result, so a failure has to leave
// through png_error, which ends in quiet_error and does not come back.
void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<SPngSink*>(png_get_io_ptr(png));
    if (!sink->file->write(data, length, *sink->error))
        png_error(png, "the picture could not be written");
}

// Given no flush function, libpng may fall back on its default, which takes the io pointer for a
// FILE; this one keeps it from that.
void flush_nothing(png_structp) {}

// libpng's own messages would go to standard error; the caller says what
// failed.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
    // libpng does not allow an error handler to return. The 1 is what setjmp in encode then gives
    // back.
    png_longjmp(png, 1);
}
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports a failure by a long jump back into this frame, which
// holds nothing with a destructor.
bool encode(png_structp png, png_infop info, SPngSink* sink, png_bytep* rows, int width,
            int height) {
    // Gives 0 when first passed and 1 after a libpng error. It must stand before the calls below,
    // so that their errors have a place to land.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Has to come before png_write_info, which already writes.
    png_set_write_fn(png, sink, write_bytes, flush_nothing);
    // Eight bits a channel in RGB without alpha match the three bytes a pixel of SPlotImage.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// Spreads steps 1 to steps over the strips' 896 columns. steps + 1 is let through as well and
// gives PLOT_RIGHT, the end columns_of needs for its last bucket. Of 1792 steps, step 1 is at 56,
// step 3 at 57 and step 1793 at 952.
int plot_column(long long step, long long steps) {
    if (steps <= 0)
        return PLOT_LEFT;
    const long long width = PLOT_RIGHT - PLOT_LEFT;
    return PLOT_LEFT + static_cast<int>((std::clamp(step, 1LL, steps + 1) - 1) * width / steps);
}

// What is drawn later covers what is there: strips over the background, then grid, legend and
// marks, and the bars last, so a mark's line does not hide a bar.
SPlotImage draw_report_plot(const SRunTotals& totals) {
    SPlotImage image;
    CCanvas canvas(image);
    canvas.fill(0, 0, PLOT_WIDTH, PLOT_HEIGHT, PLOT_BACKGROUND);
    canvas.fill(PLOT_LEFT, ALIVE_TOP, PLOT_RIGHT, ALIVE_BOTTOM, PLOT_STRIP);
    canvas.fill(PLOT_LEFT, GRAZES_TOP, PLOT_RIGHT, GRAZES_BOTTOM, PLOT_STRIP);
    canvas.fill(PLOT_LEFT, HITS_TOP, PLOT_RIGHT, HITS_BOTTOM, PLOT_STRIP);
    const SColumns columns = columns_of(totals.figures);
    const std::size_t peak = *std::max_element(columns.alive.begin(), columns.alive.end());
    const std::size_t top = scale_top(std::max<std::size_t>(peak, 1));
    const int alive_height = ALIVE_BOTTOM - ALIVE_TOP;
    // Lines at a quarter, half and three quarters of the scale: rows 187, 142 and 97.
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int y = ALIVE_BOTTOM - alive_height * quarter / 4;
        canvas.fill(PLOT_LEFT, y, PLOT_RIGHT, y + 1, GRID);
    }
    draw_legend(canvas, totals, top);
    draw_marks(canvas, totals);
    const long long most_grazes = *std::max_element(columns.grazes.begin(), columns.grazes.end());
    const int grazes_height = GRAZES_BOTTOM - GRAZES_TOP;
    for (int k = 0; k < PLOT_RIGHT - PLOT_LEFT; ++k) {
        const int x = PLOT_LEFT + k;
        if (columns.alive[k] > 0) {
            // At least one pixel, so a few bullets still show under a tall scale: 130 alive under
            // a top of 200 are 117 of the 180 pixels, while 1 under 500 would round to 0.
            const int height = std::max(
                1, static_cast<int>(static_cast<double>(columns.alive[k]) * alive_height / top));
            canvas.fill(x, ALIVE_BOTTOM - height, x + 1, ALIVE_BOTTOM, PLOT_ALIVE);
            canvas.set(x, ALIVE_BOTTOM - height, ALIVE_EDGE);
        }
        // most_grazes is at least 1 whenever this holds, so the division is sound. The scale is
        // the run's own: 3 grazes where the most is 12 stand 9 of 36 pixels high.
        if (columns.grazes[k] > 0) {
            const int height =
                std::max(1, static_cast<int>(static_cast<double>(columns.grazes[k]) *
                                             grazes_height / static_cast<double>(most_grazes)));
            canvas.fill(x, GRAZES_BOTTOM - height, x + 1, GRAZES_BOTTOM, PLOT_GRAZE);
        }
        // A hit is rare and matters: two columns wide, the whole strip.
        if (columns.hits[k] > 0)
            canvas.fill(x, HITS_TOP, x + 2, HITS_BOTTOM, PLOT_HIT);
    }
    draw_time(canvas, totals.figures.steps());
    return image;
}

bool write_report_plot(const std::string& path, const SRunTotals& totals, std::string& error) {
    SPlotImage image = draw_report_plot(totals);
    // libpng takes a pointer to the start of each row. They point into image.rgb, so the image
    // must not be resized or moved until encode is done.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            &image.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3];
    CNewFile file;
    if (!file.create(path, 0666, error))
        return false;
    // Null when libpng cannot set itself up; info is then null too, and encode is not entered.
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    SPngSink sink{&file, &error};
    const bool encoded = info && encode(png, info, &sink, rows.data(), image.width, image.height);
    // Runs after success and failure alike, before either return, so libpng's structures are freed
    // on both ways out.
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        if (error.empty())
            error = path + ": the picture could not be made";
        return false;
    }
    // Reached with a fully encoded picture only; close is called if replace succeeded.
    return file.replace(error) && file.close(error);
}
