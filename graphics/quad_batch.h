// Everything drawn in the playfield's pixels (sprites with their halos,
// particles, labels) goes through a batch: the corners of each quad are
// computed on the CPU and collected with their texture coordinates and
// colour in client-side vertex arrays, and flush() draws them in the order
// they came, with one glDrawArrays per run of consecutive quads that share
// a texture (points, untextured, form runs of their own). What a pass costs
// the driver then grows with the number of runs, not of sprites.
//
// flush() leaves the current colour and the client arrays as it found them;
// the texture of the last run stays bound, as it would after drawing the
// same primitives one by one.
#pragma once

#include <cstddef>
#include <vector>

#include "base/colour.h"

class CQuadBatch {
  public:
    // A textured quad: its four corners (x, y pairs) and their texture
    // coordinates (s, t pairs), in drawing order, all in one colour.
    void add_quad(unsigned texture, const float corners[8], const float coordinates[8],
                  RGBAcolour colour);
    // A point of the current point size, untextured.
    void add_point(float x, float y, RGBAcolour colour);
    // Draws everything collected and empties the batch (its storage stays
    // for the next frame).
    void flush();

    size_t vertex_count() const { return positions.size() / 2; }
    size_t run_count() const { return runs.size(); }
    // What flush would draw, for tests: positions, texture coordinates and
    // colours per vertex.
    const std::vector<float>& get_positions() const { return positions; }
    const std::vector<float>& get_coordinates() const { return coordinates; }
    const std::vector<float>& get_colours() const { return colours; }

  private:
    struct SRun {
        bool points;
        unsigned texture;
        int first;
        int count;
    };
    void extend(bool points, unsigned texture, int vertices);

    std::vector<float> positions;
    std::vector<float> coordinates;
    std::vector<float> colours;
    std::vector<SRun> runs;
};
