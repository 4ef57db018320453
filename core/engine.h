// CEngine is the frame of the running program: the window and its fixed
// OpenGL state, the controller, the text layer and the frame pacer, the main
// loop with its game states and hot keys, the world step in its fixed order,
// the drawing in its fixed layer order, and screenshots.
#pragma once

#include <SDL.h>
#include <memory>

#include "core/frame_manager.h"
#include "graphics/text.h"
#include "input/controller.h"

enum EGameState {
    STATE_PLAYING = 1,
    STATE_QUIT = 2,
};

// Tag for an engine without SDL, window or scripts, for logic tests of the
// world step.
struct SNoWindow {};

class CEngine {
  public:
    CEngine();
    explicit CEngine(SNoWindow);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    int read_config();
    int write_config();
    // Creates the hero, resets the game state and loads level 1.
    int new_game();
    // Runs passes until the quit state; returns write_config's result.
    int loop();
    // One pass of the main loop: events, a world step while playing, drawing,
    // frame pacing.
    void run_pass();
    void handle_events();
    // One world step.
    void think();
    void draw();
    void draw_game();
    int save_screenshot();
    int get_frame() const { return frame; }

    // Read and written by the script API and the bullet pass.
    SDL_Surface* screen = nullptr;
    unsigned ui_texture = 0;
    int frame = 0;
    std::unique_ptr<CFrameManager> frame_manager;
    std::unique_ptr<CController> controller;
    std::unique_ptr<CText> text;
    int width = 640;
    int height = 480;
    int depth = 32;
    int fullscreen = 0;
    int game_state = STATE_PLAYING;
    bool active = true;
    bool screenshot_requested = false;
    bool paused = false;
    bool weapon_lockdown = false;
    int god_mode = 0;

  private:
    bool owns_sdl = false;
    // Pixels of the frame being presented, read before the swap so the file
    // holds exactly what went on screen.
    std::unique_ptr<unsigned char[]> screenshot_pixels;
};
