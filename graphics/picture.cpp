// Pictures into batches: a point sprite where one may stand for the quad,
// else the quad (picture.h).
#include "graphics/picture.h"

#include "base/geometry.h"
#include "graphics/sprite_sheet.h"

void add_picture_quad(CQuadBatch& batch, const SPicture& picture) {
    picture.sheet->add_cell(batch, picture.cell, picture.x, picture.y, picture.angle, picture.scale,
                            picture.colour, picture.blend);
}

void add_picture(CQuadBatch& batch, const SPicture& picture) {
    const CSpriteSheet& sheet = *picture.sheet;
    if (CQuadBatch::point_sprites_available()) {
        const float x = picture.x, y = picture.y;
        auto fits = [&](float size) {
            const float half = size / 2;
            return x - half >= 0 && x + half <= FIELD_WIDTH && y - half >= 0 &&
                   y + half <= FIELD_HEIGHT && size <= CQuadBatch::largest_point_sprite();
        };
        if (picture.upright) {
            const float size = static_cast<float>(sheet.get_width()) * picture.scale;
            if (fits(size) && sheet.get_width() == sheet.get_height()) {
                if (const unsigned texture = sheet.cell_texture(picture.cell)) {
                    batch.add_point_sprite(texture, x, y, size, picture.colour, picture.blend);
                    return;
                }
            }
        } else if (CQuadBatch::turned_point_sprites_available()) {
            // A turning picture: its cell turned to the nearest of the
            // sheet's angles, a square that holds it at any angle.
            const float size = static_cast<float>(sheet.turned_side(picture.cell)) * picture.scale;
            const void* group = nullptr;
            if (fits(size)) {
                if (const unsigned texture =
                        sheet.turned_texture(picture.cell, picture.angle, picture.scale, group)) {
                    batch.add_turned_point_sprite(group, texture, x, y, size, picture.colour,
                                                  picture.blend);
                    return;
                }
            }
        }
    }
    add_picture_quad(batch, picture);
}
