// Everything drawn in the playfield's pixels (sprites with their halos,
// bullets, lasers, particles, labels) goes through a batch: the corners of
// each quad are computed on the CPU and collected with their texture
// coordinates and colour in client-side vertex arrays, and flush() draws
// them in the order they came, with one glDrawArrays per run of consecutive
// primitives that share a kind, a texture, a blend and a point size (a long
// run in pieces of a few thousand vertices, each flushed to the driver as it
// goes, so that a software rasteriser fills one while the next is set up).
// What a pass costs the driver then grows with the number of runs, not of
// sprites.
//
// Three kinds: textured quads; untextured points of the current point size
// (particles); and point sprites, one vertex each for a square picture (a
// whole texture stretched over a point of a given size), which the
// rasteriser fills far faster than quads: an upright cell, or a cell
// turned to one of a number of angles, each a texture of its own. Point
// sprites need the driver's GL_ARB_point_sprite (or OpenGL 2.0);
// point_sprites_available() says whether it is there, and callers draw
// quads where it is not.
//
// flush() leaves the current colour, the client arrays, the blend function
// and the point state as it found them; the texture of the last run stays
// bound, as it would after drawing the same primitives one by one.
#pragma once

#include <cstddef>
#include <vector>

#include "base/colour.h"

// How a primitive is blended over what is drawn: normally (alpha), or
// added to it (a glow).
enum EBlend : unsigned char {
    BLEND_NORMAL = 0,
    BLEND_ADDITIVE = 1,
};

class CQuadBatch {
  public:
    // A textured quad: its four corners (x, y pairs) and their texture
    // coordinates (s, t pairs), in drawing order, all in one colour.
    void add_quad(unsigned texture, const float corners[8], const float coordinates[8],
                  RGBAcolour colour, EBlend blend = BLEND_NORMAL);
    // A point of the current point size, untextured.
    void add_point(float x, float y, RGBAcolour colour);
    // A point sprite: the whole texture over a square of size pixels
    // centred on (x, y), upright. Only where point_sprites_available().
    void add_point_sprite(unsigned texture, float x, float y, float size, RGBAcolour colour,
                          EBlend blend = BLEND_NORMAL);
    // A turned point sprite: as add_point_sprite, a picture of `group` (one
    // cell of a sheet, a texture for each of the angles it is turned to).
    // Consecutive ones of one group, blend and size are drawn as one run
    // for each texture: among them the order may change (the same picture
    // at other angles), never across any other primitive.
    void add_turned_point_sprite(const void* group, unsigned texture, float x, float y, float size,
                                 RGBAcolour colour, EBlend blend = BLEND_NORMAL);
    // Draws everything collected and empties the batch (its storage stays
    // for the next frame).
    void flush();

    size_t vertex_count() const { return used / FLOATS; }
    size_t point_sprite_count() const { return point_sprites; }

    // Whether point sprites may be drawn: the driver offers them (asked
    // once an OpenGL window is open) and they are not switched off.
    static bool point_sprites_available();
    // The largest point sprite the driver draws, in pixels (0 without one).
    static float largest_point_sprite();
    // Switches point sprites off (or back on, where the driver offers them),
    // for comparisons of the two ways of drawing.
    static void use_point_sprites(bool on);
    // The same for the turned point sprites alone (upright ones stay).
    static bool turned_point_sprites_available();
    static void use_turned_point_sprites(bool on);

  private:
    enum EKind : unsigned char { KIND_QUADS, KIND_POINTS, KIND_POINT_SPRITES, KIND_TURNED };
    struct SRun {
        EKind kind;
        EBlend blend;
        unsigned texture;
        float size; // of point sprites
        int first;
        int count;
        const void* group = nullptr; // of turned point sprites
        int first_turned = 0;        // their textures' place in turned_textures
    };
    void extend(EKind kind, unsigned texture, EBlend blend, float size, int vertices,
                const void* group = nullptr);
    // One vertex: its place, texture coordinates and colour.
    void add_vertex(float x, float y, float s, float t, RGBAcolour colour);
    // Points the client arrays at the vertex and those after it.
    static void point_arrays_at(const float* vertex);
    // Draws a run of turned point sprites, grouped by their textures.
    void draw_turned(const SRun& run);
    // The group of the texture in the run being drawn, made on first sight.
    unsigned bucket_of(unsigned texture);
    // Counts vertices drawn and, every HAND_OVER_VERTICES, flushes them to
    // the driver. A software rasteriser starts filling pixels only at a
    // flush, and the swap of buffers alone would make its threads wait
    // idle while this thread sets up every primitive of the frame; handed
    // over in pieces, the pixels of one are filled while the next is set
    // up. A multiple of 4, so that a piece of quads holds whole quads.
    void hand_over(size_t drawn);
    static constexpr int HAND_OVER_VERTICES = 4096;
    size_t drawn_unflushed = 0;

    // The vertices, interleaved: x, y, s, t, then red, green, blue, alpha;
    // the first used floats of the storage.
    static constexpr int FLOATS = 8;
    std::vector<float> vertices;
    size_t used = 0;
    std::vector<SRun> runs;
    std::vector<unsigned> turned_textures; // one for each turned point sprite
    size_t point_sprites = 0;
    // Kept between frames so their storage is reused: a turned run grouped
    // by texture. Each texture's group (its sprites' count, then the next
    // free place), found by texture name through a table stamped with the
    // run it was last used in.
    struct SBucket {
        unsigned texture;
        unsigned count;
        unsigned next;
    };
    struct SBucketSlot {
        unsigned long long run;
        unsigned bucket;
    };
    std::vector<SBucket> buckets;
    std::vector<SBucketSlot> buckets_by_texture;
    unsigned long long runs_sorted = 0;
    std::vector<unsigned> bucket_index; // of each sprite of the run
    std::vector<unsigned> order;        // the groups by texture
    std::vector<float> moved;           // its vertices, grouped
};
