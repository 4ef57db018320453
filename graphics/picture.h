// One picture of a sheet's cell on the playfield, as a plain record: what a
// sprite or an enemy bullet shows in a frame. Whoever owns the thing shown
// fills the record; graphics only puts it into a batch, choosing how:
//
//  - wholly inside the field, no larger than the driver's largest point and
//    where point sprites are offered, one point sprite: of the cell itself
//    when the picture stands upright (square cells only), of the cell turned
//    to the nearest of the sheet's angles when it turns;
//  - otherwise a quad, the cell rotated and scaled.
//
// Pictures over the field's edges stay quads: a point whose centre is
// outside the view vanishes whole, and Mesa lets a wide point's fragments
// one row past the scissor box.
#pragma once

#include "base/colour.h"
#include "graphics/quad_batch.h"

class CSpriteSheet;

struct SPicture {
    const CSpriteSheet* sheet = nullptr;
    int cell = 0; // a negative cell -1 - i is cell i mirrored
    float x = 0, y = 0;
    float angle = 0; // degrees counter-clockwise
    float scale = 1;
    RGBAcolour colour{1, 1, 1, 1};
    EBlend blend = BLEND_NORMAL;
    // Stands upright (it keeps its own rotation, and that is 0): drawn from
    // the cell itself rather than from a turned copy.
    bool upright = false;
};

// Adds the picture to the batch as a point sprite where it may be one (see
// the top), else as a quad.
void add_picture(CQuadBatch& batch, const SPicture& picture);
// Adds the picture as a quad, whatever it is.
void add_picture_quad(CQuadBatch& batch, const SPicture& picture);
