// A sprite sheet: one image cut into a grid of equal cells, and the
// animations of its ".spr" description, each a list of (frame, pause) pairs.
// Cell i lies in column i mod columns and row i div columns, row 0 being the
// image's top row; a negative frame -1 - i stands for cell i mirrored.
// Sheets are shared by the sprites and fonts that draw with them and free
// their texture when the last of these goes.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <string>
#include <vector>

#include "base/colour.h"
#include "graphics/quad_batch.h"
#include "graphics/sheet_description.h"

class CSpriteSheet {
  public:
    static constexpr size_t DESCRIPTION_LIMIT = 1048576;

    // Loads "vexal/" + name and its description "vexal/" + name + ".spr";
    // either failing is the fatal error "could not load spritesheet". A
    // description past DESCRIPTION_LIMIT bytes is refused.
    explicit CSpriteSheet(const char* name);
    // A sheet with no texture, for logic that only needs its grid and
    // animations.
    CSpriteSheet(unsigned short frame_width, unsigned short frame_height, int image_width,
                 int image_height, SAnimationTable animations);
    ~CSpriteSheet();
    CSpriteSheet(const CSpriteSheet&) = delete;
    CSpriteSheet& operator=(const CSpriteSheet&) = delete;

    // Uploads the texture when loading deferred it (see texture.h).
    void upload();

    // Reads the description at path, sets the frame size and grid, and
    // returns the animation table. Returns false in ok when it cannot be
    // opened or is larger than the limit (said on the error stream).
    SAnimationTable read_description(const char* path, bool& ok);

    // Adds one cell centred on (x, y), rotated angle degrees counter-
    // clockwise and scaled, to the batch; a negative frame is the mirrored
    // cell. The corners are placed as translating, rotating and scaling the
    // cell would place them.
    void add_cell(CQuadBatch& batch, int frame, float x, float y, float angle, float scale,
                  RGBAcolour colour, EBlend blend = BLEND_NORMAL) const;
    // Adds step `step` of animation `animation` (from 1); unchecked.
    void add_step(CQuadBatch& batch, unsigned animation, unsigned step, float x, float y,
                  float angle, float scale, RGBAcolour colour, EBlend blend = BLEND_NORMAL) const;
    // The frame shown by step `step` of animation `animation`; unchecked.
    int step_frame(unsigned animation, unsigned step) const {
        return animations[animation - 1][2 * step];
    }
    // The texture coordinates of the frame's corners as add_cell places
    // them (lower left, lower right, upper right, upper left); false for an
    // empty grid.
    bool cell_coordinates(int frame, float coordinates[8]) const;
    // The cell alone as a texture of its own (mirrored for a negative
    // frame), made from the sheet's texture on first use: what a point
    // sprite shows. 0 for a cell outside the grid or without a texture, and
    // when the copies of cells are at their limit (see copies_bytes).
    unsigned cell_texture(int frame) const;
    // Turned cells, what a turning picture shows as a point sprite: the
    // side of the square that holds what shows of the cell at any angle,
    // in texels, made from its pixels on first use (0 for a cell outside
    // the grid or without a texture, for a cell both wider and taller
    // than TURNED_SIDE_LIMIT, which is not measured: such are enemies' and
    // bosses' pictures, and they stay quads; and for a cell not measured
    // yet when the copies are at their limit); how many angles a turn of a
    // square of that side is cut into, enough that no texel of it lands
    // more than half a texel from where the exact angle puts it (a power
    // of two, 16 to 256). Cells whose square is wider than
    // TURNED_SIDE_LIMIT are not turned either. Where the picture is
    // fainter than FAINT_ALPHA (of 255) it may be cut.
    unsigned turned_side(int frame) const;
    static unsigned turned_angles(unsigned side);
    // Whether the cell looks the same at every angle (a disc, a ring, an orb
    // with a centred glow), so that a turning picture of it may be drawn as
    // the cell upright, a square a turned one's size or smaller, whatever
    // its angle: every texel of each of its turned copies at fineness 1 lies
    // between the least and the most that the cell upright shows in the 3 x
    // 3 texels around the same place, give or take ALIKE_TOLERANCE of 255
    // (in a colour channel, in proportion to the copy's alpha there), which
    // lets an edge blur as turning a picture blurs it and nothing move.
    // Measured once, on the copies of a quarter turn (a quarter turn of the
    // square is exact); the same for the mirrored cell; false where
    // turned_side is 0 or wider than TURNED_SIDE_LIMIT.
    bool turns_alike(int frame) const;
    static constexpr int ALIKE_TOLERANCE = 16;
    // Which of angles turns a finite angle (degrees) is the nearest: the
    // copy turned_texture draws it with.
    static unsigned turned_index(float angle, unsigned angles);
    static constexpr unsigned TURNED_SIDE_LIMIT = 64;
    static constexpr double FAINT_ALPHA = 24;
    // The cell (mirrored for a negative frame) turned angle degrees
    // counter-clockwise, to the nearest of the angles, as a texture of its
    // own turned_side(frame) square (at up to TURNED_FINEST texels to the
    // cell's for a picture drawn at scale), made on first use; group names
    // the cell for batching. 0 where turned_side is 0 or wider than
    // TURNED_SIDE_LIMIT, for an angle that is not a number, and when the
    // copy would take the copies of cells past their limit.
    unsigned turned_texture(int frame, float angle, float scale, const void*& group) const;
    static constexpr unsigned TURNED_FINEST = 3;
    // The copies of cells of every sheet together, upright and turned, with
    // what it takes to make and find them (the sheets' pixels read back and
    // the tables by cell): what they are counted to hold and how much they
    // may (COPIES_LIMIT unless a test sets less); past that no copy is made
    // and the pictures that would show one are quads. Each copy is a
    // texture of its own, counted at its texels, rows padded to
    // TEXTURE_ROW_ALIGNMENT bytes, and TEXTURE_COST beside them: what a
    // software driver keeps for each small texture drawn (Mesa's llvmpipe
    // takes about 2.5 KiB a texture once it has made a few thousand, and
    // sets up about 20 MiB of its own over the first few thousand, so the
    // first 6,000 cost it about as much as they are counted at; see
    // bench/texture_cost_probe.cpp).
    static std::size_t copies_bytes();
    static std::size_t copies_textures();
    static std::size_t copies_limit();
    // What the copies cost, for an author weighing many cells and angles:
    // "cell copies: 96 KiB in 12 textures, of at most 49152 KiB".
    static std::string copies_summary();
    static void limit_copies(std::size_t bytes);
    static constexpr std::size_t COPIES_LIMIT = std::size_t{48} << 20;
    static constexpr std::size_t TEXTURE_COST = 8192;
    static constexpr std::size_t TEXTURE_ROW_ALIGNMENT = 64;
    // What a texture of width x height RGBA texels is counted at.
    static std::size_t texture_bytes(unsigned width, unsigned height);
    // Adds one cell unrotated with its lower-left corner at (x, y); a cell
    // outside the grid is the fatal error "incorrect frame!".
    void add_cell_int(CQuadBatch& batch, unsigned frame, int x, int y, RGBAcolour colour) const;

