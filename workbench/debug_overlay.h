// The debug overlay (F3 with --debug, or --overlay): over the field the
// hitboxes, on the panel the counts, the scripts' errors and the last one,
// the times of the step's parts with a graph of the last steps, the threads
// and where each waits; and the banner the workbench shows at the field's
// top. It only reads what it draws, so recordings and the state digest
// stay as they would be without it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "graphics/quad_batch.h"

class CLevel;
class CSpriteSheet;

// What the step's parts took, in milliseconds.
struct SStepTimes {
    double scripts = 0;  // the hero's callbacks, the threads and the level body
    double patterns = 0; // BulletML
    double motion = 0;   // sprites, bullets, lasers and particles moving and touching
    double drawing = 0;  // the frame drawn
};

class CDebugOverlay {
  public:
    // F3 under --debug; --overlay starts with it shown.
    bool shown = false;

    // The times of the last step (and, once drawn, of its frame).
    void note_step(const SStepTimes& times);
    void note_drawing(double milliseconds);

    // Over the field: the hero's hit and graze circles, each bullet's, the
    // band around each laser within which it hits.
    void draw_field(const CLevel& level);
    // On the panel, from its top at (x, y) down: the step, the counts, the
    // scripts' errors with the last one (with --debug), the times with a
    // graph of the last steps, and the threads with the line each waits
    // at; `extra` lines (time control, a skip) first.
    void draw_panel(const CLevel& level, long long step, const std::vector<std::string>& extra,
                    CSpriteSheet* font, int x, int y);
    // One line on a dark band across the window just below the field's top
    // edge, cut to what fits (in window coordinates).
    void draw_banner(const std::string& line, CSpriteSheet* font);

  private:
    static constexpr std::size_t HISTORY = 120;
    // Characters a line of the panel holds.
    static constexpr std::size_t PANEL_WIDTH = 21;
    std::array<SStepTimes, HISTORY> history{};
    std::size_t newest = 0;
    std::size_t filled = 0;
    // Kept between frames so their storage is reused.
    std::vector<float> lines;
    CQuadBatch batch;
};

// "level1:45" from "[string \"level1\"]:45:", as short as the panel needs.
std::string short_place(const std::string& place);
// The scripts' errors as the banner says them: the count, then where the
// last one (as CScript::get_last_error gives it) happened and what it
// says: "2 errors | step 5160, mark boss2 | level1:12: attempt to call a nil
// value", chunk names made short; "1 error" alone without the last.
std::string error_summary(long long count, const std::string& last);
