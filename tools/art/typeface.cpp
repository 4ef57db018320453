/*
 * Opens a font with FreeType and renders strings glyph by glyph onto a canvas through its blend().
 * The constructor leaves the face null on failure, and the other methods use it unchecked, so
 * callers must ask ok() first. measure() and draw() share the face's single glyph slot, which each
 * load overwrites. Text is read byte by byte, each byte being one character code.
 */
#include "tools/art/typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace art {

CTypeface::CTypeface(const std::string& path, int pixel_size) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return;
    // Stored before the face is opened, so the destructor releases the library even when the font
    // fails to open.
    library = lib;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &f) != 0)
        return;
    FT_Set_Pixel_Sizes(f, 0, pixel_size);
    face = f;
}

CTypeface::~CTypeface() {
    // The face goes first, because closing the library also destroys the faces opened from it.
    if (face)
        FT_Done_Face(static_cast<FT_Face>(face));
    if (library)
        FT_Done_FreeType(static_cast<FT_Library>(library));
}

int CTypeface::measure(const std::string& text) {
    FT_Face f = static_cast<FT_Face>(face);
    long pen = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) != 0)
            continue;
        pen += f->glyph->advance.x;
    }
    // Advances are in 1/64 pixel and are summed before rounding down: three of 544 make 1632,
    // which is 25 pixels.
    return int(pen >> 6);
}

int CTypeface::ascender() const {
    return int(static_cast<FT_Face>(face)->size->metrics.ascender >> 6);
}

void CTypeface::draw(CCanvas& canvas, float x, float y, const std::string& text,
                     const SColour& colour, int outline, const SColour& outline_colour) {
    FT_Face f = static_cast<FT_Face>(face);
    // Two passes: the outline of every glyph under the fill of every glyph,
    // so neighbouring outlines never cover a fill.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        float pen = x;
        for (unsigned char c : text) {
            if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0)
                continue;
            FT_GlyphSlot g = f->glyph;
            int left = int(std::lround(pen)) + g->bitmap_left;
            // bitmap_top counts upwards from the baseline while rows grow downwards, hence the
            // subtraction.
            int top = int(std::lround(y)) - g->bitmap_top;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    float cover = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
                    if (cover <= 0)
                        continue;
                    if (pass == 1) {
                        canvas.blend(left + int(col), top + int(row), colour, cover);
                        continue;
                    }
                    // Stamps the glyph pixel over a small round patch. The + 1 fills it out: a
                    // width of 1 takes all nine offsets, and a width of 2 takes (1, 2) but not the
                    // corner (2, 2).
                    for (int dy = -outline; dy <= outline; ++dy)
                        for (int dx = -outline; dx <= outline; ++dx)
                            if (dx * dx + dy * dy <= outline * outline + 1)
                                canvas.blend(left + int(col) + dx, top + int(row) + dy,
                                             outline_colour, cover);
                }
            pen += g->advance.x / 64.0f;
        }
    }
}

} // namespace art