    unsigned get_frames(unsigned animation) const {
        if (animation == 0 || animation > animations.size())
            return 0;
        return static_cast<unsigned>(animations[animation - 1].size() / 2);
    }
    int get_pause(unsigned animation, unsigned step) const {
        if (step >= get_frames(animation))
            return 0;
        return animations[animation - 1][2 * step + 1];
    }
    unsigned get_animations() const { return static_cast<unsigned>(animations.size()); }
    unsigned get_width() const { return frame_width; }
    unsigned get_height() const { return frame_height; }
    int get_image_width() const { return image_width; }
    int get_image_height() const { return image_height; }
    short get_columns() const { return columns; }
    short get_rows() const { return rows; }
    unsigned get_texture() const { return texture; }
    const SAnimationTable& get_animation_table() const { return animations; }

  private:
    void cell_origin(int cell, float& left, float& top) const;
    // The cell's pixels, RGBA rows from its top (mirrored: each row
    // reversed), cut from the sheet's pixels read back; false when there is
    // no room under the copies' limit to read them back.
    bool cell_pixels(long long cell, bool mirrored, std::vector<unsigned char>& pixels) const;

    unsigned texture = 0;
    SDL_Surface* image = nullptr; // the decoded pixels, until they are uploaded
    int image_width = 0;
    int image_height = 0;
    short columns = 0;
    short rows = 0;
    unsigned short frame_width = 0;
    unsigned short frame_height = 0;
    SAnimationTable animations;
    // The copies of one cell: upright and turned (plain and mirrored, at
    // each fineness, by angle; 0 until made), the side of its turned square
    // (0 until measured) and whether it turns alike.
    struct SCellCopies {
        unsigned upright[2] = {0, 0};
        unsigned short side = 0;
        unsigned char alike = 0; // turns_alike: 0 until measured, 1 yes, 2 no
        std::vector<unsigned> turns[2 * TURNED_FINEST];
    };
    // The cell's copies, made on first use with room under the limit
    // (nullptr without).
    SCellCopies* copies_of(long long cell) const;
    // Counts bytes more to this sheet's copies: false, counting nothing,
    // when they would take the copies of every sheet past the limit.
    bool count_copies(std::size_t bytes) const;
    // A copy of width x height texels as a texture of its own, counted;
    // 0, making none, without room for it.
    unsigned make_copy(unsigned width, unsigned height, const unsigned char* pixels) const;

    // Made on first use, most cells of a sheet never shown as point
    // sprites: the sheet's pixels read back to cut cells from, for each
    // cell the place of its copies in copies (from 1; 0 for none yet), and
    // the copies; what they count and how many textures they made.
    mutable std::vector<unsigned char> read_back;
    mutable std::vector<unsigned> copies_index;
    mutable std::vector<SCellCopies> copies;
    mutable std::size_t counted = 0;
    mutable std::size_t textures_made = 0;
};
