#include "graphics/quad_batch.h"

#include <GL/gl.h>

void CQuadBatch::extend(bool points, unsigned texture, int vertices) {
    if (!runs.empty() && runs.back().points == points && runs.back().texture == texture) {
        runs.back().count += vertices;
        return;
    }
    int first = static_cast<int>(vertex_count()) - vertices;
    runs.push_back(SRun{points, texture, first, vertices});
}

void CQuadBatch::add_quad(unsigned texture, const float corners[8], const float coords[8],
                          RGBAcolour colour) {
    positions.insert(positions.end(), corners, corners + 8);
    coordinates.insert(coordinates.end(), coords, coords + 8);
    for (int k = 0; k < 4; ++k)
        colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(false, texture, 4);
}

void CQuadBatch::add_point(float x, float y, RGBAcolour colour) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // keeps the arrays aligned
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(true, 0, 1);
}

void CQuadBatch::flush() {
    if (!runs.empty()) {
        // With a colour array the current colour is undefined afterwards.
        glPushAttrib(GL_CURRENT_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_FLOAT, 0, colours.data());
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
        for (const SRun& run : runs) {
            // Points bind no texture (0 leaves texturing without effect).
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawArrays(run.points ? GL_POINTS : GL_QUADS, run.first, run.count);
        }
        glPopClientAttrib();
        glPopAttrib();
    }
    positions.clear();
    coordinates.clear();
    colours.clear();
    runs.clear();
}
