// A real OpenGL window for drawing tests (Mesa under Xvfb): one SDL 1.2
// window per test program, reopened if another test shut SDL down, the
// engine's fixed-function state, a playfield viewport and pixel read-back
// from the back buffer.
#pragma once

#include "base/geometry.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace gl_testing {

struct SPixel {
    int r, g, b;
    bool near(const SPixel& other, int tolerance = 2) const {
        return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
               std::abs(b - other.b) <= tolerance;
    }
    bool operator==(const SPixel& other) const { return near(other, 0); }
};
// How two RGB pictures of one size differ: each pixel's largest
// difference of a channel, the pixels lit in the first, and the light each
// holds (the sum of all its channels).
struct SPictureDifference {
    std::vector<int> off;
    size_t lit = 0;
    long long light_first = 0, light_second = 0;
    // The pixels that differ by more than levels.
    size_t over(int levels) const {
        size_t count = 0;
        for (int o : off)
            count += o > levels;
        return count;
    }
    int most() const {
        int largest = 0;
        for (int o : off)
            largest = std::max(largest, o);
        return largest;
    }
};

inline SPictureDifference compare_pictures(const std::vector<uint8_t>& first,
                                           const std::vector<uint8_t>& second) {
    SPictureDifference difference;
    for (size_t i = 0; i + 2 < first.size() && i + 2 < second.size(); i += 3) {
        int off = 0;
        for (int c = 0; c < 3; ++c) {
            off = std::max(off, std::abs(int(first[i + c]) - int(second[i + c])));
            difference.light_first += first[i + c];
            difference.light_second += second[i + c];
        }
        difference.off.push_back(off);
        difference.lit += first[i] + first[i + 1] + first[i + 2] > 0;
    }
    return difference;
}

inline std::ostream& operator<<(std::ostream& out, const SPixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

const SPixel BLACK{0, 0, 0};
const SPixel WHITE{255, 255, 255};
const SPixel RED{255, 0, 0};
const SPixel GREEN{0, 255, 0};
const SPixel BLUE{0, 0, 255};
const SPixel YELLOW{255, 255, 0};
const SPixel CYAN{0, 255, 255};
const SPixel MAGENTA{255, 0, 255};

inline bool open_window() {
    if (SDL_GetVideoSurface())
        return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) != nullptr;
}

// Undoes what a test may have left behind: everything the drawing code and
// the tests change, back to OpenGL's defaults, so no test sees another's
// state.
inline void reset_gl_state() {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth)
        glPopAttrib();
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth)
        glPopClientAttrib();
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glGetIntegerv(mode == GL_PROJECTION  ? GL_PROJECTION_STACK_DEPTH
                      : mode == GL_MODELVIEW ? GL_MODELVIEW_STACK_DEPTH
                                             : GL_TEXTURE_STACK_DEPTH,
                      &depth);
        for (; depth > 1; --depth)
            glPopMatrix();
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
        glDisableClientState(array);
    for (GLenum capability : {GL_BLEND, GL_SCISSOR_TEST, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_LIGHTING,
                              GL_LIGHT1, GL_FOG, GL_POINT_SMOOTH})
        glDisable(capability);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPointSize(1);
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
}

// The engine's drawing state, then the playfield viewport with its 2D
// projection already set up by the caller where needed.
inline void set_engine_state() {
    reset_gl_state();
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glScissor(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
}

// The current matrix of a stack (GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX).
inline std::vector<float> matrix(GLenum which) {
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

inline GLint current_matrix_mode() {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode;
}

// A pixel of the playfield, (0, 0) at its lower-left corner.
inline SPixel field_pixel(int x, int y) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::array<uint8_t, 4> p{};
    glReadPixels(FIELD_X + x, FIELD_Y + y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return SPixel{p[0], p[1], p[2]};
}

// Each test runs in a fresh working directory with its own "vexal/".
class GlTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(open_window()) << SDL_GetError();
        std::filesystem::create_directories(temp.file("vexal"));
        directory = std::make_unique<testing_support::CWorkingDirectory>(temp.path());
        set_engine_state();
    }
    void TearDown() override {
        glDisable(GL_SCISSOR_TEST);
        directory.reset();
    }
    std::string data_path(const std::string& name) const { return temp.file("vexal/" + name); }
    // Writes a sheet's image and description into the data directory.
    void write_sheet(const std::string& name, const assets::SImage& image,
                     const std::string& description) const {
        ASSERT_TRUE(assets::write_png(data_path(name), image));
        ASSERT_TRUE(assets::write_file(data_path(name + ".spr"), description));
    }

    testing_support::CTempDir temp;
    std::unique_ptr<testing_support::CWorkingDirectory> directory;
};

} // namespace gl_testing
