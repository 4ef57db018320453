// CWindow: the OpenGL window, its scale, full screen and the panel (window.h).
#include "graphics/window.h"

#include "base/geometry.h"
#include "base/log.h"
#include "base/new_file.h"
#include "graphics/texture.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

namespace {

// Screenshots are always the 640 x 480 frame.
const int SHOT_W = WINDOW_WIDTH;
const int SHOT_H = WINDOW_HEIGHT;
// The texture a scaled window's frame is copied into: the smallest powers
// of two that hold 640 x 480.
const int SCALED_TEXTURE_W = 1024;
const int SCALED_TEXTURE_H = 512;

const char* const WINDOW_CAPTION = "vexal";
const char* const ICON_CAPTION = "vexal";

} // namespace

CWindow::~CWindow() {
    delete_texture(panel_texture);
    delete_texture(scaled_texture);
}

void CWindow::take_desktop_size() const {
    // Before the first window SDL reports the desktop's size; after it, the
    // window's. Taken once, before.
    if (desktop_w != 0)
        return;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktop_w = info && info->current_w > 0 ? info->current_w : WINDOW_WIDTH;
    desktop_h = info && info->current_h > 0 ? info->current_h : WINDOW_HEIGHT;
}

int CWindow::largest_scale() const {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 4;
    take_desktop_size();
    const int fits = std::min(desktop_w / WINDOW_WIDTH, desktop_h / WINDOW_HEIGHT);
    return std::max(1, std::min(4, fits));
}

void CWindow::open() {
    // SDL 1.2 dereferences its video device in SDL_GL_SetAttribute without
    // checking it, so a failed video start must not get that far.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Never larger than the screen: a window taller than the screen
        // shows neither its top nor its bottom.
        const int fits = largest_scale();
        if (scale > fits) {
            game::log_line("Warning: a window " + std::to_string(scale) +
                           " times 640 x 480 does not fit the screen; it is " +
                           std::to_string(fits) + " times");
            scale = fits;
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        screen = SDL_SetVideoMode(WINDOW_WIDTH * scale, WINDOW_HEIGHT * scale, 32, SDL_OPENGL);
    }
    if (!screen) {
        // Without a window there is nothing to play and no way to quit.
        game::fatal(std::string("Could not open the window: ") + SDL_GetError());
    }
    SDL_ShowCursor(SDL_DISABLE);

    glViewport(0, 0, SHOT_W, SHOT_H);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WINDOW_WIDTH, 0, WINDOW_HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glScissor(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);

    SDL_WM_SetCaption(WINDOW_CAPTION, ICON_CAPTION);
}

void CWindow::set_panel(SDL_Surface* image) {
    panel_opaque = image_is_opaque(image);
    delete_texture(panel_texture);
    panel_texture = upload_texture(image);
    SDL_FreeSurface(image);
}

void CWindow::draw_panel() const {
    // The panel is the image stretched over the whole window, its first row
    // at the top; the playfield is cleared and drawn over its middle, so
    // only the frame around the playfield is drawn: four strips, each with
    // the texture coordinates the whole quad would give it.
    const float w = static_cast<float>(WINDOW_WIDTH), h = static_cast<float>(WINDOW_HEIGHT);
    const float strips[4][4] = {
        {0, 0, w, FIELD_Y},                                          // below the playfield
        {0, FIELD_Y + FIELD_HEIGHT, w, h},                           // above it
        {0, FIELD_Y, FIELD_X, FIELD_Y + FIELD_HEIGHT},               // left of it
        {FIELD_X + FIELD_WIDTH, FIELD_Y, w, FIELD_Y + FIELD_HEIGHT}, // right of it
    };
    glBindTexture(GL_TEXTURE_2D, panel_texture);
    // An opaque panel drawn over the cleared window looks the same without
    // blending.
    if (panel_opaque)
        glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (const auto& strip : strips) {
        const float corners[4][2] = {
            {strip[0], strip[1]}, {strip[2], strip[1]}, {strip[2], strip[3]}, {strip[0], strip[3]}};
        for (const auto& corner : corners) {
            glTexCoord2f(corner[0] / w, 1 - corner[1] / h);
            glVertex2f(corner[0], corner[1]);
        }
    }
    glEnd();
    if (panel_opaque)
        glEnable(GL_BLEND);
}

