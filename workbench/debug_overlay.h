// The author's tools in a window: time control (pause, one step, slow
// motion, fast forward) and the debug overlay (hitboxes, counts, the times
// of the step's parts, the threads and where each waits). Neither changes
// the world: time control only decides how many whole world steps a pass
// runs, and the overlay only reads what it draws, so recordings and the
// state digest stay as they would be without them.
#pragma once

#include <SDL/SDL_keysym.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/quad_batch.h"

class CLevel;
class CSpriteSheet;

// F6 pauses and resumes, F7 runs one step while paused, F8 goes slower (1,
// 1/2, 1/4 and round again), F9 runs four steps a pass or one again.
class CTimeControl {
  public:
    // Whether the key was one of its own (and taken).
    bool take_key(SDLKey key);
    // How many world steps this pass runs: 0 while paused (but for a step
    // asked for) and between the steps of slow motion.
    int steps_this_pass();
    // "PAUSED", "SLOW 1/2", "FAST X4", or "" at normal speed.
    std::string label() const;
    bool is_paused() const { return paused; }

  private:
    bool paused = false;
    bool step_asked = false;
    int slowness = 1; // a step every this many passes
    bool fast = false;
    unsigned passes = 0;
};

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
