// The game's window: the 640 x 480 OpenGL frame with its fixed state, the
// status panel around the playfield, the enlarged copy of a --scale window,
// full screen, screenshots and showing a finished frame. Headless, nothing
// is opened and nothing is drawn; the panel's image is still read, so a
// data set without one fails the same way.
#pragma once

#include <SDL.h>
#include <memory>

class CWindow {
  public:
    // scale 1 to 4: the window is that many times 640 x 480.
    explicit CWindow(int scale) : scale(scale) {}
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Opens the window and sets the fixed OpenGL state; a window that cannot
    // be opened is a fatal error (base/log.h).
    void open();
    bool is_open() const { return screen != nullptr; }
    // The largest scale whose window fits the screen (known once SDL's
    // video has started; 4 before, and headless).
    int largest_scale() const;
    int get_scale() const { return scale; }

    // Takes the status panel's decoded image: uploaded into a texture (a
    // stand-in without a window), remembered whether it is opaque, freed.
    void set_panel(SDL_Surface* image);
    unsigned get_panel_texture() const { return panel_texture; }
    // An opaque panel leaves nothing of a clear to see.
    bool panel_is_opaque() const { return panel_opaque; }
    // The panel stretched over the window, drawn only where the playfield
    // does not cover it.
    void draw_panel() const;

    // Shows the frame drawn into the back buffer; with a screenshot asked
    // for, writes the 640 x 480 frame to "<seconds>.bmp" in the working
    // directory first.
    void present(bool screenshot);
    // Full screen on or off; false (and nothing changed) when it cannot be.
    bool toggle_full_screen();

  private:
    // Draws the 640 x 480 frame over the whole window of a --scale above 1.
    void draw_scaled() const;
    // Writes the pixels read before the swap as a BMP named after the time.
    void save_screenshot();

    int scale;
    mutable int desktop_w = 0, desktop_h = 0;
    SDL_Surface* screen = nullptr;
    unsigned panel_texture = 0;
    bool panel_opaque = false;
    unsigned scaled_texture = 0;
    // Pixels of the frame being presented, read before the swap so the file
    // holds exactly what went on screen.
    std::unique_ptr<unsigned char[]> screenshot_pixels;
};