void CWindow::draw_enlarged(int width, int height) {
    if (scaled_texture == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SCALED_TEXTURE_W, SCALED_TEXTURE_H, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
        scaled_texture = id;
    }
    glBindTexture(GL_TEXTURE_2D, scaled_texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SHOT_W, SHOT_H);
    // As large as fits, its aspect kept: a whole factor of a --scale
    // window fills it; a wider or taller screen gets borders on its long
    // side.
    const double factor =
        std::min(static_cast<double>(width) / SHOT_W, static_cast<double>(height) / SHOT_H);
    const int w = std::min(width, static_cast<int>(std::lround(SHOT_W * factor)));
    const int h = std::min(height, static_cast<int>(std::lround(SHOT_H * factor)));
    const int filter = factor == std::floor(factor) ? GL_NEAREST : GL_LINEAR;
    if (filter != scaled_filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        scaled_filter = filter;
    }
    glViewport(0, 0, width, height);
    if (w < width || h < height) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    glViewport((width - w) / 2, (height - h) / 2, w, h);
    begin_2d();
    glDisable(GL_BLEND);
    const float s = static_cast<float>(SHOT_W) / SCALED_TEXTURE_W;
    const float t = static_cast<float>(SHOT_H) / SCALED_TEXTURE_H;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The copy has the window's bottom row first.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(s, 0);
    glVertex2f(fw, 0);
    glTexCoord2f(s, t);
    glVertex2f(fw, fh);
    glTexCoord2f(0, t);
    glVertex2f(0, fh);
    glEnd();
    glEnable(GL_BLEND);
    end_2d();
    glViewport(0, 0, SHOT_W, SHOT_H);
}

void CWindow::present(bool screenshot) {
    if (screenshot) {
        // The back buffer is read before the swap: after it, what the back
        // buffer holds is up to the driver and the front buffer may read as
        // black (Mesa under Xvfb does that).
        screenshot_pixels = std::make_unique<unsigned char[]>(SHOT_W * SHOT_H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, SHOT_W, SHOT_H, GL_RGBA, GL_UNSIGNED_BYTE, screenshot_pixels.get());
    }
    // Screenshots stay 640 x 480: the enlarged picture is drawn after the
    // read.
    if (full_screen)
        draw_enlarged(screen->w, screen->h);
    else if (scale > 1)
        draw_enlarged(SHOT_W * scale, SHOT_H * scale);
    SDL_GL_SwapBuffers();
    if (screenshot)
        save_screenshot();
}

bool CWindow::set_full_screen(bool on) {
    // SDL 1.2 crashes here without video: headless, it is refused.
    if (!screen)
        return false;
    if (on == full_screen)
        return true;
    // At the desktop's size SDL keeps the screen's mode; a desktop smaller
    // than the frame (none is, these days) gets the nearest mode that holds
    // it. On X11 SDL resizes the window it has for an OpenGL mode like this
    // one, so the context, and every texture, stays.
    take_desktop_size();
    const int width = on ? std::max(desktop_w, SHOT_W) : SHOT_W * scale;
    const int height = on ? std::max(desktop_h, SHOT_H) : SHOT_H * scale;
    SDL_Surface* changed =
        SDL_SetVideoMode(width, height, 32, SDL_OPENGL | (on ? SDL_FULLSCREEN : 0));
    if (!changed) {
        // SDL keeps the surface it had.
        screen = SDL_GetVideoSurface();
        return false;
    }
    screen = changed;
    full_screen = on;
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void CWindow::save_screenshot() {
    const int pitch = SHOT_W * 4;
    std::unique_ptr<unsigned char[]> flipped(new unsigned char[SHOT_W * SHOT_H * 4]);
    for (int row = 0; row < SHOT_H; ++row) {
        const unsigned char* from = screenshot_pixels.get() + row * pitch;
        std::copy(from, from + pitch, flipped.get() + (SHOT_H - 1 - row) * pitch);
    }
    screenshot_pixels.reset();
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(flipped.get(), SHOT_W, SHOT_H, 32, pitch,
                                                    0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    if (!surface)
        return;
    // Made in memory and written whole as every file of the game is
    // (base/new_file.h): a name planted in the working directory is neither
    // written through nor waited for. The BMP holds at most 4 bytes a pixel
    // besides its headers.
    std::string bytes(54 + 1024 + static_cast<std::size_t>(pitch) * SHOT_H, '\0');
    SDL_RWops* memory = SDL_RWFromMem(&bytes[0], static_cast<int>(bytes.size()));
    const bool made = memory && SDL_SaveBMP_RW(surface, memory, 0) == 0;
    if (memory) {
        bytes.resize(made ? static_cast<std::size_t>(SDL_RWtell(memory)) : 0);
        SDL_RWclose(memory);
    }
    SDL_FreeSurface(surface);
    const std::string name = std::to_string(static_cast<long long>(std::time(nullptr))) + ".bmp";
    std::string error;
    if (made && !replace_file(name, bytes, 0666, error))
        game::log_line("Warning: the screenshot was not written: " + error);
}
