// CQuadBatch: quads and point sprites collected and drawn in few calls
// (quad_batch.h).
#include "graphics/quad_batch.h"

#include "graphics/texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>

namespace {

// What the driver offers, asked once there is an OpenGL context; and
// whether point sprites are switched on.
struct SPointSprites {
    bool asked = false;
    bool offered = false;
    float largest = 0;
    bool wanted = true;
};

SPointSprites& point_state() {
    static SPointSprites state;
    return state;
}

void ask_driver() {
    SPointSprites& state = point_state();
    if (state.asked || !gl_available())
        return;
    state.asked = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool gl2 = version && version[0] >= '2' && version[0] <= '9';
    const bool extension = extensions && std::strstr(extensions, "GL_ARB_point_sprite");
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    state.offered = (gl2 || extension) && range[1] >= 1;
    state.largest = range[1];
}

} // namespace

bool CQuadBatch::point_sprites_available() {
    ask_driver();
    return point_state().offered && point_state().wanted;
}

float CQuadBatch::largest_point_sprite() {
    ask_driver();
    return point_state().offered ? point_state().largest : 0;
}

void CQuadBatch::use_point_sprites(bool on) {
    point_state().wanted = on;
}

void CQuadBatch::extend(EKind kind, unsigned texture, EBlend blend, float size, int vertices) {
    if (!runs.empty()) {
        SRun& last = runs.back();
        if (last.kind == kind && last.texture == texture && last.blend == blend &&
            last.size == size) {
            last.count += vertices;
            return;
        }
    }
    int first = static_cast<int>(vertex_count()) - vertices;
    runs.push_back(SRun{kind, blend, texture, size, first, vertices});
}

void CQuadBatch::add_quad(unsigned texture, const float corners[8], const float coords[8],
                          RGBAcolour colour, EBlend blend) {
    positions.insert(positions.end(), corners, corners + 8);
    coordinates.insert(coordinates.end(), coords, coords + 8);
    for (int k = 0; k < 4; ++k)
        colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_QUADS, texture, blend, 0, 4);
}

void CQuadBatch::add_point(float x, float y, RGBAcolour colour) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // keeps the arrays aligned
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_POINTS, 0, BLEND_NORMAL, 0, 1);
}

void CQuadBatch::add_point_sprite(unsigned texture, float x, float y, float size, RGBAcolour colour,
                                  EBlend blend) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // replaced by the rasteriser
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_POINT_SPRITES, texture, blend, size, 1);
    ++point_sprites;
}

void CQuadBatch::flush() {
    if (!runs.empty()) {
        // With a colour array the current colour is undefined afterwards.
        glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POINT_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_FLOAT, 0, colours.data());
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
        EBlend blend = BLEND_NORMAL;
        bool sprites_on = false;
        for (const SRun& run : runs) {
            if (run.blend != blend) {
                blend = run.blend;
                glBlendFunc(GL_SRC_ALPHA,
                            blend == BLEND_ADDITIVE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            }
            const bool sprites = run.kind == KIND_POINT_SPRITES;
            if (sprites != sprites_on) {
                sprites_on = sprites;
                if (sprites) {
                    glEnable(GL_POINT_SPRITE_ARB);
                    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
                } else {
                    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
                    glDisable(GL_POINT_SPRITE_ARB);
                }
            }
            if (sprites)
                glPointSize(run.size);
            // Points bind no texture (0 leaves texturing without effect).
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawArrays(run.kind == KIND_QUADS ? GL_QUADS : GL_POINTS, run.first, run.count);
        }
        if (sprites_on) {
            glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
        glPopClientAttrib();
        glPopAttrib();
    }
    positions.clear();
    coordinates.clear();
    colours.clear();
    runs.clear();
    point_sprites = 0;
}
