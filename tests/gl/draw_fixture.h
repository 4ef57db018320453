// The drawing tests' world: the GL window, the sheets "quad.png" (32 x 32
// in 16 x 16 cells: cell 0 with red, green, blue and white quadrants, cells
// 1 to 3 yellow, cyan, magenta), "white.png" and the font, a sprite manager
// of its own, and the 2D projection over the playfield.
#pragma once

#include "gl_fixture.h"

#include "graphics/particle_manager.h"
#include "graphics/quad_batch.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "support/data_set.h"

namespace gl_testing {

// quad.png: 32 x 32 in 16 x 16 cells. Cell 0 has four 8 x 8 quadrants (red
// top left, green top right, blue bottom left, white bottom right); cell 1
// is yellow, cell 2 cyan, cell 3 magenta.
inline assets::SImage make_quad_image() {
    assets::SImage image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            SPixel p;
            if (x < 16 && y < 16)
                p = y < 8 ? (x < 8 ? RED : GREEN) : (x < 8 ? BLUE : WHITE);
            else if (y < 16)
                p = YELLOW;
            else
                p = x < 16 ? CYAN : MAGENTA;
            image.set(x, y, p.r, p.g, p.b);
        }
    return image;
}

// Draws at once, in white, what a sprite would add to its batch: a cell
// centred on (x, y), an animation's step, a cell with its lower-left corner
// on a pixel.
inline void draw_cell(const CSpriteSheet& sheet, int frame, float x, float y, float angle,
                      float scale) {
    CQuadBatch batch;
    sheet.add_cell(batch, frame, x, y, angle, scale, RGBAcolour{1, 1, 1, 1});
    batch.flush();
}
inline void draw_step(const CSpriteSheet& sheet, unsigned animation, unsigned step, float x,
                      float y) {
    CQuadBatch batch;
    sheet.add_step(batch, animation, step, x, y, 0, 1, RGBAcolour{1, 1, 1, 1});
    batch.flush();
}
inline void draw_cell_at(const CSpriteSheet& sheet, unsigned frame, int x, int y) {
    CQuadBatch batch;
    sheet.add_cell_int(batch, frame, x, y, RGBAcolour{1, 1, 1, 1});
    batch.flush();
}

class DrawTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        write_sheet("quad.png", make_quad_image(), "16x16;\n0 5;");
        write_sheet("white.png", testing_support::make_solid_image(32, 32, 255, 255, 255),
                    "32x32;\n0 5;");
        write_sheet("fontg.png", testing_support::make_font_image(), "8x8;\n");
        quad = sheets.load("quad.png");
        sheets.load("white.png");
        begin_2d();
    }
    void TearDown() override {
        end_2d();
        GlTest::TearDown();
    }
    // The four quadrants of a 16 x 16 cell drawn centred on (100, 100).
    std::array<SPixel, 4> quadrants() {
        return {field_pixel(96, 104), field_pixel(104, 104), field_pixel(96, 96),
                field_pixel(104, 96)};
    }

    CSpriteSheetManager sheets;
    CSpriteManager sprites{sheets};
    CSpriteSheet* quad = nullptr;
};

} // namespace gl_testing
