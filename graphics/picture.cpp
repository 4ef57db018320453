// Pictures into batches: a point sprite where one may stand for the quad,
// else the quad (picture.h).
#include "graphics/picture.h"

#include "base/geometry.h"
#include "graphics/sprite_sheet.h"

#include <cmath>

namespace {

// Whether a point sprite of size pixels centred on (x, y) may stand for the
// picture: wholly inside the field, no larger than the driver draws.
bool point_fits(float x, float y, float size, float largest) {
    const float half = size / 2;
    return x - half >= 0 && x + half <= FIELD_WIDTH && y - half >= 0 && y + half <= FIELD_HEIGHT &&
           size <= largest;
}

} // namespace

void add_picture_quad(CQuadBatch& batch, const SPicture& picture) {
    picture.sheet->add_cell(batch, picture.cell, picture.x, picture.y, picture.angle, picture.scale,
                            picture.colour, picture.blend);
}

void add_picture(CQuadBatch& batch, const SPicture& picture) {
    CPictureCache cache;
    add_picture(batch, picture, cache);
}

CPictureCache::SEntry& CPictureCache::entry(const SPicture& picture) {
    for (unsigned k = 0; k < entries_used; ++k) {
        SEntry& known = entries[k];
        if (known.sheet == picture.sheet && known.cell == picture.cell &&
            known.scale == picture.scale)
            return known;
    }
    unsigned k = entries_used;
    if (entries_used < ENTRIES) {
        ++entries_used;
    } else {
        k = next_replaced;
        next_replaced = (next_replaced + 1) % ENTRIES;
    }
    SEntry& made = entries[k];
    made.sheet = picture.sheet;
    made.cell = picture.cell;
    made.scale = picture.scale;
    made.turns = false;
    made.upright = NOT_ASKED;
    return made;
}

void CPictureCache::ask_driver() {
    asked = true;
    points = CQuadBatch::point_sprites_available();
    turned_points = CQuadBatch::turned_point_sprites_available();
    largest = CQuadBatch::largest_point_sprite();
}

bool CPictureCache::add_upright_point(CQuadBatch& batch, const SPicture& picture, SEntry& cell) {
    const CSpriteSheet& sheet = *picture.sheet;
    const float size = static_cast<float>(sheet.get_width()) * picture.scale;
    if (sheet.get_width() != sheet.get_height() || !point_fits(picture.x, picture.y, size, largest))
        return false;
    if (cell.upright == NOT_ASKED)
        cell.upright = sheet.cell_texture(picture.cell);
    if (cell.upright == 0)
        return false;
    batch.add_point_sprite(cell.upright, picture.x, picture.y, size, picture.colour, picture.blend);
    return true;
}

void add_picture(CQuadBatch& batch, const SPicture& picture, CPictureCache& cache) {
    if (!cache.asked)
        cache.ask_driver();
    if (cache.points) {
        if (picture.upright) {
            // An upright picture: a point sprite of its cell (square cells
            // only).
            if (cache.add_upright_point(batch, picture, cache.entry(picture)))
                return;
        } else if (cache.turned_points && std::isfinite(picture.angle)) {
            // A turning picture: its cell turned to the nearest of the
            // sheet's angles, a square that holds it at any angle; or the
            // cell upright where it looks the same at every angle.
            CPictureCache::SEntry& cell = cache.entry(picture);
            if (!cell.turns) {
                // Asked only of cells that turn: the side is measured on
                // the cell's pixels the first time, and whether it turns
                // alike then too.
                const CSpriteSheet& sheet = *picture.sheet;
                cell.turns = true;
                cell.side = sheet.turned_side(picture.cell);
                cell.angles = cell.side != 0 ? CSpriteSheet::turned_angles(cell.side) : 0;
                cell.alike = cell.side != 0 && sheet.get_width() == sheet.get_height() &&
                             sheet.turns_alike(picture.cell);
                cell.group = nullptr;
                cell.textures.assign(cell.angles, CPictureCache::NOT_ASKED);
            }
            if (cell.alike && cache.add_upright_point(batch, picture, cell))
                return;
            const float size = static_cast<float>(cell.side) * picture.scale;
            if (cell.side != 0 && point_fits(picture.x, picture.y, size, cache.largest)) {
                unsigned& texture =
                    cell.textures[CSpriteSheet::turned_index(picture.angle, cell.angles)];
                if (texture == CPictureCache::NOT_ASKED)
                    texture = picture.sheet->turned_texture(picture.cell, picture.angle,
                                                            picture.scale, cell.group);
                if (texture != 0) {
                    batch.add_turned_point_sprite(cell.group, texture, picture.x, picture.y, size,
                                                  picture.colour, picture.blend);
                    return;
                }
            }
        }
    }
    add_picture_quad(batch, picture);
}
