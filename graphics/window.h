// The game's window: the 640 x 480 OpenGL frame with its fixed state, the
// status panel around the playfield, the enlarged copy of a --scale window,
// full screen, screenshots and showing a finished frame. Headless, nothing
// is opened and nothing is drawn; the panel's image is still read, so a
// data set without one fails the same way.
//
// The frame is always drawn at 640 x 480 in the lower-left corner of the
// back buffer (screenshots read it there); a larger window or screen shows
// it enlarged as its last drawing: a --scale window each pixel a square,
// full screen at the desktop's own size, as large as fits with its aspect
// kept and black borders on the long side.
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
    // Full screen on or off: the screen at the size the desktop had when
    // the window opened (so the screen's mode stays as it is), or the window
    // of the scale again; false (and nothing changed) when it cannot be.
    bool set_full_screen(bool on);
    bool toggle_full_screen() { return set_full_screen(!full_screen); }
    bool is_full_screen() const { return full_screen; }

  private:
    // The size SDL reports for the screen before the first window: the
    // desktop's.
    void take_desktop_size() const;
    // Draws the 640 x 480 frame enlarged over a window or screen of
    // width x height, as large as fits with its aspect kept, centred, the
    // rest black.
    void draw_enlarged(int width, int height);
    // Writes the pixels read before the swap as a BMP named after the time.
    void save_screenshot();

    int scale;
    mutable int desktop_w = 0, desktop_h = 0;
    SDL_Surface* screen = nullptr;
    bool full_screen = false;
    unsigned panel_texture = 0;
    bool panel_opaque = false;
    // The frame copied for drawing it enlarged, and the filter it has now
    // (nearest for whole factors, crisp; linear between them).
    unsigned scaled_texture = 0;
    int scaled_filter = 0;
    // Pixels of the frame being presented, read before the swap so the file
    // holds exactly what went on screen.
    std::unique_ptr<unsigned char[]> screenshot_pixels;
};
