// The debug overlay (F3 with --debug, or --overlay): over the field the
// hitboxes, on the panel the counts, the times of the step's parts with a
// graph of the last steps, the threads and where each waits. It only reads
// what it draws, so recordings and the state digest stay as they would be
// without it.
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
    // times with a graph of the last steps, and the threads with the line
    // each waits at; `extra` lines (time control, a skip) first.
    void draw_panel(const CLevel& level, long long step, const std::vector<std::string>& extra,
                    CSpriteSheet* font, int x, int y);

  private:
    static constexpr std::size_t HISTORY = 120;
    std::array<SStepTimes, HISTORY> history{};
    std::size_t newest = 0;
    std::size_t filled = 0;
    // Kept between frames so their storage is reused.
    std::vector<float> lines;
    CQuadBatch batch;
};

// "level1:45" from "[string \"level1\"]:45:", as short as the panel needs.
std::string short_place(const std::string& place);
