// One picture of a sheet's cell on the playfield, as a plain record: what a
// sprite or an enemy bullet shows in a frame. Whoever owns the thing shown
// fills the record; graphics only puts it into a batch, choosing how:
//
//  - wholly inside the field, no larger than the driver's largest point and
//    where point sprites are offered, one point sprite: of the cell itself
//    when the picture stands upright, or turns and its cell looks the same
//    at every angle (a disc; square cells only); of the cell turned to the
//    nearest of the sheet's angles when it turns otherwise;
//  - otherwise a quad, the cell rotated and scaled.
//
// Pictures over the field's edges stay quads: a point whose centre is
// outside the view vanishes whole, and Mesa lets a wide point's fragments
// one row past the scissor box.
#pragma once

#include <vector>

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

// What the sheets said of the cells of pictures drawn one after another:
// each cell's turned square at a scale and the turned copies asked for by
// angle, so that many pictures of a few cells ask their sheet once for
// each. It holds for one drawing of the frame: forget() before the next
// (a sheet may have gone, or made more copies, since).
class CPictureCache {
  public:
    void forget() {
        entries_used = 0;
        asked = false;
    }

  private:
    friend void add_picture(CQuadBatch& batch, const SPicture& picture, CPictureCache& cache);
    static constexpr unsigned NOT_ASKED = ~0u;
    static constexpr unsigned ENTRIES = 4;
    struct SEntry {
        const CSpriteSheet* sheet;
        int cell;
        float scale;
        bool turns;      // side, angles, alike and textures are known
        bool alike;      // looks the same at every angle: drawn upright
        unsigned side;   // of the turned square, in texels (0: none)
        unsigned angles; // how many the turn is cut into
        const void* group;
        std::vector<unsigned> textures; // by angle, NOT_ASKED until asked
        unsigned upright;               // the cell's own texture, NOT_ASKED until asked
    };
    SEntry& entry(const SPicture& picture);
    // Adds the picture as a point sprite of its cell upright (the picture's
    // entry) where it may be one; false where not.
    bool add_upright_point(CQuadBatch& batch, const SPicture& picture, SEntry& cell);
    // What the driver offers, asked once for the drawing.
    void ask_driver();

    bool asked = false;
    bool points = false;        // point sprites may be drawn
    bool turned_points = false; // turned ones too
    float largest = 0;          // the largest point the driver draws
    SEntry entries[ENTRIES];
    unsigned entries_used = 0;
    unsigned next_replaced = 0;
};

// Adds the picture to the batch as a point sprite where it may be one (see
// the top), else as a quad; with a cache, for one of many pictures.
void add_picture(CQuadBatch& batch, const SPicture& picture);
void add_picture(CQuadBatch& batch, const SPicture& picture, CPictureCache& cache);
// Adds the picture as a quad, whatever it is.
void add_picture_quad(CQuadBatch& batch, const SPicture& picture);
